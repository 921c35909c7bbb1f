/*
 * Configures the account client before the boot and runs the optional account screen after it.
 * Install stores the run's options, and their screen value then steers NextScene, TermsAtStart and
 * BuildScene; until Install runs it is empty, which means no account screen. BuildScene takes the
 * client from CbtAccount, binds a login panel to it, and offers a way into the game through
 * PlayAsync, which loads the intro scene. Without a client it goes to the intro scene directly.
 */
#include "account/game/account_road.h"

#include <mutex>

#include "account/client/account_client.h"
#include "account/client/errors.h"
#include "account/client/http.h"
#include "account/game/cbt_account.h"
#include "account/game/cbt_terms.h"
#include "account/platform/account_settings.h"
#include "account/screen/account_login_panel.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tmb {

namespace {

// Guards g_options. Options returns a copy, so callers don't hold the lock while they use it.
std::mutex g_roadMutex;
AccountRoadOptions g_options;
engine::ObjectRef<vyx::AccountLoginPanel> g_panel;

constexpr const char* kIntro = "intro";

// The plain layout has no way back into the game of its own: the scene adds one under it, offered
// while an account is signed in and nothing runs.
class AccountScreenHost : public engine::ComponentOf<AccountScreenHost> {
 public:
  engine::ObjectRef<vyx::AccountLoginPanel> panel;
  engine::ObjectRef<engine::SceneObject> play;
  std::shared_ptr<vyx::AccountClient> client;

  void Update() override {
    vyx::AccountLoginPanel* p = panel.get();
    engine::SceneObject* button = play.get();
    // Either object may be gone while this component still updates.
    if (!p || !button) return;
    // Needs a signed-in profile, the home page, no work in progress and no decision waiting for
    // the player.
    const bool offered = client && client->Profile() && !p->Processing() &&
                         p->page() == vyx::AccountLoginPanel::Page::Home && !client->Decision();
    // Called every update, so it touches the button only when the state changes.
    if (button->active_self() != offered) button->SetActive(offered);
  }
};

void BuildScene(engine::Runtime& rt) {
  // One copy serves the whole build, so the checks on screen below agree with each other.
  const AccountRoadOptions options = AccountRoad::Options();
  CbtAccount* bootstrap = CbtAccount::CurrentObject();
  std::shared_ptr<vyx::AccountClient> client = bootstrap ? bootstrap->client() : nullptr;
  // An empty screen is the normal case and passes silently; a screen that was asked for but has no
  // client is logged.
  if (options.screen.empty() || !client) {
    // No account service answered at boot: nothing to show; the start-up goes on.
    if (!options.screen.empty()) engine::Log::Info("The account screen has no account client: going on");
    // Posted because this code runs inside the loading of the account scene itself. The runtime is
    // looked up again when the task runs instead of capturing rt, which may be gone by then.
    engine::MainThread::Post([] {
      if (engine::Runtime* r = engine::Runtime::Current()) r->scenes().LoadScene(kIntro);
    });
    return;
  }
  engine::SceneObject* host = rt.CreateObject(AccountRoad::kScene);
  host->set_layer(engine::LayerMask::kUI);
  host->AddComponent<engine::ui::RectTransform>();
  auto* canvas = host->AddComponent<engine::ui::Canvas>();
  canvas->set_render_mode(engine::ui::RenderMode::kScreenSpaceOverlay);
  auto* scaler = host->AddComponent<engine::ui::CanvasScaler>();
  scaler->set_ui_scale_mode(engine::ui::ScaleMode::kScaleWithScreenSize);
  scaler->set_reference_resolution({1080, 2340});
  host->AddComponent<engine::ui::GraphicRaycaster>();
  engine::ui::EnsureEventSystem(rt);

  auto* rect = engine::ui::RectTransform::Create("Panel", host);
  rect->set_anchors({0, 0}, {1, 1});
  rect->set_offset_min({0, 0});
  rect->set_offset_max({0, 0});
  auto* panel = rect->object().AddComponent<vyx::AccountLoginPanel>();
  panel->Agreements = std::make_shared<CbtAgreements>();
  auto play = [](engine::CancellationToken token) { return AccountRoad::PlayAsync(std::move(token)); };
  // Any other non-empty value, not just "plain", gives the plain layout.
  if (options.screen == "themed") {
    try {
      // If the theme can't be loaded, UseTheme isn't reached and the error is only logged; the
      // screen is still built.
      panel->UseTheme(vyx::AccountLoginPanel::LoadTheme(vyx::AccountLoginPanel::kThemePath), play);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("The account screen's skin is missing, the plain layout shows: ") +
                         e.what());
    }
  }
  g_panel = panel;
  // Asks the panel and not options.screen, so a themed run whose skin failed to load still gets a
  // Play button.
  if (!panel->themed()) {
    auto* button = engine::ui::RectTransform::Create("Play", host);
    button->set_anchors({0, 0}, {1, 0});
    button->set_pivot({0.5f, 0});
    button->set_anchored_position({0, 48});
    // The anchors span the bottom edge, so the width is relative to the parent and the height is
    // absolute: under a parent 1080 wide the button is 1024 by 96.
    button->set_size_delta({-56, 96});
    auto* image = button->object().AddComponent<engine::ui::Image>();
    image->set_color(vyx::AccountLoginPanel::Teal);
    auto* press = button->object().AddComponent<engine::ui::Button>();
    press->set_target_graphic(image);
    auto* label = engine::ui::RectTransform::Create("Text", &button->object());
    label->set_anchors({0, 0}, {1, 1});
    label->set_offset_min({0, 0});
    label->set_offset_max({0, 0});
    auto* text = label->object().AddComponent<engine::ui::Text>();
    text->set_font(engine::ui::Font::Default());
    text->set_font_size(34);
    text->set_bold(true);
    text->set_color(engine::Color::white());
    text->set_alignment(engine::ui::TextAnchor::kMiddleCenter);
    // Keeps the label from taking presses meant for the button's image beneath it.
    text->set_raycast_target(false);
    text->set_text("게임 시작");
    engine::ObjectRef<vyx::AccountLoginPanel> ref(panel);
    // Holds a reference that is checked on each press, not a bare pointer, since the panel may be
    // gone by then. Result() is called so that a failed entry reaches Run; the returned text is
    // dropped.
    press->on_click().AddListener([ref, play] {
      if (vyx::AccountLoginPanel* p = ref.get())
        p->Run([play] { return play({}).Then([](auto t) { t.Result(); }); });
    });
    auto* watch = host->AddComponent<AccountScreenHost>();
    watch->panel = panel;
    watch->play = &button->object();
    watch->client = client;
    // Starts hidden; AccountScreenHost shows it once its conditions hold.
    button->object().SetActive(false);
  }
  auto bound = panel->BindAsync(client, engine::ui::Font::Default());
  // A failed bind is only logged, and the scene stays up.
  bound.OnDone([bound] {
    if (bound.IsFaulted()) engine::Log::Info("The account screen could not connect");
  });
}

}  // namespace

