#include "core/scene_parts.h"

#include <algorithm>

#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {

namespace {

struct Entry {
  std::string scene;
  TMBSceneStage stage;
  std::string name;
  TMBSceneParts::Part part;
};

std::vector<Entry>& Parts() {
  static std::vector<Entry> parts;
  return parts;
}

const char* StageName(TMBSceneStage s) {
  switch (s) {
    case TMBSceneStage::Camera:
      return "Camera";
    case TMBSceneStage::World:
      return "World";
    case TMBSceneStage::Session:
      return "Session";
    case TMBSceneStage::Windows:
      return "Windows";
    case TMBSceneStage::Controllers:
      return "Controllers";
    case TMBSceneStage::Interface:
      return "Interface";
    case TMBSceneStage::Panels:
      return "Panels";
    case TMBSceneStage::Overlays:
      return "Overlays";
  }
  return "?";
}

// The scene's parts in the order they run: by stage, then as added.
std::vector<const Entry*> InOrder(const std::string& scene) {
  std::vector<const Entry*> out;
  for (const Entry& e : Parts())
    if (e.scene == scene) out.push_back(&e);
  std::stable_sort(out.begin(), out.end(),
                   [](const Entry* a, const Entry* b) { return a->stage < b->stage; });
  return out;
}

}  // namespace

void TMBSceneParts::Add(const std::string& scene, TMBSceneStage stage, const std::string& name, Part part) {
  auto& parts = Parts();
  auto same = std::find_if(parts.begin(), parts.end(),
                           [&](const Entry& e) { return e.scene == scene && e.name == name; });
  if (same != parts.end()) {
    same->stage = stage;
    same->part = std::move(part);
  } else {
    parts.push_back({scene, stage, name, std::move(part)});
  }
}

engine::SceneObject* TMBSceneParts::Build(const std::string& scene, engine::Runtime& rt) {
  TMBSceneBuild build{rt, rt.CreateObject("Controller")};
  // A part may add parts (it should not, but the list must survive it): run a copy.
  std::vector<Part> parts;
  for (const Entry* e : InOrder(scene)) parts.push_back(e->part);
  for (const Part& part : parts)
    if (part) part(build);
  return build.controllers;
}

std::vector<std::string> TMBSceneParts::Names(const std::string& scene) {
  std::vector<std::string> out;
  for (const Entry* e : InOrder(scene)) out.push_back(std::string(StageName(e->stage)) + " " + e->name);
  return out;
}

void TMBSceneParts::Clear() {
  Parts().clear();
}

}  // namespace tmb
