#pragma once
// The codec benchmark's strongest peer for JSON text to message bytes: simdjson's on-demand parser
// filling a libprotobuf message through its reflection.

#include <google/protobuf/message.h>

#include <string>
#include <string_view>

namespace bench_peer {

// Clears `message` and fills it from `text` (64-bit integers as text, as the server writes them);
// false when the text does not fit the message. `text`'s buffer must have simdjson's padding after it.
bool FillFromJson(const std::string& text, google::protobuf::Message& message);
// The same for the message of type `type` carried in a reply envelope, {"messages":[{"type", "payload"}],
// ...}: the envelope's other members are passed over, as simdjson passes over what it is not asked for.
bool FillFromEnvelope(const std::string& text, std::string_view type, google::protobuf::Message& message);
// The simdjson kernel the on-demand parser was compiled for ("haswell" with AVX2).
std::string_view OnDemandKernel();

}  // namespace bench_peer
