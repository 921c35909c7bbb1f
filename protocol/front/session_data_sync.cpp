// The data-check messages: the front sends them and forwards what comes back to the data-file sync.

#include "net/datacheck.tmb.h"
#include "net/dataupdate.tmb.h"
#include "protocol/front/network.h"

namespace tmb {

void TMBNetwork::ReqCheckData() {
  Send(msgid::M_ReqCheckData, *M_ReqCheckData::CreateBuilder().Build());
}

// Sends one entry per file, pairing its name with its hash. An empty list still sends a request,
// with no entries.
void TMBNetwork::ReqGetData(const std::vector<TMBMetaData>& metas) {
  auto b = M_ReqGetData::CreateBuilder();
  for (const TMBMetaData& m : metas) {
    b.AddData(CheckData::CreateBuilder().SetFilename(m.FileName()).SetValue(m.Hash()).Build());
  }
  Send(msgid::M_ReqGetData, *b.Build());
}

// Like the handlers below, this only passes the message on; without a router the reply is dropped.
// Listeners get a raw pointer while the MsgPtr keeps ownership, so they should copy whatever they
// need after the call.
void TMBNetwork::OnDispatch(const MsgPtr<M_RpyCheckData>& msg) {
  if (router) router->evt_NetworkRpyCheckData.Fire(msg.get());
}
void TMBNetwork::OnDispatch(const MsgPtr<M_NtfUpdateDataBegin>& msg) {
  if (router) router->evt_NetworkNtfDataBegin.Fire(msg.get());
}
void TMBNetwork::OnDispatch(const MsgPtr<M_NtfUpdateData>& msg) {
  if (router) router->evt_NetworkNtfUpdateData.Fire(msg.get());
}
void TMBNetwork::OnDispatch(const MsgPtr<M_NtfUpdateDataEnd>& msg) {
  if (router) router->evt_NetworkNtfDataEnd.Fire(msg.get());
}
void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetData>& msg) {
  if (router) router->evt_NetworkRpyGetData.Fire(msg.get());
}

}  // namespace tmb
