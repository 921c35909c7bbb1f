#pragma once

// The daily attendance calendar: seven days, each with its caption and its reward from the event
// table, the days already collected stamped and today's marked. Confirming asks the server for the
// day's present once; when the server hands it out the day is stamped and the window closes a
// second later.

#include <array>
#include <cstdint>

#include "core/subscriptions.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBUIWindowAttendance : public engine::ComponentOf<TMBUIWindowAttendance, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/Attendance";
  static constexpr float CloseDelaySeconds = 1.0f;

  struct DayCell {
    engine::ObjectRef<engine::ui::Text> dayLabel, reward;
    engine::ObjectRef<engine::SceneObject> money, gem, today, collected;
  };

  void Awake() override;
  void OnDestroy() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  bool CanConfirm() const override { return !rewardRequested; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::Attendance;
  }
  void Confirm() override;
  void OnAttendancePresentRewarded(int32_t day);

  std::array<DayCell, 7> cells;
  bool rewardRequested = false;
  int32_t today = 1;

 private:
  engine::Routine CloseAfterReward();
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
