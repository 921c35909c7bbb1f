#pragma once

// The protocol's fixed table of message ids: every message the client and the game server exchange,
// with the id both sides agree on. The registry generated from the schema files must match it.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tmb {

struct MessageTableEntry {
  int32_t id;
  std::string_view name;
};

enum class MessageKind { kRequest, kReply, kNotification };

// All 254 messages in id order.
const std::vector<MessageTableEntry>& MessageTable();
std::optional<std::string_view> MessageTableName(int32_t id);
// By the name's prefix: "M_Req", "M_Rpy" or "M_Ntf".
MessageKind MessageKindOf(std::string_view name);

}  // namespace tmb
