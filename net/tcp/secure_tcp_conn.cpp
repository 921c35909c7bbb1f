#include "net/tcp/secure_tcp_conn.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace tmb {

const char* CipherStateName(CipherState s) {
  switch (s) {
    case CipherState::STATE_INIT:
      return "STATE_INIT";
    case CipherState::STATE_BEGIN:
      return "STATE_BEGIN";
    case CipherState::STATE_RECEIVED_KEY:
      return "STATE_RECEIVED_KEY";
    case CipherState::STATE_SENT_KEY:
      return "STATE_SENT_KEY";
  }
  return "UNKNOWN";
}

SecureTCPConn::SecureTCPConn() = default;

CipherState SecureTCPConn::State() const {
  std::lock_guard lock(Lock());
  return cipherState_;
}

bool SecureTCPConn::CipherEnabled() const {
  std::lock_guard lock(Lock());
  return cipherEnabled_;
}

void SecureTCPConn::cipherBegin() {
  std::lock_guard lock(Lock());
  if (cipherState_ == CipherState::STATE_INIT) {
    cipherEnabled_ = false;
    cipherState_ = CipherState::STATE_BEGIN;
  }
}

void SecureTCPConn::cipherEnd() {
  std::lock_guard lock(Lock());
  cipherState_ = CipherState::STATE_INIT;
  encodeIndex_ = decodeIndex_ = 0;
  decodedReceiveLen_ = 0;
  OPENSSL_cleanse(serverKey_.data(), serverKey_.size());
  OPENSSL_cleanse(clientKey_.data(), clientKey_.size());
}

uint8_t SecureTCPConn::cipherCalcChecksum(const uint8_t* data, int len) {
  uint8_t x = 0;
  for (int i = 0; i < len; ++i) x ^= data[i];
  return x;
}

bool SecureTCPConn::cipherFillL(uint8_t* data, int len) {
  if (len < COMMON_KEY_LENGTH) return false;
  std::copy(data, data + COMMON_KEY_LENGTH, serverKey_.begin());
  cipherEnabled_ = (cipherCalcChecksum(serverKey_.data(), COMMON_KEY_LENGTH) & 1) == 1;
  // The client's key must not be predictable from the connect time.
  if (RAND_bytes(clientKey_.data(), COMMON_KEY_LENGTH) != 1)
    throw std::runtime_error("secure random source failed");
  decodedReceiveLen_ = 0;
  cipherState_ = CipherState::STATE_RECEIVED_KEY;
  return true;
}

void SecureTCPConn::cipherMergeKeyL() {
  for (int i = 0; i < ENCODING_KEY_LENGTH; ++i) {
    encodeKey_[i] = serverKey_[i] ^ clientKey_[i];
    decodeKey_[i] = serverKey_[ENCODING_KEY_LENGTH + i] ^ clientKey_[ENCODING_KEY_LENGTH + i];
  }
  encodeIndex_ = decodeIndex_ = 0;
}

void SecureTCPConn::cipherEncodeL(uint8_t* data, int offset, int len) {
  if (!cipherEnabled_) return;
  for (int i = offset; i < offset + len; ++i) {
    uint8_t c = encodeKey_[encodeIndex_] ^ data[i];
    data[i] = c;
    encodeKey_[encodeIndex_] = c;
    encodeIndex_ = (encodeIndex_ + 1) % ENCODING_KEY_LENGTH;
  }
}

void SecureTCPConn::cipherDecodeL(uint8_t* data, int offset, int len) {
  if (!cipherEnabled_) return;
  for (int i = offset; i < offset + len; ++i) {
    uint8_t c = data[i];
    uint8_t k = decodeKey_[decodeIndex_];
    decodeKey_[decodeIndex_] = c;
    data[i] = k ^ c;
    decodeIndex_ = (decodeIndex_ + 1) % ENCODING_KEY_LENGTH;
  }
}