void AccountRoad::Install(AccountRoadOptions options) {
  std::string origin = options.origin;
  if (const auto at = origin.find("://127.0.0.1"); at != std::string::npos)
    origin.replace(at + 3, 9, "localhost");
  // An empty origin is passed as nullopt, not as an empty text, to keep the resource's own.
  vyx::AccountGameSettings::SetOrigin(origin.empty() ? std::nullopt : std::optional(origin));
  vyx::AccountClientOptions client;
  client.transport = std::make_shared<vyx::CurlTransport>(vyx::TlsTrust{options.caPem, ""});
  vyx::AccountGameSettings::SetClientOptions(std::move(client));
  // The one client is the settings' own (CreateAndroidClient).
  CbtAccount::SetClientFactory({});
  std::lock_guard lock(g_roadMutex);
  // Moved from last, because origin and caPem are read from options above.
  g_options = std::move(options);
}

AccountRoadOptions AccountRoad::Options() {
  std::lock_guard lock(g_roadMutex);
  return g_options;
}

std::string AccountRoad::NextScene(const std::string& normal) {
  return Options().screen.empty() ? normal : kScene;
}

// The opposite of NextScene's test, so the terms are asked for either by the boot or by the
// account screen, not by both.
bool AccountRoad::TermsAtStart() {
  return Options().screen.empty();
}

// Registered whatever the options say; BuildScene reads them only when the scene is loaded.
void AccountRoad::RegisterScene(engine::Runtime& rt) {
  rt.scenes().RegisterScene(kScene, [](engine::Runtime& r) {
    BuildScene(r);
    return true;
  });
}

vyx::AccountLoginPanel* AccountRoad::Panel() {
  return g_panel.get();
}

engine::Task<std::string> AccountRoad::PlayAsync(engine::CancellationToken token) {
  CbtAccount* bootstrap = CbtAccount::CurrentObject();
  std::shared_ptr<vyx::AccountClient> client = bootstrap ? bootstrap->client() : nullptr;
  // The client is fetched before the task starts, and the captured shared pointer keeps it alive
  // until the task ends.
  return engine::RunTask(
             [client](engine::CancellationToken t) {
               vyx::CancelSource cancel;
               // Passes cancellation of the engine's token on to the account code's own token
               // type. The registration is a named local so that it lasts through PlayAs.
               auto registration = t.Register([cancel]() mutable { cancel.Cancel(); });
               CbtAccount::PlayAs(client, cancel.Token());
               return std::string();
             },
             token)
      .Then([](engine::Task<std::string> entered) {
        // Taken before the scene load: if PlayAs failed there is no result, the error goes to the
        // caller and the player stays on the current scene. A successful entry gives an empty
        // notice.
        std::string notice = entered.Result();
        if (engine::Runtime* r = engine::Runtime::Current()) r->scenes().LoadScene(kIntro);
        return notice;
      });
}

}  // namespace tmb
