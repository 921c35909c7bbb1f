// The client's main job, headless: start the engine on the real clock, load the entry scene, run a
// number of frames and print the scene tree.
//
//   tamblet [--frames N] [--fps N] [--scene NAME] [--resources DIR]
//
// Unknown options are ignored so that launch scripts can pass options meant for later stages.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "engine/application.h"
#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"

namespace {

struct Options {
  int frames = 60;
  int fps = 0;  // 0: as fast as possible
  std::string scene = "Boot";
  std::string resources;
};

bool ParseInt(const char* text, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!text[0] || *end || v < 0 || v > 1'000'000) return false;
  *out = static_cast<int>(v);
  return true;
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--frames" && has_value) {
      if (!ParseInt(argv[++i], &o->frames)) {
        std::cerr << "--frames needs a whole number\n";
        return false;
      }
    } else if (arg == "--fps" && has_value) {
      if (!ParseInt(argv[++i], &o->fps)) {
        std::cerr << "--fps needs a whole number\n";
        return false;
      }
    } else if (arg == "--scene" && has_value) {
      o->scene = argv[++i];
    } else if (arg == "--resources" && has_value) {
      o->resources = argv[++i];
    }
    // Anything else belongs to someone else.
  }
  return true;
}

// Counts frames on the boot controller, so the dump shows that the frame step ran.
class FrameCounter : public engine::ComponentOf<FrameCounter> {
 public:
  int frames = 0;
  void Update() override { ++frames; }
};

// The entry scene when there is no data file for it.
bool BuildBootInCode(engine::Runtime& rt) {
  engine::SceneObject* camera = rt.CreateObject("Main Camera");
  camera->set_tag("MainCamera");
  engine::SceneObject* ui = rt.CreateObject("UIRoot");
  ui->set_layer(engine::LayerMask::kUI);
  engine::SceneObject* popup = rt.CreateObject("Popup", ui);
  popup->set_layer(engine::LayerMask::NameToLayer("UIPopup"));
  popup->SetActive(false);
  return true;
}

std::string LayerText(int layer) {
  std::string_view name = engine::LayerMask::LayerToName(layer);
  return (name.empty() ? std::string("Layer") : std::string(name)) + "(" + std::to_string(layer) + ")";
}

void PrintObject(const engine::SceneObject& o, int depth, std::ostream& out) {
  out << std::string(depth * 2, ' ') << "- " << o.name() << " [layer " << LayerText(o.layer());
  if (o.tag() != "Untagged") out << ", tag " << o.tag();
  out << ", " << (o.active_self() ? "active" : "inactive");
  if (o.active_self() && !o.active_in_hierarchy()) out << " (parent inactive)";
  out << "]";
  const auto& comps = o.components();
  if (!comps.empty()) {
    out << " {";
    for (size_t i = 0; i < comps.size(); ++i) {
      std::string name = engine::ComponentRegistry::Default().NameOf(*comps[i]);
      out << (i ? ", " : "") << (name.empty() ? comps[i]->TypeName() : name);
      if (!comps[i]->enabled()) out << " (disabled)";
    }
    out << "}";
  }
  out << "\n";
  for (const engine::SceneObject* c : o.children()) PrintObject(*c, depth + 1, out);
}

void PrintTree(engine::Runtime& rt, std::ostream& out) {
  engine::SceneManager& sm = rt.scenes();
  for (int i = 0; i < sm.scene_count(); ++i) {
    engine::Scene s = sm.GetSceneAt(i);
    out << "scene \"" << s.name << "\"" << (s == sm.active_scene() ? " (active)" : "") << "\n";
    for (const engine::SceneObject* r : sm.GetRootObjects(s.handle)) PrintObject(*r, 1, out);
  }
  auto kept = sm.GetRootObjects(engine::SceneManager::kPersistentScene);
  if (!kept.empty()) {
    out << "scene \"" << engine::SceneManager::kPersistentSceneName << "\"\n";
    for (const engine::SceneObject* r : kept) PrintObject(*r, 1, out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, &opt)) return 2;

  engine::RegisterBuiltInComponents();
  engine::ComponentRegistry::Default().Register<FrameCounter>("FrameCounter");
  bool have_resources = !opt.resources.empty() && std::filesystem::is_directory(opt.resources);
  if (have_resources) engine::Resources::SetRoot(opt.resources);

  engine::Runtime rt(engine::RuntimeOptions{std::make_shared<engine::SystemClock>()});
  rt.time().set_target_frame_rate(opt.fps > 0 ? opt.fps : -1);

  // Scenes come from "Scenes/<name>" object templates under the resources root when present.
  rt.scenes().SetSceneSource([have_resources](std::string_view name) -> engine::SceneBuilder {
    if (!have_resources) return {};
    std::string path = "Scenes/" + std::string(name);
    auto tpl = engine::Resources::Load<engine::ObjectTemplate>(path);
    if (!tpl) return {};
    return [tpl](engine::Runtime& r) { return tpl->Instantiate(r, nullptr, false) != nullptr; };
  });
  if (!rt.scenes().HasScene(opt.scene) && opt.scene == "Boot")
    rt.scenes().RegisterScene("Boot", BuildBootInCode);

  if (!rt.scenes().LoadScene(opt.scene)) {
    std::cerr << "cannot load scene \"" << opt.scene << "\"\n";
    return 1;
  }
  // The boot controller lives across scene loads.
  engine::SceneObject* controller = rt.CreateObject("Controller");
  controller->DontDestroyOnLoad();
  FrameCounter* counter = controller->AddComponent<FrameCounter>();

  using Clock = std::chrono::steady_clock;
  auto next = Clock::now();
  int ran = 0;
  for (; ran < opt.frames && !engine::Application::QuitRequested(); ++ran) {
    rt.Step();
    if (opt.fps > 0) {
      next += std::chrono::microseconds(1'000'000 / opt.fps);
      std::this_thread::sleep_until(next);
    }
  }

  std::ostringstream out;
  out << "frames " << ran << ", game time " << rt.time().time() << " s, controller updates "
      << counter->frames << "\n";
  PrintTree(rt, out);
  std::cout << out.str();
  return engine::Application::QuitRequested() ? engine::Application::ExitCode() : 0;
}
