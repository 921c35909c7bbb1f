#pragma once
// Brings one content pack up to date while the player watches the update dialog: check, offer,
// gate, file-by-file download with pause and retries, activation, and fallback to the previous
// content when something fails.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "update/content/file_pack.h"
#include "update/ui/update_options.h"

namespace tmb::upd {

enum class ContentConnection : int32_t {
  Unknown = 0,
  Unmetered = 1,
  Metered = 2,
  Offline = 3,
  Wifi = 4,
  MeteredWifi = 5
};

struct ContentConditions {
  ContentConnection Connection = ContentConnection::Unknown;
  int64_t MissingBytes = 0;
};

enum class ContentResult : int32_t { Unchanged = 0, Applied = 1, Deferred = 2, Exit = 3 };

class ContentUpdateFlow {
 public:
  // A caller's own reader of the conditions, for the bytes still needed; replaces the options' readers.
  using Observe = std::function<ContentConditions(int64_t remaining)>;

  ContentUpdateFlow(std::shared_ptr<IUpdateView> view, Observe observe,
                    std::shared_ptr<UpdateOptions> options);

  // Blocks the calling (flow) thread. One refresh at a time per flow object.
  ContentResult RefreshFiles(const std::shared_ptr<FilePack>& pack, const engine::CancellationToken& token);
  // Refuses at the call like RefreshFiles, then runs on a pool thread.
  engine::Task<ContentResult> RefreshFilesAsync(std::shared_ptr<FilePack> pack,
                                                engine::CancellationToken token);

  bool Running() const { return running_.load(); }
  static UpdateNetwork Map(ContentConnection connection);

 private:
  void Begin(const std::shared_ptr<FilePack>& pack);
  ContentResult Run(FilePack& pack, const engine::CancellationToken& token);
  std::optional<ContentResult> RunRound(FilePack& pack, OfferPtr& offer,
                                        const engine::CancellationToken& token);
  UpdateNetwork Network(int64_t size) const;
  DownloadObservation Measure(int64_t size) const;
  ContentResult Deferred(const OfferPtr& offer, bool already_notified) const;
  ContentResult Back(const OfferPtr& offer, UpdateAction answer) const;
  UpdateAction AskOffline(const OfferPtr& offer, const engine::CancellationToken& token);

  std::shared_ptr<IUpdateView> view_;
  Observe observe_;
  std::shared_ptr<UpdateOptions> options_;
  std::atomic<bool> running_{false};
};

}  // namespace tmb::upd
