#pragma once
// The build's fixed settings. They are read as constants by the game; tests and staging set them
// through Set() without changing code.

#include <optional>
#include <string>

#include "engine/base/http.h"

namespace tmb::upd {

struct CbtSettings {
  std::string package = "com.tamblet.zurove.cbt";
  std::string updates = "https://update.tamblet.co.kr";
  std::string content;  // empty: updates + "/content/tamblet-zurove/"
  std::string pin;      // certificate pin of the update and content server; empty in release builds
  std::string modulus;  // Base64, the content publisher's RSA modulus (3072 bits)
  std::string exponent = "AQAB";
  std::string game = "https://game.tamblet.co.kr";
  // Certificate pin of the game service's account relay, which may be another host than the
  // content's; empty in release builds.
  std::string gamePin;
  // PEM roots trusted in place of the system store (test runs only; empty in release builds).
  std::string caPem;
};

class CbtConfig {
 public:
  // A copy: a reference would race with Set() on another thread.
  static CbtSettings Get();
  static void Set(CbtSettings settings);
  static void Reset();

  static std::string Package() { return Get().package; }
  static std::string Updates() { return Get().updates; }
  static std::string Content();
  static std::string Pin() { return Get().pin; }
  static std::string Modulus() { return Get().modulus; }
  static std::string Exponent() { return Get().exponent; }
  static std::string Game() { return Get().game; }
  static std::string GamePin() { return Get().gamePin; }
  // How the update and content server is trusted, the same for each of its requests: the build's
  // roots in place of the system's, and its pin, which stands in for the chain (a loopback server's).
  static base::HttpTrust UpdatesTrust();
};

// The guest record path, fixed by the boot before its first stage.
class ZuroveCbtGate {
 public:
  static std::optional<std::string> ResumePath();
  static void SetResumePath(std::optional<std::string> path);
};

}  // namespace tmb::upd
