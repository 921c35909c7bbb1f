/*
 * Loads bundles of assets and scenes from memory, files, folders or the web and hands out what
 * they hold. The loading routes end in Make, which checks the catalogue, enters the bundle in the
 * table of loaded bundles and registers its scenes. Assets are parsed on request from the bytes
 * the bundle keeps, then cached by name and type. BundleFolder loads dependencies ahead of the
 * bundle that names them. BundleDownload tries the disk cache first, fetches otherwise, and stores
 * the bytes once they have opened. The table has no lock, so threads must not use it at the same
 * time.
 */
#include "engine/bundles/asset_bundle.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/asset_description.h"
#include "engine/base/files.h"
#include "engine/base/hash.h"
#include "engine/base/host.h"
#include "engine/base/text.h"
#include "engine/bundles/media_components.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/media/image.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/web_request.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr char kMagic[] = "TMBBNDL1";
// Leaves out the terminating NUL of kMagic, which is not part of the archive.
constexpr size_t kMagicSize = 8;
constexpr char kCatalogue[] = "catalogue.json";
// Downloads larger than this are refused rather than held in memory.
constexpr size_t kMaxBundleBytes = 512u << 20;

// Bundles by catalogue name. The table shares ownership, so a bundle stays alive without other
// holders until Unload takes it out. The transparent comparison lets a string_view be looked up
// without a copy.
std::map<std::string, std::shared_ptr<AssetBundle>, std::less<>>& Loaded() {
  static std::map<std::string, std::shared_ptr<AssetBundle>, std::less<>> loaded;
  return loaded;
}

// Logs the text, hands it to the caller if a place for it was given, and returns false so that a
// bool function can return the call itself. A failure passed up through several levels is logged
// at each of them.
bool Fail(std::string* error, std::string text) {
  Log::Error("bundles: " + text);
  if (error) *error = std::move(text);
  return false;
}

using base::EndsWith;
using base::ReadFile;
using base::Sha256Hex;
using base::UrlPath;

// Writes the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
// Reader::U32 is the counterpart.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Walks the archive with bounds checks. `pos` moves only after a successful read and so stays at
// or below data.size(), which keeps the unsigned subtractions from wrapping.
struct Reader {
  std::string_view data;
  size_t pos = 0;
  bool U32(uint32_t* v) {
    if (data.size() - pos < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(static_cast<uint8_t>(data[pos + i])) << (8 * i);
    pos += 4;
    return true;
  }
  bool U64(uint64_t* v) {
    if (data.size() - pos < 8) return false;
    *v = 0;
    for (int i = 0; i < 8; ++i) *v |= static_cast<uint64_t>(static_cast<uint8_t>(data[pos + i])) << (8 * i);
    pos += 8;
    return true;
  }
  bool Bytes(uint64_t n, std::string_view* out) {
    // Compares with what is left instead of adding n to pos: a size near 2^64 from a damaged
    // archive would overflow the sum and pass. The result is a view into `data`, not a copy.
    if (data.size() - pos < n) return false;
    *out = data.substr(pos, n);
    pos += n;
    return true;
  }
};

std::shared_ptr<ObjectTemplate> ParseTemplate(const nlohmann::json& doc, std::string* error) {
  // The callers parse JSON without exceptions, so a syntax error arrives here as a discarded
  // value.
  if (doc.is_discarded()) {
    *error = "not JSON";
    return nullptr;
  }
  return ObjectTemplate::Parse(doc, error);
}

}  // namespace

// ---- checksums and versions ----

uint32_t Crc32(std::span<const uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most uInt bytes a call.
  size_t pos = 0;
  while (pos < bytes.size()) {
    // Pieces of at most 1 GiB fit uInt, and the running value carries over from one to the next:
    // 2.5 GiB take three calls. Empty input skips the loop and gives 0.
    size_t n = std::min<size_t>(bytes.size() - pos, 1u << 30);
    crc = crc32(crc, bytes.data() + pos, static_cast<uInt>(n));
    pos += n;
  }
  return static_cast<uint32_t>(crc);
}

