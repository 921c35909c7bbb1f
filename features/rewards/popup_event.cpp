/*
 * Moves at most one popup at a time from a queue into the current slot. A request, whether from
 * the router or AddEvent, is only appended. Update does all the presenting: it first ends the
 * current event once its timer is below zero, then sorts the queue if it has changed and enters
 * the first event that CanPresent lets through. Closing and cancelling do not end an event on the
 * spot; they set the timer to -1 and Update fires the end. Enter and Exit carry the same type and
 * data, so listeners can pair them.
 */
#include "features/rewards/popup_event.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "protocol/front/network.h"

namespace tmb {

namespace {

using PopupType = TMBPopupEvent::Type;
// The quest ids of the tutorial's quests.
constexpr int32_t kFirstTutorialQuest = 3000000, kLastTutorialQuest = 3999999;

bool SceneLoading() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->State() && b->State()->IsSceneLoading;
}

bool AwaitingPatch() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->Network() && b->Network()->AwaitingPatchConfirmation;
}

// The data's first item as a cat id, when it is a 32-bit integer.
const int32_t* FirstInt(const std::vector<std::any>& data) {
  // The pointer form of any_cast gives null for another held type instead of throwing, so an
  // int64_t id reads as no id at all.
  return data.empty() ? nullptr : std::any_cast<int32_t>(&data.front());
}

}  // namespace

void TMBPopupEvent::Enter(TMBGlobalEventRouter& router) const {
  if (!IsValid()) return;
  // Windows are told to close first, so that this does not reach the window a listener opens on
  // the started event.
  router.evt_AllWindowsClose.Fire();
  router.evt_PopupEventReady.Fire(type);
  router.evt_PopupEventStarted.Fire(type, datas);
}

void TMBPopupEvent::Exit(TMBGlobalEventRouter& router) const {
  if (!IsValid()) return;
  router.evt_PopupEventEnded.Fire(type, datas);
}

TMBControllerPopupEvent* TMBControllerPopupEvent::instance = nullptr;

void TMBControllerPopupEvent::Awake() {
  instance = this;
  _router = GlobalRouter();
  if (!_router) return;
  using C = TMBControllerPopupEvent;
  subscriptions_.On(_router->evt_PopupEventClose, this, &C::Evt_PopupEventClose)
      .On(_router->evt_PopupEventRequested, this, &C::Evt_PopupEventRequested);
}

void TMBControllerPopupEvent::OnDestroy() {
  // Another instance may have put itself here in its own Awake; only this object's own pointer is
  // taken back.
  if (instance == this) instance = nullptr;
  subscriptions_.Clear();
  _router = nullptr;
}

void TMBControllerPopupEvent::Evt_PopupEventRequested(TMBPopupEvent::Type type,
                                                      const std::vector<std::any>& data, float seconds) {
  AddEvent(TMBPopupEvent(type, data, seconds));
}

void TMBControllerPopupEvent::AddEvent(TMBPopupEvent event) {
  _eventQueue.push_back(std::move(event));
  _isDirtyQueue = true;
}

bool TMBControllerPopupEvent::Contains(PopupType type) const {
  return std::any_of(_eventQueue.begin(), _eventQueue.end(),
                     [type](const auto& e) { return e.type == type; });
}

bool TMBControllerPopupEvent::IsRecruitmentFor(PopupType type, const std::vector<std::any>& data,
                                               int32_t catId) {
  if (type != PopupType::GetCatWindow) return false;
  const int32_t* id = FirstInt(data);
  return id && *id == catId;
}

bool TMBControllerPopupEvent::IsCandidateArrival(PopupType type, const std::vector<std::any>& data,
                                                 const engine::SceneObject* candidate) {
  if (type != PopupType::NewCat && type != PopupType::NewCatNoticeWindow) return false;
  if (!candidate || data.empty()) return false;
  // The candidate travels as its scene object or as one of its components.
  if (auto* o = std::any_cast<engine::SceneObject*>(&data.front())) return *o == candidate;
  if (auto* c = std::any_cast<engine::Component*>(&data.front()))
    return *c && (*c)->object_ptr() == candidate;
  return false;
}

