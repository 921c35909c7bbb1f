// The release check's answer from the update service, and the origins it is given.
#include <stdexcept>

#include "tests/fuzz/fuzz.h"
#include "update/android/release_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tmb::upd::AndroidReleaseCheck check("https://updates.example");
  const std::string text = tmb::fuzz::Text(data, size);
  try {
    check.ReadNotice(text, "com.tamblet.zurove.cbt", 57);
  } catch (const std::exception&) {
  }
  try {
    tmb::upd::HttpsOrigin::Parse(text);
  } catch (const std::exception&) {
  }
  return 0;
}
