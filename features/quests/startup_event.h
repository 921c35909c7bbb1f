#pragma once

// The start-up notices the server announces (text and picture notices) and the day's attendance
// present, handed to the popup queue once the house is shown and the tutorial is over. A notice the
// player silenced for the day stays hidden until the next day.

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace tmb {

class TMBGlobalEventRouter;
enum class TMBControllerModalWindow_Types : int32_t;

class TMBControllerStartupEvent : public engine::ComponentOf<TMBControllerStartupEvent> {
 public:
  static constexpr const char* NoPopUpToday = "TMBNoPopUpToday";
  // A notice waiting for its turn: its id, then its text or its picture's address.
  struct Notice {
    int32_t id = 0;
    std::optional<std::string> text, image;
  };

  static TMBControllerStartupEvent* Instance() { return _instance.get(); }
  // Held for the whole run, so that notices announced before the house exists wait for it.
  static std::vector<Notice>& startUpWindows();

  void Awake() override;
  void OnDestroy() override;

  static void AddStringPopUp(int32_t id, const std::string& text);
  // Only an https address of a sensible length is taken (the picture comes from the outside); false:
  // the address was refused.
  static bool AddImagePopUp(int32_t id, const std::string& address);
  void ShowStringPopUp(int32_t id, const std::string& text);
  void ShowImagePopUp(int32_t id, const std::string& address);
  std::string GetNoPopUpTodayValue(int32_t id) const;
  // The player silenced the notice for the rest of the server's day.
  void HideToday(int32_t id) const;
  static std::string NoticeDayKey(int32_t id, const TMBDateTime& day);
  static bool IsHiddenOn(int32_t id, const TMBDateTime& day);

  void Evt_SceneLoadingAnimationFinished();
  void Evt_ModalWindowClosed(TMBControllerModalWindow_Types type);
  void Evt_NoticeHiddenToday(int32_t id) { HideToday(id); }

 private:
  void _checkNoticePopUps();
  void _checkAttendance();
  TMBDateTime ServerDay() const;

  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
  static inline engine::ObjectRef<TMBControllerStartupEvent> _instance;
};

}  // namespace tmb
