// Addresses given on the command line, in settings and by servers: every URL reader of the client.
#include <stdexcept>

#include "account/client/http.h"
#include "engine/base/host.h"
#include "engine/web_request.h"
#include "net/https/wss_connection.h"
#include "tests/fuzz/fuzz.h"
#include "update/android/release_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = tmb::fuzz::Text(data, size);
  // The endpoint reader answers "no" for what it cannot read; it never throws.
  try {
    if (auto parts = tmb::UrlParts::Parse(text); parts && parts->port < 0)
      tmb::fuzz::Broken("a negative port was accepted");
  } catch (const std::exception&) {
    tmb::fuzz::Broken("UrlParts::Parse threw");
  }
  try {
    tmb::vyx::Uri::Parse(text);
  } catch (const std::exception&) {
  }
  try {
    tmb::upd::HttpsOrigin::Parse(text);
  } catch (const std::exception&) {
  }
  try {
    base::IsLoopbackHost(text);
  } catch (const std::exception&) {
  }
  return 0;
}
