#pragma once

// Keeps a request from going to the server a second time while its reply (request id + 1) is still
// outstanding. Some requests may go again at any time: their senders put them on the exception list.
//
// The transport's sender asks `Admit` with the request id: `Sent` means the request is now pending and
// may go out; `HeldBack` means an earlier one is still unanswered, and the hold-back has been logged.
// The sender keeps answering its own callers as it always did, and exposes the admission so that a
// caller who cares can tell the two apart. Every received message settles its pair with `PerformReply`
// after its handler has run.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/event.h"
#include "core/subscriptions.h"

namespace tmb {

class TMBGlobalEventRouter;

enum class TMBSendAdmission {
  Sent,      // recorded as pending (or exempt): hand it to the transport
  HeldBack,  // its reply is still awaited: not sent
};

class TMBGlobalPacketFilter : public TMBSubscriber {
 public:
  class TMBRequestReplyPair {
   public:
    explicit TMBRequestReplyPair(int32_t reqId) : reqId_(reqId), rpyId_(reqId + 1) {}
    int32_t ReqId() const { return reqId_; }
    int32_t RpyId() const { return rpyId_; }

   private:
    int32_t reqId_;
    int32_t rpyId_;
  };

  // Subscribes to the reconnect events of the router (which must outlive the filter or its Destroy).
  explicit TMBGlobalPacketFilter(TMBGlobalEventRouter* router);
  TMBGlobalPacketFilter(const TMBGlobalPacketFilter&) = delete;
  TMBGlobalPacketFilter& operator=(const TMBGlobalPacketFilter&) = delete;

  bool IsAvailableToSend(int32_t reqId) const;
  void PerformRequest(int32_t reqId);
  void PerformReply(int32_t rpyId);
  void AddExceptList(int32_t reqId);
  void RemoveExceptList(int32_t reqId);
  // Forgets every pending pair; the exception list stays.
  void Clear();
  // Drops the subscriptions and the pending pairs.
  void Destroy();

  void Evt_ReconnectStarted_Handler();
  void Evt_ReconnectDone_Handler(bool succeeded);

  // IsAvailableToSend, then PerformRequest; a refusal is logged and counted.
  TMBSendAdmission Admit(int32_t reqId);
  int32_t HeldBackCount() const { return heldBackCount_; }
  std::optional<int32_t> LastHeldBack() const { return lastHeldBack_; }

  const std::vector<TMBRequestReplyPair>& PendingPairs() const { return _rqlist; }
  const std::vector<TMBRequestReplyPair>& ExceptList() const { return _except; }
  bool IsExcepted(int32_t reqId) const;

 private:
  TMBGlobalEventRouter* router_;
  std::vector<TMBRequestReplyPair> _rqlist;
  std::vector<TMBRequestReplyPair> _except;
  int32_t heldBackCount_ = 0;
  std::optional<int32_t> lastHeldBack_;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