uint32_t Crc32(std::string_view bytes) {
  return Crc32(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string Hash128::ToString() const {
  // Four words of eight hex digits plus the NUL make 33. The zero padding keeps the length at 32
  // digits, so the words 1, 0, 0, 0xff end in "000000ff" and no two versions share a text.
  char buf[33];
  std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
  return buf;
}

bool IsSafeBundleEntryName(std::string_view name) {
  if (name.empty() || name.size() > 1024) return false;
  if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  if (name.front() == '/') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // drive prefix
  size_t start = 0;
  // The bound includes name.size() so that a trailing slash is seen as an empty last segment: for
  // "a/" the second round starts at 2, finds "" and refuses. Without a further slash, start
  // becomes size + 1 and the loop ends.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view seg = name.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    start = end + 1;
  }
  return true;
}

// ---- archive ----

std::string BundleArchive::Write(const std::map<std::string, std::string>& entries) {
  // Layout: the magic, a 32-bit entry count, then for each entry a 32-bit name length, the name, a
  // 64-bit size and the bytes. The map is sorted, so equal entries give equal archives.
  std::string out(kMagic, kMagicSize);
  PutU32(out, static_cast<uint32_t>(entries.size()));
  for (const auto& [name, bytes] : entries) {
    PutU32(out, static_cast<uint32_t>(name.size()));
    out += name;
    PutU64(out, bytes.size());
    out += bytes;
  }
  return out;
}

bool BundleArchive::Read(std::string_view bytes, std::map<std::string, std::string>* entries,
                         std::string* error) {
  if (bytes.size() < kMagicSize || bytes.substr(0, kMagicSize) != std::string_view(kMagic, kMagicSize)) {
    if (error) *error = "not a bundle archive";
    return false;
  }
  Reader r{bytes, kMagicSize};
  uint32_t count = 0;
  if (!r.U32(&count)) {
    if (error) *error = "archive cut short";
    return false;
  }
  // From here on a failure can leave the entries read so far in the map, so callers must use it
  // only after a true result.
  entries->clear();
  // Nothing is reserved from `count`, which comes from the input. A count of 2 with one entry
  // present just ends in "cut short at entry 1".
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t name_len = 0;
    uint64_t size = 0;
    std::string_view name, data;
    if (!r.U32(&name_len) || !r.Bytes(name_len, &name) || !r.U64(&size) || !r.Bytes(size, &data)) {
      if (error) *error = "archive cut short at entry " + std::to_string(i);
      return false;
    }
    if (!IsSafeBundleEntryName(name)) {
      if (error) *error = "refused entry name \"" + std::string(name) + "\"";
      return false;
    }
    if (!entries->emplace(std::string(name), std::string(data)).second) {
      if (error) *error = "entry \"" + std::string(name) + "\" given twice";
      return false;
    }
  }
  // The entries must fill the archive exactly, so a wrong count that is too small is caught as
  // well as one that is too large.
  if (r.pos != bytes.size()) {
    if (error) *error = "bytes after the last entry";
    return false;
  }
  return true;
}

// ---- bundles ----

AssetBundle::~AssetBundle() = default;

