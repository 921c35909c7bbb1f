#pragma once
// A byte source for the WebSocket framing that reads from memory and keeps what is written: frames
// can be fed to the client's reader without a socket.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/https/wss_connection.h"

namespace tmb::testing {

class MemoryByteStream : public ByteStream {
 public:
  MemoryByteStream(const uint8_t* data, size_t size, std::vector<uint8_t>* written = nullptr)
      : in_(data, data + size), written_(written) {}
  size_t Read(uint8_t* buf, size_t n) override {
    n = std::min(n, in_.size() - at_);
    std::copy(in_.begin() + static_cast<std::ptrdiff_t>(at_),
              in_.begin() + static_cast<std::ptrdiff_t>(at_ + n), buf);
    at_ += n;
    return n;
  }
  // The end of the bytes reads as the end of the stream, at once.
  bool WaitReadable(double) override { return true; }
  void WriteAll(const uint8_t* data, size_t n) override {
    if (written_) written_->insert(written_->end(), data, data + n);
  }
  // The bytes not read yet.
  size_t Unread() const { return in_.size() - at_; }
  void Cancel() override {}
  void Interrupt() override {}
  void BeginClosing(std::chrono::steady_clock::time_point) override {}

 private:
  std::vector<uint8_t> in_;
  size_t at_ = 0;
  std::vector<uint8_t>* written_;
};

}  // namespace tmb::testing
