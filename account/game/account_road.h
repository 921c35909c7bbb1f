#pragma once
// The account part of the client's start-up: the account service settings the run uses (the
// shipped resource "VyxAccount", with the run's own service in place of its origin), the client's
// trust for that service, and, when the run asks for it, the full account screen: once the boot has
// made the account client it opens the scene "AccountScreen", one full-screen panel bound to that
// client, and its "Play" goes on into the house with the account chosen there.

#include <memory>
#include <string>

#include "engine/tasks.h"

namespace engine {
class Runtime;
}

namespace tmb {

namespace vyx {
class AccountLoginPanel;
}

struct AccountRoadOptions {
  // The run's account service in place of the resource's origin; empty keeps the resource's. A
  // loopback address is named by its host name, which the loopback's certificate covers.
  std::string origin;
  // The roots the account client trusts for it (a loopback service's own authority); empty: the
  // system's.
  std::string caPem;
  // "themed" (the game's skin) or "plain": the full account screen after the boot; empty: none.
  std::string screen;
};

class AccountRoad {
 public:
  static constexpr const char* kScene = "AccountScreen";

  // Before the boot starts: fills the account settings and the client's options.
  static void Install(AccountRoadOptions options);
  static AccountRoadOptions Options();

  // The scene the boot loads at its end: the account screen when asked for, else `normal`.
  static std::string NextScene(const std::string& normal);
  // The terms window is a stage of the boot, except when the full account screen asks for the terms
  // itself.
  static bool TermsAtStart();
  // Registers the scene "AccountScreen" (a scene that holds nothing when no screen was asked for).
  static void RegisterScene(engine::Runtime& rt);

  // The panel of the scene, while it stands (tests drive it as a player would).
  static vyx::AccountLoginPanel* Panel();

  // "Play": enters the game as the client's account and loads the scene "intro".
  static engine::Task<std::string> PlayAsync(engine::CancellationToken token);
};

}  // namespace tmb