// Takes the files by entry name and makes a loaded bundle of them, or logs why not and returns
// nullptr. The table of loaded bundles is touched only after the checks have passed, so a refused
// bundle leaves no entry there.
std::shared_ptr<AssetBundle> AssetBundle::Make(std::map<std::string, std::string> files, std::string* error) {
  auto cat = files.find(kCatalogue);
  if (cat == files.end()) {
    Fail(error, "bundle has no catalogue.json");
    return nullptr;
  }
  auto doc = nlohmann::json::parse(cat->second, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Fail(error, "catalogue is not a JSON object");
    return nullptr;
  }
  // A catalogue without a format is taken as format 1.
  if (doc.contains("format") && doc["format"] != 1) {
    Fail(error, "unknown catalogue format " + doc["format"].dump());
    return nullptr;
  }
  if (!doc.contains("name") || !doc["name"].is_string() || doc["name"].get<std::string>().empty()) {
    Fail(error, "catalogue has no name");
    return nullptr;
  }
  auto b = std::shared_ptr<AssetBundle>(new AssetBundle());
  b->name_ = doc["name"].get<std::string>();
  if (doc.contains("dependencies")) {
    if (!doc["dependencies"].is_array()) {
      Fail(error, "\"" + b->name_ + "\": dependencies is not a list");
      return nullptr;
    }
    for (const auto& d : doc["dependencies"]) {
      if (!d.is_string() || d.get<std::string>().empty()) {
        Fail(error, "\"" + b->name_ + "\": a dependency is not a name");
        return nullptr;
      }
      // Dependencies are only recorded here; loading them first is the work of BundleFolder.
      b->dependencies_.push_back(d.get<std::string>());
    }
  }
  for (const char* section : {"assets", "scenes"}) {
    if (!doc.contains(section)) continue;
    if (!doc[section].is_object()) {
      Fail(error, "\"" + b->name_ + "\": " + section + " is not an object");
      return nullptr;
    }
    auto& into = std::string_view(section) == "assets" ? b->assets_ : b->scenes_;
    for (const auto& [key, value] : doc[section].items()) {
      if (!value.is_string() || !IsSafeBundleEntryName(value.get<std::string>())) {
        Fail(error, "\"" + b->name_ + "\": refused file for \"" + key + "\"");
        return nullptr;
      }
      const std::string file = value.get<std::string>();
      // Checking this now lets Parse look the file up with at(), which would throw for a missing
      // one.
      if (!files.count(file)) {
        Fail(error, "\"" + b->name_ + "\": \"" + key + "\" names the missing file \"" + file + "\"");
        return nullptr;
      }
      into.emplace(key, file);
    }
  }
  // Bundled templates carry media components by name.
  RegisterMediaComponents();
  // Names are unique among loaded bundles, since GetLoaded and the dependency search go by name
  // alone. Unloading a bundle frees its name.
  if (Loaded().count(b->name_)) {
    Fail(error, "a bundle named \"" + b->name_ + "\" is already loaded");
    return nullptr;
  }
  for (auto& [k, v] : files) b->files_.emplace(k, std::move(v));
  Loaded().emplace(b->name_, b);
  // Without a running Runtime the bundle still loads, but its scenes are not registered by this
  // call.
  if (Runtime* rt = Runtime::Current()) b->RegisterScenes(rt->scenes());
  return b;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, std::string* error) {
  std::map<std::string, std::string> files;
  std::string why;
  if (!BundleArchive::Read(bytes, &files, &why)) {
    Fail(error, why);
    return nullptr;
  }
  return Make(std::move(files), error);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFolder(const fs::path& folder, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    Fail(error, "no bundle folder " + folder.string());
    return nullptr;
  }
  // Resolves symbolic links, as is done for each file below, so that both sides of the comparison
  // are real paths.
  const fs::path root = fs::weakly_canonical(folder, ec);
  auto cat = ReadFile(folder / kCatalogue);
  if (!cat) {
    Fail(error, "bundle folder " + folder.string() + " has no catalogue.json");
    return nullptr;
  }
  // Read only the files the catalogue names, each checked to stay inside the folder.
  std::map<std::string, std::string> files;
  files.emplace(kCatalogue, *cat);
  auto doc = nlohmann::json::parse(*cat, nullptr, false);
  // A malformed catalogue is passed over here and reported by Make, which parses it again.
  if (doc.is_object()) {
    for (const char* section : {"assets", "scenes"}) {
      if (!doc.contains(section) || !doc[section].is_object()) continue;
      for (const auto& [key, value] : doc[section].items()) {
        if (!value.is_string()) continue;
        const std::string file = value.get<std::string>();
        if (!IsSafeBundleEntryName(file)) {
          Fail(error, "bundle folder " + folder.string() + ": refused file name \"" + file + "\"");
          return nullptr;
        }
        // Several assets may name one file, and catalogue.json is already in the map; each is read
        // once.
        if (files.count(file)) continue;
        fs::path real = fs::weakly_canonical(folder / file, ec);
        // Compares path components, not characters. The file is inside when the whole root is
        // matched: for root /data/a, /data/a/x.png passes, while /data/ab/x.png differs at the
        // second name. This catches links that the name check cannot see.
        auto [r, f] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
        if (ec || r != root.end()) {
          Fail(error, "bundle folder " + folder.string() + ": \"" + file + "\" leads outside it");
          return nullptr;
        }
        // An unreadable file is left out, and Make then refuses the bundle with the asset's name
        // in the message.
        if (auto bytes = ReadFile(real)) files.emplace(file, std::move(*bytes));
      }
    }
  }
  return Make(std::move(files), error);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const fs::path& path, std::string* error) {
  std::error_code ec;
  // A folder and an archive are interchangeable to callers, so an unpacked bundle can stand where
  // a packed one would.
  if (fs::is_directory(path, ec)) return LoadFromFolder(path, error);
  auto bytes = ReadFile(path);
  if (!bytes) {
    Fail(error, "cannot read bundle " + path.string());
    return nullptr;
  }
  return LoadFromMemory(std::move(*bytes), error);
}

