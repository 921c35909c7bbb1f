#pragma once

// The client's version: the intro's label shows it and the log-in sends it to the server; and where
// the version files are.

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

  // The version and service-state files, on a primary and a fallback host. They come over HTTPS from
  // the hosts the build's settings name (the update service's), which fill these origins at start-up.
  static inline std::string fileOrigin1, fileOrigin2;
  static constexpr const char* VersionFilePath = "/tamblet/version/alpha/android/version.txt";
  static constexpr const char* ServiceStateFilePath = "/tamblet/service_state.txt";
  static std::string versionFileURL1() { return fileOrigin1 + VersionFilePath; }
  static std::string versionFileURL2() { return fileOrigin2 + VersionFilePath; }
  static std::string serviceStateFileURL1() { return fileOrigin1 + ServiceStateFilePath; }
  static std::string serviceStateFileURL2() { return fileOrigin2 + ServiceStateFilePath; }
};

}  // namespace tmb
