#include "protocol/front/meta_data_sync.h"

#include <fstream>
#include <set>
#include <system_error>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/log.h"
#include "net/datacheck.tmb.h"
#include "net/dataupdate.tmb.h"
#include "protocol/front/network.h"

namespace tmb {

TMBControllerMetaData::TMBControllerMetaData(TMBNetwork* network, TMBGlobalEventRouter* router,
                                             std::filesystem::path folder)
    : network_(network),
      router_(router),
      folder_(folder.empty() ? engine::Application::PersistentDataPath() : folder) {
  if (network_) {
    connectId_ = network_->ConnectCallback.Add([this](NetworkServiceContentBase* c) { onConnectHandler(c); });
  }
  if (router_) {
    subscriptions_.On(router_->evt_NetworkRpyCheckData, this,
                      &TMBControllerMetaData::Evt_NetworkRpyCheckData_Handler);
    subscriptions_.On(router_->evt_NetworkNtfDataBegin, this,
                      &TMBControllerMetaData::Evt_NetworkNtfDataBegin_Handler);
    subscriptions_.On(router_->evt_NetworkNtfUpdateData, this,
                      &TMBControllerMetaData::Evt_NetworkNtfUpdateData_Handler);
    subscriptions_.On(router_->evt_NetworkNtfDataEnd, this,
                      &TMBControllerMetaData::Evt_NetworkNtfDataEnd_Handler);
    subscriptions_.On(router_->evt_NetworkRpyGetData, this,
                      &TMBControllerMetaData::Evt_NetworkRpyGetData_Handler);
  }
}

TMBControllerMetaData::~TMBControllerMetaData() {
  if (network_) network_->ConnectCallback.Remove(connectId_);
  if (router_) {
    subscriptions_.Clear();
  }
}

void TMBControllerMetaData::onConnectHandler(NetworkServiceContentBase*) {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  const bool loaded = binder && binder->State() && binder->State()->IsMetaDataLoaded;
  if (loaded) {
    awaiting_ = Awaiting::kNothing;
    network_->ReqLogin();
    return;
  }
  // A fetch cut short by the lost connection is over: its reply would find the files partly come.
  awaiting_ = Awaiting::kCheck;
  network_->ReqCheckData();
}

std::filesystem::path TMBControllerMetaData::PartOf(const std::filesystem::path& target) const {
  return target.string() + ".part";
}

void TMBControllerMetaData::Fail(const std::string& why) {
  engine::Log::Error("Data file sync failed: " + why);
  for (const TMBMetaData& m : metas_) {
    if (auto target = TMBExternalData::PathInFolder(folder_, m.FileName()))
      TMBExternalData::DeleteFile(PartOf(*target));
  }
  metas_.clear();
  expected_.clear();
  awaiting_ = Awaiting::kNothing;
  if (router_) {
    router_->evt_Error.Fire(TMBErrorCode::ERROR_NETWORK, TMBLocalization::Get("@NetworkError_UpdateFailed"),
                            true);
  }
}

void TMBControllerMetaData::Evt_NetworkRpyCheckData_Handler(const M_RpyCheckData* msg) {
  if (awaiting_ != Awaiting::kCheck) {
    engine::Log::Warning("Data check reply not asked for");
    return;
  }
  awaiting_ = Awaiting::kNothing;
  // A refused check lists nothing, which would read as every file being current.
  if (msg->Result() != GlobalResult::RESULT_SUCCESS) return Fail("the server refused the check");
  metas_.clear();
  expected_.clear();
  std::set<std::string> named;
  for (const auto& entry : msg->DataList()) {
    std::optional<std::filesystem::path> path = TMBExternalData::PathInFolder(folder_, entry->Filename());
    if (!path) {
      // A name with a folder part could reach outside the data folder.
      engine::Log::Error("Data file name refused: " + entry->Filename());
      continue;
    }
    // Another file collects its download under such a name: the two would replace each other.
    if (entry->Filename().ends_with(".part")) {
      engine::Log::Error("Data file name refused: " + entry->Filename());
      continue;
    }
    // A name the list gives twice is one file: asked for twice, its second replacement would find
    // nothing left to rename and fail the whole sync.
    if (!named.insert(entry->Filename()).second) continue;
    const uint32_t server = static_cast<uint32_t>(entry->Value());
    if (!TMBExternalData::ExistFile(*path)) {
      metas_.emplace_back(entry->Filename(), 0u);
    } else {
      const uint32_t local = TMBExternalData::GetHash(*path);
      if (local == server) continue;
      metas_.emplace_back(entry->Filename(), local);
    }
    expected_[entry->Filename()] = server;
  }
  if (!metas_.empty()) {
    awaiting_ = Awaiting::kFiles;
    network_->ReqGetData(metas_);
    return;
  }
  if (router_) router_->evt_MetaDataLoadingEnded.Fire();
  network_->ReqLogin();
}

void TMBControllerMetaData::Evt_NetworkNtfDataBegin_Handler(const M_NtfUpdateDataBegin* msg) {
  if (!expected_.count(msg->Filename())) {
    engine::Log::Warning("Data file not asked for: " + msg->Filename());
    return;
  }
  // Started empty, not only cleared: an empty file brings no data between its begin and its end.
  if (auto target = TMBExternalData::PathInFolder(folder_, msg->Filename())) {
    if (!TMBExternalData::WriteFileAtomic(PartOf(*target), {}))
      engine::Log::Error("Cannot write data file " + msg->Filename());
  }
}

void TMBControllerMetaData::Evt_NetworkNtfUpdateData_Handler(const M_NtfUpdateData* msg) {
  if (!expected_.count(msg->Filename())) {
    engine::Log::Warning("Data file not asked for: " + msg->Filename());
    return;
  }
  std::optional<std::filesystem::path> target = TMBExternalData::PathInFolder(folder_, msg->Filename());
  if (!target) return;
  std::ofstream out(PartOf(*target), std::ios::binary | std::ios::app);
  out.write(msg->Data().data(), static_cast<std::streamsize>(msg->Data().size()));
  if (!out) engine::Log::Error("Cannot write data file " + msg->Filename());
}

void TMBControllerMetaData::Evt_NetworkNtfDataEnd_Handler(const M_NtfUpdateDataEnd*) {}

void TMBControllerMetaData::Evt_NetworkRpyGetData_Handler(const M_RpyGetData*) {
  if (awaiting_ != Awaiting::kFiles) {
    engine::Log::Warning("Data files reply not asked for");
    return;
  }
  awaiting_ = Awaiting::kNothing;
  // Every file must have arrived whole before any replaces its target.
  for (const TMBMetaData& m : metas_) {
    std::optional<std::filesystem::path> target = TMBExternalData::PathInFolder(folder_, m.FileName());
    const std::filesystem::path part = PartOf(*target);
    if (!TMBExternalData::ExistFile(part)) return Fail(m.FileName() + " did not arrive");
    const uint32_t crc = TMBExternalData::GetHash(part);
    if (crc != expected_[m.FileName()]) return Fail(m.FileName() + " arrived with another checksum");
  }
  for (const TMBMetaData& m : metas_) {
    const std::filesystem::path target = *TMBExternalData::PathInFolder(folder_, m.FileName());
    // Written through to the disk before it takes the table's place, so that a crash leaves the old
    // table or the new one, never one renamed in before its bytes were down.
    if (!TMBExternalData::MoveFileAtomic(PartOf(target), target))
      return Fail("cannot replace " + m.FileName());
  }
  metas_.clear();
  expected_.clear();
  if (router_) router_->evt_MetaDataLoadingEnded.Fire();
  network_->ReqLogin();
}

}  // namespace tmb