std::shared_ptr<AssetBundle> AssetBundle::GetLoaded(std::string_view name) {
  auto it = Loaded().find(name);
  return it == Loaded().end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::AllLoaded() {
  std::vector<std::shared_ptr<AssetBundle>> out;
  for (auto& [n, b] : Loaded()) out.push_back(b);
  return out;
}

void AssetBundle::UnloadAll(bool unload_all_loaded_objects) {
  // AllLoaded returns a copy of the list. Unload erases from the table, which would break a loop
  // running over the table itself.
  for (auto& b : AllLoaded()) b->Unload(unload_all_loaded_objects);
}

size_t AssetBundle::UnloadUnusedAssets() {
  size_t dropped = 0;
  for (bool again = true; again;) {  // a dropped sprite can leave its texture unused
    again = false;
    for (auto& [n, b] : Loaded()) {
      for (auto it = b->loaded_.begin(); it != b->loaded_.end();) {
        // A count of one means that the bundle's own cache is the last holder. A dropped asset is
        // parsed again from the kept bytes when next asked for.
        if (it->second.use_count() == 1) {
          it = b->loaded_.erase(it);
          ++dropped;
          again = true;
        } else {
          ++it;
        }
      }
    }
  }
  return dropped + Resources::UnloadUnusedAssets();
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  for (auto& [n, f] : assets_) out.push_back(n);
  return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> out;
  for (auto& [n, f] : scenes_) out.push_back(n);
  return out;
}

bool AssetBundle::Contains(std::string_view asset_name) const {
  return assets_.find(asset_name) != assets_.end();
}

std::shared_ptr<Texture> AssetBundle::TextureNamed(const std::string& name) {
  // The bundle's own asset goes before a resource of the same name. If it is present but fails to
  // load, the result is nullptr without a try at the resources.
  if (Contains(name)) return std::static_pointer_cast<Texture>(LoadAsset(name, AssetType::kTexture));
  return Resources::Load<Texture>(name);
}

// The file's ending decides how it is read, and a type that does not suit it gives nullptr without
// a log line, because the LoadAsset without a type tries one type after another. The caller must
// have checked that the bundle is not unloaded, since Unload empties files_.
std::shared_ptr<Asset> AssetBundle::Parse(const std::string& asset_name, const std::string& file,
                                          AssetType type) {
  const std::string& bytes = files_.at(file);
  const std::string where = "bundle \"" + name_ + "\" asset \"" + asset_name + "\": ";
  if (EndsWith(file, ".template.json")) {
    if (type != AssetType::kObjectTemplate) return nullptr;
    std::string error;
    auto t = ParseTemplate(nlohmann::json::parse(bytes, nullptr, false), &error);
    if (!t) Log::Error(where + error);
    return t;
  }
  if (EndsWith(file, ".asset.json")) {
    return ReadAssetDescription(
        bytes, type, {where, asset_name, [this](const std::string& n) { return TextureNamed(n); }});
  }
  if (EndsWith(file, ".png") || EndsWith(file, ".jpg") || EndsWith(file, ".jpeg")) {
    if (type != AssetType::kTexture && type != AssetType::kSprite) return nullptr;
    std::string error;
    auto tex = LoadImageTexture(bytes, &error);
    if (!tex) {
      Log::Error(where + error);
      return nullptr;
    }
    if (type == AssetType::kTexture) return tex;
    // The sprite covers the whole image, from 0, 0 to its full width and height.
    return Sprite::Create(tex,
                          Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())));
  }
  if (EndsWith(file, ".scene.json")) return nullptr;
  // What has no known ending is offered as text only, with its bytes unchanged.
  if (type != AssetType::kText) return nullptr;
  return std::make_shared<TextAsset>(bytes);
}

// Returns the cached asset, or parses and caches it. An unknown name gives nullptr silently; an
// unloaded bundle logs an error.
std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view asset_name, AssetType type) {
  if (unloaded_) {
    Log::Error("bundles: \"" + name_ + "\" is unloaded; cannot load \"" + std::string(asset_name) + "\"");
    return nullptr;
  }
  auto entry = assets_.find(asset_name);
  if (entry == assets_.end()) return nullptr;
  // The type is part of the key because one image can be asked for both as a texture and as a
  // sprite, which are different objects.
  auto key = std::make_pair(std::string(asset_name), type);
  if (auto it = loaded_.find(key); it != loaded_.end()) return it->second;
  std::shared_ptr<Asset> asset;
  try {
    asset = Parse(entry->first, entry->second, type);
  } catch (const std::exception& e) {
    // A broken asset is nullptr, whatever part of it was broken.
    Log::Error("bundle \"" + name_ + "\" asset \"" + std::string(asset_name) + "\": " + e.what());
    return nullptr;
  }
  // Failures are not cached, so the next call parses the file again.
  if (asset) loaded_.emplace(std::move(key), asset);
  return asset;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view asset_name) {
  // The first type that loads wins, so the order matters: an image comes back as a texture, not as
  // a sprite, and text is the last resort.
  for (AssetType t : {AssetType::kObjectTemplate, AssetType::kTexture, AssetType::kSprite,
                      AssetType::kSoundClip, AssetType::kAnimationClip, AssetType::kMaterial,
                      AssetType::kShader, AssetType::kData, AssetType::kText}) {
    if (auto a = LoadAsset(asset_name, t)) return a;
    // An unloaded bundle fails for all types alike; stopping here logs that once instead of once
    // per type.
    if (unloaded_) return nullptr;
  }
  return nullptr;
}

