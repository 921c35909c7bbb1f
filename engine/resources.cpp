/*
 * Turns files under a root folder into shared asset objects and keeps them in a cache, so that the
 * same normalised path and type give the same object until it is dropped. A typed load normalises
 * the path, looks in the cache, tries the suffixes that suit the type, checks that the file with
 * its links resolved is still under the root, and only then reads and decodes it. Folder loads and
 * queued loads end in that same typed load. The root, the cache and the shader scan flag share one
 * recursive lock, while shaders by name sit in a separate registry with its own lock. A shader
 * look-up that misses there loads the shader assets of the root once per root and looks again.
 */
#include "engine/resources.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/asset_description.h"
#include "engine/base/files.h"
#include "engine/base/text.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/object_template.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

const char* const kTextExtensions[] = {".txt", ".xml", ".json", ".csv", ".bytes", ".html"};

struct ResourceState {
  std::recursive_mutex mutex;  // loads nest (a sprite loads its texture)
  fs::path root = "resources";
  // The type is part of the key because one path can be loaded as several kinds: "UI/cat" backed
  // by a PNG may have both a texture entry and a sprite entry. Paths are stored normalised.
  std::map<std::pair<std::string, AssetType>, std::shared_ptr<Asset>> cache;
  bool shaders_scanned = false;  // shader assets under this root registered
  fs::path real_root;            // the root with its links resolved, once per root; empty until asked
};

ResourceState& S() {
  static ResourceState s;
  return s;
}

// Kept apart from the resource state, so changing the root leaves registered shaders in place. The
// transparent comparator lets a string_view be looked up without building a string.
struct ShaderRegistry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
  ShaderRegistry() {
    for (const char* n :
         {"Standard", "Unlit/Texture", "Unlit/Color", "Unlit/Transparent", "Sprites/Default", "UI/Default"}) {
      shaders.emplace(n, std::make_shared<Shader>(n));
    }
  }
};

ShaderRegistry& Shaders() {
  static ShaderRegistry r;
  return r;
}

using base::EndsWith;
using base::ReadFile;

// The resource path of a file relative to the root, and the kinds of asset it may hold; empty path for
// files the loader does not know.
std::string ResourcePathOf(const std::string& rel) {
  // The two-part suffixes must be tried before the plain ones: "UI/menu.template.json" also ends
  // in ".json", and would otherwise become "UI/menu.template" instead of "UI/menu".
  for (std::string_view suffix : {".template.json", ".asset.json"}) {
    if (EndsWith(rel, suffix)) return rel.substr(0, rel.size() - suffix.size());
  }
  // Has to come before the text suffixes, or ".json" would match and these files would be listed
  // as text assets.
  if (EndsWith(rel, ".meta.json")) return {};
  for (std::string_view suffix : kTextExtensions) {
    if (EndsWith(rel, suffix)) return rel.substr(0, rel.size() - suffix.size());
  }
  if (EndsWith(rel, ".png")) return rel.substr(0, rel.size() - 4);
  return {};
}

// The root resolved once: every look-up resolved it again, a failed readlink for each of its folders.
// The caller holds the state's lock.
const fs::path& RealRoot(ResourceState& s) {
  if (s.real_root.empty()) {
    std::error_code ec;
    s.real_root = fs::weakly_canonical(s.root, ec);
    // A failed resolve leaves the field empty, so the next call tries again, and InsideRoot
    // refuses every file in the meantime.
    if (ec) s.real_root.clear();
  }
  return s.real_root;
}

// Whether `file`, with its links resolved, lies under `real_root` (resolved already).
bool InsideRoot(const fs::path& file, const fs::path& real_root) {
  // An empty root would count as a prefix of any path, so it has to be refused explicitly.
  if (real_root.empty()) return false;
  std::error_code ec;
  fs::path real_file = fs::weakly_canonical(file, ec);
  if (ec) return false;
  // Compares whole path components, not characters: with the root /a/res, the file /a/res/x.png
  // uses up all root components and passes, while /a/resources/x.png differs at the second name
  // and fails.
  auto [r, f] = std::mismatch(real_root.begin(), real_root.end(), real_file.begin(), real_file.end());
  return r == real_root.end();
}

}  // namespace

DataAsset::DataAsset(nlohmann::json data) : data_(std::make_shared<const nlohmann::json>(std::move(data))) {}

const char* AssetTypeName(AssetType type) {
  switch (type) {
    case AssetType::kText:
      return "text";
    case AssetType::kObjectTemplate:
      return "template";
    case AssetType::kTexture:
      return "texture";
    case AssetType::kSprite:
      return "sprite";
    case AssetType::kSoundClip:
      return "sound";
    case AssetType::kAnimationClip:
      return "animation";
    case AssetType::kMaterial:
      return "material";
    case AssetType::kShader:
      return "shader";
    case AssetType::kData:
      return "data";
  }
  return "?";
}

