/*
 * Fetches the catalogue of asset bundles, downloads, checks and opens bundles, and loads scenes
 * from them. ReadyToStart runs the start-up chain: settings, catalogue, callback. After that
 * LoadBundle queues requests, Update starts one when the manager is ready, LoadBundleAsync lists
 * the bundles still missing, and FetchNext and Fetch bring them in one after another from the
 * cache, a partial file or the network. State, Ongoing and Error are shared by these steps and
 * decide whether the next may run. ReloadCatalogueSync can replace Catalogue while a load is under
 * way, so steps look entries up again by name.
 */
#include "ui/startup/asset_bundle_manager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/base/escape.h"
#include "engine/component.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/web_request.h"
#include "ui/startup/key_value_repository.h"

namespace tmb {

using Json = nlohmann::ordered_json;

namespace {

// Owns the single manager. The slot itself is made on first use and stays empty until Instance
// fills it.
std::unique_ptr<AssetBundleManager>& Slot() {
  static std::unique_ptr<AssetBundleManager> slot;
  return slot;
}

// Leaves *out untouched when it refuses. Unsigned values are compared before the cast, so a number
// above INT64_MAX cannot turn negative; with max 0xFFFFFFFF, 4294967295 passes and 4294967296 does
// not.
bool NonNegativeInt(const Json& v, int64_t max, int64_t* out) {
  if (!v.is_number_integer()) return false;  // floats (1.5, 1e3) and non-numbers are refused
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(max)) return false;
    *out = static_cast<int64_t>(u);
    return true;
  }
  const int64_t i = v.get<int64_t>();
  if (i < 0 || i > max) return false;
  *out = i;
  return true;
}

// Empty text counts as blank. The cast matters: std::isspace is undefined for negative char
// values, which UTF-8 bytes can be.
bool IsBlank(std::string_view s) {
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

// A bundle's name becomes a file name below the content address and in the cache: it may not name a
// folder or leave one.
bool SafeBundleName(std::string_view s) {
  return s.find('/') == std::string_view::npos && s.find('\\') == std::string_view::npos &&
         s.find('\0') == std::string_view::npos && s.find("..") == std::string_view::npos;
}

// The lead byte gives n, the number of continuation bytes that must follow, each starting with the
// bits 10. For E2 82 AC, n is 2, both followers match and i moves on by 3.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    if (c < 0x80)
      n = 0;
    else if ((c >> 5) == 0x6)
      n = 1;
    else if ((c >> 4) == 0xE)
      n = 2;
    else if ((c >> 3) == 0x1E)
      n = 3;
    else
      return false;
    // A sequence cut off by the end of the text is refused here, before the loop below could read
    // past it.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    i += n + 1;
  }
  return true;
}

// The four known keys must be present with the right type, in any order; one bad value refuses the
// whole entry. Keys it does not know are kept as JSON text in extra, so a catalogue may carry more
// fields without being refused.
std::optional<TMBBundleEntry> ReadBundleEntry(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  TMBBundleEntry e;
  Json extra = Json::object();
  bool rev = false, crc = false, size = false, deps = false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& key = it.key();
    const Json& val = it.value();
    if (key == "rev#") {
      if (!NonNegativeInt(val, INT64_MAX, &e.rev)) return std::nullopt;
      rev = true;
    } else if (key == "crc") {
      if (!NonNegativeInt(val, 0xFFFFFFFFll, &e.crc)) return std::nullopt;
      crc = true;
    } else if (key == "size") {
      if (!NonNegativeInt(val, INT64_MAX, &e.size)) return std::nullopt;
      size = true;
    } else if (key == "deps") {
      if (!val.is_array()) return std::nullopt;
      for (const auto& d : val) {
        if (!d.is_string()) return std::nullopt;
        e.deps.push_back(d.get<std::string>());
      }
      deps = true;
    } else {
      extra[key] = val;
    }
  }
  if (!rev || !crc || !size || !deps) return std::nullopt;
  // No download is let past MaxBundleBytes; held to it, the sizes the progress adds up cannot overflow.
  e.size = std::min<int64_t>(e.size, static_cast<int64_t>(AssetBundleManager::MaxBundleBytes));
  e.extra = extra.dump();
  return e;
}

}  // namespace

