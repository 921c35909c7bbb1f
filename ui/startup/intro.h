#pragma once

// The intro scene's title and artwork reveal (TMBControllerIntroLogo) and the game scene's entry
// object (TMBGameEntryPoint).

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "engine/ui/font.h"

namespace engine {
class Camera;
}

namespace tmb {

class TMBGlobalEventRouter;
class TMBKilnUIIntroView;

class TMBControllerIntroLogo {
 public:
  struct IntroStep {
    std::vector<engine::SceneObject*> targets;
    float interval = 0;
  };
  static constexpr double SplashDeadlineSeconds = 12.0;

  static constexpr const char* BackgroundPath = "Prefabs/UI/KilnUI/IntroBackground";

  TMBControllerIntroLogo(TMBGlobalEventRouter* router, std::vector<IntroStep> steps);
  ~TMBControllerIntroLogo();

  // Set by the scene before Create: where the controls and the background go, the labels' font, the
  // background's world camera and the log-in button's action.
  engine::ObjectRef<engine::SceneObject> interfaceRoot, backgroundRoot;
  std::shared_ptr<engine::ui::Font> interfaceFont;
  engine::ObjectRef<engine::Camera> backgroundCamera;
  std::function<void()> loginAction;

  // The background, and the intro artwork hidden but for the background's own object.
  void Create();
  void CreateBackground();
  engine::SceneObject* Background() const { return background_.get(); }
  // The controls, built on first use.
  TMBKilnUIIntroView* View();
  // After every frame's updates: the controls hide while a scene transition is on screen.
  void LateUpdate();

  // The version label's text: "DEV: 1.3.4".
  std::string versionLabel;
  // Starts the intro; `titlePlayed` is the stored "Tamblet.TitlePlayed" = 1 and the first step carries
  // the title. Fires both intro events at once then, else begins revealing.
  void Start(bool titlePlayed, bool firstStepHasTitle, double now);
  // Written by the platform's UI thread once the splash view is gone.
  void SetIntroUncovered() { introUncovered_.store(true, std::memory_order_seq_cst); }
  // Once a frame (real seconds): reveals the next step when its interval has passed.
  void Update(double now);
  int currentStep() const { return currentStep_; }

 private:
  void Reveal();
  TMBGlobalEventRouter* router_;
  std::vector<IntroStep> steps_;
  int currentStep_ = 0;
  bool running_ = false;
  double waitUntil_ = 0;
  double deadline_ = 0;
  std::atomic<bool> introUncovered_{false};
  std::unique_ptr<TMBKilnUIIntroView> view_;
  engine::ObjectRef<engine::SceneObject> background_;
};

// Sits in the game scene beside the object that carries the game controllers: fixes the frame rate,
// hands the controllers to the game context and the network front, keeps the collector on its
// interval and tells the analytics session about pause, resume and quit.
class TMBGameEntryPoint : public engine::ComponentOf<TMBGameEntryPoint> {
 public:
  static constexpr int TargetFrameRate = 30;

  TMBGameEntryPoint() = default;
  TMBGameEntryPoint(const TMBGameEntryPoint& o);

  // Set in the scene: the object that carries every game controller.
  engine::ObjectRef<engine::SceneObject> controllers;
  float gcInterval = 1.0f;
  bool useLogAggregator = true;
  // The analytics session calls and the collector; unset ones are skipped.
  std::function<void()> startSession, endSession, collect;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  void RegisterControllersForNetwork();
  // The collector's step with game time: true when a collection was forced.
  bool CollectIfDue(double gameTime);

 private:
  double _lastGcTime = 0;
};

}  // namespace tmb
