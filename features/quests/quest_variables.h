#pragma once

// The named values quest conditions compare against. Three stores: the global table, recomputed
// from the player's state on demand; the own-house table, recomputed only while the own house is on
// screen (it keeps its values during a visit); and one small record of counters per running quest
// component, counted from game events and kept on the server in the component's three arguments.
// One instance for the run, made by the global binder right after the quest context.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/event.h"
#include "core/subscriptions.h"
#include "features/quests/quest_condition.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBQuestContext;
class TMBCatAI;
class TMBCatProperty;
class TMBCatRewardInfo;
class TMBTree;
class QuestComponent;
class Quest;
class TimeQuest;
class M_RpyGiveLuckyBox;
class M_RpyHelpFriend;
class Item;

// A counter's name: the "@" that marks a component's own counters, then the name.
inline std::string QuestLocal(std::string_view name) {
  return "@" + std::string(name);
}

struct TMBQuestKeyValuePair {
  TMBQuestKeyValuePair(std::string key, int32_t value, int32_t arg)
      : Key(std::move(key)), Value(value), Arg(arg) {}
  std::string Key;
  int32_t Value = 0;
  int32_t Arg = 0;
};

struct TMBQuestLocalVariables {
  explicit TMBQuestLocalVariables(int64_t guid) : qcguid(guid) {}
  int64_t qcguid = 0;
  std::vector<TMBQuestKeyValuePair> namedValues;  // at most three: arguments 1 to 3
};

class TMBQuestVariables : public TMBSubscriber {
 public:
  // The non-player friends the friend list always holds.
  static constexpr int32_t NUM_NPCS = 1;

  // `context` answers which quest a component belongs to; both outlive nothing of each other's.
  TMBQuestVariables(TMBGlobalEventRouter* router, TMBQuestContext* context);
  ~TMBQuestVariables();
  TMBQuestVariables(const TMBQuestVariables&) = delete;
  TMBQuestVariables& operator=(const TMBQuestVariables&) = delete;

  void Destroy();
  bool Available() const { return _available; }
  void Init();

  int32_t GetGlobal(const std::string& code) const;
  int32_t GetGlobal(const std::string& code, const std::string& a) const { return GetGlobal(code + "#" + a); }
  int32_t GetGlobal(const std::string& code, const std::string& a, const std::string& b) const {
    return GetGlobal(code + "#" + a + "#" + b);
  }
  int32_t GetLocal(int64_t qcguid, const std::string& code) const;
  std::optional<std::array<int32_t, 3>> GetLocals(int64_t qcguid) const;

  void _increaseGlobal(const std::string& code, int32_t v) { _globalVars[code] += v; }
  void _increaseMyGlobal(const std::string& code, int32_t v) { _globalMyVars[code] += v; }
  // Adds to the counter of that name in every component that keeps it and reports each new value. The
  // counters start from the server's arguments and the gains are the server's counts: held to 32 bits.
  void _increaseLocal(const std::string& code, int64_t v);

  // Recomputes both tables; false, recomputing nothing, while a scene is loading.
  bool UpdateGlobalVars();
  void OnQuestUpdateComponent(const QuestComponent& c);
  void OnQuestComponents(const std::vector<const QuestComponent*>& components);

  // What the player owns, each item id once: decoration furniture placed or stored, the item,
  // furniture and theme piles, then the bought themes the unlocked rooms of `tree` wear. The shop
  // sets' counts and the achievement window's set items both reckon with it.
  static std::vector<int32_t> OwnedItemIds(const TMBTree* tree);
  // The bought themes the unlocked rooms of `tree` wear, room by room: (surface, item id), the surface
  // 0 for the roof, 1 the wall, 2 the floor.
  static std::vector<std::pair<size_t, int32_t>> WornRoomThemes(const TMBTree* tree);

  static int32_t _getCatId(int64_t cuid);
  static int32_t _getCatIndex(int64_t cuid);

