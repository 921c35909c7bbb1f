#pragma once

// What a finished quest paid: for a quest of the collection, the quest giver's portrait with its
// speech, a description line and one slot per reward (money, experience, an item, bells, gems); for a
// daily quest, a description naming the cat and the money, experience and bells received.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

// A collection entry as the window reads it.
struct TMBQuestRewardEntry {
  struct Element {
    int32_t type = 0;  // GameMoney 0, Exp 1, Item 2, Bell 3, Cash 4
    double value = 0;
  };
  int32_t questId = 0;
  int32_t kind = 0;  // Normal 0, Tutorial 1, Daily 2, GetCat 3, Achievement 4, WeeklyAchievement 5
  std::string title;
  int32_t portrait = 0;  // the quest giver, a TMBNpcProperty type
  std::string description;
  std::vector<Element> elements;
};

class TMBUIWindowQuestReward : public engine::ComponentOf<TMBUIWindowQuestReward, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/QuestReward";
  static constexpr float elementWidth = 132;
  static constexpr int SlotCount = 3;
  enum class Types : int32_t { GameMoney = 0, Exp = 1, Item = 2, Bell = 3, Cash = 4 };

  // What the window asks of the quests: an entry of the collection read as above (none for anything
  // else), the quest titles' placeholders replaced, and a weekly achievement's title.
  static inline TMBSeam<std::optional<TMBQuestRewardEntry>(const std::any& entry)> readEntry{
      "TMBUIWindowQuestReward.readEntry"};
  // Unfilled, the text stays as it is.
  static inline TMBSeam<std::string(const std::string&)> replaceTitle{"TMBUIWindowQuestReward.replaceTitle",
                                                                      [](const std::string& t) { return t; }};
  // The week's title of a weekly achievement; unfilled, the entry's own title.
  static inline TMBSeam<std::string(int32_t questId, const std::string& title)> weeklyTitle{
      "TMBUIWindowQuestReward.weeklyTitle", [](int32_t, const std::string& title) { return title; }};

  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::QuestReward;
  }
  void Confirm() override { OnClickClose(); }
  void OnClickClose() override;

  void ShowCharacter(bool visible);
  void SetDescription(const std::string& title, const std::string& name);
  void ShowQuestReward(const TMBQuestRewardEntry& entry);
  void ShowTimedReward(int32_t questId, int32_t catId, int32_t money, int32_t exp, int32_t bell);
  void Reward(Types type, int32_t value, int index, int count);

  engine::ObjectRef<engine::SceneObject> character;
  engine::ObjectRef<engine::ui::Image> portrait;
  engine::Vector2 portraitPosition, dialogPosition;
  engine::ObjectRef<engine::ui::Text> speech, description;
  engine::ObjectRef<engine::ui::RectTransform> elements;
};

}  // namespace tmb