// ---- assets ----

std::string_view TextAsset::text() const {
  // The result is a view into bytes_, so it must not outlive the asset.
  std::string_view v = bytes_;
  if (v.size() >= 3 && v.substr(0, 3) == "\xEF\xBB\xBF") v.remove_prefix(3);
  return v;
}

bool Texture::LoadImage(const std::string& png) {
  // Signature, then the IHDR chunk: length (4), "IHDR", width (4, big-endian), height (4).
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  // 24 bytes are 8 of signature plus four 4-byte fields, just enough for the height read at
  // offsets 20 to 23. Nothing after the header is checked, and no pixels are decoded.
  if (png.size() < 24 || png.compare(0, 8, kSignature, 8) != 0 || png.compare(12, 4, "IHDR") != 0)
    return false;
  // Each char goes through uint8_t first, since a signed char of 0x80 or more would spread its
  // sign bit over the higher bytes. The bytes 00 00 01 00 give 256.
  auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8) |
           static_cast<uint8_t>(png[at + 3]);
  };
  uint32_t w = be32(16), h = be32(20);
  // The members are written only after this last check, which is what keeps the texture unchanged
  // on failure. A side of exactly 65536 is still accepted.
  if (w == 0 || h == 0 || w > (1u << 16) || h > (1u << 16)) return false;
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  encoded_ = png;
  return true;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot,
                                       float pixels_per_unit, Vector4 border) {
  auto s = std::make_shared<Sprite>();
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->pivot_ = pivot;
  // Zero, negative and NaN values all fail the comparison and fall back to 100.
  s->pixels_per_unit_ = pixels_per_unit > 0 ? pixels_per_unit : 100.0f;
  s->border_ = border;
  return s;
}

void AnimationClip::AddEvent(AnimationEvent e) {
  // upper_bound places a new event after those with an equal time, so ties keep the order in which
  // they were added.
  auto at = std::upper_bound(events_.begin(), events_.end(), e.time,
                             [](float t, const AnimationEvent& x) { return t < x.time; });
  events_.insert(at, std::move(e));
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  auto& r = Shaders();
  // The registry lock is held only inside this look-up. It is free again before the resource lock
  // is taken and before loading shader assets registers new names.
  auto find = [&]() -> std::shared_ptr<Shader> {
    std::lock_guard lock(r.mutex);
    auto it = r.shaders.find(name);
    return it == r.shaders.end() ? nullptr : it->second;
  };
  if (auto found = find()) return found;
  {
    // Shader assets register themselves on load; on a miss, load those of the root once.
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.shaders_scanned) {
      // Set before the scan so that a look-up made by this thread during the load does not start a
      // second scan. The nested loads take the same lock again, which works because it is
      // recursive.
      s.shaders_scanned = true;
      Resources::LoadAll("", AssetType::kShader);
      if (auto found = find()) return found;
    }
  }
  Log::Warning("shader \"" + std::string(name) + "\" not found");
  return nullptr;
}

std::shared_ptr<Shader> Shader::Register(std::string_view name) {
  auto& r = Shaders();
  std::lock_guard lock(r.mutex);
  // The null placeholder avoids building a Shader when the name is already known. Registering a
  // name twice returns the first object, so pointers handed out earlier still match.
  auto [it, added] = r.shaders.try_emplace(std::string(name), nullptr);
  if (added) it->second = std::make_shared<Shader>(std::string(name));
  return it->second;
}

bool Material::HasProperty(std::string_view name) const {
  return floats_.count(name) || colors_.count(name) || textures_.count(name);
}
float Material::GetFloat(std::string_view name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}
void Material::SetFloat(std::string_view name, float value) {
  floats_.insert_or_assign(std::string(name), value);
}
Color Material::GetColor(std::string_view name) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? Color::white() : it->second;
}
void Material::SetColor(std::string_view name, Color value) {
  colors_.insert_or_assign(std::string(name), value);
}
std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}
void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
  // A null texture is stored too: HasProperty then reports true although GetTexture returns
  // nullptr.
  textures_.insert_or_assign(std::string(name), std::move(texture));
}
void Material::EnableKeyword(std::string_view keyword) {
  if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}
bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

void ResourceRequest::OnCompleted(std::function<void(ResourceRequest&)> callback) {
  if (done_) {
    callback(*this);
    return;
  }
  callbacks_.push_back(std::move(callback));
}

void ResourceRequest::Complete(std::shared_ptr<Asset> asset) {
  asset_ = std::move(asset);
  done_ = true;
  // The asset and done_ are set first so that callbacks see the finished request. Moving the list
  // out means a callback that calls OnCompleted again runs at once and does not touch the vector
  // being walked.
  auto callbacks = std::move(callbacks_);
  for (auto& c : callbacks) c(*this);
}

