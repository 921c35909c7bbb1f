#include "net/tcp/pb_conn.h"

namespace tmb {

bool MsgStream::ReadUInt32(uint32_t& value) {
  value = 0;
  if (bufferPos_ >= bufferSize_) return false;
  uint8_t b = buffer_[bufferPos_++];
  if (b < 0x80) {
    value = b;
    return true;
  }
  uint32_t result = b & 0x7F;
  for (int shift = 7; shift <= 28; shift += 7) {
    if (bufferPos_ >= bufferSize_) return false;
    b = buffer_[bufferPos_++];
    result |= static_cast<uint32_t>(b & 0x7F) << shift;
    if (b < 0x80) {
      value = result;
      return true;
    }
  }
  // Ten-byte form of a negative number: the high bits are dropped.
  for (int i = 0; i < 5; ++i) {
    if (bufferPos_ >= bufferSize_) return false;
    b = buffer_[bufferPos_++];
    if (b < 0x80) {
      value = result;
      return true;
    }
  }
  throw MsgStreamException::MalformedVarint();
}

bool MsgStream::ReadInt32(int32_t& value) {
  uint32_t u;
  if (!ReadUInt32(u)) return false;
  value = static_cast<int32_t>(u);
  return true;
}

void WriteVarint32(std::vector<uint8_t>& out, int32_t v) {
  uint64_t u = static_cast<uint64_t>(static_cast<int64_t>(v));
  while (u >= 0x80) {
    out.push_back(static_cast<uint8_t>(u | 0x80));
    u >>= 7;
  }
  out.push_back(static_cast<uint8_t>(u));
}

PBConn::PBConn() {
  OnRecvCallback.Add([this](uint8_t* buf, int len) { return onPBRecv(buf, len); });
}

std::vector<uint8_t> PBConn::EncodeFrame(int tag, std::span<const uint8_t> body) {
  std::vector<uint8_t> out;
  out.reserve(body.size() + 10);
  WriteVarint32(out, tag);
  WriteVarint32(out, static_cast<int32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void PBConn::SendMsg(int tag, std::span<const uint8_t> body) {
  auto frame = EncodeFrame(tag, body);
  Write(frame.data(), 0, static_cast<int>(frame.size()));
}

int PBConn::onPBRecv(uint8_t* rbuff, int readCount) {
  int offset = 0;
  const bool live = Connected();
  try {
    while (offset < readCount) {
      MsgStream stream(rbuff, offset, readCount - offset);
      int32_t id = 0, size = 0;
      if (!stream.ReadInt32(id)) break;
      if (!stream.ReadInt32(size)) break;
      if (size < 0 || size > MAX_BODY_SIZE) {
        // Such a frame can never be read; waiting for it would stall the connection.
        FailConnection("invalid frame size " + std::to_string(size) + " for message " + std::to_string(id));
        return readCount;
      }
      int p = stream.GetPos();
      if (readCount - p < size) break;
      if (dispatch_) dispatch_(id, rbuff + p, size);
      offset = p + size;
      // A handler that ended the connection (or began a new one) ends its stream here: what the old
      // connection sent after it must not reach the handlers.
      if (live && !Connected()) return readCount;
    }
  } catch (const MsgStreamException& e) {
    FailConnection(e.what());
    return readCount;
  } catch (const std::exception& e) {
    // Frames dispatched so far must not be dispatched again.
    FailConnection(std::string("frame dispatch failed: ") + e.what());
    return readCount;
  }
  return offset;
}

}  // namespace tmb
