#include "core/scene_parts.h"

#include <algorithm>
#include <stdexcept>

#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {

namespace {

struct Entry {
  std::string scene;
  TMBSceneStage stage;
  std::string name;
  TMBSceneParts::Part part;
  TMBPartOrder order;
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

bool Mentions(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// True when `a` must run before `b` by what either says.
bool Needs(const Entry& a, const Entry& b) {
  return Mentions(a.order.before, b.name) || Mentions(b.order.after, a.name);
}

// One stage's parts, as added, put in an order that keeps every need: of the parts whose needs are
// met, the one added first runs next, so parts that say nothing keep the order they were added in.
void OrderStage(std::vector<const Entry*>& stage) {
  std::vector<const Entry*> out;
  std::vector<bool> placed(stage.size(), false);
  while (out.size() < stage.size()) {
    size_t next = stage.size();
    for (size_t i = 0; i < stage.size() && next == stage.size(); ++i) {
      if (placed[i]) continue;
      bool ready = true;
      for (size_t j = 0; j < stage.size() && ready; ++j)
        ready = placed[j] || j == i || !Needs(*stage[j], *stage[i]);
      if (ready) next = i;
    }
    if (next == stage.size()) {
      std::string circle;
      for (size_t i = 0; i < stage.size(); ++i)
        if (!placed[i]) circle += (circle.empty() ? "" : ", ") + stage[i]->name;
      throw std::logic_error("the scene parts " + circle + " of scene " + stage.front()->scene +
                             " need each other before themselves");
    }
    placed[next] = true;
    out.push_back(stage[next]);
  }
  stage = std::move(out);
}

// The scene's parts in the order they run: by stage, then as their needs and the order added say.
std::vector<const Entry*> InOrder(const std::string& scene) {
  std::vector<const Entry*> out;
  for (const Entry& e : Parts())
    if (e.scene == scene) out.push_back(&e);
  std::stable_sort(out.begin(), out.end(),
                   [](const Entry* a, const Entry* b) { return a->stage < b->stage; });
  for (auto from = out.begin(); from != out.end();) {
    auto to = std::find_if(from, out.end(), [&](const Entry* e) { return e->stage != (*from)->stage; });
    std::vector<const Entry*> stage(from, to);
    OrderStage(stage);
    std::copy(stage.begin(), stage.end(), from);
    from = to;
  }
  return out;
}

}  // namespace

void TMBSceneParts::Add(const std::string& scene, TMBSceneStage stage, const std::string& name, Part part,
                        TMBPartOrder order) {
  auto& parts = Parts();
  auto same = std::find_if(parts.begin(), parts.end(),
                           [&](const Entry& e) { return e.scene == scene && e.name == name; });
  if (same != parts.end()) {
    same->stage = stage;
    same->part = std::move(part);
    same->order = std::move(order);
  } else {
    parts.push_back({scene, stage, name, std::move(part), std::move(order)});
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