// ---- loader ----

void Resources::SetRoot(fs::path root) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.root = std::move(root);
  // Everything derived from the old root goes with it under one lock. Assets that callers still
  // hold stay alive through their own pointers.
  s.real_root.clear();
  s.cache.clear();
  s.shaders_scanned = false;
}

fs::path Resources::Root() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.root;
}

bool Resources::NormalizePath(std::string_view path, std::string* normalized) {
  auto refuse = [&](const char* why) {
    std::string shown;
    // A NUL is written out as the two characters \0 so that it stays visible in the log.
    for (char c : path) shown += (c == '\0') ? std::string("\\0") : std::string(1, c);
    Log::Error("resources: refused path \"" + shown + "\": " + why);
    return false;
  };
  if (path.find('\0') != std::string_view::npos) return refuse("contains NUL");
  if (path.find('\\') != std::string_view::npos) return refuse("contains a back-slash");
  if (!path.empty() && path.front() == '/') return refuse("absolute path");
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    return refuse("drive prefix");
  }
  std::string out;
  size_t start = 0;
  // The bound includes path.size() so that an empty path or a trailing slash yields one last empty
  // segment, which is dropped. "UI//./icons/" becomes "UI/icons", and "" stays "". The output is
  // written only on success.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    if (seg == "..") return refuse("\"..\" segment");
    if (!seg.empty() && seg != ".") {
      if (!out.empty()) out += '/';
      out += seg;
    }
    start = end + 1;
  }
  *normalized = std::move(out);
  return true;
}

// Expects a file that Load has already found and checked against the root. A file whose kind does
// not suit the requested type gives nullptr without a log line here, so the caller can try its
// next suffix.
std::shared_ptr<Asset> Resources::LoadFile(const fs::path& file, const std::string& path, AssetType type) {
  const std::string fname = file.filename().string();
  auto bytes = ReadFile(file);
  if (!bytes) {
    Log::Error("resources: cannot read " + file.string());
    return nullptr;
  }
  std::shared_ptr<Asset> asset;
  if (EndsWith(fname, ".template.json")) {
    if (type != AssetType::kObjectTemplate) return nullptr;
    // With exceptions turned off, bad JSON comes back as a discarded value, which is why
    // is_discarded is tested before parsing the template.
    auto doc = nlohmann::json::parse(*bytes, nullptr, false);
    std::string error = "not JSON";
    std::shared_ptr<ObjectTemplate> t;
    if (!doc.is_discarded()) t = ObjectTemplate::Parse(doc, &error);
    if (!t) {
      Log::Error("resources: template \"" + path + "\": " + error);
      return nullptr;
    }
    asset = t;
  } else if (EndsWith(fname, ".asset.json")) {
    // The callback loads textures named by the description through Load, and so takes the resource
    // lock a second time on this thread.
    asset = ReadAssetDescription(
        *bytes, type,
        {"resources: \"" + path + "\": ", path, [](const std::string& name) { return Load<Texture>(name); }});
    if (!asset) return nullptr;
  } else if (EndsWith(fname, ".png")) {
    if (type != AssetType::kTexture && type != AssetType::kSprite) return nullptr;
    // For a sprite request this texture is named by hand below, because the common naming step at
    // the end only sees the returned sprite. It gets no cache entry of its own.
    auto texture = std::make_shared<Texture>();
    if (!texture->LoadImage(*bytes)) {
      Log::Error("resources: \"" + path + "\" is not a PNG image");
      return nullptr;
    }
    if (type == AssetType::kTexture) {
      asset = texture;
    } else {
      // The whole image as one sprite, as an image imported as a sprite would be.
      texture->name_ = file.stem().string();
      texture->path_ = path;
      asset = Sprite::Create(
          texture, Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())));
    }
  } else {
    if (type != AssetType::kText) return nullptr;
    asset = std::make_shared<TextAsset>(std::move(*bytes));
  }
  // An asset that already carries a path keeps its name and path. Otherwise "UI/Icons/cat_01"
  // gives the name "cat_01".
  if (asset && asset->path_.empty()) {
    size_t slash = path.rfind('/');
    asset->name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    asset->path_ = path;
  }
  return asset;
}

