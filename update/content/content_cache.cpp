/*
 * Stores release files by digest under "objects", and a pack's partial downloads, envelopes and
 * pause marker in a directory named after the pack. A download appends to the path Part gives,
 * Prefix tells how much of it can be resumed, and Seal moves it into the store once length and
 * digest match. Commit checks neither envelope nor files, so its caller must have done both.
 */
#include "update/content/content_cache.h"

#include <set>

#include "engine/base/pattern.h"
#include "update/android/release_check.h"
#include "update/support/errors.h"
#include "update/support/files.h"

namespace tmb::upd {

namespace fs = std::filesystem;

// The final slash matters: file paths are appended to the origin as they are, and the transport's
// prefix test relies on it to end at a directory boundary.
bool IsFixedHttpsDirectory(const std::string& origin) {
  auto o = HttpsOrigin::Parse(origin);
  return o && o->scheme == "https" && !o->host.empty() && !o->has_userinfo && !o->has_query &&
         !o->has_fragment && !o->path.empty() && o->path.back() == '/';
}

ContentCache::ContentCache(const std::string& directory, const std::string& origin, ReleasePtr release) {
  const char* refuse = "Private storage and a fixed HTTPS content origin required.";
  if (directory.find_first_not_of(" \t\r\n") == std::string::npos || !fs::path(directory).is_absolute() ||
      !IsFixedHttpsDirectory(origin))
    throw ArgumentError(refuse, "directory");
  if (!release) throw ArgumentMissingError("release");
  release_ = std::move(release);
  // Must run before the directories are made, because it proves that pack is a plain name before
  // it becomes part of a path.
  release_->Validate();
  origin_ = origin;
  root_ = fs::absolute(directory).lexically_normal();
  state_ = root_ / release_->pack;
  files::CreateDirectories(state_);
  files::CreateDirectories(root_ / "objects");
}

// Named by digest plus the id's extension, so files with equal content and extension share one
// object, whatever their pack or release.
fs::path ContentCache::FilePath(const ContentFile& file) const {
  return root_ / "objects" / (file.sha256 + fs::path(file.id).extension().string());
}

std::string ContentCache::HashText(const std::string& text) {
  return HexLower(Sha256(text));
}

// The name hashes release, revision, path, size and digest together, so bytes left by a different
// release are never resumed as this one's.
fs::path ContentCache::Part(const ContentFile& file) const {
  std::string name = HashText(release_->release + "/" + std::to_string(release_->revision) + "/" + file.path +
                              "/" + std::to_string(file.bytes) + "/" + file.sha256);
  return state_ / (name + ".part");
}

bool ContentCache::Matches(const fs::path& path, const ContentFile& file) {
  auto len = files::Length(path);
  // The cheap length test goes first, so a file of the wrong size is never hashed.
  if (!len || *len != file.bytes) return false;
  return HexLower(Sha256File(path)) == file.sha256;
}

bool ContentCache::Valid(const ContentFile& file) const {
  return Matches(FilePath(file), file);
}

// Returns the offset to resume from, and may change the disk: a full-length part that matches is
// sealed and its size returned, while a full-length mismatch or a longer part is deleted and gives
// 0.
int64_t ContentCache::Prefix(const ContentFile& file) const {
  fs::path part = Part(file);
  auto len = files::Length(part);
  if (!len) return 0;
  if (*len < file.bytes) return *len;
  if (*len == file.bytes && Matches(part, file)) {
    Seal(file);
    return *len;
  }
  files::Remove(part);
  return 0;
}

void ContentCache::Seal(const ContentFile& file) const {
  fs::path part = Part(file);
  if (!Matches(part, file)) {
    auto len = files::Length(part);
    // A short part is kept because it can still be continued; one of full length or more can't
    // become right by appending.
    if (len && *len >= file.bytes) files::Remove(part);
    throw InvalidDataError("Content verification failed.");
  }
  fs::path object = FilePath(file);
  if (!files::Exists(object)) {
    files::Rename(part, object);
  } else if (Matches(object, file)) {
    files::Remove(part);
  } else {
    // The object in the store is damaged, so the proven part takes its place.
    files::Rename(part, object);
  }
}

std::vector<std::shared_ptr<const ContentFile>> ContentCache::Missing() const {
  std::vector<std::shared_ptr<const ContentFile>> out;
  std::set<std::string> seen;
  for (const auto& f : *release_->files) {
    // Files that share an object are listed once, so it isn't downloaded twice.
    if (!seen.insert(FilePath(*f).string()).second) continue;
    if (Valid(*f)) continue;
    if (Prefix(*f) < f->bytes) out.push_back(f);
  }
  return out;
}

void ContentCache::Commit(const Bytes& envelope, bool keep_previous) const {
  fs::path active = state_ / "active";
  auto old = files::ReadAll(active, INT64_MAX);
  if (old) {
    if (*old == envelope) return;
    // Written before active is replaced, so a stop between the two writes still leaves the old
    // envelope active. The early return above keeps a repeated commit from overwriting previous
    // with the current release.
    if (keep_previous) files::AtomicWrite(state_ / "previous", *old);
  }
  files::AtomicWrite(active, envelope);
}

bool ContentCache::Paused() const {
  return files::Exists(state_ / "paused");
}

void ContentCache::SetPaused(bool paused) const {
  if (paused) {
    uint8_t one = 1;
    files::AtomicWrite(state_ / "paused", std::span(&one, 1));
  } else {
    files::Remove(state_ / "paused");
  }
}

std::optional<Bytes> ContentCache::ReadActive(const std::string& directory, const std::string& pack,
                                              bool previous) {
  static const base::Pattern atom("[a-zA-Z0-9][a-zA-Z0-9_.-]{0,159}");
  // The pack name becomes a directory below, so it is checked before the path is built.
  if (pack.empty() || !atom.Matches(pack)) throw ArgumentError("pack", "pack");
  return files::ReadAll(fs::path(directory) / pack / (previous ? "previous" : "active"),
                        FileRelease::kMaxEnvelope);
}

}  // namespace tmb::upd
