#pragma once

// Turns each received message (id and body bytes) into a typed message and hands it to the observer
// and then to the handler for its type. Bad input never leaves Dispatch: a body that does not parse
// is dropped with a logged error, and a throwing observer or handler ends only that message.

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>

#include "net/message.h"
#include "net/registry.h"

namespace tmb {

class MessageDispatcher {
 public:
  using OnMsg_t = std::function<void(const Message& msg)>;
  using Handler = std::function<void(const MsgPtr<Message>& msg)>;

  explicit MessageDispatcher(const MessageTypeTable& table);
  virtual ~MessageDispatcher() = default;
  MessageDispatcher(const MessageDispatcher&) = delete;
  MessageDispatcher& operator=(const MessageDispatcher&) = delete;

  // The observer, run before the typed handler. Never empty: it starts as PrintMsg.
  OnMsg_t OnMsg;
  void PrintMsg(const Message&) {}

  // Registers the handler of one message type, replacing an earlier one.
  template <class M>
  void Handle(std::function<void(const MsgPtr<M>&)> handler) {
    handlers_[M::MsgFieldNumber] = [h = std::move(handler)](const MsgPtr<Message>& msg) {
      h(std::static_pointer_cast<const M>(msg));
    };
  }
  void Handle(int32_t id, Handler handler) { handlers_[id] = std::move(handler); }
  void Unhandle(int32_t id) { handlers_.erase(id); }

  // The body is the `size` bytes of `buff` from `offset`; nothing outside them is read.
  virtual void Dispatch(int32_t tag, std::span<const uint8_t> buff, int32_t offset, int32_t size);
  void Dispatch(int32_t tag, std::span<const uint8_t> body) {
    Dispatch(tag, body, 0, static_cast<int32_t>(body.size()));
  }

  const MessageTypeTable& Table() const { return table_; }
  // Whether the last message dispatched was dropped (its body lay outside the buffer or did not parse):
  // the sender of the matching request then releases it, as no reply will be handled.
  bool LastDropped() const { return lastDropped_; }

 protected:
  // Calls the handler for the message's type; derived dispatchers add their own routes.
  virtual void Route(int32_t tag, const MsgPtr<Message>& msg);

 private:
  void Drop(int32_t tag, const char* what);

  const MessageTypeTable& table_;
  std::unordered_map<int32_t, Handler> handlers_;
  bool lastDropped_ = false;
};

}  // namespace tmb