std::shared_ptr<Asset> Resources::Load(std::string_view raw_path, AssetType type) {
  std::string path;
  if (!NormalizePath(raw_path, &path)) return nullptr;
  // Normalising accepts the empty path because folder queries use it for the root, but it cannot
  // name a single asset.
  if (path.empty()) {
    Log::Error("resources: empty path");
    return nullptr;
  }
  auto& s = S();
  // Held for the whole load, so two threads asking for the same asset get one object instead of
  // decoding it twice.
  std::lock_guard lock(s.mutex);
  if (auto it = s.cache.find({path, type}); it != s.cache.end()) return it->second;

  std::vector<std::string> suffixes;
  switch (type) {
    case AssetType::kText:
      suffixes.assign(std::begin(kTextExtensions), std::end(kTextExtensions));
      break;
    case AssetType::kObjectTemplate:
      suffixes = {".template.json"};
      break;
    case AssetType::kTexture:
    case AssetType::kSprite:
      // Order is precedence: the JSON description wins, and the PNG is tried only when the
      // description is missing or yields no asset.
      suffixes = {".asset.json", ".png"};
      break;
    default:
      suffixes = {".asset.json"};
      break;
  }
  for (const auto& suffix : suffixes) {
    fs::path file = s.root / (path + suffix);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    // Normalising looks only at the text of the path, so a link inside the root could still point
    // elsewhere; this check follows links. A refusal ends the search without trying further
    // suffixes.
    if (!InsideRoot(file, RealRoot(s))) {
      Log::Error("resources: refused \"" + path + "\": it leads outside the resources root");
      return nullptr;
    }
    if (auto asset = LoadFile(file, path, type)) {
      s.cache.emplace(std::make_pair(path, type), asset);
      return asset;
    }
  }
  // Misses are not cached, so a file added later is found by the next call.
  return nullptr;
}

std::shared_ptr<Asset> Resources::Load(std::string_view path) {
  // The first type that loads wins, so a path with only a PNG comes back as a texture and not as a
  // sprite.
  for (AssetType t : {AssetType::kText, AssetType::kObjectTemplate, AssetType::kTexture, AssetType::kSprite,
                      AssetType::kSoundClip, AssetType::kAnimationClip, AssetType::kMaterial,
                      AssetType::kShader, AssetType::kData}) {
    if (auto a = Load(path, t)) return a;
  }
  return nullptr;
}

std::vector<std::shared_ptr<Asset>> Resources::LoadAll(std::string_view raw_folder, AssetType type) {
  std::vector<std::shared_ptr<Asset>> out;
  std::string folder;
  if (!NormalizePath(raw_folder, &folder)) return out;
  fs::path root, real_root;
  {
    // The lock covers only the copying of the root; the folder walk runs on the copies, and each
    // Load below locks for itself.
    auto& s = S();
    std::lock_guard lock(s.mutex);
    root = s.root;
    real_root = RealRoot(s);
  }
  fs::path dir = folder.empty() ? root : root / folder;
  std::error_code ec;
  if (!fs::is_directory(dir, ec) || !InsideRoot(dir, real_root)) return out;
  // The set gives the path order and merges files that share a path: "cat.png" and
  // "cat.asset.json" both add "cat", which is loaded once.
  std::set<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // Relative to the root, not to the folder asked for, because Load expects full resource paths.
    std::string rel = fs::relative(it->path(), root, ec).generic_string();
    if (ec) continue;
    std::string p = ResourcePathOf(rel);
    if (!p.empty()) paths.insert(p);
  }
  for (const auto& p : paths) {
    if (auto a = Load(p, type)) out.push_back(std::move(a));
  }
  return out;
}

std::shared_ptr<ResourceRequest> Resources::LoadAsync(std::string_view raw_path, AssetType type) {
  auto request = std::make_shared<ResourceRequest>();
  // Copied because the caller's view may be gone when the posted task runs. The task also holds
  // the request, so it completes even if the caller drops its pointer.
  std::string path(raw_path);
  MainThread::Post([request, path, type] { request->Complete(Load(path, type)); });
  return request;
}

size_t Resources::UnloadUnusedAssets() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  size_t dropped = 0;
  // Repeat: dropping a sprite can leave its texture unused.
  for (bool again = true; again;) {
    again = false;
    for (auto it = s.cache.begin(); it != s.cache.end();) {
      // A count of one means only the cache holds the asset. If "UI/button" is a sprite holding
      // the cached texture "UI/atlas", the first pass meets the atlas while it is still held and
      // drops the button, the second drops the atlas, and the third finds nothing and ends the
      // loop, giving 2.
      if (it->second.use_count() == 1) {
        it = s.cache.erase(it);
        ++dropped;
        again = true;
      } else {
        ++it;
      }
    }
  }
  return dropped;
}

void Resources::UnloadAsset(const std::shared_ptr<Asset>& asset) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // Matches by object, not by path, so every entry that points to it goes. A later Load of the
  // path reads the file again and makes a new object.
  std::erase_if(s.cache, [&](const auto& entry) { return entry.second == asset; });
}

size_t Resources::CachedCount() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.cache.size();
}

}  // namespace engine
