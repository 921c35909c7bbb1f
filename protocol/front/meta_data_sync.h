#pragma once

// Brings the game-data files in line with the server's before the first log-in of a run: checks the
// list, fetches what is missing or differs, lets the tables load, then logs in. Later connections go
// straight to the log-in.
//
// A fetched file is collected beside its target ("<name>.part") and only replaces the target, in one
// step, once its CRC-32 matches the server's list; a file that does not arrive whole is reported as a
// fatal error and the tables are not loaded from it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/external_data.h"
#include "core/subscriptions.h"
#include "protocol/messages_fwd.tmb.h"

namespace tmb {

class TMBNetwork;
class TMBGlobalEventRouter;
class NetworkServiceContentBase;

class TMBControllerMetaData : public TMBSubscriber {
 public:
  // `folder` holds the data files (the application's persistent data folder by default).
  TMBControllerMetaData(TMBNetwork* network, TMBGlobalEventRouter* router, std::filesystem::path folder = {});
  ~TMBControllerMetaData();
  TMBControllerMetaData(const TMBControllerMetaData&) = delete;
  TMBControllerMetaData& operator=(const TMBControllerMetaData&) = delete;

  void onConnectHandler(NetworkServiceContentBase* content);
  void Evt_NetworkRpyCheckData_Handler(const M_RpyCheckData* msg);
  void Evt_NetworkNtfDataBegin_Handler(const M_NtfUpdateDataBegin* msg);
  void Evt_NetworkNtfUpdateData_Handler(const M_NtfUpdateData* msg);
  void Evt_NetworkNtfDataEnd_Handler(const M_NtfUpdateDataEnd* msg);
  void Evt_NetworkRpyGetData_Handler(const M_RpyGetData* msg);

  const std::vector<TMBMetaData>& metas() const { return metas_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path PartOf(const std::filesystem::path& target) const;
  void Fail(const std::string& why);

  TMBNetwork* network_;
  TMBGlobalEventRouter* router_;
  std::filesystem::path folder_;
  std::vector<TMBMetaData> metas_;
  std::map<std::string, uint32_t> expected_;  // file name -> the server's CRC-32
  // The reply the sync waits for; any other reply of its two requests came unasked and is dropped.
  enum class Awaiting { kNothing, kCheck, kFiles };
  Awaiting awaiting_ = Awaiting::kNothing;
  int connectId_ = 0;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
