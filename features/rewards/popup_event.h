#pragma once

// The popup event queue: everything that wants the player's whole attention (a level-up window, a
// new cat, a room unlock, a quest reward, the start-up notices) waits here and is presented one at a
// time, in order of type, when the scene is not loading and nothing else is on show. Presenting means
// firing router events; the feature that owns the kind shows it and closes it with
// evt_PopupEventClose.

#include <any>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/event.h"
#include "core/popup_event_type.h"
#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/component.h"

namespace tmb {

class TMBGlobalEventRouter;

struct TMBPopupEvent {
  using Type = TMBPopupEvent_Type;

  TMBPopupEvent() = default;
  explicit TMBPopupEvent(Type t) : type(t) {}
  TMBPopupEvent(Type t, std::vector<std::any> d, float seconds = 0)
      : type(t), duration(seconds), datas(std::move(d)) {}

  Type type = Type::None;
  float duration = 0;  // 0: on show until closed
  std::vector<std::any> datas;

  void Enter(TMBGlobalEventRouter& router) const;
  void Exit(TMBGlobalEventRouter& router) const;
  void Reset() { *this = TMBPopupEvent(); }
  bool IsValid() const { return type != Type::None; }
};

class TMBControllerPopupEvent : public engine::ComponentOf<TMBControllerPopupEvent> {
 public:
  // What the queue asks of the tutorial; the tutorial controller fills these when it exists. Unfilled,
  // there is no tutorial to wait for.
  static inline TMBSeam<bool()> tutorialExists{"TMBControllerPopupEvent.tutorialExists"};
  static inline TMBSeam<bool()> isTutorialCompleted{"TMBControllerPopupEvent.isTutorialCompleted"};
  static inline TMBSeam<bool(int32_t catId)> isGuidedRecruitment{
      "TMBControllerPopupEvent.isGuidedRecruitment"};
  static inline TMBSeam<bool()> hideBottomMenusForRecruitment{
      "TMBControllerPopupEvent.hideBottomMenusForRecruitment"};

  static TMBControllerPopupEvent* instance;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void AddEvent(TMBPopupEvent event);
  bool Contains(TMBPopupEvent::Type type) const;
  TMBPopupEvent::Type GetCurrentEventType() const { return _currentEvent.type; }
  const TMBPopupEvent& CurrentEvent() const { return _currentEvent; }
  const std::vector<TMBPopupEvent>& Queue() const { return _eventQueue; }
  bool ContainsRecruitment(int32_t catId) const;
  bool CancelCandidateArrival(const engine::SceneObject* candidate);

  static bool IsRecruitmentFor(TMBPopupEvent::Type type, const std::vector<std::any>& data, int32_t catId);
  static bool IsCandidateArrival(TMBPopupEvent::Type type, const std::vector<std::any>& data,
                                 const engine::SceneObject* candidate);
  static bool CanPresent(TMBPopupEvent::Type type, const std::vector<std::any>& data);

  void Evt_PopupEventClose(TMBPopupEvent::Type type);
  // Another layer's popup event, queued to wait its turn.
  void Evt_PopupEventRequested(TMBPopupEvent::Type type, const std::vector<std::any>& data, float seconds);

 private:
  std::vector<TMBPopupEvent> _eventQueue;
  TMBPopupEvent _currentEvent;
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
  float _timer = 0;
  bool _isDirtyQueue = false;
};

}  // namespace tmb
