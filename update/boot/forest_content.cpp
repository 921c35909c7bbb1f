/*
 * Builds and serves the game's two downloadable packs from process-wide state behind one mutex.
 * Required makes both FilePack objects over one shared transport, then runs the update flow for
 * the music; the portraits wait for PreparePortraitsAsync, which gives false until Required has
 * made their pack. Requests for single assets go through Lookup, which reads whatever the pack has
 * active at that moment. Shutdown empties the shared state and disposes of what it held.
 */
#include "update/boot/forest_content.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <utility>

#include "engine/application.h"
#include "engine/base/host.h"
#include "engine/web_request.h"
#include "update/android/release_check.h"
#include "update/boot/forest_view.h"
#include "update/config/cbt_config.h"
#include "update/ui/content_update_flow.h"

namespace tmb::upd {

namespace {

// Pack hands these type names to the loader and Lookup compares them again, so both sides must use
// the same constants.
constexpr const char* kAudio = "audio";
constexpr const char* kTexture = "texture";
// 8 MiB, that is 8 x 1,048,576 bytes.
constexpr int64_t kReserve = 8'388'608;

// Guards the packs, the transport and the quit handler id. It is not recursive, so code holding it
// must not call Pack, Shutdown or the getters below.
std::mutex g_forestContentMutex;
std::shared_ptr<FilePack> g_music;
std::shared_ptr<FilePack> g_portraits;
std::shared_ptr<ContentTransport> g_transport;
std::atomic<bool> g_opening{false};
int g_quit_handler = 0;

}  // namespace

const std::vector<std::string>& ForestIndex::Music() {
  static const std::vector<std::string> keys = {"Sounds/bgm/TMB_BGM1", "Sounds/bgm/TMB_BGM2",
                                                "Sounds/bgm/TMB_BGM3", "Sounds/bgm/TMB_IntroBGM"};
  return keys;
}

const std::vector<std::string>& ForestIndex::Portraits() {
  static const std::vector<std::string> keys = {
      "Cat/Collection/Cat_R0001", "Cat/Collection/Cat_R0004", "Cat/Collection/Cat_R0005",
      "Cat/Collection/Cat_R0006", "Cat/Collection/Cat_R0007", "Cat/Collection/Cat_R0009",
      "Cat/Collection/Cat_R0011", "Cat/Collection/Cat_R0012", "Cat/Collection/Cat_R0013",
      "Cat/Collection/Cat_R0014", "Cat/Collection/Cat_R0018", "Cat/Collection/Cat_R0019",
      "Cat/Collection/Cat_R0020", "Cat/Collection/Cat_R0021", "Cat/Collection/Cat_R0024",
      "Cat/Collection/Cat_R0026", "Cat/Collection/Cat_R0027"};
  return keys;
}

bool ForestContent::Stage() {
  static const std::string suffix = ".stage";
  const std::string id = CbtConfig::Package();
  // The size test comes first because the subtraction would wrap around for an id shorter than the
  // suffix. For a 14-character id, the 6 characters from position 8 are compared.
  return id.size() >= suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::shared_ptr<FilePack> ForestContent::MusicPack() {
  std::lock_guard lock(g_forestContentMutex);
  return g_music;
}
std::shared_ptr<FilePack> ForestContent::PortraitsPack() {
  std::lock_guard lock(g_forestContentMutex);
  return g_portraits;
}
std::shared_ptr<ContentTransport> ForestContent::Transport() {
  std::lock_guard lock(g_forestContentMutex);
  return g_transport;
}

std::shared_ptr<FilePack> ForestContent::Pack(const std::string& root, int32_t installed,
                                              const std::string& id, const std::string& name, bool required,
                                              const std::vector<std::string>& keys, const std::string& type) {
  RsaPublicKey key = RsaPublicKey::FromBase64(CbtConfig::Modulus(), CbtConfig::Exponent());
  const std::string origin = CbtConfig::Content();
  auto parsed = HttpsOrigin::Parse(origin);
  const bool loopback = parsed && base::IsLoopbackHost(parsed->host);
  // A staging build must talk to a local test server, any other build must not.
  if (loopback != Stage()) throw InvalidDataError("Content origin mismatch.");
  std::shared_ptr<ContentTransport> transport;
  {
    std::lock_guard lock(g_forestContentMutex);
    if (!g_transport) {
      // Made by the first Pack call and shared with later ones, so the origin and pin read here
      // stay in use until Shutdown clears the pointer. The quit handler is registered in the same
      // step, once per transport.
      g_transport = std::make_shared<ContentTransport>(origin, CbtConfig::Pin(), 15);
      g_quit_handler = engine::Application::AddQuitHandler([] { Shutdown(); });
    }
    transport = g_transport;
  }
  // Captures by value, so the loader stays usable after this call's arguments are gone. The files
  // are handed over as a plain Disposable; Lookup casts them back.
  auto load = [keys, type](std::shared_ptr<const ContentCache> cache,
                           const engine::CancellationToken& token) {
    return std::static_pointer_cast<Disposable>(AddressableFiles::Load(*cache, keys, type, token));
  };
  return std::make_shared<FilePack>((std::filesystem::path(root) / "forest").string(), origin, id, name,
                                    required, "Android", installed, std::move(key), transport,
                                    &FileRelease::FromJson, load);
}

bool ForestContent::Check(std::shared_ptr<IUpdateView> view, const std::shared_ptr<FilePack>& pack,
                          const engine::CancellationToken& token) {
  auto options = UpdateOptions::Platform();
  // Room for the download and then some.
  options->ReserveBytes = kReserve;
  ContentUpdateFlow flow(std::move(view), nullptr, options);
  ContentResult result = flow.RefreshFiles(pack, token);
  // These two results give false even when the pack already has something active. Any other result
  // is judged by what is active afterwards.
  if (result == ContentResult::Deferred || result == ContentResult::Exit) return false;
  return pack->Active() != nullptr;
}

bool ForestContent::Required(std::shared_ptr<IUpdateView> view, const std::string& root,
                             const engine::CancellationToken& token) {
  if (!view) throw ArgumentMissingError("view");
  // 0 when the package manager fails; no release accepts it then.
  int64_t code = AndroidReleaseCheck::InstalledVersionCode();
  // Clamped before narrowing, as a bare cast would change large values: 3,000,000,000 becomes
  // 2,147,483,647, and -1 becomes 0.
  const int32_t installed = static_cast<int32_t>(std::clamp<int64_t>(code, 0, INT32_MAX));
  std::shared_ptr<FilePack> music;
  {
    std::lock_guard lock(g_forestContentMutex);
    music = g_music;
  }
  // Pack runs with the lock released, because it takes the same mutex for the transport. The pack
  // is stored before Check, so a retry after a failed or deferred update reuses it, and a
  // different root has no effect on it.
  if (!music) {
    music = Pack(root, installed, "music", "게임 음악", true, ForestIndex::Music(), kAudio);
    std::lock_guard lock(g_forestContentMutex);
    g_music = music;
  }
  bool need_portraits = false;
  {
    std::lock_guard lock(g_forestContentMutex);
    need_portraits = !g_portraits;
  }
  if (need_portraits) {
    // No update flow runs for the portraits here. An exception from Pack still leaves Required
    // before the music is checked.
    auto portraits =
        Pack(root, installed, "portraits", "고양이 상세 배경", false, ForestIndex::Portraits(), kTexture);
    std::lock_guard lock(g_forestContentMutex);
    g_portraits = portraits;
  }
  return Check(std::move(view), music, token);
}

engine::Task<bool> ForestContent::RequiredAsync(std::shared_ptr<IUpdateView> view, std::string root,
                                                engine::CancellationToken token) {
  return engine::RunTask([view, root, token] { return Required(view, root, token); });
}

std::shared_ptr<const LoadedAsset> ForestContent::Lookup(const std::shared_ptr<FilePack>& pack,
                                                         const std::string& type, const std::string& path) {
  if (!pack) return nullptr;
  auto assets = std::dynamic_pointer_cast<AddressableFiles>(pack->Active());
  // With nothing active the cast gives null, so the caller gets no asset, the same as for a pack
  // loaded under another type.
  if (!assets || assets->Type() != type) return nullptr;
  return (*assets)[path];
}

std::shared_ptr<const LoadedAsset> ForestContent::Music(const std::string& path) {
  return Lookup(MusicPack(), kAudio, path);
}

std::shared_ptr<const LoadedAsset> ForestContent::Portrait(const std::string& path) {
  return Lookup(PortraitsPack(), kTexture, path);
}

bool ForestContent::HasPortraits() {
  auto p = PortraitsPack();
  return p && p->Active() != nullptr;
}

engine::Task<bool> ForestContent::PreparePortraitsAsync(engine::CancellationToken token) {
  if (HasPortraits()) return engine::Task<bool>::FromResult(true);
  // The null test comes first so that the flag is not taken when there is no pack; only the task
  // below clears it.
  auto portraits = PortraitsPack();
  // Taken at the call, so that a second request made right after the first gets false at once.
  if (!portraits || g_opening.exchange(true)) return engine::Task<bool>::FromResult(false);
  return engine::RunTask([portraits, token] {
    bool result = false;
    try {
      auto view = std::make_shared<ForestView>();
      // The inner try lets the view be disposed of even after Check throws; the outer one covers
      // making and disposing of the view. Both paths reach the reset of g_opening, without which
      // later requests would be turned away.
      try {
        result = Check(view, portraits, token);
      } catch (...) {
        result = false;
      }
      view->Dispose();
    } catch (...) {
      result = false;
    }
    g_opening = false;
    return result;
  });
}

void ForestContent::Shutdown() {
  std::shared_ptr<FilePack> music, portraits;
  std::shared_ptr<ContentTransport> transport;
  int handler = 0;
  {
    // Pointers are moved out under the lock and disposed of after it, so the getters stay usable
    // meanwhile. A second call finds nulls and a zero handler and does nothing.
    std::lock_guard lock(g_forestContentMutex);
    music = std::move(g_music);
    portraits = std::move(g_portraits);
    transport = std::move(g_transport);
    g_music.reset();
    g_portraits.reset();
    g_transport.reset();
    handler = std::exchange(g_quit_handler, 0);
  }
  if (handler) engine::Application::RemoveQuitHandler(handler);
  // The packs go before the transport they were built with.
  if (music) music->Dispose();
  if (portraits) portraits->Dispose();
  if (transport) transport->Dispose();
}

}  // namespace tmb::upd
