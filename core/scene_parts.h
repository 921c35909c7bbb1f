#pragma once

// What the start-up's scenes are made of. Each feature's install file adds its parts to the scenes
// they belong to, each at its stage; the start-up builds a scene by running its parts stage by
// stage. Within a stage a part that must run before or after another says so where it is added,
// naming the other part (`TMBPartOrder`); the install order (the start-up's install calls, one per
// layer and feature in the order of cmake/layers.txt) settles only the order of parts that name no
// such need. So a feature never edits another's scene code: it says where its objects go and, where
// the order matters, which part it needs before it and why.
//
//   TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "quests", [](TMBSceneBuild& b) {
//     // The definitions load as the collection wakes, before the controller that reads them.
//     b.controllers->AddComponent<TMBQuestCollection>();
//     b.controllers->AddComponent<TMBControllerQuest>();
//   });
//   // A part that finds, as it runs, what another part of its stage made names that part:
//   TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Panels, "strip badge", AddStripBadge,
//                      TMBPartOrder::After({"strip"}));  // the badge hangs on the strip

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace tmb {

// The stages of a scene, in the order they are built. A component wakes as it is added to the
// controllers object, so what a later stage's components look up as they wake must come from an
// earlier stage.
enum class TMBSceneStage {
  Camera,       // the main camera
  World,        // the house: its objects and the world's controllers
  Session,      // the connection's, loading's and data sync's controllers
  Windows,      // the window controllers, which the features and the interface open windows with
  Controllers,  // the features' controllers, which the interface's menus and panels find as they wake
  Interface,    // the interface root, its camera, menus and panels
  Panels,       // what the features hang on the interface's panels
  Overlays,     // drawn over everything else
};

// Where a part stands among the parts of its stage and scene: the parts named in `after` run before it,
// those named in `before` after it. A name that no part of the stage bears (a part not installed, as
// in a test that installs a few) asks nothing; needs that go round in a circle are a fault of the
// installs, which building the scene reports.
struct TMBPartOrder {
  std::vector<std::string> after;
  std::vector<std::string> before;

  static TMBPartOrder After(std::vector<std::string> names) { return {std::move(names), {}}; }
  static TMBPartOrder Before(std::vector<std::string> names) { return {{}, std::move(names)}; }
};

struct TMBSceneBuild {
  engine::Runtime& rt;
  engine::SceneObject* controllers;  // the scene's "Controller" object, made before any part runs
};

class TMBSceneParts {
 public:
  using Part = std::function<void(TMBSceneBuild&)>;

  // The scenes the start-up builds from parts, by their names (TMBGlobalSceneInfo::name).
  static constexpr const char* kIntro = "intro";
  static constexpr const char* kMain = "main";

  // Adds a part; a part of the same scene and name replaces the earlier one where it stood, so an
  // install that runs again changes nothing.
  static void Add(const std::string& scene, TMBSceneStage stage, const std::string& name, Part part,
                  TMBPartOrder order = {});

  // Makes the controllers object and runs the scene's parts; returns the controllers object. Throws
  // std::logic_error, running none, when the parts' needs go round in a circle.
  static engine::SceneObject* Build(const std::string& scene, engine::Runtime& rt);

  // The scene's parts as "stage name", in the order they run (diagnostics, tests); throws as Build does.
  static std::vector<std::string> Names(const std::string& scene);

  // Tests: forgets every part.
  static void Clear();
};

}  // namespace tmb