void SecureTCPConn::onConnect() {
  // Every connection begins its own key exchange, whatever the last one left behind.
  cipherEnd();
  cipherBegin();
}

void SecureTCPConn::onDisconnect() {
  cipherEnd();
  TCPConn::onDisconnect();
}

void SecureTCPConn::Disconnect() {
  std::lock_guard lock(Lock());
  // The handlers hear of a connection only with the server's key: one given up before it ends unseen,
  // as an attempt under way does (told of its end, a recovery would count a loss it never had).
  const bool announced = cipherState_ != CipherState::STATE_BEGIN;
  cipherEnd();
  if (announced)
    TCPConn::Disconnect();
  else
    DropUnannounced();
}

int SecureTCPConn::onSecureRecv(uint8_t* buf, int readCount) {
  return TCPConn::onRecv(buf, readCount);
}

int SecureTCPConn::processDataL(uint8_t* buf, int readCount) {
  if (decodedReceiveLen_ < readCount) cipherDecodeL(buf, decodedReceiveLen_, readCount - decodedReceiveLen_);
  decodedReceiveLen_ = readCount;
  int consumed = onSecureRecv(buf, readCount);
  decodedReceiveLen_ -= consumed;
  if (decodedReceiveLen_ < 0) decodedReceiveLen_ = 0;
  return consumed;
}

int SecureTCPConn::onRecv(uint8_t* buf, int readCount) {
  std::lock_guard lock(Lock());
  switch (cipherState_) {
    case CipherState::STATE_BEGIN: {
      if (!cipherFillL(buf, readCount)) return 0;
      // Taken before the client's key went out (the handlers below may send it): no key scrambled them.
      decodedReceiveLen_ = readCount - COMMON_KEY_LENGTH;
      try {
        if (!OnConnectCallback.Empty()) OnConnectCallback.Call();
      } catch (const std::exception& e) {
        // Left in the buffer, the key would be read as frames next time; told again, the handlers that
        // already heard of the connect would hear of it twice.
        FailConnection(std::string("connect handler failed: ") + e.what());
        return readCount;
      }
      if (readCount == COMMON_KEY_LENGTH) return COMMON_KEY_LENGTH;
      // The connect handlers may have ended the connection.
      if (cipherState_ == CipherState::STATE_INIT) return readCount;
      return COMMON_KEY_LENGTH + processDataL(buf + COMMON_KEY_LENGTH, readCount - COMMON_KEY_LENGTH);
    }
    case CipherState::STATE_RECEIVED_KEY:
      // The server cannot scramble for a key it does not have yet: until the client's goes out, what it
      // sends comes as it is.
      decodedReceiveLen_ = readCount;
      return processDataL(buf, readCount);
    case CipherState::STATE_SENT_KEY:
      return processDataL(buf, readCount);
    case CipherState::STATE_INIT:
    default:
      throw std::runtime_error(std::string("unexcepted OnRecv state : ") + CipherStateName(cipherState_) +
                               " : " + std::to_string(decodedReceiveLen_) + " : " +
                               std::to_string(readCount));
  }
}

void SecureTCPConn::Write(uint8_t* data, int offset, int len) {
  std::unique_lock lock(Lock());
  if (cipherState_ == CipherState::STATE_SENT_KEY) {
    cipherEncodeL(data, offset, len);
    TCPConn::Write(data, offset, len);
    return;
  }
  if (cipherState_ == CipherState::STATE_RECEIVED_KEY) {
    std::array<uint8_t, COMMON_KEY_LENGTH> key = clientKey_;
    TCPConn::Write(key.data(), 0, COMMON_KEY_LENGTH);
    OPENSSL_cleanse(key.data(), key.size());
    cipherMergeKeyL();
    cipherState_ = CipherState::STATE_SENT_KEY;
    cipherEncodeL(data, offset, len);
    TCPConn::Write(data, offset, len);
    return;
  }
  throw std::runtime_error("Not Connected yet!!!!");
}

}  // namespace tmb
