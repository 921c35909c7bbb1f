// The screens of the running client once the real start-up has built the house: the game scene's
// window controllers and entry point, and a window the player sees and answers.

#include <algorithm>
#include <array>
#include <chrono>
#include <span>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/camera.h"
#include "engine/main_thread.h"
#include "engine/media/rendering.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "net/login.tmb.h"
#include "protocol/front/network.h"
#include "tests/app/support/running_client.h"
#include "ui/startup/intro.h"
#include "ui/startup/loading_screens.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/base/cat_makeup_handler.h"
#include "world/base/cat_view.h"
#include "world/base/render_texture_cat.h"
#include "world/cats/cat_controller.h"
#include "world/scene/tree_load.h"

namespace tmb::app::testing {
namespace {

engine::SceneObject* CanvasNamed(const char* name) {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return nullptr;
  for (engine::ui::Canvas* c : rt->FindObjectsOfType<engine::ui::Canvas>(true))
    if (c->object().name() == name) return &c->object();
  return nullptr;
}

std::string LabelText(engine::SceneObject* root, const char* path) {
  engine::SceneObject* child = root ? root->FindChild(path) : nullptr;
  engine::ui::Text* text = child ? child->GetComponent<engine::ui::Text>() : nullptr;
  return text ? text->text() : "<none>";
}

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
      engine::SceneObject* handed = TMBGameContextBinder::instance()->controllers.get();
      treeLoad = handed && handed->GetComponent<TMBControllerTreeLoad>();
      cats = handed && handed->GetComponent<TMBControllerCat>();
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
  ASSERT_TRUE(HouseBuilt(report));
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

// The intro shows its controls (on "IntroControlsCanvas" the version label, the version the log-in
// sends) over its background; the loading screen on "SceneLoadingCanvas" shows each progress step the
// loading controller announces; once the house stands both are gone, and the game scene's network-wait
// overlay on "NetworkLoadingCanvas" shows while a listed request waits and hides with its reply.
TEST_F(RunningClient, TheIntroAndLoadingCanvasesShowWhatTheStartUpDoes) {
  std::string version, background;
  bool introVisible = false;
  std::vector<std::string> progressShown, progressAnnounced;
  std::string lastPercent;
  RoadOptions o = Options();
  enum { look, sent, done } phase = look;
  bool shownAtOnce = false, hiddenByReply = false, introGone = false, screenGone = false;
  bool controller = false;
  std::chrono::steady_clock::time_point sentAt;
  o.afterHouse = [&](int) {
    engine::Runtime* rt = engine::Runtime::Current();
    TMBUIGlobalLoading* overlay = rt->FindObjectOfType<TMBUIGlobalLoading>(true);
    if (phase == look) {
      introGone = CanvasNamed("IntroControlsCanvas") == nullptr;
      screenGone = CanvasNamed("SceneLoadingCanvas") == nullptr;
      controller = rt->FindObjectOfType<TMBControllerUIGlobalLoading>() != nullptr;
      if (!overlay || !CanvasNamed("NetworkLoadingCanvas")) return false;
      if (overlay->visible()) return true;  // a reply of the loading road may still be due
      TMBGlobalBinder::instance()->Network()->ReqGetHelplist();
      shownAtOnce = overlay->visible();
      sentAt = std::chrono::steady_clock::now();
      phase = sent;
      return true;
    }
    if (phase == sent && !overlay->visible()) {
      hiddenByReply = true;
      phase = done;
    }
    return phase != done && std::chrono::steady_clock::now() - sentAt < std::chrono::seconds(60);
  };
  const RoadReport report = RunRoad(o, peers_.get(), [&](const RoadStep& step) {
    if (!engine::MainThread::IsCurrent()) return;
    if (engine::SceneObject* controls = CanvasNamed("IntroControlsCanvas"); controls && version.empty()) {
      version = LabelText(controls, "IntroControls(Clone)/VersionLabel");
      introVisible = controls->active_in_hierarchy();
      engine::Runtime* rt = engine::Runtime::Current();
      for (engine::ui::Canvas* c : rt->FindObjectsOfType<engine::ui::Canvas>(true))
        if (c->object().name() == "IntroBackground(Clone)")
          background =
              c->object().transform().parent() ? c->object().transform().parent()->object().name() : "";
    }
    if (engine::SceneObject* screen = CanvasNamed("SceneLoadingCanvas"); screen && !lastPercent.empty()) {
      progressShown.push_back(LabelText(screen, "Content/ProgressLabel"));
      progressAnnounced.push_back(lastPercent);
    }
    const std::string prefix = "loading screen ";
    if (step.name.rfind(prefix, 0) == 0) {
      const std::string rest = step.name.substr(prefix.size());
      lastPercent = rest.substr(0, rest.find('%') + 1);
    }
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(version, "DEV: 1.3.4");
  // The version the intro shows is the one the log-in gave the server.
  const auto logins = peers_->GameRequests(msgid::M_ReqLogin);
  ASSERT_FALSE(logins.empty());
  EXPECT_EQ(M_ReqLogin::ParseFrom(std::span<const uint8_t>(logins.front()))->CltVer(), "1.3.4");
  EXPECT_TRUE(introVisible);
  EXPECT_EQ(background, "Background") << "the background canvas lies under the intro's background root";
  ASSERT_FALSE(progressShown.empty()) << "the loading screen was never seen";
  EXPECT_EQ(progressShown, progressAnnounced) << "the screen shows each step's progress";
  EXPECT_NE(std::find(progressShown.begin(), progressShown.end(), "50%"), progressShown.end());
  EXPECT_TRUE(introGone);
  EXPECT_TRUE(screenGone);
  EXPECT_TRUE(controller);
  EXPECT_TRUE(shownAtOnce) << "a listed request shows the overlay at once";
  EXPECT_TRUE(hiddenByReply) << "its reply hides it";
}

// The game scene holds the screens' preview cat, out of the house's sight: a screen that opens on
// one of the player's cats has it dressed in that cat's decorations and drawn into the preview's
// texture by the preview's own camera; trying a decoration on changes the preview alone.
TEST_F(RunningClient, ThePreviewCatShowsAPlayersCatInItsOwnTexture) {
  bool stage = false, inHouseSight = true, shown = false, drawn = false, cameraTargetsTexture = false;
  int completions = 0;
  std::array<int32_t, 4> catParts{}, previewParts{};
  int32_t catId = 0, previewCatId = 0, triedOn = 0, catKeeps = -1;
  const RoadReport report = Run([&](int frame) {
    TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance();
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
    if (!preview || !cats || cats->CatProperties().empty()) return frame < 300;
    stage = true;
    TMBCatView* view = preview->catView.get();
    cameraTargetsTexture = preview->camera && preview->camera->target_texture() == preview->PreviewTexture();
    if (engine::Camera* main = engine::Camera::Main())
      inHouseSight = view && main->WorldToViewportPoint(view->object().transform().position()).y > -1;
    const TMBCatPropertyPtr cat = cats->CatProperties().front();
    catId = cat->catId;
    for (int32_t p = 0; p < 4; ++p) catParts[static_cast<size_t>(p)] = cat->GetDecoItemId(p);
    preview->Enable(true);
    preview->Set(cat.get(), [&completions] { ++completions; });
    shown = view && view->object().active_in_hierarchy();
    previewCatId = view && view->property ? view->property->catId : 0;
    for (int32_t p = 0; p < 4; ++p)
      previewParts[static_cast<size_t>(p)] = view && view->property ? view->property->GetDecoItemId(p) : -1;
    engine::RenderCamera(*preview->camera);
    const auto& seen = preview->PreviewTexture()->last_visible();
    drawn = std::find(seen.begin(), seen.end(), view->object().name()) != seen.end();
    preview->Makeup()->Equip(1000009);
    triedOn = view->property->GetDecoItemId(0);
    catKeeps = cat->GetDecoItemId(0);
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(stage) << "the game scene has no preview cat";
  EXPECT_TRUE(cameraTargetsTexture);
  EXPECT_FALSE(inHouseSight) << "the preview stands far below the house";
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(shown);
  EXPECT_EQ(previewCatId, catId);
  EXPECT_EQ(previewParts, catParts) << "an owned cat wears its own decorations";
  EXPECT_TRUE(drawn) << "the preview camera drew the preview cat";
  EXPECT_EQ(triedOn, 1000009);
  EXPECT_EQ(catKeeps, catParts[0]) << "trying on does not dress the player's cat";
}

}  // namespace
}  // namespace tmb::app::testing