std::shared_ptr<ResourceRequest> AssetBundle::LoadAssetAsync(std::string_view asset_name, AssetType type) {
  auto out = std::make_shared<ResourceRequest>();
  // The pending job does not keep the bundle alive. If it is gone by the time the job runs, the
  // request completes with nullptr. The name is copied because the caller's view may not last that
  // long.
  std::weak_ptr<AssetBundle> weak = weak_from_this();
  MainThread::Post([weak, name = std::string(asset_name), type, out] {
    auto b = weak.lock();
    out->Complete(b ? b->LoadAsset(name, type) : nullptr);
  });
  return out;
}

SceneObject* AssetBundle::Instantiate(std::string_view asset_name, SceneObject* parent) {
  auto t = LoadAsset<ObjectTemplate>(asset_name);
  Runtime* rt = Runtime::Current();
  if (!t || !rt) return nullptr;
  SceneObject* o = t->Instantiate(*rt, parent);
  if (o) {
    // Drops references to objects destroyed meanwhile, so the list does not grow with each object
    // ever made. What remains is what Unload(true) destroys.
    std::erase_if(instances_, [](const ObjectRef<SceneObject>& r) { return !r; });
    instances_.emplace_back(o);
  }
  return o;
}

// Takes the bundle out of the table and drops its files and cached assets; assets that others
// still hold live on. With `unload_all_loaded_objects` the objects made by Instantiate are
// destroyed too. A second call does nothing, so after Unload(false) those objects can no longer be
// destroyed through the bundle.
void AssetBundle::Unload(bool unload_all_loaded_objects) {
  if (unloaded_) return;
  unloaded_ = true;
  // The table may hold the last reference. Without this one, the erase below would delete the
  // bundle while its method is still running.
  auto keep = shared_from_this();
  auto it = Loaded().find(name_);
  if (it != Loaded().end() && it->second.get() == this) Loaded().erase(it);
  if (unload_all_loaded_objects) {
    for (auto& ref : instances_) {
      if (SceneObject* o = ref.get()) o->runtime().Destroy(o);
    }
  }
  instances_.clear();
  loaded_.clear();
  files_.clear();
}

bool AssetBundle::BuildScene(const std::string& file, SceneManager& scenes) {
  (void)scenes;
  auto f = files_.find(file);
  Runtime* rt = Runtime::Current();
  if (f == files_.end() || !rt) return false;
  auto doc = nlohmann::json::parse(f->second, nullptr, false);
  if (!doc.is_object() || !doc.contains("roots") || !doc["roots"].is_array()) {
    Log::Error("bundles: scene file \"" + file + "\" of \"" + name_ + "\" has no roots");
    return false;
  }
  // All roots are parsed before the first is instantiated, so a broken root fails the scene
  // without leaving half of it behind.
  std::vector<std::shared_ptr<ObjectTemplate>> roots;
  for (size_t i = 0; i < doc["roots"].size(); ++i) {
    std::string error;
    // A root is wrapped as a template document of its own, so scenes and templates share one
    // parser.
    auto t = ObjectTemplate::Parse(nlohmann::json{{"format", 1}, {"root", doc["roots"][i]}}, &error);
    if (!t) {
      Log::Error("bundles: scene \"" + file + "\" root " + std::to_string(i) + ": " + error);
      return false;
    }
    roots.push_back(std::move(t));
  }
  // These objects are not added to instances_, so Unload does not destroy them.
  for (auto& t : roots) t->Instantiate(*rt, nullptr, false);
  return true;
}

