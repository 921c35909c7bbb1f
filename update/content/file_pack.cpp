/*
 * Moves a pack from a signed envelope to loaded content. Envelopes from disk and from the network
 * both go through Open, which verifies them and builds the cache; Restore and Activate then
 * require an empty Missing list before the loader runs. The active content, its envelope and its
 * revision change together in Activate, and that revision feeds the rollback floor of later
 * checks.
 */
#include "update/content/file_pack.h"

#include "update/support/json_error.h"

namespace tmb::upd {

FilePack::FilePack(std::string directory, std::string origin, std::string pack, std::string name,
                   bool required, std::string platform, int32_t installed, RsaPublicKey key,
                   std::shared_ptr<ContentTransport> transport, FileRelease::Deserialize parse, Load load)
    : parse_(std::move(parse)),
      load_(std::move(load)),
      key_(std::move(key)),
      installed_(installed),
      directory_(std::move(directory)),
      platform_(std::move(platform)),
      origin_(std::move(origin)),
      id_(std::move(pack)),
      required_(required),
      name_(std::move(name)),
      transport_(std::move(transport)) {
  if (!load_) throw ArgumentMissingError("load");
  if (!parse_) throw ArgumentMissingError("parse");
  if (!transport_) throw ArgumentMissingError("transport");
}

FilePack::~FilePack() {
  if (!disposed_) Dispose();
}

FilePack::Candidate FilePack::Open(const Bytes& bytes, int32_t floor) const {
  ReleasePtr release = FileRelease::Verify(bytes, key_, parse_, id_, required_, platform_, installed_, floor);
  return Candidate{bytes, std::make_shared<ContentCache>(directory_, origin_, release)};
}

// A saved envelope that is absent, unreadable or no longer valid for this installation gives
// nullopt, so the caller can fall back. Floor 0 lets an older saved release open.
std::optional<FilePack::Candidate> FilePack::Saved(bool previous) const {
  try {
    auto bytes = ContentCache::ReadActive(directory_, id_, previous);
    if (!bytes) return std::nullopt;
    return Open(*bytes, 0);
  } catch (const IoError&) {
  } catch (const AccessDeniedError&) {
  } catch (const InvalidDataError&) {
  } catch (const CryptoError&) {
  } catch (const FormatError&) {
  } catch (const ArgumentError&) {
  }
  return std::nullopt;
}

FilePack::Candidate FilePack::Check(const engine::CancellationToken& token) {
  if (disposed_) throw ObjectDisposedError("FilePack");
  auto saved = Saved(false);
  Bytes envelope = transport_->Manifest(id_, token);
  // The higher of the running and the saved revision. With 5 running and 7 saved, a manifest of
  // revision 6 is refused.
  int32_t floor = std::max(revision_, saved ? saved->Cache->Release()->revision : 0);
  Candidate candidate = Open(envelope, floor);
  // The floor lets an equal revision through, so only this comparison notices different bytes
  // under the same number.
  if (saved && candidate.Cache->Release()->revision == saved->Cache->Release()->revision &&
      candidate.Envelope != saved->Envelope)
    throw InvalidDataError("Conflicting release at the same revision.");
  return candidate;
}

bool FilePack::Restore(const engine::CancellationToken& token) {
  if (disposed_) throw ObjectDisposedError("FilePack");
  if (active_) return true;
  // Tries the active envelope first, then the previous one; one with missing files or a failing
  // loader is skipped.
  for (bool previous : {false, true}) {
    token.ThrowIfCancellationRequested();
    auto saved = Saved(previous);
    if (!saved) continue;
    try {
      auto cache = saved->Cache;
      auto missing = engine::RunTask([cache] { return cache->Missing(); }, token).Result();
      if (!missing.empty()) continue;
      // No commit: the envelope is already on disk, and falling back to previous must not rewrite
      // active.
      Activate(*saved, token, false);
      return true;
    } catch (...) {
      if (token.IsCancellationRequested() || disposed_) throw;
    }
  }
  return false;
}

void FilePack::Activate(const Candidate& candidate, const engine::CancellationToken& token, bool commit) {
  if (disposed_) throw ObjectDisposedError("FilePack");
  token.ThrowIfCancellationRequested();
  // Verifies the envelope afresh instead of relying on the candidate's cache, since the running
  // revision may have risen since Check. A restore uses floor 0.
  Candidate checked = Open(candidate.Envelope, commit ? revision_ : 0);
  auto cache = checked.Cache;
  auto missing = engine::RunTask([cache] { return cache->Missing(); }, token).Result();
  if (!missing.empty()) throw InvalidDataError("Incomplete content set.");
  // The same release is already loaded, so its content is kept and the loader isn't run again.
  if (active_ && active_envelope_ == candidate.Envelope) return;
  std::shared_ptr<Disposable> loaded = load_(cache, token);
  try {
    token.ThrowIfCancellationRequested();
    // Asked again because the loader may have taken long enough for a Dispose to come in between.
    if (disposed_) throw ObjectDisposedError("FilePack");
    if (!loaded) throw InvalidDataError("Loader rejected content.");
    // Comes after the loader's approval and before the swap, so a failed write leaves the old
    // content running.
    if (commit) cache->Commit(candidate.Envelope, true);
    auto old = active_;
    active_ = loaded;
    active_envelope_ = candidate.Envelope;
    revision_ = cache->Release()->revision;
    if (old) old->Dispose();
  } catch (...) {
    if (loaded) loaded->Dispose();
    throw;
  }
}

void FilePack::Dispose() {
  disposed_ = true;
  if (active_) active_->Dispose();
  active_.reset();
}

}  // namespace tmb::upd