// Steps the manager's queued loads once a frame, in every scene.
class AssetBundleManagerStep : public engine::ComponentOf<AssetBundleManagerStep> {
 public:
  // Looks at the slot directly instead of calling Instance, so a frame step does not create a
  // manager after the slot was reset.
  void Update() override {
    if (auto& slot = Slot()) slot->Update();
  }
};

// The stepper is ensured on every call, not just at creation, because the first call may come
// before a runtime exists.
AssetBundleManager& AssetBundleManager::Instance() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<AssetBundleManager>();
  slot->EnsureStepper();
  return *slot;
}

// Without a runtime it returns quietly and the next Instance call tries again; until then queued
// loads are not stepped. The object must outlive scene changes, or the queue would stop with the
// scene.
void AssetBundleManager::EnsureStepper() {
  if (container_) return;
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return;
  engine::SceneObject* o = rt->CreateObject(_name);
  o->AddComponent<AssetBundleManagerStep>();
  o->DontDestroyOnLoad();
  container_ = o;
}

void AssetBundleManager::ResetForTesting() {
  Slot().reset();
}

AssetBundleManager::~AssetBundleManager() {
  if (engine::SceneObject* o = container_.get()) o->runtime().Destroy(o);
  // A transfer still under way must not complete into a manager that is gone.
  if (pending_) {
    // The callback is replaced before Abort, so an abort that reports completion finds nothing
    // that captured this manager.
    pending_->OnCompleted({});
    pending_->Abort();
  }
}

// Windows uses the Android bundles. Any platform not listed throws, and LoadAppConfigStage catches
// that.
std::string AssetBundleManager::Platform() {
  switch (engine::Application::platform()) {
    case engine::Platform::kAndroid:
    case engine::Platform::kWindows:
      return "Android";
    case engine::Platform::kIPhone:
      return "iOS";
    case engine::Platform::kLinuxEditor:
      return "Linux";
  }
  throw std::runtime_error("Unknown Runtime Platform");
}

// Accepts the catalogue whole or not at all: blank text, broken JSON, a repeated name, a bad entry
// or an unknown dependency gives nullopt. The names keep the order of the text, since the JSON
// type is the ordered one.
std::optional<TMBBundleCatalogue> AssetBundleManager::ReadCatalogue(std::string_view text) {
  if (IsBlank(text)) return std::nullopt;
  // The parsed tree keeps one value per key; repeats are found while parsing, at the catalogue's
  // level (bundle names) and the entries' level (their keys).
  std::vector<std::vector<std::string>> seen;
  bool repeated = false;
  Json::parser_callback_t cb = [&](int, Json::parse_event_t ev, Json& parsed) {
    switch (ev) {
      case Json::parse_event_t::object_start:
        seen.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!seen.empty()) seen.pop_back();
        break;
      case Json::parse_event_t::key:
        // seen holds one list of keys per open object, so size 1 is the catalogue and size 2 an
        // entry. Objects nested deeper are not checked for repeats.
        if (!seen.empty() && seen.size() <= 2) {
          const std::string k = parsed.get<std::string>();
          for (const auto& s : seen.back())
            if (s == k) repeated = true;
          seen.back().push_back(k);
        }
        break;
      default:
        break;
    }
    return true;
  };
  // The false argument turns off exceptions; a syntax error comes back as a discarded value and is
  // handled below.
  Json doc = Json::parse(text.begin(), text.end(), cb, false);
  if (doc.is_discarded() || repeated || !doc.is_object()) return std::nullopt;
  TMBBundleCatalogue cat;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (IsBlank(it.key()) || !SafeBundleName(it.key())) return std::nullopt;
    auto entry = ReadBundleEntry(it.value());
    if (!entry) return std::nullopt;
    cat.names.push_back(it.key());
    cat.entries.emplace(it.key(), std::move(*entry));
  }
  // Runs after all entries are in, because a bundle may depend on one listed later.
  // LoadBundleAsync relies on this check when it uses a dependency's entry without testing for
  // null. A bundle that depends on itself is refused too.
  for (const auto& [name, e] : cat.entries)
    for (const auto& d : e.deps)
      if (d == name || !cat.entries.count(d)) return std::nullopt;
  if (cat.names.empty()) return std::nullopt;
  return cat;
}

