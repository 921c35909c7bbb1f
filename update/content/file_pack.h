/*
 * Declares the pack's life cycle: Restore at start, Check for the service's release, the download
 * of its missing files through Transport, then Activate with commit set. The methods take no lock
 * and the state is in plain fields, so callers must not overlap them.
 */
#pragma once
// One content pack: restores its last active release without the network, checks the service's
// release (refusing rollbacks and conflicting releases) and activates a release only when every file
// is present and verified and the loader accepted them.

#include <functional>
#include <memory>
#include <string>

#include "engine/tasks.h"
#include "update/content/content_cache.h"
#include "update/content/content_transport.h"

namespace tmb::upd {

// What a loader returns. The pack disposes it when a newer one replaces it, when activation fails
// after loading, or when the pack itself is disposed.
class Disposable {
 public:
  virtual ~Disposable() = default;
  virtual void Dispose() = 0;
};

class FilePack {
 public:
  // The exact signed bytes with a cache built for the release they verified to. The bytes are kept
  // because Commit stores them and Activate verifies them again.
  struct Candidate {
    Bytes Envelope;
    std::shared_ptr<const ContentCache> Cache;
  };
  using Load = std::function<std::shared_ptr<Disposable>(std::shared_ptr<const ContentCache>,
                                                         const engine::CancellationToken&)>;

  FilePack(std::string directory, std::string origin, std::string pack, std::string name, bool required,
           std::string platform, int32_t installed, RsaPublicKey key,
           std::shared_ptr<ContentTransport> transport, FileRelease::Deserialize parse, Load load);
  ~FilePack();

  Candidate Check(const engine::CancellationToken& token);
  bool Restore(const engine::CancellationToken& token);
  // Commit also applies the rollback floor; without it nothing is written to disk.
  void Activate(const Candidate& candidate, const engine::CancellationToken& token, bool commit);
  void Dispose();

  const std::string& Id() const { return id_; }
  bool Required() const { return required_; }
  const std::string& Name() const { return name_; }
  const std::shared_ptr<ContentTransport>& Transport() const { return transport_; }
  std::shared_ptr<Disposable> Active() const { return active_; }
  int32_t Revision() const { return revision_; }

 private:
  Candidate Open(const Bytes& bytes, int32_t floor) const;
  std::optional<Candidate> Saved(bool previous) const;

  FileRelease::Deserialize parse_;
  Load load_;
  RsaPublicKey key_;
  int32_t installed_;
  std::string directory_;
  std::string platform_;
  std::string origin_;
  Bytes active_envelope_;
  bool disposed_ = false;
  std::string id_;
  bool required_;
  std::string name_;
  std::shared_ptr<ContentTransport> transport_;
  std::shared_ptr<Disposable> active_;
  // 0 until something is activated, which sets no floor, as valid revisions start at 1.
  int32_t revision_ = 0;
};

}  // namespace tmb::upd
