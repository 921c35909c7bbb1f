/*
 * Sends account operations to the game service over HTTP and keeps, in small files beside one
 * configured path, which game record this device belongs to. The settings, the transport and the
 * member ticket live in process-wide variables behind one mutex; the guest record and markers live
 * on disk and are read afresh at each question. Configure must supply a resume path first, since
 * the file functions build their names from it. Game draws its bearer token from the ticket or the
 * guest record, Expected turns the markers into the identity a sign-in must match, and Read passes
 * the ticket to the server connection.
 */
#include "account/game/cbt_account.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "account/android/account_storage.h"
#include "account/client/errors.h"
#include "account/client/records.h"
#include "account/client/secret.h"
#include "engine/log.h"

namespace tmb {

using vyx::AccountException;

namespace {

// Guards the three variables below. It is not recursive, so Config, Member, CurrentTicket and
// SetTicket must not be called while it is held.
std::mutex g_cbtAccountMutex;
CbtAccountConfig g_config;
std::shared_ptr<vyx::HttpTransport> g_transport;
std::optional<CbtAccount::Ticket> g_ticket;

// Damaged guest records kept aside at most; a later one takes the last name.
constexpr int kDamagedRecordsKept = 20;

// nullopt means the file could not be opened; an empty file gives an empty string, so callers can
// tell absent from empty.
std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::filesystem::path Beside(const char* suffix) {
  return std::filesystem::path(CbtAccount::FileName().string() + suffix);
}

// A damaged guest record still holds the guest's token, the one way back to that guest's game record:
// it is moved aside beside the record, private as the record is, rather than deleted. The log names
// the files only, never what they hold.
void KeepDamagedRecordAside(const std::filesystem::path& record) {
  // Names are tried as ".damaged", ".damaged-2" and so on up to ".damaged-20". If all are taken
  // the loop ends with the last one still in aside, and the rename replaces that file.
  std::filesystem::path aside;
  for (int n = 1; n <= kDamagedRecordsKept; ++n) {
    aside = record.string() + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
    std::error_code ec;
    // symlink_status looks at the link itself, so a link with no target still counts as a taken
    // name.
    if (!std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) break;
  }
  // Private before it takes its new name, whatever mode the damage left it with.
  if (::chmod(record.c_str(), 0600) != 0 || ::rename(record.c_str(), aside.c_str()) != 0) {
    // errno is saved at once, because building the message may allocate and change it.
    const int error = errno;
    engine::Log::Error("The guest record " + record.filename().string() +
                       " is damaged and could not be kept aside (" + std::strerror(error) +
                       "); starting as a new guest");
    return;
  }
  engine::Log::Warning("The guest record " + record.filename().string() + " is damaged; kept aside as " +
                       aside.filename().string() + "; starting as a new guest");
}

void WriteMarker(const std::filesystem::path& marker, const std::string& text) {
  std::filesystem::path staged = marker.string() + ".new";
  android::WritePrivateFileAtomic(staged, text);
  // The rename replaces the marker in one step, so a reader sees the old text or the new, not a
  // half-written one.
  if (::rename(staged.c_str(), marker.c_str()) != 0)
    vyx::ThrowSystemError(errno, "Cannot move " + staged.string());
}

}  // namespace

std::optional<CbtAccount::Options> CbtAccount::Options::Parse(const std::string& text) {
  auto o = vyx::json_read::Object(text);
  if (!o) return std::nullopt;
  return Options{vyx::json_read::Bool(*o, "google"), vyx::json_read::Text(*o, "app"),
                 vyx::json_read::Text(*o, "environment")};
}

std::optional<CbtAccount::Ticket> CbtAccount::Ticket::Parse(const std::string& text) {
  auto o = vyx::json_read::Object(text);
  if (!o) return std::nullopt;
  using namespace vyx::json_read;
  return Ticket{Text(*o, "endpoint"), Text(*o, "guest"), Text(*o, "token"),
                Text(*o, "status"),   Text(*o, "error"), Int(*o, "expires_at")};
}

void CbtAccount::Configure(CbtAccountConfig config) {
  std::lock_guard lock(g_cbtAccountMutex);
  g_config = std::move(config);
}

CbtAccountConfig CbtAccount::Config() {
  std::lock_guard lock(g_cbtAccountMutex);
  return g_config;
}

void CbtAccount::SetTransport(std::shared_ptr<vyx::HttpTransport> transport) {
  std::lock_guard lock(g_cbtAccountMutex);
  g_transport = std::move(transport);
}

std::filesystem::path CbtAccount::FileName() {
  // Without a resume path this throws, and so do the marker names, which are built through Beside.
  auto path = Config().resumePath;
  if (!path) throw vyx::InvalidOperationError("The guest record path is not set");
  return *path;
}
std::filesystem::path CbtAccount::Marker() {
  return Beside(".member");
}
std::filesystem::path CbtAccount::InProgress() {
  return Beside(".linking");
}
std::filesystem::path CbtAccount::Returning() {
  return Beside(".returning");
}

bool CbtAccount::Linked() {
  return std::filesystem::exists(Marker());
}

std::optional<CbtAccount::Ticket> CbtAccount::Guest() {
  auto text = ReadWhole(FileName());
  if (!text) return std::nullopt;
  // The raw text holds the token too, so it is wiped on each way out, the throw at the end
  // included.
  vyx::WipeOnExit guard(*text);
  std::optional<Ticket> record;
  try {
    record = Ticket::Parse(*text);
  } catch (const vyx::JsonError&) {
  }
  if (!record) {
    // Torn, or not a record at all (a name holding another kind of value): no guest can be read
    // from it, so the device starts as a new guest, the damaged record kept aside.
    KeepDamagedRecordAside(FileName());
    return std::nullopt;
  }
  // A record that parses but names another origin, has no guest or has a token of another length
  // than 43 is left in place and reported by the throw. That differs from a torn record, which is
  // moved aside and counts as no guest.
  if (record->endpoint == Config().gameOrigin + "/api/v1/game/request" && !record->guest.empty() &&
      record->token.size() == 43)
    return record;
  throw vyx::InvalidDataError("Invalid local guest record");
}

// True while a confirmed or pending restore waits for the next start: the marker must name the
// guest still in the record. A member or linking marker outranks it, so a leftover returning
// marker has no effect beside them.
bool CbtAccount::ReturningGuest() {
  if (std::filesystem::exists(Marker()) || std::filesystem::exists(InProgress())) return false;
  auto returning = ReadWhole(Returning());
  if (!returning) return false;
  auto guest = Guest();
  return guest && *returning == guest->guest;
}

// The member marker wins over the guest record. nullopt accepts whichever identity the service
// returns, which a returning guest needs, as the chosen account's record differs from the one on
// disk.
std::optional<std::string> CbtAccount::Expected() {
  if (auto member = ReadWhole(Marker())) return member;
  if (ReturningGuest()) return std::nullopt;
  if (auto guest = Guest()) return guest->guest;
  return std::nullopt;
}

bool CbtAccount::Member() {
  std::lock_guard lock(g_cbtAccountMutex);
  return g_ticket.has_value();
}

void CbtAccount::SetTicket(std::optional<Ticket> ticket) {
  std::lock_guard lock(g_cbtAccountMutex);
  // The old token is wiped in place first, since assigning over it would not clear its characters.
  if (g_ticket) vyx::Wipe(g_ticket->token);
  g_ticket = std::move(ticket);
}

std::optional<CbtAccount::Ticket> CbtAccount::CurrentTicket() {
  std::lock_guard lock(g_cbtAccountMutex);
  // Returns a copy, so a caller may wipe the token it got without touching the stored ticket.
  return g_ticket;
}

bool CbtAccount::Read(const std::string& path, std::string& identity, std::string& credential) {
  auto ticket = CurrentTicket();
  auto resume = Config().resumePath;
  if (!ticket || !resume || path != resume->string()) return false;
  // An empty identity is a connection not yet bound to anyone. Once bound, it may receive a
  // renewed token for the same guest but not another guest's.
  if (!identity.empty() && identity != ticket->guest)
    throw vyx::InvalidOperationError("Refusing a live account switch");
  // Compared before the overwrite; the result tells the caller whether the credential is a new
  // one.
  bool changed = credential != ticket->token;
  identity = ticket->guest;
  credential = ticket->token;
  return changed;
}

void CbtAccount::WriteMemberMarker(const std::string& identity) {
  // An existing marker is left as it is, so the identity it names lasts until the marker is
  // deleted.
  if (std::filesystem::exists(Marker())) return;
  WriteMarker(Marker(), identity);
}
void CbtAccount::WriteLinkingMarker() {
  WriteMarker(InProgress(), "1");
}
void CbtAccount::WriteReturningMarker(const std::string& identity) {
  WriteMarker(Returning(), identity);
}
void CbtAccount::DeleteMarker(const std::filesystem::path& marker) {
  std::error_code ec;
  // Removing a file that is not there sets no error, so deleting an absent marker succeeds; other
  // failures throw and stop the caller's next step.
  std::filesystem::remove(marker, ec);
  if (ec) vyx::ThrowSystemError(ec.value(), "Cannot delete " + marker.string());
}

void CbtAccount::PersistResume(const std::filesystem::path& path, const std::string& endpoint,
                               const std::string& guest, const std::string& token) {
  auto resume = Config().resumePath;
  // With a member ticket set, the connection's credentials are the member's; writing them here
  // would replace the guest's own token on disk.
  if (Member() && resume && path == *resume) return;
  vyx::OrderedJson j;
  j["endpoint"] = endpoint;
  j["guest"] = guest;
  j["token"] = token;
  std::string text = j.dump();
  vyx::WipeOnExit guard(text);
  std::filesystem::path staged = path.string() + ".new";
  android::WritePrivateFileAtomic(staged, text);
  if (::rename(staged.c_str(), path.c_str()) != 0)
    vyx::ThrowSystemError(errno, "Cannot move " + staged.string());
}

std::string CbtAccount::Game(const std::string& operation, const std::optional<std::string>& body,
                             const vyx::CancelToken& token) {
  static const std::set<std::string> kOperations{"guest", "status", "redeem", "enter", "logout", "options"};
  if (!kOperations.count(operation)) throw AccountException("unsupported_operation");
  CbtAccountConfig config = Config();
  std::shared_ptr<vyx::HttpTransport> transport;
  {
    // The pointer is copied under the lock and used after it, so a slow request does not hold up
    // other callers and a later SetTransport cannot free the transport in use.
    std::lock_guard lock(g_cbtAccountMutex);
    transport = g_transport;
  }
  if (!transport) transport = std::make_shared<vyx::CurlTransport>(vyx::TlsTrust{"", config.pin});

  vyx::HttpRequest request;
  request.method = operation == "options" ? "GET" : "POST";
  request.url = config.gameOrigin + "/cbt/account/" + operation;
  request.timeout = std::chrono::milliseconds(operation == "options" ? 4000 : 12000);
  request.headers.emplace_back("X-Tamblet-Version", config.version);
  if (body) {
    request.body = *body;
    request.headers.emplace_back("Content-Type", "application/json");
  }
  if (operation == "logout") {
    if (auto ticket = CurrentTicket())
      request.headers.emplace_back("Authorization", "Bearer " + ticket->token);
  } else if (operation == "guest" || (operation == "enter" && !ReturningGuest())) {
    if (!std::filesystem::exists(Marker())) {
      if (auto record = Guest()) request.headers.emplace_back("Authorization", "Bearer " + record->token);
    }
  }
  // Declared after the request is filled, so the body and header values are wiped on success and
  // on each throw below.
  struct Scrub {
    vyx::HttpRequest& r;
    ~Scrub() {
      if (r.body) vyx::Wipe(*r.body);
      for (auto& [n, v] : r.headers) vyx::Wipe(v);
    }
  } scrub{request};

  vyx::HttpResponse response;
  try {
    response = transport->Send(request, token);
  } catch (const vyx::CancelledError&) {
    // Cancellation keeps its own type, which lets the flows tell it from a service failure; a
    // timeout and a transport error both become "unavailable".
    throw;
  } catch (const vyx::TimeoutError&) {
    throw AccountException("unavailable");
  } catch (const vyx::TransportError&) {
    throw AccountException("unavailable");
  }
  // A reply that arrives after cancellation is dropped, even a successful one.
  token.ThrowIfCancelled();
  if (response.status >= 200 && response.status <= 299) return response.body;
  vyx::WipeOnExit guard(response.body);
  if (response.status == 401) throw AccountException("authentication_required");
  if (response.status == 409) throw AccountException("account_conflict");
  // Other 4xx replies pass on the service's own error word: a 403 with error "x" throws "x", and
  // one without a readable error throws "invalid_response". A 500, or a 404 to "options", ends as
  // "unavailable".
  if (response.status >= 400 && response.status <= 499 && operation != "options") {
    std::optional<Ticket> reply;
    try {
      reply = Ticket::Parse(response.body);
    } catch (const vyx::JsonError&) {
    }
    throw AccountException(reply && !reply->error.empty() ? reply->error : "invalid_response");
  }
  throw AccountException("unavailable");
}

}  // namespace tmb
