/*
 * Turns template JSON into a tree of plain nodes and builds live objects from that tree. Parsing
 * is strict: the first fault of shape rejects the whole document, and the error text names the
 * place. Building is lenient: a layer, component type or field that cannot be resolved is logged,
 * and the rest goes on. Both walk the tree recursively, parent before children. The field setters
 * here reach the builder through the default component registry, so they must be registered before
 * a build starts. A build only reads the nodes, so one template can be instantiated again and
 * again.
 */
#include "engine/object_template.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/json_values.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"

namespace engine {
namespace {

// A mask as a number or a list of layer names.
bool JsonLayerMask(const nlohmann::json& v, uint32_t* out) {
  // The cast keeps the low 32 bits, so -1 gives 0xFFFFFFFF, every layer. A number written with a
  // fraction, even 3.0, is no integer and fails below.
  if (v.is_number_integer()) {
    *out = static_cast<uint32_t>(v.get<long long>());
    return true;
  }
  if (!v.is_array()) return false;
  // Gathered apart from *out, which is written only once every name has resolved. An empty list is
  // valid and gives 0, no layer at all.
  uint32_t mask = 0;
  for (const auto& n : v) {
    if (!n.is_string()) return false;
    int layer = LayerMask::NameToLayer(n.get<std::string>());
    if (layer < 0) return false;
    mask |= LayerMask::Bit(layer);
  }
  *out = mask;
  return true;
}

// False covers both a name not known here and a value of the wrong shape. The comma expressions
// call the setter and then yield true.
bool SetBoxColliderField(BoxCollider& c, std::string_view field, const nlohmann::json& v) {
  float f[3];
  bool b;
  if (field == "center" && ReadFloats(v, f, 3)) return c.set_center({f[0], f[1], f[2]}), true;
  if (field == "size" && ReadFloats(v, f, 3)) return c.set_size({f[0], f[1], f[2]}), true;
  if (field == "isTrigger" && ReadBool(v, &b)) return c.set_trigger(b), true;
  return false;
}

bool SetCameraField(Camera& c, std::string_view field, const nlohmann::json& v) {
  float f;
  bool b;
  uint32_t mask;
  if (field == "orthographic" && ReadBool(v, &b)) return c.set_orthographic(b), true;
  if (field == "orthographicSize" && ReadFloat(v, &f)) return c.set_orthographic_size(f), true;
  if (field == "fieldOfView" && ReadFloat(v, &f)) return c.set_field_of_view(f), true;
  if (field == "aspect" && ReadFloat(v, &f)) return c.set_aspect(f), true;
  if (field == "nearClipPlane" && ReadFloat(v, &f)) return c.set_near_clip_plane(f), true;
  if (field == "farClipPlane" && ReadFloat(v, &f)) return c.set_far_clip_plane(f), true;
  if (field == "depth" && ReadFloat(v, &f)) return c.set_depth(f), true;
  if (field == "cullingMask" && JsonLayerMask(v, &mask)) return c.set_culling_mask(mask), true;
  if (field == "clearFlags" && v.is_string()) {
    static const std::pair<const char*, CameraClearFlags> kFlags[] = {
        {"Skybox", CameraClearFlags::kSkybox},
        {"SolidColor", CameraClearFlags::kSolidColor},
        {"Depth", CameraClearFlags::kDepth},
        {"Nothing", CameraClearFlags::kNothing}};
    // Names must match exactly, case included; "skybox" falls through to false.
    for (const auto& [n, flag] : kFlags) {
      if (v.get<std::string>() == n) return c.set_clear_flags(flag), true;
    }
    return false;
  }
  // Both fields are four numbers, so they share one read. The name is tested first, so other
  // fields never reach ReadFloats here.
  if (float x[4]; (field == "backgroundColor" || field == "rect") && ReadFloats(v, x, 4)) {
    if (field == "rect") return c.set_rect(Rect(x[0], x[1], x[2], x[3])), true;
    return c.set_background_color(Color(x[0], x[1], x[2], x[3])), true;
  }
  return false;
}

// Fills an object the caller has already created and named, so the root and each child take the
// same road. Components are attached before the children exist, so one that looks for children
// must wait until it wakes.
void Build(Runtime& runtime, const TemplateNode& node, SceneObject* parent, SceneObject* object,
           const std::string& template_path) {
  object->set_tag(node.tag);
  if (node.layerName) {
    int layer = LayerMask::NameToLayer(*node.layerName);
    if (layer < 0) {
      Log::Error("template \"" + template_path + "\": unknown layer " +
                 nlohmann::json(*node.layerName).dump() + " on \"" + node.name + "\"");
      layer = 0;
    }
    object->set_layer(layer);
  } else {
    object->set_layer(node.layer);
  }
  Transform& t = object->transform();
  t.set_local_position(node.position);
  t.set_local_rotation(node.rotation);
  t.set_local_scale(node.scale);
  const ComponentRegistry& registry = ComponentRegistry::Default();
  for (const auto& tc : node.components) {
    std::unique_ptr<Component> c = registry.Create(tc.type);
    if (!c) {
      Log::Error("template \"" + template_path + "\": unknown component type \"" + tc.type + "\" on \"" +
                 node.name + "\"");
      // Only this component is dropped; its siblings and the children are still built.
      continue;
    }
    std::string error;
    // Stands in when the template gave no fields, so that ApplyFields always gets an object.
    static const nlohmann::json kNoTemplateFields = nlohmann::json::object();
    // A failure here only warns: the component is still attached, with whatever fields did take.
    if (!registry.ApplyFields(*c, tc.type, tc.fields ? *tc.fields : kNoTemplateFields, &error)) {
      Log::Warning("template \"" + template_path + "\": " + tc.type + " on \"" + node.name + "\": " + error);
    }
    // Set before attaching, so that the object never holds the component in the wrong state.
    c->set_enabled(tc.enabled);
    object->AttachComponent(std::move(c));
  }
  for (const auto& child : node.children) {
    Build(runtime, child, object, runtime.CreateObject(child.name, object), template_path);
  }
  // Comes last, once the components and the whole subtree are in place.
  if (!node.active) object->SetActive(false);
  (void)parent;
}

// Fills `node` from `j`. `where` grows with the descent, so a fault reads like
// "root.children[1].components[0]: ...". On failure `node` may be half filled, and the caller must
// discard it. Component types are not looked up here, so an unknown one shows only when building.
bool ParseNode(const nlohmann::json& j, const std::string& where, TemplateNode& node, std::string* error,
               int depth) {
  auto fail = [&](const std::string& why) {
    if (error) *error = where + ": " + why;
    return false;
  };
  // The root is at depth 0, so 65 levels pass and the next is refused. This bounds the recursion
  // here and in Build.
  if (depth > 64) return fail("tree nested too deep");
  if (!j.is_object()) return fail("node is not an object");
  // `contains` must come first: on a const JSON object, operator[] with an absent key is
  // undefined.
  if (!j.contains("name") || !j["name"].is_string()) return fail("\"name\" missing or not a string");
  node.name = j["name"].get<std::string>();
  if (j.contains("tag")) {
    if (!j["tag"].is_string()) return fail("\"tag\" is not a string");
    node.tag = j["tag"].get<std::string>();
  }
  if (j.contains("layer")) {
    const auto& l = j["layer"];
    // The range is tested as long long before the value is narrowed to int, so a huge number is
    // refused instead of wrapping to a valid layer.
    if (!(l.is_string() || (l.is_number_integer() && l.get<long long>() >= 0 && l.get<long long>() < 32))) {
      return fail("\"layer\" must be a layer name or a number 0..31");
    }
    if (l.is_string())
      node.layerName = l.get<std::string>();
    else
      node.layer = l.get<int>();
  }
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) return fail("\"active\" is not a boolean");
    node.active = j["active"].get<bool>();
  }
  float f[4];
  if (j.contains("position")) {
    if (!ReadFloats(j["position"], f, 3)) return fail("\"position\" must be [x, y, z]");
    node.position = {f[0], f[1], f[2]};
  }
  // Both write node.rotation, so with both given one would silently win.
  if (j.contains("rotation") && j.contains("euler")) return fail("give \"rotation\" or \"euler\", not both");
  if (j.contains("rotation")) {
    if (!ReadFloats(j["rotation"], f, 4)) return fail("\"rotation\" must be [x, y, z, w]");
    // Brought to unit length, so authored numbers need not be exact: [0, 0, 0, 2] becomes [0, 0,
    // 0, 1].
    node.rotation = Quaternion::Normalize({f[0], f[1], f[2], f[3]});
  }
  if (j.contains("euler")) {
    if (!ReadFloats(j["euler"], f, 3)) return fail("\"euler\" must be [x, y, z]");
    node.rotation = Quaternion::Euler(f[0], f[1], f[2]);
  }
  if (j.contains("scale")) {
    if (!ReadFloats(j["scale"], f, 3)) return fail("\"scale\" must be [x, y, z]");
    node.scale = {f[0], f[1], f[2]};
  }
  if (j.contains("components")) {
    const auto& cs = j["components"];
    if (!cs.is_array()) return fail("\"components\" is not an array");
    for (size_t i = 0; i < cs.size(); ++i) {
      const auto& c = cs[i];
      std::string at = where + ".components[" + std::to_string(i) + "]";
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
        if (error) *error = at + ": \"type\" missing or not a string";
        return false;
      }
      TemplateComponent tc;
      tc.type = c["type"].get<std::string>();
      if (c.contains("enabled")) {
        if (!c["enabled"].is_boolean()) {
          if (error) *error = at + ": \"enabled\" is not a boolean";
          return false;
        }
        tc.enabled = c["enabled"].get<bool>();
      }
      if (c.contains("fields")) {
        if (!c["fields"].is_object()) {
          if (error) *error = at + ": \"fields\" is not an object";
          return false;
        }
        // A copy of its own, since the template outlives the parsed document.
        tc.fields = std::make_shared<const nlohmann::json>(c["fields"]);
      }
      node.components.push_back(std::move(tc));
    }
  }
  if (j.contains("children")) {
    const auto& ch = j["children"];
    if (!ch.is_array()) return fail("\"children\" is not an array");
    // Sized once before the loop, so the reference handed to each recursive call stays valid.
    node.children.resize(ch.size());
    for (size_t i = 0; i < ch.size(); ++i) {
      if (!ParseNode(ch[i], where + ".children[" + std::to_string(i) + "]", node.children[i], error,
                     depth + 1)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

void RegisterBuiltInComponents() {
  static std::once_flag once;
  // Later calls return at once. The Has checks leave a type registered earlier with its own
  // setter.
  std::call_once(once, [] {
    auto& registry = ComponentRegistry::Default();
    if (!registry.Has<BoxCollider>()) registry.Register<BoxCollider>(SetBoxColliderField);
    if (!registry.Has<Camera>()) registry.Register<Camera>(SetCameraField);
  });
}

SceneObject* ObjectTemplate::Instantiate(Runtime& runtime, SceneObject* parent, bool clone_suffix) const {
  RegisterBuiltInComponents();
  // Opened before the root is created, so that nothing wakes in a half-built tree. Build has no
  // early return, so the push always meets its pop before ActivateTree wakes the finished tree.
  runtime.PushDeferredActivation();
  SceneObject* root = runtime.CreateObject(clone_suffix ? root_.name + "(Clone)" : root_.name, parent);
  Build(runtime, root_, parent, root, path());
  runtime.PopDeferredActivation();
  runtime.ActivateTree(root);
  return root;
}

SceneObject* ObjectTemplate::Instantiate(std::string_view path, SceneObject* parent, bool clone_suffix) {
  Runtime* runtime = Runtime::Current();
  if (runtime == nullptr) {
    Log::Error("template \"" + std::string(path) + "\": no current runtime");
    return nullptr;
  }
  // Holding `t` to the end of the function keeps the template alive while it is being built from.
  auto t = Resources::Load<ObjectTemplate>(path);
  if (!t) {
    Log::Error("template \"" + std::string(path) + "\" not found");
    return nullptr;
  }
  return t->Instantiate(*runtime, parent, clone_suffix);
}

std::shared_ptr<ObjectTemplate> ObjectTemplate::Parse(const nlohmann::json& doc, std::string* error) {
  if (!doc.is_object() || !doc.contains("root")) {
    if (error) *error = "template has no \"root\"";
    return nullptr;
  }
  // A missing format counts as 1. The comparison is by JSON value, so the string "1" is refused.
  if (doc.contains("format") && doc["format"] != 1) {
    if (error) *error = "unknown template format " + doc["format"].dump();
    return nullptr;
  }
  auto t = std::make_shared<ObjectTemplate>();
  // The message is already in *error; the partly filled template goes with `t`.
  if (!ParseNode(doc["root"], "root", t->root_, error, 0)) return nullptr;
  return t;
}

}  // namespace engine
