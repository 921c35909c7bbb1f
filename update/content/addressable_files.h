#pragma once
// Turns a complete, verified release into assets looked up by key. The catalog ("catalog.json") is
// the stand-in engine loader's format: {"locations": [{"key", "type", "id", "bundle": bool, "dependencies":
// [...]}]}. Every bundle location is rewritten to the object store path of the digest the signed release
// declares; anything pointing elsewhere is refused.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "update/content/file_pack.h"

namespace tmb::upd {

// A loaded asset of the stand-in loader: its key and the bytes of the bundle it came from.
struct LoadedAsset {
  std::string key;
  std::string type;
  std::filesystem::path bundle;
  Bytes data;
};

class AddressableFiles : public Disposable {
 public:
  // `type` is the asset type asked for ("audio" for clips, "texture" for textures).
  static std::shared_ptr<AddressableFiles> Load(const ContentCache& cache,
                                                const std::vector<std::string>& keys, const std::string& type,
                                                const engine::CancellationToken& token);
  std::shared_ptr<const LoadedAsset> operator[](const std::string& key) const;
  const std::string& Type() const { return type_; }
  void Dispose() override { assets_.clear(); }

 private:
  std::string type_;
  std::map<std::string, std::shared_ptr<const LoadedAsset>> assets_;
};

}  // namespace tmb::upd
