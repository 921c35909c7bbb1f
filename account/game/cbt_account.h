#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "account/client/cancel.h"
#include "account/client/http.h"

namespace tmb {

// The build's settings this package reads. The boot fixes them before its first stage; tests point
// them at loopback peers. A pin replaces the certificate chain check and is loopback-only.
struct CbtAccountConfig {
  std::string game_origin = "https://game.tamblet.example";
  std::string pin;  // empty: the system's certificate checks
  std::optional<std::filesystem::path> resume_path;  // the guest record, "<no-backup>/guest.json"
  std::string version = "0.1.66";
};

// The game's account bootstrap: its relay to the game service, the guest record and its markers.
class CbtAccount {
 public:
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
  static void PersistResume(const std::filesystem::path& path, const std::string& endpoint, const std::string& guest,
                            const std::string& token);
};

}  // namespace tmb
