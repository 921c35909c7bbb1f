/*
 * Holds start-up notices in one shared list and moves them into the popup queue, leaving out those
 * hidden for the server's day. The Add methods append to the list and flush it at once when a
 * component exists; otherwise the notices wait for the scene-loading or quest-reward event that
 * Awake subscribes to. Both events also announce a pending attendance present. Hiding rests on
 * day-stamped keys in a shared string set, so a key stops matching once the date changes.
 */
#include "features/quests/startup_event.h"

#include <cstdio>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/user_info.h"
#include "features/quests/quest_context.h"
#include "features/rewards/popup_event.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/modal_window_controller.h"

namespace tmb {

namespace {

constexpr size_t kNoticeAddressLimit = 2048;

}  // namespace

std::vector<TMBControllerStartupEvent::Notice>& TMBControllerStartupEvent::startUpWindows() {
  static std::vector<Notice> pending;
  return pending;
}

void TMBControllerStartupEvent::Awake() {
  _instance = this;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router_ = b ? b->router() : nullptr;
  if (!router_) return;
  using C = TMBControllerStartupEvent;
  subscriptions_.On(router_->evt_SceneLoadingAnimationFinished, this, &C::Evt_SceneLoadingAnimationFinished)
      .On(router_->evt_ModalWindowClosed, this, &C::Evt_ModalWindowClosed)
      .On(router_->evt_NoticeHiddenToday, this, &C::Evt_NoticeHiddenToday);
}

void TMBControllerStartupEvent::OnDestroy() {
  subscriptions_.Clear();
  // A newer component may already have registered itself in Awake, so the pointer is cleared only
  // by its current holder.
  if (_instance.get() == this) _instance = nullptr;
}

void TMBControllerStartupEvent::AddStringPopUp(int32_t id, const std::string& text) {
  startUpWindows().push_back(Notice{id, text, std::nullopt});
  if (TMBControllerStartupEvent* c = Instance()) c->_checkNoticePopUps();
}

bool TMBControllerStartupEvent::AddImagePopUp(int32_t id, const std::string& address) {
  if (address.rfind("https://", 0) != 0 || address.size() > kNoticeAddressLimit) return false;
  startUpWindows().push_back(Notice{id, std::nullopt, address});
  if (TMBControllerStartupEvent* c = Instance()) c->_checkNoticePopUps();
  return true;
}

TMBDateTime TMBControllerStartupEvent::ServerDay() const {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* n = b ? b->Network() : nullptr;
  return n ? n->GetServerDateTime() : TMBDateTime();
}

void TMBControllerStartupEvent::ShowStringPopUp(int32_t id, const std::string& text) {
  if (IsHiddenOn(id, ServerDay())) return;
  // The arguments are id, text and picture; an empty any marks the part this notice lacks.
  if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
    queue->AddEvent(TMBPopupEvent(TMBPopupEvent_Type::StartUpNoticeWindow, {id, text, std::any()}));
}

void TMBControllerStartupEvent::ShowImagePopUp(int32_t id, const std::string& address) {
  if (IsHiddenOn(id, ServerDay())) return;
  if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
    queue->AddEvent(TMBPopupEvent(TMBPopupEvent_Type::StartUpNoticeWindow, {id, std::any(), address}));
}

std::string TMBControllerStartupEvent::GetNoPopUpTodayValue(int32_t id) const {
  return NoticeDayKey(id, ServerDay());
}

void TMBControllerStartupEvent::HideToday(int32_t id) const {
  TMBGlobalUtil::SharedStringSet::Add(NoPopUpToday, GetNoPopUpTodayValue(id));
}

std::string TMBControllerStartupEvent::NoticeDayKey(int32_t id, const TMBDateTime& day) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%d-%04d%02d%02d", id, day.Year(), day.Month(), day.Day());
  return buffer;
}

bool TMBControllerStartupEvent::IsHiddenOn(int32_t id, const TMBDateTime& day) {
  using Set = TMBGlobalUtil::SharedStringSet;
  if (Set::Contains(NoPopUpToday, NoticeDayKey(id, day))) return true;
  // The older key ran month and day together without zeros, which some days read alike (1 November
  // and 11 January both give 111): for those it is not consulted.
  const std::string md = std::to_string(day.Month()) + std::to_string(day.Day());
  // With a two-digit month and day the older key equals the padded one (12 October gives 1012 in
  // both), so the check above has already answered.
  if (md.size() == 4) return false;
  // Three digits starting with 11 or 12 can fit two dates: 129 is 29 January or 9 December. A
  // final 0 leaves one reading, as 120 can only be 20 January.
  if (md.size() == 3 && md[0] == '1' && (md[1] == '1' || md[1] == '2') && md[2] != '0') return false;
  return Set::Contains(NoPopUpToday, std::to_string(id) + "-" + std::to_string(day.Year()) + md);
}

void TMBControllerStartupEvent::_checkNoticePopUps() {
  std::vector<Notice> pending;
  // Swapping empties the shared list first, so a notice is taken once and one added during the
  // loop cannot disturb the iteration.
  pending.swap(startUpWindows());
  for (const Notice& n : pending) {
    if (n.text)
      ShowStringPopUp(n.id, *n.text);
    else if (n.image)
      ShowImagePopUp(n.id, *n.image);
  }
}

void TMBControllerStartupEvent::_checkAttendance() {
  TMBGlobalUserInfo* info = TMBGlobalBinder::Existing() ? TMBGlobalBinder::Existing()->UserInfo() : nullptr;
  if (!info || info->MyInfo.AttendanceEventId < 1 || !router_) return;
  const int32_t id = info->MyInfo.AttendanceEventId;
  // Cleared before the event fires, so a handler that leads back here does not announce the
  // present twice.
  info->MyInfo.AttendanceEventId = -1;
  router_->evt_AttendancePresentReady.Fire(id);
}

void TMBControllerStartupEvent::Evt_SceneLoadingAnimationFinished() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBQuestContext* quests = b ? b->QuestContext() : nullptr;
  // Returning here leaves the list and the attendance id untouched for a later event.
  if (!quests || !quests->IsTutorialCompleted()) return;
  _checkNoticePopUps();
  _checkAttendance();
}

void TMBControllerStartupEvent::Evt_ModalWindowClosed(TMBControllerModalWindow_Types type) {
  if (type != TMBControllerModalWindow_Types::QuestReward) return;
  _checkNoticePopUps();
  _checkAttendance();
}

}  // namespace tmb
