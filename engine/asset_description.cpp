/*
 * Turns the JSON text of an asset description into the asset it describes. ReadAssetDescription
 * checks the document and its type word, compares that type with the one asked for, and then
 * builds the asset itself or hands the document to the reader for sprites, animations or
 * materials. Textures named inside a description are looked up through the source's callback, so
 * these readers need not know where the files are kept. Text that is no description, or has an
 * unknown type word, is logged; a mere mismatch of types gives a silent nullptr.
 */
#include "engine/asset_description.h"

#include <nlohmann/json.hpp>

#include "engine/json_values.h"
#include "engine/log.h"

namespace engine {

namespace {

// Matches the word exactly, case included. On false, *type is left untouched.
bool DescribedType(const std::string& name, AssetType* type) {
  static const std::pair<const char*, AssetType> kNames[] = {
      {"texture", AssetType::kTexture},   {"sprite", AssetType::kSprite},
      {"sound", AssetType::kSoundClip},   {"animation", AssetType::kAnimationClip},
      {"material", AssetType::kMaterial}, {"shader", AssetType::kShader},
      {"data", AssetType::kData},
  };
  for (const auto& [n, t] : kNames) {
    if (name == n) {
      *type = t;
      return true;
    }
  }
  return false;
}

std::shared_ptr<Asset> ReadSprite(const nlohmann::json& doc, const AssetDescriptionSource& source) {
  std::shared_ptr<Texture> texture;
  // The contains() test must come first: on a const document, operator[] with a missing key is
  // undefined rather than null.
  if (doc.contains("texture") && doc["texture"].is_string()) {
    const std::string name = doc["texture"].get<std::string>();
    texture = source.texture_named(name);
    // A missing texture is only worth a warning: the sprite is still created, with a null texture.
    if (!texture) Log::Warning(source.where + "the sprite's texture \"" + name + "\" is missing");
  }
  // The fallback rect covers the whole texture as x, y, width, height: a 256 by 128 texture gives
  // (0, 0, 256, 128). Without a texture it is the default Vector4.
  Vector4 full =
      texture ? Vector4(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()))
              : Vector4();
  Vector4 r = Vector4At(doc, "rect", full);
  return Sprite::Create(texture, Rect(r.x, r.y, r.z, r.w), Vector2At(doc, "pivot", {0.5f, 0.5f}),
                        FloatAt(doc, "pixelsPerUnit", 100.0f), Vector4At(doc, "border", {}));
}

// The largest side a described texture may have, as for a PNG header: the code that lays textures
// out (a cat's atlas packs them) works their sizes out in 32 bits, which a side near 2^31 overflows.
constexpr int kLargestTextureSide = 1 << 16;

// The shortest clip with a length: a looping clip's events are walked pass by pass, and a pass far
// shorter than a frame's step (or than its float precision) would take them without end.
constexpr float kShortestClip = 0.0001f;

std::shared_ptr<Asset> ReadAnimation(const nlohmann::json& doc) {
  float length = FloatAt(doc, "length", 0);
  // A length of 0 is left alone, as a clip without length; 0.00005 is raised to 0.0001.
  if (length > 0 && length < kShortestClip) length = kShortestClip;
  auto clip =
      std::make_shared<AnimationClip>(length, FloatAt(doc, "frameRate", 30), BoolAt(doc, "loop", false));
  if (doc.contains("events") && doc["events"].is_array()) {
    for (const auto& e : doc["events"]) {
      // An entry that is no object is skipped, and the rest are still added, in the order of the
      // array.
      if (!e.is_object()) continue;
      AnimationEvent ev;
      ev.time = FloatAt(e, "time", 0);
      ev.function_name = StringAt(e, "function");
      ev.int_parameter = IntAt(e, "int", 0);
      ev.float_parameter = FloatAt(e, "float", 0);
      ev.string_parameter = StringAt(e, "string");
      clip->AddEvent(std::move(ev));
    }
  }
  return clip;
}

// Each field is optional: one that is absent, or of the wrong JSON kind where that is tested,
// leaves the new Material's own value in place.
std::shared_ptr<Asset> ReadMaterial(const nlohmann::json& doc, const AssetDescriptionSource& source) {
  auto m = std::make_shared<Material>();
  if (doc.contains("shader") && doc["shader"].is_string())
    m->set_shader(Shader::Find(doc["shader"].get<std::string>()));
  if (doc.contains("color")) {
    // White is the fallback for a "color" that is present but can't be read; without the key,
    // set_color is not called at all.
    Vector4 c = Vector4At(doc, "color", {1, 1, 1, 1});
    m->set_color({c.x, c.y, c.z, c.w});
  }
  if (doc.contains("floats") && doc["floats"].is_object())
    for (const auto& [k, v] : doc["floats"].items())
      if (float f = 0; ReadFloat(v, &f)) m->SetFloat(k, f);
  if (doc.contains("textures") && doc["textures"].is_object())
    for (const auto& [k, v] : doc["textures"].items())
      if (v.is_string()) m->SetTexture(k, source.texture_named(v.get<std::string>()));
  if (doc.contains("keywords") && doc["keywords"].is_array())
    for (const auto& k : doc["keywords"])
      if (k.is_string()) m->EnableKeyword(k.get<std::string>());
  return m;
}

}  // namespace

std::shared_ptr<Asset> ReadAssetDescription(std::string_view bytes, AssetType type,
                                            const AssetDescriptionSource& source) {
  // The last argument turns exceptions off: malformed text yields a discarded value, which the
  // next line tests, instead of a throw.
  auto doc = nlohmann::json::parse(bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("type") || !doc["type"].is_string()) {
    Log::Error(source.where + "not a valid asset description");
    return nullptr;
  }
  AssetType described = AssetType::kData;
  if (!DescribedType(doc["type"].get<std::string>(), &described)) {
    Log::Error(source.where + "unknown asset type " + doc["type"].dump());
    return nullptr;
  }
  // Compared before anything is built, so that asking for another type has no side effects, such
  // as registering a shader. It comes after the word check, so an unknown word is logged whatever
  // type was asked for.
  if (described != type) return nullptr;
  switch (type) {
    case AssetType::kTexture:
      // Only the size is described, no pixels: the fallback is 0 and the bounds are 0 and 65536
      // for each side.
      return std::make_shared<Texture>(IntAt(doc, "width", 0, 0, kLargestTextureSide),
                                       IntAt(doc, "height", 0, 0, kLargestTextureSide));
    case AssetType::kSprite:
      return ReadSprite(doc, source);
    case AssetType::kSoundClip:
      return std::make_shared<SoundClip>(FloatAt(doc, "length", 0), IntAt(doc, "frequency", 44100, 1),
                                         IntAt(doc, "channels", 2, 1));
    case AssetType::kAnimationClip:
      return ReadAnimation(doc);
    case AssetType::kMaterial:
      return ReadMaterial(doc, source);
    case AssetType::kShader:
      return Shader::Register(StringAt(doc, "name", source.default_name));
    case AssetType::kData:
      // The document is moved, not copied, so nothing may read doc after this. The asset gets all
      // of it, the "type" field included.
      return std::make_shared<DataAsset>(std::move(doc));
    // A type that has no word in DescribedType's table has already left at the comparison above.
    default:
      return nullptr;
  }
}

}  // namespace engine
