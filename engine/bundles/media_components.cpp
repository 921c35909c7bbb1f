/*
 * Fills media components from the JSON fields of an object template. A setter gets one field per
 * call, converts the value, hands it to the component and returns true when the field was known
 * and fully applied; an unknown name or a value of the wrong kind gives false. Fields that name
 * clips, sounds or materials share one lookup, which searches the loaded bundles before the
 * resources. The setters keep no state of their own, so any effect of field order comes from what
 * the component already holds.
 */
#include "engine/bundles/media_components.h"

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bundles/asset_bundle.h"
#include "engine/component_registry.h"
#include "engine/json_values.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/media/audio.h"
#include "engine/media/particles.h"
#include "engine/media/rendering.h"

namespace engine {

namespace {

// The ending a packed asset of that type carries inside its bundle.
const char* BundledEnding(AssetType type) {
  switch (type) {
    case AssetType::kAnimationClip:
      return ".anim";
    case AssetType::kMaterial:
      return ".mat";
    case AssetType::kSoundClip:
      return ".ogg";
    default:
      return "";
  }
}

// A template names what it uses by resource path; inside a bundle the same asset keeps the name it had
// under the project's resources folder ("Assets/Resources/" + path + its ending), so a template read
// from a bundle finds its clips and materials in the loaded bundles before the resources.
template <typename T>
std::shared_ptr<T> FindAsset(const std::string& name) {
  const std::vector<std::shared_ptr<AssetBundle>> loaded = AssetBundle::AllLoaded();
  if (!loaded.empty()) {
    const std::string ending = BundledEnding(T::kType);
    // The size test keeps the subtraction from wrapping below zero for short names. For a clip,
    // "Anim/pop" becomes "Assets/Resources/Anim/pop.anim", and "Anim/pop.anim" gives the same name
    // because its ending is not added twice.
    const bool hasEnding = !ending.empty() && name.size() > ending.size() &&
                           name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
    const std::string packed = "Assets/Resources/" + name + (hasEnding ? "" : ending);
    for (auto& b : loaded) {
      // The name as given goes first, so a template may also use the full packed name. A load that
      // yields null does not end the search: the other name and the remaining bundles are still
      // tried.
      for (const std::string* n : {&name, &packed})
        if (b->Contains(*n))
          if (auto a = b->LoadAsset<T>(*n)) return a;
    }
  }
  return Resources::Load<T>(name);
}

// Names match exactly, case included; on failure the output is left untouched.
bool WrapFrom(const nlohmann::json& v, WrapMode* out) {
  if (!v.is_string()) return false;
  static const std::pair<const char*, WrapMode> kNames[] = {{"Default", WrapMode::kDefault},
                                                            {"Once", WrapMode::kOnce},
                                                            {"Loop", WrapMode::kLoop},
                                                            {"PingPong", WrapMode::kPingPong},
                                                            {"ClampForever", WrapMode::kClampForever}};
  for (auto& [n, m] : kNames) {
    if (v.get<std::string>() == n) {
      *out = m;
      return true;
    }
  }
  return false;
}

bool SetAnimation(Animation& a, std::string_view field, const nlohmann::json& v) {
  if (field == "clips") {
    if (!v.is_array()) return false;
    // One bad entry does not stop the others: the clips that were found are still added, and false
    // reports that the list was incomplete.
    bool all = true;
    for (const auto& c : v) {
      std::string name, path;
      if (c.is_string()) {
        path = c.get<std::string>();
      } else if (c.is_object() && c.contains("path") && c["path"].is_string()) {
        path = c["path"].get<std::string>();
        name = c.value("name", std::string());
      } else {
        all = false;
        continue;
      }
      auto clip = FindAsset<AnimationClip>(path);
      if (!clip) {
        Log::Warning("animation: no clip \"" + path + "\"");
        all = false;
        continue;
      }
      if (name.empty()) {
        // Bundled clips are named by their file, without its ending ("Assets/.../pop.anim" -> "pop").
        name = clip->name();
        if (name.empty()) {
          // With no slash, rfind gives npos and adding 1 wraps to 0, so the whole path is kept.
          // The cut is at the first dot: "Anim/cat.walk.anim" gives "cat".
          name = path.substr(path.rfind('/') + 1);
          name = name.substr(0, name.find('.'));
        }
      }
      a.AddClip(clip, name);
    }
    return all;
  }
  if (field == "defaultClip" && v.is_string()) {
    // Passed on as a bare name with no lookup here, so this returns true even when no clip has
    // that name.
    a.set_default_clip(v.get<std::string>());
    return true;
  }
  bool b;
  if (field == "playAutomatically" && ReadBool(v, &b)) {
    a.set_play_automatically(b);
    return true;
  }
  WrapMode m;
  if (field == "wrapMode" && WrapFrom(v, &m)) {
    a.set_wrap_mode(m);
    return true;
  }
  return false;
}

bool SetParticles(ParticleSystem& p, std::string_view field, const nlohmann::json& v) {
  float f;
  int i;
  bool b;
  // The comma operator calls the setter and then yields true. A value that does not convert fails
  // the condition, matches no later name and ends at the final false.
  if (field == "duration" && ReadFloat(v, &f)) return p.set_duration(f), true;
  if (field == "loop" && ReadBool(v, &b)) return p.set_loop(b), true;
  if (field == "startLifetime" && ReadFloat(v, &f)) return p.set_start_lifetime(f), true;
  if (field == "startLifetimeMultiplier" && ReadFloat(v, &f)) return p.set_start_lifetime_multiplier(f), true;
  if (field == "startDelay" && ReadFloat(v, &f)) return p.set_start_delay(f), true;
  if (field == "rateOverTime" && ReadFloat(v, &f)) return p.set_rate_over_time(f), true;
  if (field == "emission" && ReadBool(v, &b)) return p.set_emission_enabled(b), true;
  if (field == "burst" && ReadInt(v, &i)) return p.set_burst_count(i), true;
  if (field == "maxParticles" && ReadInt(v, &i)) return p.set_max_particles(i), true;
  if (field == "playOnAwake" && ReadBool(v, &b)) return p.set_play_on_awake(b), true;
  if (field == "simulationSpeed" && ReadFloat(v, &f)) return p.set_simulation_speed(f), true;
  return false;
}

bool SetAudio(AudioSource& s, std::string_view field, const nlohmann::json& v) {
  float f;
  bool b;
  if (field == "clip" && v.is_string()) {
    auto clip = FindAsset<SoundClip>(v.get<std::string>());
    // Set even when the lookup failed, so an unknown name clears the previous clip as well as
    // returning false.
    s.set_clip(clip);
    return clip != nullptr;
  }
  if (field == "loop" && ReadBool(v, &b)) return s.set_loop(b), true;
  if (field == "volume" && ReadFloat(v, &f)) return s.set_volume(f), true;
  if (field == "pitch" && ReadFloat(v, &f)) return s.set_pitch(f), true;
  if (field == "mute" && ReadBool(v, &b)) return s.set_mute(b), true;
  if (field == "playOnAwake" && ReadBool(v, &b)) return s.set_play_on_awake(b), true;
  return false;
}

bool SetRenderer(Renderer& r, std::string_view field, const nlohmann::json& v) {
  if (field == "materials") {
    if (!v.is_array()) return false;
    std::vector<std::shared_ptr<Material>> mats;
    bool all = true;
    for (const auto& m : v) {
      auto mat = m.is_string() ? FindAsset<Material>(m.get<std::string>()) : nullptr;
      all = all && mat != nullptr;
      // A missing material still takes its slot as null, so the later ones keep their index: with
      // an unknown second name, three entries stay three and the third is not shifted.
      mats.push_back(std::move(mat));
    }
    r.set_shared_materials(std::move(mats));
    return all;
  }
  int i;
  if (field == "sortingOrder" && ReadInt(v, &i)) return r.set_sorting_order(i), true;
  return false;
}

bool SetMeshFilter(MeshFilter& m, std::string_view field, const nlohmann::json& v) {
  if (field == "mesh" && v.is_string()) {
    // A bare name makes a new mesh but carries the old vertex count over, so vertexCount 120
    // followed by mesh "Quad" gives the same result as the reverse order.
    int count = m.shared_mesh() ? m.shared_mesh()->vertex_count() : 0;
    m.set_shared_mesh(std::make_shared<Mesh>(v.get<std::string>(), count));
    return true;
  }
  // An inline mesh is built from the object alone, so a vertexCount applied before it is lost and
  // one applied after it overrides. If it cannot be read, the current mesh stays.
  if (field == "mesh" && v.is_object()) {
    auto mesh = MeshFromJson(v);
    if (!mesh) return false;
    m.set_shared_mesh(std::move(mesh));
    return true;
  }
  int count;
  if (field == "vertexCount" && ReadInt(v, &count)) {
    // Creates an empty mesh so that the count may come before the mesh. The count is changed in
    // place, so it shows for everything that shares this mesh.
    if (!m.shared_mesh()) m.set_shared_mesh(std::make_shared<Mesh>());
    m.shared_mesh()->set_vertex_count(count);
    return true;
  }
  return false;
}

// "mesh" as for a mesh filter; "bones": paths under the renderer's object.
bool SetSkinnedRenderer(SkinnedMeshRenderer& r, std::string_view field, const nlohmann::json& v) {
  if (field == "mesh") {
    auto mesh = MeshFromJson(v);
    if (!mesh) return false;
    r.set_shared_mesh(std::move(mesh));
    return true;
  }
  if (field == "bones") {
    if (!v.is_array()) return false;
    // Collected first and handed over at the end, so one entry that is not a string leaves the
    // renderer's bones as they were, unlike clips and materials, which are applied in part.
    std::vector<std::string> paths;
    for (const auto& p : v) {
      if (!p.is_string()) return false;
      paths.push_back(p.get<std::string>());
    }
    r.set_bone_paths(std::move(paths));
    return true;
  }
  // Fields not handled above, such as materials and sortingOrder, are treated as for a plain
  // renderer.
  return SetRenderer(r, field, v);
}

}  // namespace

void RegisterMediaComponents() {
  static std::once_flag once;
  // Makes repeated calls harmless; a concurrent caller waits here until the first registration has
  // finished.
  std::call_once(once, [] {
    auto& r = ComponentRegistry::Default();
    r.Register<Animation>(SetAnimation);
    r.Register<ParticleSystem>(SetParticles);
    r.Register<AudioSource>(SetAudio);
    r.Register<AudioListener>();
    r.Register<MeshRenderer>(SetRenderer);
    r.Register<SkinnedMeshRenderer>(SetSkinnedRenderer);
    r.Register<MeshFilter>(SetMeshFilter);
  });
}

}  // namespace engine
