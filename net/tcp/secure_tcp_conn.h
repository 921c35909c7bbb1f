#pragma once
// Scrambles the TCP byte stream in both directions with keys exchanged at the
// start of each connection: the server sends 128 key bytes first, the client
// answers with its own 128 in front of its first message, and each direction
// runs a 64-byte cipher-feedback key derived from both.

#include <array>
#include <stdexcept>

#include "net/tcp/tcp_conn.h"

namespace tmb {

enum class CipherState : int32_t {
  STATE_INIT = 0,
  STATE_BEGIN = 1,
  STATE_RECEIVED_KEY = 2,
  STATE_SENT_KEY = 3,
};
const char* CipherStateName(CipherState s);

class SecureTCPConn : public TCPConn {
 public:
  static constexpr int COMMON_KEY_LENGTH = 128;
  static constexpr int ENCODING_KEY_LENGTH = 64;

  SecureTCPConn();
  void Disconnect() override;
  // Scrambles data[offset, offset+len) in place, then writes it.
  void Write(uint8_t* data, int offset, int len) override;

  CipherState State() const;
  bool CipherEnabled() const;

 protected:
  void onConnect() override;
  void onDisconnect() override;
  int onRecv(uint8_t* buf, int readCount) override;

  // Handed the descrambled bytes; answers how many were consumed.
  virtual int onSecureRecv(uint8_t* buf, int readCount);

 private:
  void cipherBegin();
  void cipherEnd();
  bool cipherFillL(uint8_t* data, int len);
  static uint8_t cipherCalcChecksum(const uint8_t* data, int len);
  void cipherMergeKeyL();
  void cipherEncodeL(uint8_t* data, int offset, int len);
  void cipherDecodeL(uint8_t* data, int offset, int len);
  int processDataL(uint8_t* buf, int readCount);

  std::array<uint8_t, COMMON_KEY_LENGTH> serverKey_{};
  std::array<uint8_t, COMMON_KEY_LENGTH> clientKey_{};
  std::array<uint8_t, ENCODING_KEY_LENGTH> encodeKey_{};
  std::array<uint8_t, ENCODING_KEY_LENGTH> decodeKey_{};
  int encodeIndex_ = 0;
  int decodeIndex_ = 0;
  CipherState cipherState_ = CipherState::STATE_INIT;
  bool cipherEnabled_ = false;
  int decodedReceiveLen_ = 0;
};

}  // namespace tmb
