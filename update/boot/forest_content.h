#pragma once
// The game's two signed content packs: "music" (required before the game starts) and "portraits"
// (fetched when a cat detail screen first needs it). Game code asks here for single assets by key
// and falls back to its built-in assets on none.

#include <memory>
#include <string>
#include <vector>

#include "update/content/addressable_files.h"
#include "update/content/file_pack.h"
#include "update/ui/update_screen.h"

namespace tmb::upd {

struct ForestIndex {
  static const std::vector<std::string>& Music();
  static const std::vector<std::string>& Portraits();
};

class ForestContent {
 public:
  ForestContent() = delete;

  // Makes both packs once per process and brings "music" up to date in `view`. True: the music pack
  // is active. False: the player quit or deferred, or nothing could be activated. Errors pass through.
  static bool Required(std::shared_ptr<IUpdateView> view, const std::string& root,
                       const engine::CancellationToken& token);
  static engine::Task<bool> RequiredAsync(std::shared_ptr<IUpdateView> view, std::string root,
                                          engine::CancellationToken token);

  static std::shared_ptr<const LoadedAsset> Music(const std::string& path);
  static std::shared_ptr<const LoadedAsset> Portrait(const std::string& path);
  static bool HasPortraits();
  // Never fails: false on any error, a cancellation included, and at once while another one runs.
  static engine::Task<bool> PreparePortraitsAsync(engine::CancellationToken token);

  // A staging build: the application id ends with ".stage".
  static bool Stage();
  static std::shared_ptr<FilePack> MusicPack();
  static std::shared_ptr<FilePack> PortraitsPack();
  static std::shared_ptr<ContentTransport> Transport();

  // Releases the packs and the transport; runs when the application quits.
  static void Shutdown();

 private:
  static std::shared_ptr<FilePack> Pack(const std::string& root, int32_t installed, const std::string& id,
                                        const std::string& name, bool required,
                                        const std::vector<std::string>& keys, const std::string& type);
  static bool Check(std::shared_ptr<IUpdateView> view, const std::shared_ptr<FilePack>& pack,
                    const engine::CancellationToken& token);
  static std::shared_ptr<const LoadedAsset> Lookup(const std::shared_ptr<FilePack>& pack,
                                                   const std::string& type, const std::string& path);
};

}  // namespace tmb::upd
