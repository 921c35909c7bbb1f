// The account service's replies, the game relay's options and tickets, and the record the account
// client keeps on the device.
#include <stdexcept>

#include "account/client/records.h"
#include "account/game/cbt_account.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = tmb::fuzz::Text(data, size);
  try {
    tmb::vyx::AccountReply::Parse(text);
  } catch (const std::exception&) {
  }
  try {
    tmb::vyx::ChatReply::Parse(text);
  } catch (const std::exception&) {
  }
  try {
    tmb::vyx::StoredRecord::Parse(text);
  } catch (const std::exception&) {
  }
  try {
    tmb::CbtAccount::Options::Parse(text);
  } catch (const std::exception&) {
  }
  try {
    tmb::CbtAccount::Ticket::Parse(text);
  } catch (const std::exception&) {
  }
  return 0;
}
