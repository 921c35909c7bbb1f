#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math.h"
#include "engine/tasks.h"

namespace engine {

// Assets under the resources root, addressed by their path without extension ("UI/Icons/cat_01").
//
// Files the loader understands:
//   <path>.txt .xml .json .csv .bytes .html  text asset (bytes as stored; text() skips a UTF-8 BOM)
//   <path>.template.json                     object template (see object_template.h)
//   <path>.png                               texture; size read from the PNG header
//   <path>.asset.json                        a placeholder asset described in JSON, by "type":
//     {"type": "texture",   "width": 256, "height": 128}
//     {"type": "sprite",    "texture": "UI/atlas", "rect": [x, y, w, h], "pivot": [0.5, 0.5],
//                           "border": [left, bottom, right, top], "pixelsPerUnit": 100}
//     {"type": "sound",     "length": 1.25, "frequency": 44100, "channels": 2}
//     {"type": "animation", "length": 0.5, "frameRate": 30, "loop": false,
//                           "events": [{"time": 0.2, "function": "OnHit", "int": 1, "float": 0.5,
//                                       "string": "x"}]}
//     {"type": "material",  "shader": "Unlit/Texture", "color": [r, g, b, a],
//                           "floats": {"_Strength": 0.5}, "textures": {"_MainTex": "Textures/wall"},
//                           "keywords": ["GLOW"]}
//     {"type": "shader",    "name": "SH_Furniture_Select"}
//     {"type": "data", ...}                  any other fields, kept as JSON (settings and theme assets)
//   Out of range or of the wrong kind, a field reads as its fallback (sizes below 0 or past 65536, a
//   frequency or a channel count below 1); a "type" no loader knows is logged. Bundles read the same
//   descriptions (engine/asset_description.h).
// Paths stay inside the root: absolute paths, ".." segments, back-slashes, NUL and drive prefixes are
// refused and logged; "." and empty segments are dropped. Links that lead outside the root are refused.

enum class AssetType {
  kText,
  kObjectTemplate,
  kTexture,
  kSprite,
  kSoundClip,
  kAnimationClip,
  kMaterial,
  kShader,
  kData
};

const char* AssetTypeName(AssetType type);

class Asset {
 public:
  virtual ~Asset() = default;
  virtual AssetType type() const = 0;
  const std::string& name() const { return name_; }  // last path segment
  const std::string& path() const { return path_; }  // as loaded, without extension
  // Names an asset made outside the loaders (from downloaded content) as if loaded from `path`.
  void set_path(std::string path) {
    name_ = path.substr(path.find_last_of('/') + 1);
    path_ = std::move(path);
  }

 private:
  friend class Resources;
  std::string name_;
  std::string path_;
};

class TextAsset : public Asset {
 public:
  static constexpr AssetType kType = AssetType::kText;
  AssetType type() const override { return kType; }
  explicit TextAsset(std::string bytes) : bytes_(std::move(bytes)) {}
  const std::string& bytes() const { return bytes_; }
  std::string_view text() const;

 private:
  std::string bytes_;
};

class Texture : public Asset {
 public:
  static constexpr AssetType kType = AssetType::kTexture;
  AssetType type() const override { return kType; }
  Texture() = default;
  Texture(int width, int height) : width_(width), height_(height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  // Encoded image bytes when the texture came from an image file.
  const std::string& encoded() const { return encoded_; }
  // Reads the size from PNG bytes; false (texture unchanged) when they are not a PNG.
  bool LoadImage(const std::string& png_bytes);

 private:
  int width_ = 0, height_ = 0;
  std::string encoded_;
};

class Sprite : public Asset {
 public:
  static constexpr AssetType kType = AssetType::kSprite;
  AssetType type() const override { return kType; }
  // A sprite cut from a texture (rect in pixels, pivot normalised, border left/bottom/right/top).
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect,
                                        Vector2 pivot = {0.5f, 0.5f}, float pixels_per_unit = 100.0f,
                                        Vector4 border = {});
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  Vector2 pivot() const { return pivot_; }
  Vector4 border() const { return border_; }
  float pixels_per_unit() const { return pixels_per_unit_; }
  bool HasBorder() const { return border_.x > 0 || border_.y > 0 || border_.z > 0 || border_.w > 0; }

 private:
  friend class Resources;
  std::shared_ptr<Texture> texture_;
  Rect rect_;
  Vector2 pivot_{0.5f, 0.5f};
  Vector4 border_;
  float pixels_per_unit_ = 100.0f;
};

class SoundClip : public Asset {
 public:
  static constexpr AssetType kType = AssetType::kSoundClip;
  AssetType type() const override { return kType; }
  SoundClip() = default;
  explicit SoundClip(float length, int frequency = 44100, int channels = 2)
      : length_(length), frequency_(frequency), channels_(channels) {}
  float length() const { return length_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

 private:
  float length_ = 0;
  int frequency_ = 44100;
  int channels_ = 2;
};

struct AnimationEvent {
  float time = 0;
  std::string function_name;
  int int_parameter = 0;
  float float_parameter = 0;
  std::string string_parameter;
};

class AnimationClip : public Asset {
 public:
  static constexpr AssetType kType = AssetType::kAnimationClip;
  AssetType type() const override { return kType; }
  AnimationClip() = default;
  explicit AnimationClip(float length, float frame_rate = 30.0f, bool loop = false)
      : length_(length), frame_rate_(frame_rate), loop_(loop) {}
  float length() const { return length_; }
  float frame_rate() const { return frame_rate_; }
  bool loop() const { return loop_; }
  const std::vector<AnimationEvent>& events() const { return events_; }
  void AddEvent(AnimationEvent e);  // kept sorted by time

