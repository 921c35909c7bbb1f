#pragma once
// The network front with its transport replaced: every request it would send is noted, in order, as
// its id and its bytes. A test cuts the line with `connected` (the send fails) or holds a request back
// with `heldBack` (it was taken but did not go out).

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "protocol/front/network.h"

namespace tmb::testing {

class RecordingFront : public TMBNetwork {
 public:
  RecordingFront() : TMBNetwork(nullptr) {}
  // Also notes each id into `*ids`, which a fixture can hand to tests that count requests without
  // including the front's header.
  explicit RecordingFront(std::vector<int32_t>* ids) : TMBNetwork(nullptr), ids_(ids) {}
  bool Send(int32_t id, const Message& msg) override {
    if (ids_) ids_->push_back(id);
    sent.emplace_back(id, msg.ToByteArray());
    return connected;
  }
  bool LastSendWentOut() const override { return connected && !heldBack; }

  // The ids of the requests sent, in order.
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    for (const auto& [id, bytes] : sent) ids.push_back(id);
    return ids;
  }
  size_t Count(int32_t id) const {
    return static_cast<size_t>(
        std::count_if(sent.begin(), sent.end(), [id](const auto& s) { return s.first == id; }));
  }
  // Request i as its message; throws when there is none.
  template <class M>
  MsgPtr<M> Sent(size_t i) const {
    return M::ParseFrom(std::span<const uint8_t>(sent.at(i).second));
  }
  template <class M>
  MsgPtr<M> Last() const {
    return Sent<M>(sent.size() - 1);
  }
  // Request i's bytes in upper-case hexadecimal, a space between bytes ("08 0C").
  std::string Hex(size_t i) const {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : sent.at(i).second) {
      if (!out.empty()) out += ' ';
      out += digits[b >> 4];
      out += digits[b & 15];
    }
    return out;
  }
  std::string LastHex() const { return Hex(sent.size() - 1); }
  // Every request of that id, in order.
  template <class M>
  std::vector<MsgPtr<M>> All(int32_t id) const {
    std::vector<MsgPtr<M>> out;
    for (const auto& [i, bytes] : sent)
      if (i == id) out.push_back(M::ParseFrom(std::span<const uint8_t>(bytes)));
    return out;
  }

  std::vector<std::pair<int32_t, std::vector<uint8_t>>> sent;
  bool connected = true, heldBack = false;

 private:
  std::vector<int32_t>* ids_ = nullptr;
};

}  // namespace tmb::testing