std::string AssetBundleManager::EscapeComponent(std::string_view text) {
  // Letters, digits and "-_." stay; every other byte, "~" too, is escaped.
  return base::PercentEncode(text, "-_.");
}

std::string AssetBundleManager::CatalogueAddress() const {
  return UpdateBaseURL + EscapeComponent(CatalogueFile);
}

std::string AssetBundleManager::DownloadAddress(const std::string& name, int64_t rev) const {
  return UpdateBaseURL + std::to_string(rev) + "/" + EscapeComponent(name + BundleFileExt);
}

// Keeps the low 32 bits of the revision, so revisions 1 and 4294967297 share a version. The cache
// calls pass the address along with it, and that holds the full revision.
engine::Hash128 AssetBundleManager::CacheVersion(int64_t rev) {
  return engine::Hash128::FromWords(0, 0, 0, static_cast<uint32_t>(rev & 0xFFFFFFFFll));
}

std::shared_ptr<engine::WebRequest> AssetBundleManager::NewRequest(const std::string& url, size_t cap) const {
  // Addresses from the settings and the server are not trusted to pick the scheme.
  if (url.rfind("https://", 0) != 0) return nullptr;
  auto r = engine::WebRequest::Create(url, "GET");
  r->SetTimeoutSeconds(RequestTimeoutSeconds);
  r->SetMaxResponseBytes(cap);
  r->SetRedirectLimit(0);
  if (certificates_) r->SetCertificateHandler(certificates_);
  return r;
}

// The callback also runs when start-up fails, so it has to look at the state or the error itself.
// A call after start-up has begun loads nothing again and goes straight through to the callback.
void AssetBundleManager::ReadyToStart(std::function<void()> readyCallBack) {
  ReadyCallBack = std::move(readyCallBack);
  LoadAppConfigStage();
}

void AssetBundleManager::LoadAppConfigStage() {
  if (State != StateType::Init || Ongoing || !Error.empty()) {
    LoadCatalogueStage();
    return;
  }
  State = StateType::LoadAppConfig;
  Ongoing = true;
  ApplicationConfig::LoadFile([this] {
    auto& repos = ApplicationConfig::Repos();
    const std::string* v = repos.GetString("Product/Version/Compact");
    Version = v ? std::optional<std::string>(*v) : std::nullopt;
    std::string platform;
    try {
      platform = Platform();
    } catch (const std::exception& e) {
      // The stage goes on with an empty platform name; LoadCatalogueStage looks at Error before it
      // requests anything.
      SetError(e.what());
    }
    // A missing setting becomes an empty string. 10 and 9 are the lengths of the two placeholders:
    // "{PLATFORM}/{VERSION}/" with Android and version 1.2 becomes "Android/1.2/".
    auto fill = [&](const char* key) {
      const std::string* s = repos.GetString(key);
      std::string out = s ? *s : std::string();
      for (size_t p; (p = out.find("{PLATFORM}")) != std::string::npos;) out.replace(p, 10, platform);
      for (size_t p; (p = out.find("{VERSION}")) != std::string::npos;)
        out.replace(p, 9, Version.value_or(""));
      return out;
    };
    UpdateBaseURL = fill("Product/UpdateBaseURL");
    CatalogueFile = fill("Product/CatalogueFile");
    BundleFileExt = fill("Product/BundleFileExt");
    // An empty base turns into "/", which NewRequest later refuses as not https.
    if (UpdateBaseURL.empty() || UpdateBaseURL.back() != '/') UpdateBaseURL += "/";
    // Must come before the next stage, which gives up while Ongoing is still set.
    Ongoing = false;
    LoadCatalogueStage();
  });
}

