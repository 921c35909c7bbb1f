// The screens of the running client once the real start-up has built the house: the game scene's
// window controllers and entry point, and a window the player sees and answers.

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "engine/runtime.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "protocol/front/network_controllers.h"
#include "tests/app/running_client.h"
#include "ui/startup/intro.h"
#include "ui/windows/full_screen_window.h"
#include "ui/windows/message_window.h"
#include "ui/windows/modal_window_controller.h"

namespace tmb::app::testing {
namespace {

// Subscribers are held weakly: the road's router may go first.
struct Retries : TMBSubscriber {
  int count = 0;
  void On() { ++count; }
};

// The game scene carries the modal queue with the game's windows, the full-screen windows and the
// entry point, which set 30 frames a second and handed the controllers to the network front. A failed
// reconnect shows the reconnect dialog with its text from the text table; pressing its confirm
// button asks for another try.
TEST_F(RunningClient, TheGameSceneCarriesItsWindowsAndAFailedReconnectAsksThePlayer) {
  bool modal = false, fullScreen = false, entry = false, treeLoad = false, cats = false;
  int fps = 0;
  std::vector<std::string> shown;
  bool pressed = false;
  Retries retries;
  TMBGlobalEventRouter* router = nullptr;
  const RoadReport report = Run([&](int frame) {
    engine::Runtime* rt = engine::Runtime::Current();
    TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
    if (frame == 0) {
      router = TMBGlobalBinder::instance()->router();
      router->evt_RetryConnect.Register({&retries, &Retries::On});
      modal = windows && !windows->windowProps.empty();
      fullScreen = TMBControllerFullScreenWindow::instance() != nullptr;
      entry = rt->FindObjectOfType<TMBGameEntryPoint>() != nullptr;
      fps = rt->time().target_frame_rate();
      TMBNetworkControllers* refs = NetworkControllers(TMBGlobalBinder::instance()->Network());
      treeLoad = refs && refs->controllerTreeLoad;
      cats = refs && refs->controllerCat;
      router->evt_ReconnectDone.Fire(false);
      return true;
    }
    engine::SceneObject* dialog =
        windows ? windows->StaticInstance(TMBControllerModalWindow::Types::Reconnect) : nullptr;
    if (!dialog || !dialog->active_in_hierarchy()) return frame < 30;
    auto* w = dialog->GetComponent<TMBKilnUIMessageWindow>();
    if (engine::ui::RectTransform* canvas = w ? w->CanvasRect() : nullptr)
      for (engine::ui::Text* t : canvas->object().GetComponentsInChildren<engine::ui::Text>())
        shown.push_back(t->text());
    if (w && w->ConfirmControl()) {
      w->ConfirmControl()->Press();
      pressed = true;
    }
    return false;
  });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_TRUE(modal);
  EXPECT_TRUE(fullScreen);
  EXPECT_TRUE(entry);
  EXPECT_EQ(fps, TMBGameEntryPoint::TargetFrameRate);
  EXPECT_TRUE(treeLoad);
  EXPECT_TRUE(cats);
  ASSERT_TRUE(pressed) << "the reconnect dialog did not show";
  const std::string text = TMBLocalization::Get("@NetworkError_ReconnectFailMessage");
  EXPECT_NE(text, "@NetworkError_ReconnectFailMessage");
  EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                         [&](const std::string& s) { return s.find(text) != std::string::npos; }),
            shown.end())
      << ::testing::PrintToString(shown);
  // The title and the buttons read from the text table too: the player sees no key.
  EXPECT_NE(std::find(shown.begin(), shown.end(), TMBLocalization::Get("@NetworkError_Title")), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), TMBLocalization::Get("@BtnText_Retry")), shown.end());
  for (const std::string& s : shown) EXPECT_EQ(s.find('@'), std::string::npos) << s;
  EXPECT_EQ(retries.count, 1);
}

}  // namespace
}  // namespace tmb::app::testing