void AssetBundle::RegisterScenes(SceneManager& scenes) {
  // The registration outlives the bundle, so it holds only a weak reference and must not keep the
  // bundle's files in memory.
  std::weak_ptr<AssetBundle> weak = weak_from_this();
  for (const auto& [scene, file] : scenes_) {
    std::string scene_name = scene, file_name = file;
    scenes.RegisterScene(scene, [weak, scene_name, file_name, &scenes](Runtime&) {
      auto b = weak.lock();
      // An unloaded bundle can still be held by someone, so a successful lock is not enough.
      if (!b || b->unloaded_) {
        Log::Error("bundles: the bundle of scene \"" + scene_name + "\" is unloaded");
        return false;
      }
      return b->BuildScene(file_name, scenes);
    });
  }
}

// ---- load requests ----

void BundleLoadRequest::OnCompleted(std::function<void(BundleLoadRequest&)> callback) {
  if (!callback) return;
  // A callback added late runs at once, inside this call, so callers need not care whether the
  // load has already ended.
  if (done_) {
    callback(*this);
    return;
  }
  callbacks_.push_back(std::move(callback));
}

void BundleLoadRequest::Complete(std::shared_ptr<AssetBundle> bundle, std::string error) {
  bundle_ = std::move(bundle);
  error_ = std::move(error);
  // Gives a failure a text in any case, so an empty error means success.
  if (!bundle_ && error_.empty()) error_ = "bundle not loaded";
  done_ = true;
  // Taken out of the member before the calls: with done_ set, a callback that registers another
  // has it run at once, and the list being walked does not change.
  auto callbacks = std::move(callbacks_);
  for (auto& cb : callbacks) cb(*this);
}

// ---- bundles in a folder ----

bool BundleFolder::LoadOne(const std::string& name, std::vector<std::string>& path, std::string* error,
                           std::vector<std::shared_ptr<AssetBundle>>* order) {
  // Comes before the circle check and ends the search for a shared dependency: if b and c both
  // need d, the second visit finds d loaded and goes on.
  if (AssetBundle::GetLoaded(name)) return true;
  // `path` is the chain of bundles now being resolved. With a needing b and b needing a, the chain
  // is a, b when a comes up again, and the load fails instead of recursing without end.
  if (std::find(path.begin(), path.end(), name) != path.end())
    return Fail(error, "dependency circle through \"" + name + "\"");
  // Slashes are refused as well, so a dependency name can only mean an entry directly in the
  // folder.
  if (!IsSafeBundleEntryName(name + ending_) || name.find('/') != std::string::npos)
    return Fail(error, "refused bundle name \"" + name + "\"");
  const fs::path where = folder_ / (name + ending_);
  // Read the catalogue first so that the dependencies load before the bundle itself.
  std::vector<std::string> deps;
  {
    std::error_code ec;
    std::optional<std::string> cat;
    if (fs::is_directory(where, ec)) {
      cat = ReadFile(where / kCatalogue);
    } else if (auto bytes = ReadFile(where)) {
      std::map<std::string, std::string> files;
      std::string why;
      if (!BundleArchive::Read(*bytes, &files, &why)) return Fail(error, "bundle \"" + name + "\": " + why);
      if (files.count(kCatalogue)) cat = files[kCatalogue];
    } else {
      return Fail(error, "no bundle \"" + name + "\" in " + folder_.string());
    }
    // A missing or malformed catalogue yields no dependencies here; LoadFromFile then reports what
    // is wrong with it.
    auto doc = cat ? nlohmann::json::parse(*cat, nullptr, false) : nlohmann::json();
    if (doc.is_object() && doc.contains("dependencies") && doc["dependencies"].is_array())
      for (const auto& d : doc["dependencies"])
        if (d.is_string()) deps.push_back(d.get<std::string>());
  }
  path.push_back(name);
  for (const auto& d : deps) {
    // Dependencies loaded before the failure stay loaded and stay in `order`, so the caller can
    // unload them.
    if (!LoadOne(d, path, error, order)) return false;
  }
  path.pop_back();
  std::string why;
  auto b = AssetBundle::LoadFromFile(where, &why);
  if (!b) return Fail(error, "bundle \"" + name + "\": " + why);
  // Added after its dependencies, and only when loaded by this call: the list runs from the
  // deepest dependency to the bundle asked for and leaves out those loaded before.
  if (order) order->push_back(b);
  return true;
}

std::shared_ptr<AssetBundle> BundleFolder::Load(std::string_view name, std::string* error,
                                                std::vector<std::shared_ptr<AssetBundle>>* order) {
  std::vector<std::string> path;
  if (!LoadOne(std::string(name), path, error, order)) return nullptr;
  return AssetBundle::GetLoaded(name);
}

