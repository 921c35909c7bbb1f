/*
 * Registers component types with the default component registry, many of them with a setter that
 * fills fields from JSON. A setter receives the component, a field name and a value, and answers
 * true when it took the value, false for an unknown name or an unfit value. The small helpers at
 * the top check the JSON type before they convert, so a value of the wrong type gives false
 * instead of an exception. Types registered without a setter can be named but offer no fields
 * here.
 */
#include "world/component_types.h"

#include <nlohmann/json.hpp>

#include "engine/component_registry.h"
#include "engine/media/rendering.h"
#include "engine/resources.h"
#include "engine/scene_object.h"
#include "world/base/cat_makeup_handler.h"
#include "world/base/cat_motion.h"
#include "world/base/cat_view.h"
#include "world/base/profile_tooltip.h"
#include "world/base/render_texture_cat.h"
#include "world/base/touch.h"
#include "world/base/utility_objects.h"
#include "world/cats/cat_candidate.h"
#include "world/cats/cat_input.h"
#include "world/cats/cat_motion_tester.h"
#include "world/cats/cat_showcase.h"
#include "world/cats/cat_unlock.h"
#include "world/furniture/farm.h"
#include "world/furniture/seeds.h"
#include "world/house/cat_fur.h"
#include "world/house/cats.h"
#include "world/house/furniture_kinds.h"
#include "world/scene/input_controller.h"
#include "world/scene/room_unlock.h"
#include "world/scene/scene_controller.h"

