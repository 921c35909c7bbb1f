/*
 * Tracks requests from Admit to PerformReply, matching a reply by the number one above its
 * request. Admit(100) records the pair 100 and 101 and answers Sent; a second Admit(100) is
 * HeldBack until PerformReply(101) or Clear removes the pair. A reconnect clears the pending pairs
 * when it starts and when it ends; otherwise a request whose reply was lost would stay blocked.
 */
#include "core/packet_filter.h"

#include <algorithm>
#include <string>

#include "core/event_router.h"
#include "engine/log.h"

namespace tmb {

TMBGlobalPacketFilter::TMBGlobalPacketFilter(TMBGlobalEventRouter* router) : router_(router) {
  if (router_) {
    subscriptions_.On(router_->evt_ReconnectStarted, this,
                      &TMBGlobalPacketFilter::Evt_ReconnectStarted_Handler);
    subscriptions_.On(router_->evt_ReconnectDone, this, &TMBGlobalPacketFilter::Evt_ReconnectDone_Handler);
  }
}

bool TMBGlobalPacketFilter::IsExcepted(int32_t reqId) const {
  return std::any_of(_except.begin(), _except.end(), [&](const auto& p) { return p.ReqId() == reqId; });
}

bool TMBGlobalPacketFilter::IsAvailableToSend(int32_t reqId) const {
  return std::none_of(_rqlist.begin(), _rqlist.end(), [&](const auto& p) { return p.ReqId() == reqId; });
}

void TMBGlobalPacketFilter::PerformRequest(int32_t reqId) {
  if (IsExcepted(reqId)) return;
  // This keeps at most one pair per id, so PerformReply needs to erase only the first match.
  if (!IsAvailableToSend(reqId)) return;
  _rqlist.emplace_back(reqId);
}

void TMBGlobalPacketFilter::PerformReply(int32_t rpyId) {
  auto it = std::find_if(_rqlist.begin(), _rqlist.end(), [&](const auto& p) { return p.RpyId() == rpyId; });
  if (it != _rqlist.end()) _rqlist.erase(it);
}

void TMBGlobalPacketFilter::AddExceptList(int32_t reqId) {
  if (!IsExcepted(reqId)) _except.emplace_back(reqId);
  // An exempted request must never stay blocked by a pair recorded before the exemption.
  PerformReply(reqId + 1);
}

// A request sent while exempt left no pair, so the first one after the removal is admitted and
// recorded.
void TMBGlobalPacketFilter::RemoveExceptList(int32_t reqId) {
  auto it = std::find_if(_except.begin(), _except.end(), [&](const auto& p) { return p.ReqId() == reqId; });
  if (it != _except.end()) _except.erase(it);
}

void TMBGlobalPacketFilter::Clear() {
  _rqlist.clear();
}

void TMBGlobalPacketFilter::Destroy() {
  if (router_) {
    subscriptions_.Clear();
    router_ = nullptr;
  }
  Clear();
}

void TMBGlobalPacketFilter::Evt_ReconnectStarted_Handler() {
  Clear();
}

// The outcome is ignored: pending pairs are dropped after a failed reconnect as well.
void TMBGlobalPacketFilter::Evt_ReconnectDone_Handler(bool) {
  Clear();
}

TMBSendAdmission TMBGlobalPacketFilter::Admit(int32_t reqId) {
  // Exemptions need no test here: PerformRequest records no pair for an exempt id, and
  // AddExceptList drops an earlier one.
  if (!IsAvailableToSend(reqId)) {
    ++heldBackCount_;
    lastHeldBack_ = reqId;
    engine::Log::Warning("Request " + std::to_string(reqId) + " held back: its reply " +
                         std::to_string(reqId + 1) + " is still awaited");
    return TMBSendAdmission::HeldBack;
  }
  PerformRequest(reqId);
  return TMBSendAdmission::Sent;
}

}  // namespace tmb