 private:
  float length_ = 0;
  float frame_rate_ = 30.0f;
  bool loop_ = false;
  std::vector<AnimationEvent> events_;
};

class Shader : public Asset {
 public:
  static constexpr AssetType kType = AssetType::kShader;
  AssetType type() const override { return kType; }
  explicit Shader(std::string shader_name) : shader_name_(std::move(shader_name)) {}
  const std::string& shader_name() const { return shader_name_; }

  // A shader by its name: the built-ins ("Standard", "Unlit/Texture", "Unlit/Color", "Sprites/Default",
  // "UI/Default"), those registered, and those loaded from shader assets. nullptr (and a warning) otherwise.
  static std::shared_ptr<Shader> Find(std::string_view name);
  static std::shared_ptr<Shader> Register(std::string_view name);

 private:
  std::string shader_name_;
};

// Copyable: a copy is the separate material instance a renderer gets.
class Material : public Asset {
 public:
  static constexpr AssetType kType = AssetType::kMaterial;
  AssetType type() const override { return kType; }
  Material() = default;
  explicit Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {}

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void set_shader(std::shared_ptr<Shader> shader) { shader_ = std::move(shader); }
  Color color() const { return GetColor("_Color"); }
  void set_color(Color c) { SetColor("_Color", c); }

  bool HasProperty(std::string_view name) const;
  float GetFloat(std::string_view name) const;  // 0 when unset
  void SetFloat(std::string_view name, float value);
  Color GetColor(std::string_view name) const;  // white when unset
  void SetColor(std::string_view name, Color value);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
  std::shared_ptr<Texture> main_texture() const { return GetTexture("_MainTex"); }
  void EnableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;

 private:
  std::shared_ptr<Shader> shader_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
  std::vector<std::string> keywords_;
};

// Free-form data, for settings and theme assets.
class DataAsset : public Asset {
 public:
  static constexpr AssetType kType = AssetType::kData;
  AssetType type() const override { return kType; }
  explicit DataAsset(nlohmann::json data);
  const nlohmann::json& data() const { return *data_; }

 private:
  // Held by pointer so that this header needs only the JSON declarations.
  std::shared_ptr<const nlohmann::json> data_;
};

class ObjectTemplate;

// A load finished on a later frame. Polled by routines (AsyncOperation) or watched with OnCompleted.
class ResourceRequest : public AsyncOperation {
 public:
  bool IsDone() const override { return done_; }
  // nullptr until done, and when nothing was found.
  const std::shared_ptr<Asset>& asset() const { return asset_; }
  template <typename T>
  std::shared_ptr<T> Get() const {
    return asset_ && asset_->type() == T::kType ? std::static_pointer_cast<T>(asset_) : nullptr;
  }
  // Runs on the main thread when the load ends (at once if it already has).
  void OnCompleted(std::function<void(ResourceRequest&)> callback);

 private:
  // Requests of both the resource folders and the bundles.
  friend class Resources;
  friend class AssetBundle;
  void Complete(std::shared_ptr<Asset> asset);
  bool done_ = false;
  std::shared_ptr<Asset> asset_;
  std::vector<std::function<void(ResourceRequest&)>> callbacks_;
};

class Resources {
 public:
  static void SetRoot(std::filesystem::path root);  // also drops the cache
  static std::filesystem::path Root();

  // The normalised form of a resource path ("a//./b" -> "a/b"), or false (logged) for a refused one.
  // An empty path means the root itself, which only folder queries accept.
  static bool NormalizePath(std::string_view path, std::string* normalized);

  // nullptr when missing, refused or broken (logged). The same path and type give the same object
  // until it is unloaded.
  static std::shared_ptr<Asset> Load(std::string_view path, AssetType type);
  // Any type, preferring the order of AssetType.
  static std::shared_ptr<Asset> Load(std::string_view path);
  template <typename T>
  static std::shared_ptr<T> Load(std::string_view path) {
    return std::static_pointer_cast<T>(Load(path, T::kType));
  }

  // Every asset of `type` in `folder` and its subfolders, ordered by path.
  static std::vector<std::shared_ptr<Asset>> LoadAll(std::string_view folder, AssetType type);
  template <typename T>
  static std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
    std::vector<std::shared_ptr<T>> out;
    for (auto& a : LoadAll(folder, T::kType)) out.push_back(std::static_pointer_cast<T>(a));
    return out;
  }

  // Completes in the frame step after this call (through the main-thread queue); never inline.
  static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path, AssetType type);
  template <typename T>
  static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path) {
    return LoadAsync(path, T::kType);
  }

  // Drops cached assets nobody else holds; returns how many.
  static size_t UnloadUnusedAssets();
  // Forgets one asset (holders keep their copy).
  static void UnloadAsset(const std::shared_ptr<Asset>& asset);
  static size_t CachedCount();

 private:
  static std::shared_ptr<Asset> LoadFile(const std::filesystem::path& file, const std::string& path,
                                         AssetType type);
};

}  // namespace engine