// Runs only straight after a finished settings stage; in any other state it skips the download and
// ends start-up with the state as it is.
void AssetBundleManager::LoadCatalogueStage() {
  if (State != StateType::LoadAppConfig || Ongoing || !Error.empty()) {
    EndStart();
    return;
  }
  State = StateType::LoadCatalogue;
  Ongoing = true;
  auto request = NewRequest(CatalogueAddress(), MaxCatalogueBytes);
  if (!request) {
    SetError("Failed to load catalogue: the content address must be https");
    Ongoing = false;
    EndStart();
    return;
  }
  // Held here so that the destructor can abort the transfer.
  pending_ = request;
  request->OnCompleted([this](engine::WebRequest& r) {
    if (r.succeeded()) {
      auto cat = ReadCatalogue(r.text());
      if (cat) {
        Catalogue = std::move(cat);
      } else {
        SetError("Invalid catalogue.");
      }
    } else {
      SetError("Failed to load catalogue: " + r.error());
    }
    // Cleared before EndStart, which does not move to Ready while work is ongoing.
    Ongoing = false;
    pending_.reset();
    EndStart();
  });
  request->Send();
}

// Ready needs a catalogue and no error; otherwise State stays at the stage that was reached. The
// callback runs either way.
void AssetBundleManager::EndStart() {
  if (State == StateType::LoadCatalogue && !Ongoing && Error.empty() && Catalogue) State = StateType::Ready;
  if (ReadyCallBack) ReadyCallBack();
}

