#pragma once

// Every quest of the game as read from the data file "Quest.xml": kinds by id range, dialogue pages,
// steps with their completion conditions, shortcuts and rewards, and the weekly achievement
// settings. Plain data: the game's quest collection (quest_collection.h) holds the definitions, and
// so does anything else that reads the file (the loopback server's quest rules).
//
// A quest that cannot be read (a missing attribute, a value that does not convert, a malformed
// condition, a repeated id) is left out with an error naming it and the place; the quests around it
// load as usual.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/tables/small_tables.h"
#include "features/quests/quest_condition.h"

namespace tmb {

class TMBQuestView {
 public:
  TMBQuestView(TMBNpcProperty::Types portrait, int32_t catId, std::optional<std::string> description,
               bool enabled)
      : _portrait(portrait), _catId(catId), _description(std::move(description)), _enabled(enabled) {}
  TMBNpcProperty::Types Portrait() const { return _portrait; }
  int32_t CatId() const { return _catId; }
  const std::optional<std::string>& Description() const { return _description; }
  bool Enabled() const { return _enabled; }
  bool IsCatAssigned() const { return _catId != 0; }

 private:
  TMBNpcProperty::Types _portrait;
  int32_t _catId;
  std::optional<std::string> _description;
  bool _enabled;
};

class TMBShortCut {
 public:
  enum class Types : int32_t {
    None = 0,
    Cat = 1,
    CatInfo = 2,
    CatInfoChangeName = 3,
    Obj = 4,
    UserInfo = 5,
    Option = 6,
    LockedRoom = 7,
    InteriorShop = 8,
    InteriorShopTab = 9,
    BeautyShop = 10,
    BeautyShopTab = 11,
    Inventory = 12,
    InventoryTab = 13,
    CatCollection = 14,
    MyInfo = 15,
    MyInfoEdit = 16,
    AddPhoto = 17,
    Friend = 18,
    LuckyCatBox = 19,
    LuckyCatBoxDetail = 20,
    Achievement = 21,
    Bistro = 22,
    InventoryOrFarm = 23,
    InventoryOrInteriorShop = 24,
    InventoryOrObj = 25,
    InventoryOrInteriorShopTab = 26,
    CatOrCatCollection = 27,
  };
  enum class OptionType : int32_t { Indicator = 0 };
  TMBShortCut(Types type, std::vector<std::string> args, std::vector<OptionType> options)
      : _type(type), _args(std::move(args)), _options(std::move(options)) {}
  Types Type() const { return _type; }
  const std::vector<std::string>& Args() const { return _args; }
  const std::vector<OptionType>& Options() const { return _options; }

 private:
  Types _type;
  std::vector<std::string> _args;
  std::vector<OptionType> _options;
};

class TMBQuestComponent {
 public:
  using LocalVariable = TMBQuestLocalVariable;
  struct Fields {
    std::optional<std::string> title, description;
    std::string icon;
    int32_t finishNowCash = 0;
    std::optional<std::string> preEvent;
    std::array<float, 3> focus{-1, -1, -1};
    TMBQuestConditionPtr completion;
    std::shared_ptr<const TMBShortCut> shortcut;
    std::vector<LocalVariable> localVariables;
  };
  explicit TMBQuestComponent(Fields f) : f_(std::move(f)) {}
  const std::optional<std::string>& Title() const { return f_.title; }
  const std::optional<std::string>& Description() const { return f_.description; }
  const std::string& Icon() const { return f_.icon; }
  int32_t FinishNowCash() const { return f_.finishNowCash; }
  const std::optional<std::string>& PreEvent() const { return f_.preEvent; }
  const TMBQuestCondition* Condition() const { return f_.completion.get(); }
  const TMBShortCut* ShortCut() const { return f_.shortcut.get(); }
  const std::vector<LocalVariable>& LocalVariables() const { return f_.localVariables; }
  bool IsFocus() const { return f_.focus[0] != -1 || f_.focus[1] != -1 || f_.focus[2] != -1; }
  std::array<float, 3> Focus() const { return f_.focus; }
  // The completion condition for no component; false without one.
  bool CompleteConditionResult() const { return f_.completion && f_.completion->Result(0); }

 private:
  Fields f_;
};

class TMBQuestRewardElement {
 public:
  enum class Types : int32_t { GameMoney = 0, Exp = 1, Item = 2, Bell = 3, Cash = 4 };
  TMBQuestRewardElement(Types type, std::string value) : _type(type), _value(std::move(value)) {}
  Types Type() const { return _type; }
  const std::string& Value() const { return _value; }

 private:
  Types _type;
  std::string _value;
};

class TMBQuestReward {
 public:
  TMBQuestReward(TMBNpcProperty::Types portrait, std::string description,
                 std::vector<TMBQuestRewardElement> e)
      : _portrait(portrait), _description(std::move(description)), _elements(std::move(e)) {}
  TMBNpcProperty::Types Portrait() const { return _portrait; }
  const std::string& Description() const { return _description; }
  const std::vector<TMBQuestRewardElement>& Elements() const { return _elements; }
  // The first item element's id; 0 without one or when its value is not a number.
  int32_t GetFirstItemId() const;