std::shared_ptr<BundleLoadRequest> BundleFolder::LoadAsync(std::string_view name) {
  auto request = std::make_shared<BundleLoadRequest>();
  // Works on a copy of the folder settings, so the BundleFolder may be gone when the job runs.
  MainThread::Post([self = *this, request, n = std::string(name)]() mutable {
    std::string error;
    auto b = self.Load(n, &error, &request->loaded_);
    request->Complete(b, b ? std::string() : error);
  });
  return request;
}

// ---- cache ----

namespace {

fs::path& CacheFolder() {
  static fs::path folder;
  return folder;
}

// One folder per bundle name, one file per version in it. The folder is the first 32 hex digits of
// the name's hash; host and directory of the address play no part, since NameOf keeps the last
// path segment.
fs::path CacheFile(std::string_view url, const Hash128& version) {
  const std::string name = BundleCache::NameOf(url);
  // The name is hashed so that no address can pick the file's path.
  const std::string key =
      Sha256Hex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
  return BundleCache::Folder() / key.substr(0, 32) / (version.ToString() + ".bundle");
}

}  // namespace

void BundleCache::SetFolder(fs::path folder) {
  CacheFolder() = std::move(folder);
}

fs::path BundleCache::Folder() {
  if (CacheFolder().empty()) return Application::TemporaryCachePath() / "bundles";
  return CacheFolder();
}

bool BundleCache::ready() {
  std::error_code ec;
  fs::create_directories(Folder(), ec);
  // create_directories also returns false when the folder already exists, so the result is judged
  // by looking at the folder.
  return fs::is_directory(Folder(), ec);
}

