#pragma once
// Frames on the TCP path: varint id, varint size, then the message body.

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/errors.h"
#include "net/tcp/secure_tcp_conn.h"

namespace tmb {

class MsgStreamException : public base::Error {
 public:
  using base::Error::Error;
  static MsgStreamException MalformedVarint() {
    return MsgStreamException("CodedInputStream encountered a malformed varint.");
  }
};

// A read cursor over part of a byte buffer; it does not own the bytes.
class MsgStream {
 public:
  MsgStream(const uint8_t* buffer, int offset, int length)
      : buffer_(buffer), bufferSize_(offset + length), bufferPos_(offset) {}
  int GetSize() const { return bufferSize_ - bufferPos_; }
  int GetPos() const { return bufferPos_; }
  bool ReadUInt32(uint32_t& value);
  bool ReadInt32(int32_t& value);

 private:
  const uint8_t* buffer_;
  int bufferSize_;
  int bufferPos_;
};

// Appends v as a base-128 varint of a signed 32-bit value (negative values take ten bytes).
void WriteVarint32(std::vector<uint8_t>& out, int32_t v);

class PBConn : public SecureTCPConn {
 public:
  // Called with the frame's id and its body (a range of the receive buffer, valid
  // only during the call).
  using FrameDispatch = std::function<void(int id, const uint8_t* body, int size)>;

  // Frames the receive buffer can hold after the header; larger ones fail the connection.
  static constexpr int MAX_BODY_SIZE = BUFFER_SIZE - 10;

  PBConn();
  void SetDispatch(FrameDispatch dispatch) { dispatch_ = std::move(dispatch); }
  bool HasDispatch() const { return static_cast<bool>(dispatch_); }

  // Sends one frame as one write.
  void SendMsg(int tag, std::span<const uint8_t> body);

  static std::vector<uint8_t> EncodeFrame(int tag, std::span<const uint8_t> body);

 protected:
  int onPBRecv(uint8_t* rbuff, int readCount);

 private:
  FrameDispatch dispatch_;
};

}  // namespace tmb
