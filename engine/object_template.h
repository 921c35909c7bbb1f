#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math.h"
#include "engine/resources.h"

namespace engine {

// An object template: a tree of scene objects kept as data, loaded from "<path>.template.json" under
// the resources root and copied into the world on Instantiate.
//
//   {"format": 1,
//    "root": {"name": "Cat", "tag": "Cat", "layer": "Cat" (or a number), "active": true,
//             "position": [x, y, z], "rotation": [x, y, z, w] or "euler": [x, y, z], "scale": [x, y, z],
//             "components": [{"type": "BoxCollider", "enabled": true,
//                             "fields": {"size": [1, 1, 1], "isTrigger": true}}],
//             "children": [ ...nodes... ]}}
// Every key but "name" may be left out (tag "Untagged", layer 0, active, identity transform). Positions,
// rotations and scales are local. Component types are names in the component type registry; a field is
// handed to the type's field setter as JSON.
struct TemplateComponent {
  std::string type;
  bool enabled = true;
  // The authored fields, an object; none when null. Behind a pointer so that this header needs only
  // the JSON declarations.
  std::shared_ptr<const nlohmann::json> fields;
};

struct TemplateNode {
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  std::optional<std::string> layerName;  // when set, resolved on instantiation in place of `layer`
  bool active = true;
  Vector3 position;
  Quaternion rotation = Quaternion::identity();
  Vector3 scale = Vector3::one();
  std::vector<TemplateComponent> components;
  std::vector<TemplateNode> children;
};

class Runtime;
class SceneObject;

// Registers the engine's own component types ("BoxCollider", "Camera") with the default component
// registry. Idempotent; instantiation calls it, so templates can always name them. The media
// components sit above this file (engine/bundles/media_components.h); the program's start registers them.
void RegisterBuiltInComponents();

class ObjectTemplate : public Asset {
 public:
  static constexpr AssetType kType = AssetType::kObjectTemplate;
  AssetType type() const override { return kType; }

  // Checks the whole tree; on a fault returns nullptr with the JSON location and reason in *error.
  static std::shared_ptr<ObjectTemplate> Parse(const nlohmann::json& doc, std::string* error);

  const TemplateNode& root() const { return root_; }

  // Builds the tree in `runtime`: at the root of its active scene (the template's root placement then
  // is the world placement) or under `parent` (as local placement). The root is named
  // "<name>(Clone)" unless `clone_suffix` is off. Awake/OnEnable run for the whole tree once it is
  // built. Unknown component types and fields are logged and skipped; the rest is still built.
  SceneObject* Instantiate(Runtime& runtime, SceneObject* parent = nullptr, bool clone_suffix = true) const;
  // Loads "<path>" through Resources and instantiates it in the current runtime; nullptr when missing.
  static SceneObject* Instantiate(std::string_view path, SceneObject* parent = nullptr,
                                  bool clone_suffix = true);

 private:
  TemplateNode root_;
};

}  // namespace engine