bool TMBControllerPopupEvent::ContainsRecruitment(int32_t catId) const {
  // An empty current event has type None and fails the type test, so it needs no validity check of
  // its own.
  if (IsRecruitmentFor(_currentEvent.type, _currentEvent.datas, catId)) return true;
  return std::any_of(_eventQueue.begin(), _eventQueue.end(),
                     [catId](const auto& e) { return IsRecruitmentFor(e.type, e.datas, catId); });
}

// Queued arrivals of the candidate are dropped without being reported. The answer is true only
// when a NewCat event was on show; a NewCatNoticeWindow on show is ended too, but answers false.
bool TMBControllerPopupEvent::CancelCandidateArrival(const engine::SceneObject* candidate) {
  if (!candidate) return false;
  std::erase_if(_eventQueue,
                [candidate](const auto& e) { return IsCandidateArrival(e.type, e.datas, candidate); });
  if (!IsCandidateArrival(_currentEvent.type, _currentEvent.datas, candidate)) return false;
  _timer = -1;
  return _currentEvent.type == PopupType::NewCat;
}

bool TMBControllerPopupEvent::CanPresent(PopupType type, const std::vector<std::any>& data) {
  switch (type) {
    case PopupType::AttendanceWindow:
    case PopupType::AskReviewWindow:
    case PopupType::StartUpNoticeWindow:
    case PopupType::StarterPackWindow:
      return !tutorialExists() || isTutorialCompleted();
    case PopupType::GetCatWindow:
      // False means not yet: the event stays queued and Update asks again on a later pass.
      if (const int32_t* id = FirstInt(data); id && isGuidedRecruitment(*id))
        return hideBottomMenusForRecruitment();
      return true;
    case PopupType::QuestRewardWindow:
      // Over a tutorial step the window takes no input and hides what the step points at, so the
      // reward of a quest outside the tutorial waits for its end; a tutorial quest's own reward shows,
      // since its close lets the tutorial go on.
      if (const int32_t* id = FirstInt(data); id && (*id < kFirstTutorialQuest || *id > kLastTutorialQuest))
        return !tutorialExists() || isTutorialCompleted();
      return true;
    default:
      return true;
  }
}

void TMBControllerPopupEvent::Evt_PopupEventClose(PopupType type) {
  if (_currentEvent.IsValid() && _currentEvent.type == type) _timer = -1;
}

void TMBControllerPopupEvent::Update() {
  if (_currentEvent.IsValid()) {
    if (_currentEvent.duration > 0) _timer -= runtime().time().delta_time();
    // Strictly below zero: an event of duration 0 keeps its timer at 0 and stays until a close
    // sets -1, while a timed one ends on the first update that takes the timer past 0.
    if (_timer < 0) {
      // Taken out first: a handler of the end may queue the next event.
      TMBPopupEvent ended = std::move(_currentEvent);
      _currentEvent.Reset();
      if (_router) ended.Exit(*_router);
    }
    // After an end the current event is empty, so the next one can start in this same update.
    if (_currentEvent.IsValid()) return;
  }
  // Loading holds back new events only; the timer of one already on show has run on above.
  if (SceneLoading() || _eventQueue.empty()) return;
  if (AwaitingPatch()) return;
  if (_isDirtyQueue) {
    // A stable sort keeps events of one type in order of arrival: types 5, 2, 5 become 2, 5, 5
    // with the first 5 still ahead.
    std::stable_sort(_eventQueue.begin(), _eventQueue.end(), [](const auto& a, const auto& b) {
      return static_cast<int32_t>(a.type) < static_cast<int32_t>(b.type);
    });
    _isDirtyQueue = false;
  }
  // An event that may not show yet is passed over and keeps its place, so it does not block those
  // behind it.
  auto it = std::find_if(_eventQueue.begin(), _eventQueue.end(),
                         [](const auto& e) { return CanPresent(e.type, e.datas); });
  if (it == _eventQueue.end()) return;
  _currentEvent = std::move(*it);
  _eventQueue.erase(it);
  // Set before Enter: a handler of the start may close the event at once, and setting the timer
  // afterwards would overwrite that -1.
  _timer = std::max(0.0f, _currentEvent.duration);
  if (_router) _currentEvent.Enter(*_router);
}

}  // namespace tmb
