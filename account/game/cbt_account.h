#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "account/client/cancel.h"
#include "account/client/http.h"
#include "engine/component.h"
#include "engine/tasks.h"

namespace tmb::vyx {
class AccountClient;
}

namespace tmb {

// The build's settings this package reads. The boot fixes them before its first stage; tests point
// them at loopback peers. A pin replaces the certificate chain check and is loopback-only.
struct CbtAccountConfig {
  std::string gameOrigin = "https://game.tamblet.example";
  std::string pin;                                  // empty: the system's certificate checks
  std::optional<std::filesystem::path> resumePath;  // the guest record, "<no-backup>/guest.json"
  std::string version = "0.1.66";
};

struct CbtAccountState;

// The game's account bootstrap: its relay to the game service, the guest record and its markers,
// and the one long-lived object ("Tamblet account") that signs the player in at boot, links,
// switches and logs out from the options window, and renews a member's game ticket.
class CbtAccount : public engine::ComponentOf<CbtAccount> {
 public:
  CbtAccount();
  // A copy is a fresh bootstrap without a client.
  CbtAccount(const CbtAccount& o);
  ~CbtAccount() override;

  struct Options {
    bool google = false;
    std::string app;
    std::string environment;
    static std::optional<Options> Parse(const std::string& text);
  };

  struct Ticket {
    std::string endpoint, guest, token, status, error;
    int64_t expires_at = 0;
    static std::optional<Ticket> Parse(const std::string& text);
  };

  static void Configure(CbtAccountConfig config);
  static CbtAccountConfig Config();
  // Replaces how relay requests go out (tests count and hold them); nullptr restores curl.
  static void SetTransport(std::shared_ptr<vyx::HttpTransport> transport);

  // One relay request to "/cbt/account/<operation>"; the reply body or an account failure.
  static std::string Game(const std::string& operation, const std::optional<std::string>& body,
                          const vyx::CancelToken& token);

  static std::filesystem::path FileName();
  static std::filesystem::path Marker();
  static std::filesystem::path InProgress();
  static std::filesystem::path Returning();

  static std::optional<Ticket> Guest();
  static bool ReturningGuest();
  static std::optional<std::string> Expected();
  static bool Linked();

  // The member ticket of this process.
  static bool Member();
  static void SetTicket(std::optional<Ticket> ticket);
  static std::optional<Ticket> CurrentTicket();

  // Hand-over to the server connection: fills identity and credential from the member ticket.
  static bool Read(const std::string& path, std::string& identity, std::string& credential);

  // Markers: written whole through "<marker>.new" then moved into place, mode 0600.
  static void WriteMemberMarker(const std::string& identity);  // only when absent
  static void WriteLinkingMarker();
  static void WriteReturningMarker(const std::string& identity);
  static void DeleteMarker(const std::filesystem::path& marker);

  // The server connection's guest record writer: {"endpoint","guest","token"} written through
  // "<path>.new", mode 0600, then moved over the record. Skipped while a member plays.
  static void PersistResume(const std::filesystem::path& path, const std::string& endpoint,
                            const std::string& guest, const std::string& token);

  // ---- the bootstrap (cbt_bootstrap.cpp) ----

  // The boot's account stage. `hide` hides the boot's update dialog before anything is shown.
  // Called from the boot's flow thread it runs there; from the main thread it runs on a worker.
  static engine::Task<bool> StartAsync(std::function<void()> hide, engine::CancellationToken token);
  static bool Available();
  static bool Showing();
  // Start their flow and return at once; a second call while a flow runs is dropped.
  static void Manage(std::function<void()> logout);
  static void LogOut(std::function<void()> done);

  // Seams of the platform: how the account client is made (default: the installed account
  // settings with the Android sign-in), the start-up cover's reveal, and the wall clock.
  using ClientFactory = std::function<std::shared_ptr<vyx::AccountClient>(
      std::function<std::string(const std::string&, const std::string&, const vyx::CancelToken&)> relay)>;
  static void SetClientFactory(ClientFactory factory);
  static void SetIntroReveal(std::function<void()> reveal);
  static void SetClock(std::shared_ptr<vyx::Clock> clock);
  // Runs the intro reveal (the start-up cover gives way to the game's view) on the main thread and
  // waits for it; nothing when no reveal is set.
  static void RevealIntro();
  // Enters the game as the account the client holds, chosen on the full account screen: a member
  // gets its game ticket, a guest its game session in the guest record, and the device's game
  // record becomes that account's (markers of another record go). Blocks: call it off the main
  // thread.
  static void PlayAs(const std::shared_ptr<vyx::AccountClient>& client, const vyx::CancelToken& token);
  // Plugs the ticket hand-over and the resume path into the game session.
  static void InstallSession();
  // The game account was deleted: the member ticket, the account client's stored record, the guest
  // record (the resume file) and every marker go, so that the next start signs in afresh.
  static void ForgetDevice();

  static CbtAccount* CurrentObject();
  std::shared_ptr<vyx::AccountClient> client() const;
  float next_check() const;

  void Update() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<CbtAccountState> state_;
};

}  // namespace tmb