  // Lets a test or a scene make the store available without a loading animation.
  void SetAvailable(bool on) { _available = on; }
  const std::map<std::string, int32_t>& GlobalVars() const { return _globalVars; }

  // Router handlers.
  void Evt_ItemCountChanged(int32_t itemId, int32_t count, int32_t delta, int32_t itemEvent);
  void Evt_ItemFarmRewarded(int64_t iguid, int32_t itemId, int32_t count, int32_t delta);
  void Evt_CatRewarded(TMBCatAI* cat, const std::shared_ptr<TMBCatRewardInfo>& info);
  void Evt_CatInteractionCompleted(TMBCatAI* cat, int32_t type);
  void Evt_MiniGameStarted(int64_t cuid, int32_t game);
  void Evt_MiniGameSucceed(int64_t cuid, int32_t game);
  void Evt_BistroOrderSucceed(const std::string& kakaoId, int32_t menuId);
  void Evt_WindowOpened(const std::string& window);
  void Evt_PigCatCompleted() { _increaseLocal(QuestLocal("PigCatFinished"), 1); }
  void Evt_MyProfileUpdated() { _increaseLocal(QuestLocal("MyProfileUpdated"), 1); }
  void Evt_MyProfileMemoUpdated() { _increaseLocal(QuestLocal("MyProfileMemoUpdated"), 1); }
  void Evt_FriendAdded(const std::string&) { _increaseLocal(QuestLocal("FriendAdded"), 1); }
  void Evt_AttendancePresentRewarded(int32_t) { _increaseLocal(QuestLocal("DailyLogin"), 1); }
  void Evt_PictureButton() { _increaseLocal(QuestLocal("ProfilePictureButtonClick"), 1); }
  void Evt_VisitFriendStarted(int64_t, const std::string& kakaoId) {
    _increaseLocal(QuestLocal("Visit"), 1);
    _increaseLocal(QuestLocal("Visit#") + kakaoId, 1);
  }
  void Evt_CatNameChanged(TMBCatProperty* cat);
  void Evt_CatDecoChanged(int64_t cguid);
  void Evt_WriteVisitorBook();
  void Evt_MyProfilePictureUploaded();
  void Evt_LuckyBoxTransactionEnded(const M_RpyGiveLuckyBox* reply);
  void Evt_HelpFriend(const M_RpyHelpFriend* reply);
  void Evt_BistroOrderAccepted(int64_t orderGuid, int32_t menuId, int32_t productId);
  void Evt_PigCatFeedSucceeded(int64_t, const std::optional<int32_t>&, int32_t, int32_t, int32_t, int32_t,
                               int32_t) {
    _increaseLocal(QuestLocal("PigCatFeed"), 1);
  }
  void Evt_PigCatFriendFeedSucceeded(int64_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     const std::vector<const Item*>&) {
    _increaseLocal(QuestLocal("PigCatFriendFeed"), 1);
  }
  void Evt_QuestComponents(const std::vector<const QuestComponent*>& components);
  void Evt_QuestUpdateComponentThunk(const QuestComponent* component);
  void Evt_QuestCompleteThunk(const Quest*) { UpdateGlobalVars(); }
  void Evt_TimeQuestCompleteThunk(const TimeQuest*) { UpdateGlobalVars(); }
  void Evt_SceneLoadingStarted() { _available = false; }
  void Evt_SceneLoadingAnimationFinished() { _available = true; }

 private:
  void Subscribe(bool on);
  void _updateMySceneGlobalVars();
  // The rooms' bought themes by surface.
  void _countRoomThemes(const TMBTree* tree);
  // How many members of each shop set the player owns.
  void _countSetItems(const std::vector<int32_t>& owned);

  TMBGlobalEventRouter* router_;
  TMBQuestContext* context_;
  std::map<std::string, int32_t> _globalVars;
  std::map<std::string, int32_t> _globalMyVars;
  std::map<int64_t, TMBQuestLocalVariables> _localVars;
  bool _available = false;
  bool subscribed_ = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