 private:
  TMBNpcProperty::Types _portrait;
  std::string _description;
  std::vector<TMBQuestRewardElement> _elements;
};

class TMBQuestItem {
 public:
  enum class Categories : int32_t { None = 0, Food = 1, Cat = 2, Tree = 3, Friend = 4, Etc = 5 };
  enum class NotificationIconTypes : int32_t {
    Cat = 0,
    Otter = 1,
    Llama = 2,
    Panda = 3,
    Fox = 4,
    Popoki = 5,
    MailMan = 6,
    Pumpkin = 7,
    BlueRanger = 8,
    None = 9,
  };
  struct Fields {
    int32_t id = 0, type = 0, index = 0;
    Categories category = Categories::None;
    std::string title;
    int32_t finishNowCash = 0, estimatedTime = 0, relatedQuestId = 0;
    NotificationIconTypes notificationIcon = NotificationIconTypes::None;
    int32_t relatedItemId = 0;
    bool completed = false, autoTrigger = false, autoComplete = false;
    std::string code;
    int32_t pickWeight = 0;
    std::vector<TMBQuestView> introViews, views;
    TMBQuestConditionPtr triggerCondition, completeCondition;
    std::vector<std::shared_ptr<const TMBQuestComponent>> components;
    std::shared_ptr<const TMBQuestReward> reward;
  };
  explicit TMBQuestItem(Fields f) : f_(std::move(f)) {}

  int32_t Id() const { return f_.id; }
  int32_t Type() const { return f_.type; }
  int32_t Index() const { return f_.index; }
  Categories Category() const { return f_.category; }
  const std::string& Title() const { return f_.title; }
  int32_t FinishNowCash() const { return f_.finishNowCash; }
  int32_t EstimatedTime() const { return f_.estimatedTime; }
  int32_t RelatedQuestId() const { return f_.relatedQuestId; }
  NotificationIconTypes NotificationIcon() const { return f_.notificationIcon; }
  int32_t RelatedItemId() const { return f_.relatedItemId; }
  bool Completed() const { return f_.completed; }
  bool AutoTrigger() const { return f_.autoTrigger; }
  bool AutoComplete() const { return f_.autoComplete; }
  const std::string& Code() const { return f_.code; }
  int32_t PickWeight() const { return f_.pickWeight; }
  const std::vector<TMBQuestView>& IntroViews() const { return f_.introViews; }
  const std::vector<TMBQuestView>& Views() const { return f_.views; }
  const TMBQuestCondition* TriggerCondition() const { return f_.triggerCondition.get(); }
  const std::vector<std::shared_ptr<const TMBQuestComponent>>& Components() const { return f_.components; }
  const TMBQuestReward* Reward() const { return f_.reward.get(); }

  // The trigger condition for no component; a quest without one never triggers.
  bool triggerResult() const { return f_.triggerCondition && f_.triggerCondition->Result(0); }
  float triggerProgress() const { return f_.triggerCondition ? f_.triggerCondition->GetProgress(0) : 0.0f; }
  int32_t triggerNumSucceeded() const {
    return f_.triggerCondition ? f_.triggerCondition->NumSucceeded() : 0;
  }
  bool IsCatAssigned() const {
    return !f_.introViews.empty() && f_.introViews.front().Portrait() == TMBNpcProperty::Cat;
  }
  int32_t CatHobby() const { return IsCatAssigned() ? f_.introViews.front().CatId() : 0; }

 private:
  Fields f_;
};

class TMBQuestWeeklyInfo {
 public:
  TMBQuestWeeklyInfo(TMBQuestConditionPtr trigger,
                     std::vector<std::pair<TMBQuestItem::Categories, int32_t>> pickCounts)
      : _triggerCondition(std::move(trigger)), _pickCounts(std::move(pickCounts)) {}
  // The last one read; none before a file with the settings has loaded.
  static std::shared_ptr<const TMBQuestWeeklyInfo>& Instance();
  const TMBQuestCondition* TriggerCondition() const { return _triggerCondition.get(); }
  // How many weekly achievements of each category are drawn, in the file's order.
  const std::vector<std::pair<TMBQuestItem::Categories, int32_t>>& PickCounts() const { return _pickCounts; }

 private:
  TMBQuestConditionPtr _triggerCondition;
  std::vector<std::pair<TMBQuestItem::Categories, int32_t>> _pickCounts;
};

// The definitions read from one quest file's text, by id in ascending order. Plain data: the game's
// collection holds one, and so does anything else that reads the file (the loopback server).
// A quest file parsed ahead on a worker: the text it read, and its document when that text is
// well-formed.
struct TMBPreparedQuestFile;

class TMBQuestDefinitions {
 public:
  // Reads a quest file's text, replacing what was held. A quest that cannot be read is left out and
  // named in LoadErrors; the weekly settings read become TMBQuestWeeklyInfo::Instance.
  void Parse(std::string text);
  // The same from a document parsed ahead; false, reading nothing, when it holds no document.
  bool Parse(const TMBPreparedQuestFile& prepared);
  void Clear();
  const std::map<int32_t, std::shared_ptr<const TMBQuestItem>>& Quests() const { return _quests; }
  const TMBQuestItem* Get(int32_t questId) const;
  const std::vector<std::string>& LoadErrors() const { return _errors; }
  const std::shared_ptr<const TMBQuestWeeklyInfo>& WeeklyInfo() const { return _weekly; }

 private:
  void ReadRoot(const TMBPreparedQuestFile& file);

  std::map<int32_t, std::shared_ptr<const TMBQuestItem>> _quests;
  std::vector<std::string> _errors;
  std::shared_ptr<const TMBQuestWeeklyInfo> _weekly;
};

}  // namespace tmb