std::string BundleCache::NameOf(std::string_view url) {
  std::string path = UrlPath(std::string(url));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool BundleCache::IsVersionCached(std::string_view url, const Hash128& version) {
  std::error_code ec;
  return fs::is_regular_file(CacheFile(url, version), ec);
}

// Fills `bytes` only when it returns true. A crc of 0 means that none is known, and the copy is
// then taken unchecked.
bool BundleCache::Read(std::string_view url, const Hash128& version, uint32_t crc, std::string* bytes) {
  const fs::path file = CacheFile(url, version);
  auto data = ReadFile(file);
  if (!data) return false;
  if (crc != 0 && Crc32(*data) != crc) {
    // A damaged or different copy: drop it so that the download replaces it.
    Log::Warning("bundles: cached " + NameOf(url) + " fails its CRC; fetching it again");
    std::error_code ec;
    fs::remove(file, ec);
    return false;
  }
  *bytes = std::move(*data);
  return true;
}

void BundleCache::Drop(std::string_view url, const Hash128& version) {
  std::error_code ec;
  fs::remove(CacheFile(url, version), ec);
}

bool BundleCache::Store(std::string_view url, const Hash128& version, std::string_view bytes) {
  const fs::path file = CacheFile(url, version);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // Written under another name and renamed when complete, so an interrupted write cannot leave a
  // partial file under the name that Read looks for.
  const fs::path tmp = file.string() + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered data may fail to reach the disk only at the flush, so the state is tested after it.
    // A folder that could not be created shows up here too, as a stream that did not open.
    out.flush();
    if (!out) {
      fs::remove(tmp, ec);
      return false;
    }
  }
  // The inner scope has closed the stream by now, which Windows needs for the rename. An older
  // copy of this version is replaced.
  fs::rename(tmp, file, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// Gives the path for an unfinished download, beside the finished copy, and creates its folder but
// not the file. Partial files of other versions of the bundle are deleted, so at most one is kept
// per bundle name.
fs::path BundleCache::PartialFile(std::string_view url, const Hash128& version) {
  const fs::path file = CacheFile(url, version);
  const fs::path partial = fs::path(file).replace_extension(".download");
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // Collected first and removed afterwards, because whether a directory iterator sees changes made
  // during the walk is unspecified.
  std::vector<fs::path> others;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".download" && it->path() != partial) others.push_back(it->path());
  for (const fs::path& other : others) fs::remove(other, ec);
  return partial;
}

bool BundleCache::ClearCache() {
  std::error_code ec;
  // Removes the folder itself as well; Store creates it again when needed. A folder that does not
  // exist counts as cleared.
  fs::remove_all(Folder(), ec);
  return !ec;
}

// ---- cached download ----

namespace {

// The checks of opening a bundle that do not depend on what else is loaded.
bool OpensAsBundle(const std::string& bytes) {
  // LoadFromMemory would not do as a test: it also fails when a bundle of the same name is loaded,
  // and a good copy would then be thrown away.
  std::map<std::string, std::string> files;
  std::string why;
  if (!BundleArchive::Read(bytes, &files, &why)) return false;
  auto cat = files.find(kCatalogue);
  if (cat == files.end()) return false;
  auto doc = nlohmann::json::parse(cat->second, nullptr, false);
  return doc.is_object() && doc.contains("name") && doc["name"].is_string() &&
         !doc["name"].get_ref<const std::string&>().empty();
}

}  // namespace

std::shared_ptr<BundleDownload> BundleDownload::Start(std::string url, Hash128 version, uint32_t crc) {
  auto d = std::shared_ptr<BundleDownload>(new BundleDownload());
  d->url_ = std::move(url);
  d->version_ = version;
  d->crc_ = crc;
  std::string bytes;
  bool cached = BundleCache::Read(d->url_, version, crc, &bytes);
  if (cached && !OpensAsBundle(bytes)) {
    // With CRC 0 nothing else checks the copy: one that cannot open would fail every later call.
    Log::Warning("bundles: cached " + BundleCache::NameOf(d->url_) + " does not open; fetching it again");
    BundleCache::Drop(d->url_, version);
    cached = false;
  }
  if (cached) {
    d->from_cache_ = true;
    // The job holds the request, not the download, so a cached load completes even if the caller
    // drops the download.
    auto request = d->request_;
    MainThread::Post([request, bytes = std::move(bytes)]() mutable {
      std::string error;
      auto b = AssetBundle::LoadFromMemory(std::move(bytes), &error);
      if (b) request->loaded_.push_back(b);
      request->Complete(b, error);
    });
    return d;
  }
  d->web_ = WebRequest::Create(d->url_, "GET");
  d->web_->SetMaxResponseBytes(kMaxBundleBytes);
  // A redirect could hand over another host's bundle, which would then be cached under this address.
  d->web_->SetRedirectLimit(0);
  // The download owns the web request, which holds this callback. A strong reference here would
  // form a circle, and the destructor that aborts the transfer would not run.
  std::weak_ptr<BundleDownload> weak = d;
  auto request = d->request_;
  d->web_->OnCompleted([weak, request](WebRequest& r) {
    if (auto self = weak.lock()) {
      self->Finish(r.data(), r.succeeded(), r.error());
    } else if (!request->IsDone()) {
      request->Complete(nullptr, "download dropped");
    }
  });
  d->web_->Send();
  return d;
}

BundleDownload::~BundleDownload() {
  // By now the weak reference in the callback has expired, so an abort that calls back completes
  // the request with "download dropped".
  if (web_ && !web_->IsDone()) web_->Abort();
}

float BundleDownload::progress() const {
  // Done covers failure too, so 1 means ended, not succeeded. A cached load has no web request and
  // shows 0 until it completes.
  if (IsDone()) return 1.0f;
  return web_ ? web_->progress() : 0.0f;
}

void BundleDownload::Abort() {
  // Does nothing for a load from the cache, which has no transfer to stop.
  if (web_ && !web_->IsDone()) web_->Abort();
}

void BundleDownload::Finish(const std::vector<uint8_t>& data, bool ok, const std::string& error) {
  const std::string name = BundleCache::NameOf(url_);
  if (!ok) {
    request_->Complete(nullptr, "Download of " + name + " failed: " + error);
    return;
  }
  std::string bytes(data.begin(), data.end());
  const uint32_t got = Crc32(bytes);
  // As in BundleCache::Read, a crc of 0 skips the comparison. It runs before the bundle is opened,
  // so a damaged download does not get as far as the table of loaded bundles.
  if (crc_ != 0 && got != crc_) {
    char buf[96];
    std::snprintf(buf, sizeof buf, ": CRC mismatch (expected %08x, got %08x)", crc_, got);
    Log::Error("bundles: " + name + buf);
    request_->Complete(nullptr, name + buf);
    return;
  }
  std::string why;
  // Passes a copy, since the same bytes are needed for the cache below.
  auto b = AssetBundle::LoadFromMemory(bytes, &why);
  if (!b) {
    request_->Complete(nullptr, name + ": " + why);
    return;
  }
  // Stored only after the bundle has opened, so a download that cannot be used is not kept. A
  // failed store costs a new download next time but does not fail this one.
  if (!BundleCache::Store(url_, version_, bytes)) Log::Warning("bundles: could not cache " + name);
  // Filled before Complete, because the callbacks run inside that call and may read the list.
  request_->loaded_.push_back(b);
  request_->Complete(b, {});
}

}  // namespace engine