// True means a bundle is new or has another revision or CRC. False covers both "nothing changed"
// and every failure, so it does not prove that the catalogue is current. Bundles that vanished, or
// whose size or dependencies alone changed, do not count as a patch.
bool AssetBundleManager::ReloadCatalogueSync() {
  if (UpdateBaseURL.empty() || CatalogueFile.empty()) {
    engine::Log::Error("PreRequired information is empty. Check UpdateBaseURL and CatalogueFile.");
    return false;
  }
  if (!Catalogue || Catalogue->empty()) {
    engine::Log::Error("Current Catalogue is empty. Call ReloadCatalogueSync after LoadCatalogueAsync.");
    return false;
  }
  auto request = NewRequest(CatalogueAddress(), MaxCatalogueBytes);
  if (!request) {
    engine::Log::Error("Can't reload asset bundle catalogue.");
    return false;
  }
  request->SetTimeoutSeconds(ReloadTimeoutSeconds);
  request->Send();
  // Blocks the caller; bounded by the request's time-out and a hard stop shortly after it.
  const auto stop =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(ReloadTimeoutSeconds + 1.0);
  while (!request->IsDone() && std::chrono::steady_clock::now() < stop) {
    // This loop holds the calling thread, so work queued for the main thread is run here. Other
    // queued callbacks may therefore run inside this call.
    engine::MainThread::RunPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A request that is still not done after the abort is treated as failed by the next test.
  if (!request->IsDone()) request->Abort();
  if (!request->IsDone() || !request->succeeded() || !ValidUtf8(request->text())) {
    engine::Log::Error("Can't reload asset bundle catalogue.");
    return false;
  }
  auto fresh = ReadCatalogue(request->text());
  if (!fresh) {
    engine::Log::Error("Invalid asset bundle catalogue. Keeping the current catalogue.");
    return false;
  }
  bool patch = false;
  // One difference is enough, so the search stops at the first: revision 3 against 4 already means
  // a patch.
  for (const auto& name : fresh->names) {
    const TMBBundleEntry* old = Catalogue->Find(name);
    if (!old) {
      engine::Log::Info(name + " is newly added. Patching is required.");
      patch = true;
      break;
    }
    const TMBBundleEntry& now = fresh->entries.at(name);
    if (now.rev != old->rev || now.crc != old->crc) {
      engine::Log::Info(name + " is changed. Patching is required.");
      patch = true;
      break;
    }
  }
  // Replaced even when a patch is needed. Entry pointers taken from the old catalogue are invalid
  // from here on, which is why the fetch callbacks carry names, revisions and sizes instead.
  Catalogue = std::move(fresh);
  return patch;
}

std::shared_ptr<engine::AssetBundle> AssetBundleManager::Get(std::string_view name) const {
  auto it = _loadedBundles.find(name);
  return it == _loadedBundles.end() ? nullptr : it->second;
}

// The bundle leaves the map before it is unloaded, so Get no longer finds it by then. Its
// dependencies stay loaded.
void AssetBundleManager::Unload(std::string_view name, bool all) {
  auto it = _loadedBundles.find(name);
  if (it == _loadedBundles.end()) return;
  auto bundle = it->second;
  _loadedBundles.erase(it);
  if (bundle) bundle->Unload(all);
}

// A call made while the manager is not ready is dropped and onFinish is not called, so callers
// test IsReady first. Otherwise onFinish runs on success and on failure, possibly before this
// method returns, as for a bundle already loaded.
void AssetBundleManager::LoadBundleAsync(const std::string& bundleName, std::function<void()> onFinish) {
  if (!IsReady()) return;
  State = StateType::LoadAssetBundle;
  // The state is restored before onFinish, so the callback can start the next load. After an error
  // State stays at LoadAssetBundle.
  auto finish = [this, onFinish] {
    Ongoing = false;
    if (Error.empty()) State = StateType::Ready;
    if (onFinish) onFinish();
  };
  if (_loadedBundles.count(bundleName)) {
    finish();
    return;
  }
  const TMBBundleEntry* entry = Catalogue->Find(bundleName);
  if (!entry) {
    SetError("Unknown AssetBundle: " + bundleName);
    finish();
    return;
  }
  Ongoing = true;
  // Missing dependencies go in first and the bundle itself last, so they are loaded by the time it
  // opens. Only the entry's own list is followed, not the lists of its dependencies.
  auto queue = std::make_shared<FetchQueue>();
  int64_t total = 0;
  for (const auto& d : entry->deps) {
    if (_loadedBundles.count(d)) continue;
    // A dependency the list repeats is fetched once: its second load would be refused as loaded.
    if (std::any_of(queue->begin(), queue->end(), [&d](const auto& q) { return q.first == d; })) continue;
    const TMBBundleEntry* de = Catalogue->Find(d);
    queue->emplace_back(d, de->rev);
    total += de->size;
  }
  queue->emplace_back(bundleName, entry->rev);
  // With two missing dependencies of 10 and 20 bytes and a bundle of 30, progress starts at 3
  // bundles and 60 bytes, with nothing downloaded.
  Progress = {static_cast<int64_t>(queue->size()), total + entry->size, 0, 0};
  FetchNext(queue, finish);
}

// Takes one bundle at a time and calls itself from the fetch callback until the queue is empty.
// The first failure ends the chain; bundles loaded before it stay loaded.
void AssetBundleManager::FetchNext(std::shared_ptr<FetchQueue> queue, std::function<void()> done) {
  if (queue->empty()) {
    done();
    return;
  }
  // Copies the pair, since pop_front destroys the original.
  auto [name, rev] = queue->front();
  queue->pop_front();
  // A catalogue checked again since the load began may no longer name the bundle.
  const TMBBundleEntry* entry = Catalogue->Find(name);
  const int64_t size = entry ? entry->size : 0;
  Fetch(name, rev, 0, [this, queue, done, name = name, size](std::shared_ptr<engine::AssetBundle> b) {
    if (!b) {
      SetError("Failed to load AssetBundle: " + name);
      done();
      return;
    }
    _loadedBundles[name] = b;
    Progress.DownloadedCount += 1;
    Progress.DownloadedSize += size;
    FetchNext(queue, done);
  });
}

namespace {

// The bundle when the bytes open as the bundle of that name; a bundle that names itself otherwise is
// not the one asked for and is let go again.
std::shared_ptr<engine::AssetBundle> OpenAs(const std::string& name, std::string bytes) {
  auto b = engine::AssetBundle::LoadFromMemory(std::move(bytes));
  if (b && b->name() != name) {
    engine::Log::Error("Bundle " + name + " names itself " + b->name());
    b->Unload(true);
    return nullptr;
  }
  return b;
}

// A missing or unreadable file counts as 0 bytes, so the download starts from the beginning.
uint64_t FileSize(const std::filesystem::path& file) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(file, ec);
  return ec ? 0 : static_cast<uint64_t>(n);
}

}  // namespace

