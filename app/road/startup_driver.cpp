/*
 * Runs the intro: Start builds the start-up road and the title reveal on the global binder's
 * router, Update steps both and passes their state to the intro view, and OnDestroy takes them
 * down. Without a binder both stay null, and the methods that use them test for that.
 */
#include "app/road/startup_driver.h"

#include "core/global_binder.h"
#include "core/intro_title.h"
#include "engine/runtime.h"
#include "features/quests/quest_collection.h"
#include "protocol/front/network.h"
#include "ui/startup/intro.h"
#include "ui/startup/intro_view.h"
#include "ui/startup/login_controller.h"
#include "ui/startup/patch_controller.h"
#include "ui/startup/startup_road.h"
#include "ui/windows/terms_window.h"

namespace tmb::app {

namespace {
// Not owned. Start sets it before looking for the binder, so it can point to a driver that has no
// road yet; users test the road or logo as well.
StartupDriver* g_current = nullptr;
// A terms window that went before the intro's log-in screen was there to hear it.
bool g_termsGoneBeforeIntro = false;
}  // namespace

StartupDriver::StartupDriver() {
  AnswerMessage(TMBUIWindowTerms::DestroyedMessage, &StartupDriver::OnTermsDestroyed);
}
// Copies the scene references only. The road and logo cannot be shared, so a copy starts without
// them and builds its own in Start.
StartupDriver::StartupDriver(const StartupDriver& o)
    : ComponentOf(o),
      title(o.title),
      background(o.background),
      backgroundCamera(o.backgroundCamera),
      dataFolder(o.dataFolder) {
  AnswerMessage(TMBUIWindowTerms::DestroyedMessage, &StartupDriver::OnTermsDestroyed);
}
// Defined here because the header only declares the types its unique pointers hold.
StartupDriver::~StartupDriver() = default;

void StartupDriver::Start() {
  g_current = this;
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  if (!binder) return;
  road_ = std::make_unique<TMBStartupRoad>(binder->router(), binder->Network(), dataFolder);
  road_->patch().prepareQuestDocument = [] { TMBQuestCollection::PrepareDocument(); };
  std::vector<TMBControllerIntroLogo::IntroStep> steps;
  if (title) steps.push_back({{title.get()}, 0.0f});
  logo_ = std::make_unique<TMBControllerIntroLogo>(binder->router(), std::move(steps));
  logo_->interfaceRoot = &object();
  logo_->backgroundRoot = background;
  logo_->backgroundCamera = backgroundCamera;
  // The action keeps a raw pointer into road_, so it is valid only as long as the road lives.
  TMBControllerKakao* login = &road_->login();
  logo_->loginAction = [login] { login->OnClickKakaoLogIn(); };
  logo_->Create();
  // The logo is timed by the real-time clock here and in Update, the log-in by time_double; each
  // must keep its own clock.
  const double now = runtime().time().RealTimeDouble();
  const bool titleFirst = title && title->GetComponent<TMBIntroTitle>() != nullptr;
  // No splash view stands in front of a headless run.
  logo_->SetIntroUncovered();
  logo_->Start(TMBIntroTitle::HasPlayed(), titleFirst, now);
  road_->login().Start(runtime().time().time_double());
  // Delivered after the log-in has started, and cleared first, so an early closing is heard once.
  if (g_termsGoneBeforeIntro) {
    g_termsGoneBeforeIntro = false;
    road_->login().OnTermsDestroyed();
  }
}

void StartupDriver::OnTermsDestroyed() {
  if (road_) road_->login().OnTermsDestroyed();
}

void StartupDriver::TermsWindowGone() {
  // A driver without a road also takes the second branch, and the flag then waits for the next
  // Start that finds a binder.
  if (StartupDriver* d = g_current; d && d->road_) {
    d->OnTermsDestroyed();
  } else {
    g_termsGoneBeforeIntro = true;
  }
}

void StartupDriver::OnApplicationPause(bool paused) {
  if (road_) road_->login().OnApplicationPause(paused);
}

void StartupDriver::OnApplicationQuit() {
  if (road_) road_->login().OnApplicationQuit();
}

void StartupDriver::Update() {
  if (!road_) return;
  const double now = runtime().time().RealTimeDouble();
  // Start makes the logo whenever it makes the road, so the road's test covers both. The view
  // comes last to show this frame's state.
  logo_->Update(now);
  road_->Update(runtime().time().DeadlineSeconds(), runtime().time().time_double());
  if (TMBKilnUIIntroView* view = logo_->View())
    view->Show(road_->patch().panel(), road_->login().logInButtonVisible, road_->login().description);
}

void StartupDriver::LateUpdate() {
  if (logo_) logo_->LateUpdate();
}

void StartupDriver::OnDestroy() {
  // Another driver may have started already; its pointer must stay.
  if (g_current == this) g_current = nullptr;
  road_.reset();
  logo_.reset();
}

StartupDriver* StartupDriver::Current() {
  return g_current;
}

TMBKilnUIIntroView* StartupDriver::view() const {
  return logo_ ? logo_->View() : nullptr;
}

void StartupDriver::RevealIntro() {
  if (g_current && g_current->logo_) g_current->logo_->SetIntroUncovered();
}

}  // namespace tmb::app
