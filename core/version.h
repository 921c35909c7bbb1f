#pragma once

// The client's version: the intro's label shows it and the log-in sends it to the server.

#include <string>

namespace tmb {

struct TMBVersion {
  static constexpr const char* VERSION_PREPIX = "DEV";
  static constexpr int APP_VERSION_MAJOR = 1;
  static constexpr int APP_VERSION_MINOR = 3;
  static constexpr int APP_VERSION_BUILD = 4;
  // "1.3.4".
  static std::string APP_VERSION();
  // "DEV: 1.3.4", the intro's version label.
  static std::string Label();
};

}  // namespace tmb