// Tries the cache, then a partial file that is already complete, then the network. attempt is 0 or
// 1: a failure in the first round calls again with 1, which skips the cache, and a failure there
// is final. loaded gets null on failure and may run before this method returns.
void AssetBundleManager::Fetch(const std::string& name, int64_t rev, int attempt,
                               std::function<void(std::shared_ptr<engine::AssetBundle>)> loaded) {
  const TMBBundleEntry* found = Catalogue->Find(name);
  if (!found) {
    loaded(nullptr);
    return;
  }
  const TMBBundleEntry& entry = *found;
  const std::string url = DownloadAddress(name, rev);
  const engine::Hash128 version = CacheVersion(rev);
  const uint32_t crc = static_cast<uint32_t>(entry.crc);
  std::string bytes;
  // A cached copy that fails its CRC-32 is dropped by the read; one that does not open is dropped here.
  if (attempt == 0 && engine::BundleCache::Read(url, version, crc, &bytes)) {
    if (auto b = OpenAs(name, std::move(bytes))) {
      loaded(b);
      return;
    }
    engine::BundleCache::Drop(url, version);
  }
  const uint64_t size = static_cast<uint64_t>(entry.size);
  const std::filesystem::path partial = engine::BundleCache::PartialFile(url, version);
  // For a bundle of 100 bytes: 120 bytes on disk are thrown away, 100 go straight to
  // OpenDownloaded, and 40 make the request resume at byte 40.
  uint64_t have = FileSize(partial);
  if (have > size) {
    // More bytes than the bundle has: not a part of this revision.
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    have = 0;
  }
  if (have == size && size > 0) {
    OpenDownloaded(name, rev, attempt, std::move(loaded));
    return;
  }
  auto request = NewRequest(url, static_cast<size_t>(std::min<uint64_t>(size, MaxBundleBytes)));
  if (!request) {
    loaded(nullptr);
    return;
  }
  // A bundle of many bytes may take longer than a catalogue.
  request->SetTimeoutSeconds(RequestTimeoutSeconds + static_cast<double>(size) / MinBytesPerSecond);
  request->SetDownloadFile(partial, true);
  if (have > 0) request->SetResumeFrom(have);
  pending_ = request;
  // Name, revision and address are captured by value, because the caller's references may be gone
  // when the transfer ends.
  request->OnCompleted([this, name, rev, attempt, url, loaded](engine::WebRequest& r) {
    pending_.reset();
    if (!r.succeeded()) {
      engine::Log::Error("Bundle download failed: " + url + ": " + r.error());
      // The bytes that came stay for the second attempt, which asks for the rest.
      if (attempt == 0 && !r.aborted()) {
        Fetch(name, rev, attempt + 1, loaded);
        return;
      }
      loaded(nullptr);
      return;
    }
    OpenDownloaded(name, rev, attempt, loaded);
  });
  request->Send();
}

