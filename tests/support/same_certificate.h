#pragma once
// Trusts exactly one certificate (a test server's), as a loopback run trusts its own server's.

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/web_request.h"

namespace tmb::testing {

class SameCertificate : public engine::CertificateHandler {
 public:
  explicit SameCertificate(std::vector<uint8_t> der) : der_(std::move(der)) {}
  bool ValidateCertificate(std::span<const uint8_t> der) override {
    return std::equal(der.begin(), der.end(), der_.begin(), der_.end());
  }

 private:
  std::vector<uint8_t> der_;
};

}  // namespace tmb::testing
