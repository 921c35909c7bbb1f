/*
 * Takes a message from raw bytes to its handler in fixed steps: type lookup, bounds check, parse,
 * observer, route. Failures before the observer mark the message as dropped, except an unknown id,
 * which is ignored; later failures are only logged.
 */
#include "net/dispatcher.h"

#include <exception>
#include <string>

#include "engine/log.h"

namespace tmb {

MessageDispatcher::MessageDispatcher(const MessageTypeTable& table) : table_(table) {
  OnMsg = [this](const Message& msg) { PrintMsg(msg); };
}

void MessageDispatcher::Drop(int32_t tag, const char* what) {
  lastDropped_ = true;
  engine::Log::Error("Dropped message " + std::to_string(tag) + ": " + what);
}

void MessageDispatcher::Dispatch(int32_t tag, std::span<const uint8_t> buff, int32_t offset, int32_t size) {
  lastDropped_ = false;
  const MessageExtension* type = table_.Find(tag);
  if (type == nullptr) return;  // ids outside the table are ignored
  // Signs are tested first because a negative value would turn huge when cast. Adding in 64 bits
  // keeps the sum of two large int32 values from wrapping past the check.
  if (offset < 0 || size < 0 || static_cast<uint64_t>(offset) + static_cast<uint64_t>(size) > buff.size()) {
    Drop(tag, "body lies outside the receive buffer");
    return;
  }
  MsgPtr<Message> msg;
  try {
    msg = type->Parse(buff.data() + offset, static_cast<size_t>(size));
  } catch (const std::exception& e) {
    Drop(tag, (std::string(type->MessageName()) + " did not parse: " + e.what()).c_str());
    return;
  }
  try {
    // If the observer throws, Route is skipped, yet LastDropped stays false because the body did
    // parse.
    OnMsg(*msg);
    Route(tag, msg);
  } catch (const std::exception& e) {
    // A failing handler ends only this message; the next one is dispatched as usual.
    engine::Log::Debug(std::string("Handler of ") + std::string(type->MessageName()) +
                       " failed: " + e.what());
  } catch (...) {
    engine::Log::Debug(std::string("Handler of ") + std::string(type->MessageName()) + " failed");
  }
}

void MessageDispatcher::Route(int32_t tag, const MsgPtr<Message>& msg) {
  auto it = handlers_.find(tag);
  if (it != handlers_.end() && it->second) it->second(msg);
}

}  // namespace tmb
