/*
 * Reveals the intro's artwork step by step on a timer, and runs the game scene's entry object. The
 * reveal expects Create, then Start, then Update every frame: Start sets the schedule and Update
 * calls Reveal whenever the next moment has come. The first step also waits for a flag that
 * another thread may set, up to a deadline. The entry object hands the scene's controllers to the
 * game context and passes pause, quit and collection on to callbacks that may be unset.
 */
#include "ui/startup/intro.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "engine/camera.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "ui/startup/intro_view.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/patch_controller.h"

namespace tmb {

TMBControllerIntroLogo::TMBControllerIntroLogo(TMBGlobalEventRouter* router, std::vector<IntroStep> steps)
    : router_(router), steps_(std::move(steps)) {
  for (auto& s : steps_)
    for (auto* t : s.targets)
      if (t) t->SetActive(false);
}

// The view is told to release before its owning pointer destroys it.
TMBControllerIntroLogo::~TMBControllerIntroLogo() {
  if (view_) view_->Release();
}

// Goes over the targets again after the constructor hid them, so that a step target which is the
// background's root is active from the start; with no root set, every target stays hidden.
void TMBControllerIntroLogo::Create() {
  CreateBackground();
  for (auto& s : steps_)
    for (auto* t : s.targets)
      if (t) t->SetActive(backgroundRoot && t == backgroundRoot.get());
}

// Needs both the root and the camera, and otherwise leaves the scene without a background. A
// canvas already on the template is reused, so a second one is not added.
void TMBControllerIntroLogo::CreateBackground() {
  engine::SceneObject* root = backgroundRoot.get();
  engine::Camera* camera = backgroundCamera.get();
  if (!root || !camera) return;
  engine::SceneObject* background = engine::ObjectTemplate::Instantiate(BackgroundPath, root);
  if (!background) return;
  auto* canvas = background->GetComponent<engine::ui::Canvas>();
  if (!canvas) canvas = background->AddComponent<engine::ui::Canvas>();
  canvas->set_render_mode(engine::ui::RenderMode::kWorldSpace);
  canvas->set_world_camera(camera);
  background_ = background;
}

// Without a runtime this returns null and builds nothing, so a later call can still succeed.
// Callers must test the result.
TMBKilnUIIntroView* TMBControllerIntroLogo::View() {
  // The controls live in a scene: none without one.
  if (!view_ && engine::Runtime::Current())
    view_ = std::make_unique<TMBKilnUIIntroView>(interfaceRoot.get(), interfaceFont, loginAction);
  return view_.get();
}

void TMBControllerIntroLogo::LateUpdate() {
  // Reads view_ rather than calling View(), so a frame update never builds the controls.
  if (view_) view_->SetVisible(!TMBControllerLoading::IsShowingSceneTransition());
}

void TMBControllerIntroLogo::Start(bool titlePlayed, bool firstStepHasTitle, double now) {
  versionLabel = TMBVersion::Label();
  if (TMBKilnUIIntroView* view = View())
    if (engine::ui::Text* label = view->Version()) label->set_text(versionLabel);
  // On this path running_ stays false, so Update reveals nothing afterwards.
  if (titlePlayed && firstStepHasTitle) {
    if (router_) {
      router_->evt_IntroAnimStarted.Fire();
      router_->evt_IntroAnimCompleted.Fire();
    }
    return;
  }
  running_ = true;
  waitUntil_ = now;
  deadline_ = now + SplashDeadlineSeconds;
}

// Shows one step and moves the schedule on by that step's interval. The interval is added to the
// planned moment, not to the current time, so a late frame does not delay the steps after it.
// Intervals of 1 and 0.5 from time 10 show the steps at 10 and 11 and end the run at 11.5.
void TMBControllerIntroLogo::Reveal() {
  if (currentStep_ >= static_cast<int>(steps_.size())) {
    running_ = false;
    return;
  }
  for (auto* t : steps_[currentStep_].targets)
    if (t) t->SetActive(true);
  const float interval = steps_[currentStep_].interval;
  ++currentStep_;
  waitUntil_ += interval;
}

void TMBControllerIntroLogo::Update(double now) {
  if (!running_ || now < waitUntil_) return;
  // The first step waits for the splash view to go, at most SplashDeadlineSeconds.
  if (currentStep_ == 0 && !introUncovered_.load(std::memory_order_seq_cst) && now < deadline_) return;
  // Restarts the schedule at the real reveal, or the wait for the splash would eat into the first
  // interval. Started at 100 and uncovered at 103 with an interval of 2, the second step comes at
  // 105, not 102.
  if (currentStep_ == 0) waitUntil_ = now;
  Reveal();
}

// Copies the settings and callbacks but not _lastGcTime, which starts at 0 in the copy. A new
// setting must be added to this list by hand.
TMBGameEntryPoint::TMBGameEntryPoint(const TMBGameEntryPoint& o)
    : ComponentOf(o),
      controllers(o.controllers),
      gcInterval(o.gcInterval),
      useLogAggregator(o.useLogAggregator),
      startSession(o.startSession),
      endSession(o.endSession),
      collect(o.collect) {}

void TMBGameEntryPoint::Awake() {
  runtime().time().set_target_frame_rate(TargetFrameRate);
  RegisterControllersForNetwork();
}

void TMBGameEntryPoint::RegisterControllersForNetwork() {
  // The scene's controllers, which replies reach through the game context (house::SceneControllers).
  if (TMBGameContextBinder* context = TMBGameContextBinder::instance())
    context->controllers = controllers.get();
}

void TMBGameEntryPoint::Start() {
  TMBGameContextBinder::instance();
}

void TMBGameEntryPoint::Update() {
  CollectIfDue(runtime().time().time_double());
}

// The comparison is strict and counts from the last collection: with an interval of 1 and the last
// at 5.0, time 6.0 does nothing, 6.02 collects, and the next comes after 7.02.
bool TMBGameEntryPoint::CollectIfDue(double gameTime) {
  if (gameTime <= _lastGcTime + gcInterval) return false;
  _lastGcTime = gameTime;
  if (collect) collect();
  return true;
}

// A quit that follows a pause calls endSession twice in a row, so the callback has to accept that.
void TMBGameEntryPoint::OnApplicationPause(bool paused) {
  if (paused) {
    if (endSession) endSession();
  } else if (startSession) {
    startSession();
  }
}

void TMBGameEntryPoint::OnApplicationQuit() {
  if (endSession) endSession();
}

}  // namespace tmb
