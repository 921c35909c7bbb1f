#include "core/version.h"

#include "core/text.h"

namespace tmb {

std::string TMBVersion::APP_VERSION() {
  return TMBFormat("{0}.{1}.{2}", APP_VERSION_MAJOR, APP_VERSION_MINOR, APP_VERSION_BUILD);
}

std::string TMBVersion::Label() {
  return TMBFormat("{0}: {1}", VERSION_PREPIX, APP_VERSION());
}

}  // namespace tmb
