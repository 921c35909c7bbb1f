#pragma once
// A loopback HTTPS update and content server for tests: serves files by path with byte ranges, and
// fails on demand (cut connections, wrong ranges, oversize or slow answers). It uses the run's
// loopback certificate; connections are served raw so that a reply can be cut at any byte.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/base64.h"
#include "engine/base/hash.h"

namespace tmb::updserver {

struct Fault {
  std::optional<int64_t> cut_after{};          // close the connection after this many body bytes
  std::optional<std::string> content_range{};  // send this Content-Range instead of the right one
  bool ignore_range = false;                   // answer 200 with the whole file
  bool hold = false;                           // wait for Release() before answering
  std::optional<int> status{};                 // answer this status with an empty body
  int times = 1;                               // how many requests it applies to
  std::vector<std::pair<std::string, std::string>> headers{};  // extra reply headers (say, Content-Encoding)
  std::optional<int64_t> pad_to{};  // oversize: the body is padded with bytes up to this length
  bool no_length = false;           // send no Content-Length; the body ends with the connection
  bool bad_signature = false;       // flip one byte of an envelope's signature part
  bool flip_byte = false;           // flip the middle byte of the body (a damaged download)
};

struct Seen {
  std::string path;
  std::string range;
  std::string accept_encoding;
};

class UpdateServer {
 public:
  UpdateServer();
  ~UpdateServer();
  std::string Origin() const;
  const std::string& CertificatePem() const;
  const std::string& CertificateSha256() const;

  void Put(const std::string& path, std::string body, std::string content_type = "application/octet-stream");
  void Remove(const std::string& path);
  void AddFault(const std::string& path, Fault fault);
  void Release();  // lets held replies go
  std::vector<Seen> Requests() const;
  int Count(const std::string& path) const;
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// RSA test keys and signed envelopes, made with OpenSSL at test time.
struct TestSigner {
  TestSigner(int bits = 3072);
  ~TestSigner();
  std::string ModulusBase64() const;
  std::string ExponentBase64() const;
  // "<payload b64>.<signature b64>"
  std::string Envelope(const std::string& payload_json) const;
  std::vector<uint8_t> Sign(const std::string& data) const;

 private:
  void* key_;
};

using base::Sha256Hex;
inline std::string Base64(const std::string& data) {
  return base::Base64Encode(data);
}

}  // namespace tmb::updserver
