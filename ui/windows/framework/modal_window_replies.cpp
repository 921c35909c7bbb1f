// The modal window queue's handlers that keep protocol replies: apart from the rest, whose headers
// see the tables' enumerations of the same names.

#include "core/popup_event_type.h"
#include "protocol/cat.tmb.h"
#include "ui/windows/framework/modal_window_controller.h"

namespace tmb {

// The reply lives only while its handler runs; the popup keeps a copy for when its turn comes.
void TMBControllerModalWindow::Evt_ShowResultConcertCat(const M_RpyConcertCat* reply) {
  std::any copy;
  if (reply) copy = M_RpyConcertCat::CreateBuilder().MergeFrom(*reply).Build();
  AddPopup(TMBPopupEvent_Type::ConcertRewardWindow, {copy});
}

void TMBControllerModalWindow::Evt_ShowResultGroupConcertCat(const M_RpyConcertCatAll* reply) {
  std::any copy;
  if (reply) copy = M_RpyConcertCatAll::CreateBuilder().MergeFrom(*reply).Build();
  AddPopup(TMBPopupEvent_Type::GroupConcertRewardWindow, {copy});
}

}  // namespace tmb
