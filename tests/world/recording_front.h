#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "protocol/front/network.h"

namespace tmb::testing {

// The network front with its transport replaced: every request it would send is noted.
class RecordingFront : public TMBNetwork {
 public:
  explicit RecordingFront(std::vector<int32_t>* sent) : TMBNetwork(nullptr), sent_(sent) {}
  bool Send(int32_t id, const Message& msg) override {
    sent_->push_back(id);
    messages.emplace_back(id, msg.ToByteArray());
    return true;
  }
  bool LastSendWentOut() const override { return true; }
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> messages;

 private:
  std::vector<int32_t>* sent_;
};

}  // namespace tmb::testing
