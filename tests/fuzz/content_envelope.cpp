// Content packs: the signed release envelope and the release it carries (read by the game's reader
// and checked by the structural rules).
#include <stdexcept>

#include "tests/fuzz/fuzz.h"
#include "update/content/file_release.h"
#include "update/support/crypto.h"

namespace {
const tmb::upd::RsaPublicKey& Key() {
  // Any well-formed key: a forged signature must be refused, never crash the reader.
  static const auto key = tmb::upd::RsaPublicKey::FromBase64(
      "waVNyhglMLsdbRMs3tYjey7ZHj9yH8sZcRdElNZJPJ1cNGC+MSAeaf7aoO7ouZl/XHwpmf2v5ZMlPNZUr0361xQnoK6z/ukj"
      "L4ryIR+e5JHFsQvstVY7/B5vk0J+y8j+KVXlzY5G3I7Ut8J2TSpaTXZ3BvhdhpACSta9o0Ab6cjLzMk19s0fYSJq4VM4rho0"
      "AE0zug0kasBMgbG68j47+e71958rSTSvh/VSC2m5Sw2YLoW7VbZyqHJjes10Zvy2Dg6P8YRjsOSyuilwNHTwZKxo9wD1sCs9"
      "xmb0W96qLMrtzStRV0EOTe5K8rNPQwoHNEfeY2wOgGyVe6aE1kMfterXQk0J4V0CTFhI8j0fpvc2HX9hjRUy5w4g4qZmjef0"
      "foRn5UbVPsjioSV72yVsmz5Pu0mBRu9wMMv5U3JS3M6t12S2oy+7Ca3q4QnEqZcgOXU1K4eLFFyKQtiEz0z9py2OHV3ZJYkI"
      "LYUqcSKHPugFrdWJQhZ6OFKGGVxnn5xp",
      "AQAB");
  return key;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tmb::upd::Bytes bytes(data, data + size);
  try {
    tmb::upd::FileRelease::Verify(bytes, Key(), tmb::upd::FileRelease::FromJson, "music", true, "Android", 57,
                                  0);
  } catch (const std::exception&) {
  }
  try {
    if (auto release = tmb::upd::FileRelease::FromJson(tmb::fuzz::Text(data, size))) release->Validate();
  } catch (const std::exception&) {
  }
  return 0;
}