// Turns the finished partial file into an open bundle: reads it whole, checks the CRC-32, opens it
// and stores it in the cache.
void AssetBundleManager::OpenDownloaded(const std::string& name, int64_t rev, int attempt,
                                        std::function<void(std::shared_ptr<engine::AssetBundle>)> loaded) {
  const std::string url = DownloadAddress(name, rev);
  const engine::Hash128 version = CacheVersion(rev);
  const std::filesystem::path partial = engine::BundleCache::PartialFile(url, version);
  // The catalogue may have been checked again while the bytes came, and no longer name the bundle.
  const TMBBundleEntry* entry = Catalogue->Find(name);
  if (!entry) {
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    loaded(nullptr);
    return;
  }
  const uint32_t crc = static_cast<uint32_t>(entry->crc);
  std::string data;
  {
    std::ifstream in(partial, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    data = s.str();
  }
  std::error_code ec;
  // Removed before the data is judged. Left in place, a bad file of full length would be taken as
  // complete by the second attempt and nothing would be downloaded again.
  std::filesystem::remove(partial, ec);
  // A bundle that does not match the catalogue's CRC-32, or does not open, is neither cached nor kept.
  std::shared_ptr<engine::AssetBundle> b;
  // OpenAs gets a copy of data, because the bytes are needed again for the cache below.
  if (engine::Crc32(data) != crc) {
    engine::Log::Error("Bundle CRC-32 mismatch: " + url);
  } else if (!(b = OpenAs(name, data))) {
    engine::Log::Error("Bundle does not open: " + url);
  }
  if (!b) {
    if (attempt == 0) {
      Fetch(name, rev, attempt + 1, std::move(loaded));
      return;
    }
    loaded(nullptr);
    return;
  }
  // A failed store only costs a later download; the open bundle is still handed over.
  if (!engine::BundleCache::Store(url, version, data)) engine::Log::Warning("Bundle not cached: " + url);
  loaded(b);
}

// A loaded bundle calls back at once; any other waits for Update. The same name may be queued
// twice: once the first load succeeds, the second request finds the bundle loaded and just calls
// back.
void AssetBundleManager::LoadBundle(const std::string& bundleName, std::function<void()> onLoaded) {
  if (_loadedBundles.count(bundleName)) {
    if (onLoaded) onLoaded();
    return;
  }
  requests.push_back({bundleName, std::move(onLoaded)});
}

void AssetBundleManager::LoadLevelAsync(const std::string& bundleName, const std::string& levelName,
                                        std::function<void()> onFinish) {
  LoadLevelFromBundle(bundleName, levelName, false, std::move(onFinish));
}

void AssetBundleManager::LoadLevelAdditiveAsync(const std::string& bundleName, const std::string& levelName,
                                                std::function<void()> onFinish) {
  LoadLevelFromBundle(bundleName, levelName, true, std::move(onFinish));
}

namespace {

// Waits for the scene load, then hands the manager back its ready state.
engine::Routine AwaitLevel(std::shared_ptr<engine::SceneLoadOperation> op, std::function<void()> done) {
  // op and done are parameters by value, so the coroutine keeps its own copies while it waits.
  co_await engine::WaitFor(op);
  done();
}

}  // namespace

// Loads the bundle first, then the scene. Unlike LoadBundleAsync, it calls onFinish only when the
// scene load succeeds; a caller gets no call for a failure.
void AssetBundleManager::LoadLevelFromBundle(const std::string& bundleName, const std::string& levelName,
                                             bool additive, std::function<void()> onFinish) {
  if (!IsReady()) return;
  LoadBundleAsync(bundleName, [this, levelName, additive, onFinish] {
    // A failed bundle load leaves the state where it stopped.
    if (Ongoing || !Error.empty()) return;
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt) return;
    // The bundle load has just set State back to Ready; leaving it again keeps Update from
    // starting a queued load during the scene load.
    State = StateType::LoadLevel;
    Ongoing = true;
    auto op = rt->scenes().LoadSceneAsync(
        levelName, additive ? engine::LoadSceneMode::kAdditive : engine::LoadSceneMode::kSingle);
    auto end = [this] {
      Ongoing = false;
      if (Error.empty()) State = StateType::Ready;
    };
    // With no operation to wait for, the ready state is restored and onFinish is not called.
    if (!op) {
      end();
      return;
    }
    rt->StartRoutine(AwaitLevel(op,
                                [end, op, onFinish] {
                                  // Restores the state first, so onFinish may start another load.
                                  end();
                                  if (op->succeeded() && onFinish) onFinish();
                                }),
                     nullptr, "LoadLevel");
  });
}

// Starts at most one request per call. The IsReady test matters: LoadBundleAsync drops a call
// without calling back when not ready, and doingLoadBundle would then stay set and block the
// queue.
void AssetBundleManager::Update() {
  if (requests.empty() || !IsReady() || doingLoadBundle) return;
  doingLoadBundle = true;
  // Taken out of the queue before the load starts, since the callback may run at once and add new
  // requests.
  BundleRequest r = std::move(requests.front());
  requests.pop_front();
  LoadBundleAsync(r.name, [this, action = std::move(r.action)] {
    // Cleared before the action runs, so the next request is not held up by it. The action also
    // runs after a failed load.
    doingLoadBundle = false;
    if (action) action();
  });
}

}  // namespace tmb
