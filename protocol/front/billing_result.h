#pragma once

// One store purchase as the bridge reports it to the server: the receipt of a completed purchase,
// or the empty receipt of a failed or cancelled one.

#include <cstdint>
#include <string>

namespace tmb {

struct TMBBillingResultParam {
  int32_t cashShopId = 0;
  std::string orderid;
  std::string packageName;
  std::string productId;
  int64_t purchaseTime = 0;
  std::string purchaseState;
  std::string developerPayload;  // never filled: the store's payload is not ours to read
  std::string token;
  std::string signature;
  bool success = false;
};

}  // namespace tmb