namespace tmb {

namespace {

using ComponentJson = nlohmann::json;

// Integers and fractions both pass, while a number written as text, such as "1.5", does not. On
// false, out keeps its earlier value, so a component's default survives a value of the wrong type;
// Flag and Text follow the same rule.
bool Number(const ComponentJson& v, float* out) {
  if (!v.is_number()) return false;
  *out = v.get<float>();
  return true;
}
bool Flag(const ComponentJson& v, bool* out) {
  if (!v.is_boolean()) return false;
  *out = v.get<bool>();
  return true;
}
bool Text(const ComponentJson& v, std::string* out) {
  if (!v.is_string()) return false;
  *out = v.get<std::string>();
  return true;
}
// An enumeration value given as a number in [0, count).
template <typename E>
bool Enum(const ComponentJson& v, int count, E* out) {
  // A number written with a fraction, even 2.0, is not an integer to the JSON library and is
  // refused.
  if (!v.is_number_integer()) return false;
  const int i = v.get<int>();
  // With a count of 4 the values 0 to 3 pass, and -1 and 4 are refused before the cast could make
  // an enumerator that does not exist.
  if (i < 0 || i >= count) return false;
  *out = static_cast<E>(i);
  return true;
}

}  // namespace

void RegisterWorldSceneComponents() {
  // The factory makes furniture and seeds by what their own code registers.
  RegisterFurnitureKindsWithFactory();
  RegisterFarmWithFactory();
  RegisterSeedWithFactory();
  auto& r = engine::ComponentRegistry::Default();
  // TMBCatAI is the first type registered below, so its presence stands for the whole list. Keep
  // it first, and add new types after this check, or a second call would register them again.
  if (r.Has<TMBCatAI>()) return;
  // The cat template and the cats' interface templates.
  r.Register<TMBCatAI>();
  r.Register<TMBCatView>([](TMBCatView& c, std::string_view f, const ComponentJson& v) {
    if (f == "defaultMesh") {
      c.defaultMesh = engine::MeshFromJson(v);
      // A mesh that cannot be made from the value counts as a refused field, although the name was
      // right.
      return c.defaultMesh != nullptr;
    }
    // A figure whose look is its scene's (the intro's title cats), not a kind's of the tables.
    if (f == "mainTexture") {
      std::string path;
      if (!Text(v, &path)) return false;
      // The text is a resource path and is loaded at once, so a path that leads to no texture is
      // reported here and not when the cat is first drawn.
      c.mainTexture = engine::Resources::Load<engine::Texture>(path);
      return c.mainTexture != nullptr;
    }
    return false;
  });
  r.Register<TMBUIRenderTextureCat>();
  r.Register<TMBCatInputHandler>();
  r.Register<TMBCatCandidate>();
  r.Register<TMBCatMotionHandler>();
  r.Register<TMBCatMotonTester>();
  r.Register<TMBCatMakeupHandler>();
  r.Register<TMBCatAnimationEventHandler>();
  // The two face textures stay plain text at this point; unlike mainTexture above, nothing is
  // loaded, so a wrong path still gives true.
  r.Register<TMBPigCatAnimationEventHandler>(
      [](TMBPigCatAnimationEventHandler& c, std::string_view f, const ComponentJson& v) {
        if (f == "bundleName") return Text(v, &c.bundleName);
        if (f == "faceTexture_OpenMouth") return Text(v, &c.faceTexture_OpenMouth);
        if (f == "faceTexture_CloseMouth") return Text(v, &c.faceTexture_CloseMouth);
        return false;
      });
  r.Register<TMBCatAutoAnimation>();
  r.Register<TMBCatFur>([](TMBCatFur& c, std::string_view f, const ComponentJson& v) {
    // Shared by both scale fields. All three elements are checked before the write, so [1, 2] or
    // [1, 2, "3"] leaves the vector as it was.
    auto vector = [&v](engine::Vector3* out) {
      if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        return false;
      *out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
      return true;
    };
    if (f == "scaleFrom") return vector(&c.scaleFrom);
    if (f == "scaleTo") return vector(&c.scaleTo);
    // A duration of 0 or less answers false, whereas the idle controller's duration further down
    // may be 0.
    if (f == "scaleDuration") return Number(v, &c.scaleDuration) && c.scaleDuration > 0;
    return false;
  });
  r.Register<TMBCatTutorial>();
  r.Register<TMBCatVisitor>();
  // This type and TMBUICatDialog bring their own setter, so their field names are found in their
  // classes.
  r.Register<TMBUICatEmotion>(&TMBUICatEmotion::SetField);
  r.Register<TMBUICatDialog>(&TMBUICatDialog::SetField);
  r.Register<TMBProfileTooltipLoader>();
  r.Register<TMBControllerInput>();
  r.Register<TMBControllerDeviceInput>();
  r.Register<TMBControllerIdle>([](TMBControllerIdle& c, std::string_view f, const ComponentJson& v) {
    return f == "duration" && Number(v, &c.duration) && c.duration >= 0;
  });
  r.Register<TMBControllerScene>();
  r.Register<TMBDarkPlane>();
  r.Register<TMBCatDetailInfo>();
  r.Register<TMBCatConcert>();
  r.Register<TMBCatCollection>();
  r.Register<TMBObjectPool>();
  r.Register<TMBSky>();
  // The listener and its handlers are given by name, and any text is accepted: a misspelt name
  // still gives true here.
  r.Register<TMBTouch>([](TMBTouch& c, std::string_view f, const ComponentJson& v) {
    if (f == "listenerObjectName") return Text(v, &c.listenerObjectName);
    if (f == "touchMeHandler") return Text(v, &c.touchMeHandler);
    if (f == "touchMeBeganHandler") return Text(v, &c.touchMeBeganHandler);
    if (f == "touchOtherHandler") return Text(v, &c.touchOtherHandler);
    if (f == "includeChild") return Flag(v, &c.includeChild);
    return false;
  });
  r.Register<TMBGameObjectSelector>();
  r.Register<TMBControllerUnLock>();
  r.Register<TMBCatUnLock>();
  r.Register<TMBStaticObject>([](TMBStaticObject& c, std::string_view f, const ComponentJson& v) {
    // The 4 is the number of values accepted for type, 0 to 3; a new enumerator beyond them needs
    // a higher count here.
    return f == "type" && Enum(v, 4, &c.type);
  });
  r.Register<TMBDarkPlaneHighlight>([](TMBDarkPlaneHighlight& c, std::string_view f, const ComponentJson& v) {
    if (f == "maskX") return Flag(v, &c.maskX);
    if (f == "maskY") return Flag(v, &c.maskY);
    if (f == "maskZ") return Flag(v, &c.maskZ);
    // A malformed position fails this condition and falls through to the final false, just as an
    // unknown field does.
    if (f == "relativePosition" && v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() &&
        v[2].is_number()) {
      c.relativePosition = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
      return true;
    }
    return false;
  });
  r.Register<TMBBackgroundCloud>([](TMBBackgroundCloud& c, std::string_view f, const ComponentJson& v) {
    // A list longer than velocities is refused, but a shorter one is fine: [0.5] sets the first
    // velocity and leaves the others at their defaults.
    if (f != "velocities" || !v.is_array() || v.size() > c.velocities.size()) return false;
    // The whole list is checked before the first write, so [1, "x"] changes nothing.
    for (const ComponentJson& e : v)
      if (!e.is_number()) return false;
    for (size_t i = 0; i < v.size(); ++i) c.velocities[i] = v[i].get<float>();
    return true;
  });
  r.Register<TMBEventBgEffect>([](TMBEventBgEffect& c, std::string_view f, const ComponentJson& v) {
    if (f == "direction") return Enum(v, 2, &c.direction);
    if (f == "velocity_X") return Number(v, &c.velocity_X);
    // The template's name for this field has no underscore, unlike the member it fills.
    if (f == "amplitude") return Number(v, &c._amplitude);
    return false;
  });
  r.Register<TMBTemporaryLayerSetter>(
      [](TMBTemporaryLayerSetter& c, std::string_view f, const ComponentJson& v) {
        if (f == "includeChild") return Flag(v, &c.includeChild);
        if (f != "layer") return false;
        // A layer may be given by name or by index. A value of another kind becomes -1, which the
        // range check below turns away, so c.layer is written just for an index from 0 to kCount -
        // 1.
        const int layer = v.is_string()           ? engine::LayerMask::NameToLayer(v.get<std::string>())
                          : v.is_number_integer() ? v.get<int>()
                                                  : -1;
        if (layer < 0 || layer >= engine::LayerMask::kCount) return false;
        c.layer = layer;
        return true;
      });
  r.Register<TMBAssetBundleAnimationAttacher>(
      [](TMBAssetBundleAnimationAttacher& c, std::string_view f, const ComponentJson& v) {
        if (f == "bundleName") return Text(v, &c.bundleName);
        if (f == "inactiveUntilLoaded") return Flag(v, &c.inactiveUntilLoaded);
        if (f != "animations" || !v.is_array()) return false;
        // Names are gathered aside first, so one entry that is not text leaves the component's
        // list untouched. A good list replaces the earlier one instead of adding to it, and an
        // empty list clears it.
        std::vector<std::string> names;
        for (const ComponentJson& e : v) {
          if (!e.is_string()) return false;
          names.push_back(e.get<std::string>());
        }
        c.animations = std::move(names);
        return true;
      });
  r.Register<TMBAssetBundleMaterialTextureAttacher>(
      [](TMBAssetBundleMaterialTextureAttacher& c, std::string_view f, const ComponentJson& v) {
        if (f == "bundleName") return Text(v, &c.bundleName);
        if (f == "texturePath") return Text(v, &c.texturePath);
        return false;
      });
}

}  // namespace tmb
