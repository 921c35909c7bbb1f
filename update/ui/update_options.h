#pragma once
// What an update flow knows of its surroundings (network kind, free space, reserve) and the download
// gate that decides, with the player's answers, when a transfer may run.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "update/ui/update_screen.h"

namespace tmb::upd {

enum class UpdateNetwork : int32_t { Unknown, Offline, Wifi, Unmetered, Metered, MeteredWifi };

struct DownloadObservation {
  UpdateNetwork Connection = UpdateNetwork::Unknown;
  std::optional<int64_t> Missing;
};

struct UpdateSpace {
  UpdateSpace(int64_t cache, int64_t install, std::optional<int64_t> available, int64_t reserve);
  int64_t CacheBytes, InstallBytes;
  std::optional<int64_t> MissingBytes;
};

struct UpdateReport {
  std::string event_id, package_id;
  int32_t version = 0;
  std::string target, outcome, code;
  static std::optional<UpdateReport> From(const std::string& package, const UpdateScreen& screen);
};

class UpdateOptions : public std::enable_shared_from_this<UpdateOptions> {
 public:
  std::function<UpdateNetwork()> Network;
  std::function<std::optional<int64_t>(UpdateTarget)> AvailableBytes;
  int64_t ReserveBytes = 0;
  bool WifiOnly = false;
  std::function<void(const ScreenPtr&)> OnStatus;
  std::optional<std::string> PackageId;
  std::function<void(const UpdateReport&)> OnResult;

  static std::shared_ptr<UpdateOptions> Platform();
  DownloadObservation Measure(UpdateTarget target, int64_t growth, int64_t staging) const;
  void Notify(const ScreenPtr& screen) const;
  std::shared_ptr<IUpdateView> Track(std::shared_ptr<IUpdateView> view);
};

class DownloadGate {
 public:
  DownloadGate(std::function<DownloadObservation()> observe, std::function<UpdateNetwork()> network,
               bool wifi_only);
  UpdateAction Confirm(IUpdateView& view, const OfferPtr& offer, bool accepted, int64_t received,
                       const engine::CancellationToken& token);
  bool ShouldSuspend();

 private:
  bool WifiNeeded(UpdateNetwork k) const { return k != UpdateNetwork::Wifi && wait_for_wifi_; }
  std::function<DownloadObservation()> observe_;
  std::function<UpdateNetwork()> network_;
  bool wifi_only_;
  bool wait_for_wifi_;
  std::optional<UpdateNetwork> consent_;
  int64_t next_check_ = 0;
};

// Shows the screen and waits (100 ms polls) for one of its actions, or Recheck when `recheck` says so.
UpdateAction AskAsync(IUpdateView& view, const ScreenPtr& screen, const engine::CancellationToken& token,
                      const std::function<bool()>& recheck = {});

}  // namespace tmb::upd
