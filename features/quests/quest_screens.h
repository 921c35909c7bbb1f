#pragma once

// The quest screens in the game's start-up: their components under their names for the window
// templates, what the HUD asks of them, and the HUD's notification strip with its achievement icon.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"

namespace tmb {

class TMBUINewGlobalPanel;
class TMBGlobalEventRouter;
class Quest;
class QuestComponent;
class TimeQuest;

// The quest icons of the notification strip: one for each daily quest and each normal quest in
// progress, daily ones first, then by the quests' server ids; a touch opens the quest's card.
class TMBUIQuestNotificationIcons : public engine::ComponentOf<TMBUIQuestNotificationIcons> {
 public:
  static constexpr float kSpacing = 100;
  std::string TypeName() const override { return "TMBUIQuestNotificationIcons"; }
  void Awake() override;
  void OnDestroy() override;
  void Rebuild();
  // The icon of a quest; none when the strip holds none for it.
  engine::SceneObject* IconOf(int32_t questId) const;
  const std::vector<int32_t>& Shown() const { return shown_; }

  // Router handlers.
  void OnStarted(const Quest*, const std::vector<const QuestComponent*>&) { Rebuild(); }
  void OnComplete(const Quest*) { Rebuild(); }
  void OnTimeStarted(const TimeQuest*) { Rebuild(); }
  void OnTimeComplete(const TimeQuest*) { Rebuild(); }

 private:
  void Subscribe(bool on);
  TMBGlobalEventRouter* router_ = nullptr;
  std::vector<int32_t> shown_;
  std::vector<engine::ObjectRef<engine::SceneObject>> icons_;
};

// Registers the screens' components and fills the HUD's questions about them. Idempotent.
void InstallQuestScreens();

// The own house's notification strip on the panel, holding the achievement icon, and the scene's
// quest description card.
void AddQuestScreens(TMBUINewGlobalPanel* panel);

}  // namespace tmb
