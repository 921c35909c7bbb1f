#pragma once
// The on-disk side of one content release: a content-addressed object store shared by all packs,
// partial downloads, and each pack's active/previous envelopes and pause marker. Every visible change
// is a single rename, so a reader never sees half a file and no unverified object becomes active.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "update/content/file_release.h"

namespace tmb::upd {

class ContentCache {
 public:
  ContentCache(const std::string& directory, const std::string& origin, ReleasePtr release);

  const ReleasePtr& Release() const { return release_; }
  const std::string& Origin() const { return origin_; }
  const std::filesystem::path& Root() const { return root_; }

  std::filesystem::path FilePath(const ContentFile& file) const;
  std::filesystem::path Part(const ContentFile& file) const;
  bool Valid(const ContentFile& file) const;
  int64_t Prefix(const ContentFile& file) const;
  void Seal(const ContentFile& file) const;
  std::vector<std::shared_ptr<const ContentFile>> Missing() const;
  void Commit(const Bytes& verified_envelope, bool keep_previous) const;
  bool Paused() const;
  void SetPaused(bool paused) const;

  static std::optional<Bytes> ReadActive(const std::string& directory, const std::string& pack,
                                         bool previous);
  static bool Matches(const std::filesystem::path& path, const ContentFile& file);
  static std::string HashText(const std::string& text);

 private:
  std::filesystem::path root_;
  std::filesystem::path state_;
  ReleasePtr release_;
  std::string origin_;
};

// The origin checks shared by the cache and the transport.
bool IsFixedHttpsDirectory(const std::string& origin);

}  // namespace tmb::upd
