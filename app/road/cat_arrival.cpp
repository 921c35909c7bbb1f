// A new cat's arrival runs as an event of the popup queue and opens the detail window through the
// modal window queue, both of which stand above the house; the balloon is the interface's.

#include "app/road/cat_arrival.h"

#include <memory>

#include "features/rewards/popup_event.h"
#include "ui/hud/cat_arrival_balloon.h"
#include "ui/hud/deployment_help.h"
#include "ui/windows/modal_window_controller.h"
#include "world/cats.h"

namespace tmb::app {

void InstallCatArrivalSeams() {
  TMBControllerCat::ArrivalSeams& s = TMBControllerCat::arrivalSeams();
  s.addPopupEvent = [](TMBPopupEvent_Type type, std::vector<std::any> data) {
    if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
      queue->AddEvent(TMBPopupEvent(type, std::move(data)));
  };
  s.openDetailWindow = [](const std::vector<std::any>& data, std::function<void()> onClose) {
    TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
    if (!windows) {
      if (onClose) onClose();
      return;
    }
    windows->EnqueueWindow(TMBControllerModalWindow::Types::CatDetailInfo,
                           std::make_shared<TMBWindowData>(data), std::move(onClose));
  };
  // The edit-mode inventory's help names the kind whose appliance the player places next.
  s.showApplianceHelp = [](int32_t catId) { TMBUIDeploymentInventoryHelp::catId = catId; };
  InstallCatArrivalBalloon();
}

}  // namespace tmb::app
