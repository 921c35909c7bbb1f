/*
 * Runs three local servers as child processes and speaks with them over pipes: a command goes out
 * as one line on a child's standard input, and its answer comes back as one JSON line on its
 * standard output. The constructor starts the servers and fills addresses_ from what they
 * announce; after that a typical method is one Command followed by one ReadAnswer. Answers are
 * matched to commands by order alone, so an answer has to be read even where its content is not
 * used. A server that is gone or silent shows up as a std::runtime_error, and Stop ends all three.
 */
#include "app/road/local_peers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

// POSIX leaves this declaration to the program. Spawn passes it on so that the servers inherit
// this process's environment.
extern char** environ;

namespace tmb::app {

namespace {

using Clock = std::chrono::steady_clock;

// Making the content publisher's 3072-bit key takes a while on a busy machine.
constexpr double kStartSeconds = 120;
// The limit for a server that is already running, where no key has to be made first.
constexpr double kAnswerSeconds = 30;

// Reads a field the caller cannot do without: a missing key, a value that is not a string and a
// document that is not an object all throw. Optional fields are read with value() and a default
// instead.
std::string Text(const nlohmann::json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_string())
    throw std::runtime_error(std::string("no \"") + key + "\" announced");
  return it->get<std::string>();
}

}  // namespace

// The folder of the running executable, read from Linux's link to it, or the working directory if
// the link cannot be read. The servers are looked for here when the constructor is given no
// folder.
std::filesystem::path LocalPeers::ProgramFolder() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : self.parent_path();
}

// Starts a program with its standard input and output on two pipes and hands back the parent's
// ends. The caller owns the process and both descriptors until End releases them; on failure the
// descriptors are closed here before the throw.
LocalPeers::Process LocalPeers::Spawn(const std::filesystem::path& program,
                                      const std::vector<std::string>& args) {
  int toChild[2], fromChild[2];
  // Close-on-exec keeps the pipes out of the other children. A server started later would
  // otherwise hold a copy of this one's input open, and closing it in End would no longer reach
  // the server as end of input.
  if (::pipe2(toChild, O_CLOEXEC) != 0) throw std::runtime_error("cannot start " + program.string());
  if (::pipe2(fromChild, O_CLOEXEC) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    throw std::runtime_error("cannot start " + program.string());
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not carry the close-on-exec flag, so the child keeps just its
  // standard input and output of these pipes. Its standard error stays the parent's.
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  std::vector<std::string> argvText{program.string()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argvText's strings, so argvText must not change between here and the
  // spawn. The null pointer added after them ends the list.
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, which is why the message below
  // is made from rc.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The child has its own copies by now. The parent must close the child's ends, above all the
  // writing end of the output pipe: while it is open here, ReadAnswer would not see end of file
  // when the server dies.
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  if (rc != 0) {
    ::close(toChild[1]);
    ::close(fromChild[0]);
    throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(rc));
  }
  Process p;
  p.pid = pid;
  p.in = toChild[1];
  p.out = fromChild[0];
  return p;
}

// Gives back the next line that starts with '{' and drops the other complete lines, so a server
// may print plain text between its answers. Bytes after that line stay in p.buffered for the next
// call. If "ready", {"a":1} and the start of a third line arrive together, the first is dropped,
// the second returned and the third kept until its line feed comes.
std::string LocalPeers::ReadAnswer(Process& p, const std::string& name, double seconds) {
  // One deadline for the whole wait, not for each read, so a server that keeps printing other
  // lines cannot stretch it. The steady clock does not jump when the system time is set.
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    // Lines already received are looked at before the clock, so an answer that is in the buffer is
    // returned even if the deadline has just passed.
    for (size_t nl; (nl = p.buffered.find('\n')) != std::string::npos;) {
      std::string line = p.buffered.substr(0, nl);
      p.buffered.erase(0, nl + 1);
      if (!line.empty() && line.front() == '{') return line;
    }
    // The cast drops fractions, so less than a whole millisecond left counts as none.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      throw std::runtime_error(name + " did not answer within " + std::to_string(static_cast<int>(seconds)) +
                               " s");
    pollfd fd{p.out, POLLIN, 0};
    const int n = ::poll(&fd, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    // A poll that timed out goes round once more, and the deadline test above then throws.
    if (n <= 0) continue;
    char chunk[4096];
    const ssize_t got = ::read(p.out, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes mean end of file: no process holds the writing end any more, so no answer can
    // come.
    if (got <= 0) throw std::runtime_error(name + " ended before it answered");
    p.buffered.append(chunk, static_cast<size_t>(got));
  }
}

// Sends one command. The line feed added here ends it, so the line itself must hold none. A write
// that takes only part of the text counts as failed, as does a process that was never started or
// has been ended. Because SIGPIPE is ignored, writing to a dead server fails with an error and
// ends in this exception rather than in the client's death.
void LocalPeers::Command(Process& p, const std::string& line) {
  const std::string text = line + "\n";
  if (p.in < 0 || ::write(p.in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("a local server has gone");
}

// Ends one server and gives up what Spawn handed over. A process that was not started is passed
// over, which lets Stop run after a constructor that failed halfway.
void LocalPeers::End(Process& p) {
  if (p.pid < 0) return;
  // The end of its input asks it to stop; one that does not within a few seconds is killed.
  if (p.in >= 0) ::close(p.in);
  p.in = -1;
  int status = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // With WNOHANG, 0 means the child still runs. Its own number means it has ended and been reaped,
  // and an error also leaves the loop.
  while (::waitpid(p.pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(p.pid, SIGKILL);
      ::waitpid(p.pid, &status, 0);
      // The blocking waitpid before this has collected the killed child, so no zombie is left
      // behind.
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The output stays open until the child has ended, so that what it prints while stopping does
  // not meet a closed pipe.
  if (p.out >= 0) ::close(p.out);
  p = Process{};
}

// Returns only when all three servers have announced themselves and the game server has taken the
// account relay; anything less throws. sampleData and world are passed to the game server, and an
// empty programs stands for the client's own folder.
LocalPeers::LocalPeers(std::filesystem::path sampleData, std::filesystem::path programs,
                       const std::string& world) {
  if (programs.empty()) programs = ProgramFolder();
  // A peer that went away must not end the client with SIGPIPE when it is told to stop.
  ::signal(SIGPIPE, SIG_IGN);
  try {
    // All three start at once; the update server's key takes the longest.
    std::vector<std::string> updateArgs{"--package", kPackage, "--version-code",
                                        std::to_string(kVersionCode)};
    std::error_code ec;
    // The content folder is handed over only if it holds the packaged settings; otherwise content_
    // stays unset and the update server starts without the option. An error while looking counts
    // as not there.
    if (std::filesystem::exists(programs / "content" / "packaged" / "ApplicationConfig.json", ec)) {
      content_ = programs / "content";
      updateArgs.insert(updateArgs.end(), {"--content", content_.string()});
    }
    updates_ = Spawn(programs / "tamblet-update-server", updateArgs);
    accounts_ = Spawn(programs / "tamblet-account-service", {});
    game_ = Spawn(programs / "tamblet-game-server", {"--sample-data", sampleData.string(), "--world", world});

    // The servers are already starting side by side; only the reading goes one after another. Each
    // reading has its own limit from the moment it begins, so in the worst case the three take 3 x
    // 120 = 360 seconds, plus 30 for the relay's answer.
    auto updates = nlohmann::json::parse(ReadAnswer(updates_, "the local update server", kStartSeconds));
    addresses_.updates = Text(updates, "origin");
    addresses_.updatesCa = Text(updates, "ca_pem");
    addresses_.updatesPin = Text(updates, "pin");
    addresses_.modulus = Text(updates, "modulus");
    addresses_.exponent = Text(updates, "exponent");

    auto accounts = nlohmann::json::parse(ReadAnswer(accounts_, "the local account service", kStartSeconds));
    addresses_.account = Text(accounts, "origin");
    addresses_.accountCa = Text(accounts, "ca_pem");
    addresses_.accountPin = Text(accounts, "pin");

    auto game = nlohmann::json::parse(ReadAnswer(game_, "the local game server", kStartSeconds));
    // The TCP port may be missing and is then 0, while the endpoint and the pin are required.
    addresses_.gameTcpPort = game.value("tcp_port", 0);
    addresses_.gameEndpoint = Text(game, "endpoint");
    addresses_.gamePin = Text(game, "pin");

    // The account relay lives on the game service's origin, as deployed: the game server passes it on
    // to the account service, vouching for the players of its own sessions with the service's key.
    Command(game_, "relay " + nlohmann::json{{"origin", addresses_.account},
                                             {"pin", addresses_.accountPin},
                                             {"key", Text(accounts, "relay_key")}}
                                  .dump());
    // This answer has to be taken before any other game command is sent. An answer without "relay"
    // counts as a refusal.
    auto relay = nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds));
    if (!relay.value("relay", false)) throw std::runtime_error("the local game server took no account relay");
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the servers already
    // started have to be stopped here.
    Stop();
    throw;
  }
}

// Asks the account service for a token and throws if the answer holds none. The lock spans both
// the command and its answer: with two threads asking at once, one could otherwise read the token
// made for the other.
std::string LocalPeers::ProviderToken(const std::string& provider, const std::string& subject,
                                      const std::string& nonce) {
  std::lock_guard lock(accountsMutex_);
  Command(accounts_, "token " + provider + " " + subject + " " + nonce);
  return Text(nlohmann::json::parse(ReadAnswer(accounts_, "the local account service", kAnswerSeconds)),
              "token");
}

LocalPeers::~LocalPeers() {
  Stop();
}

// The servers are started and stopped from the main thread only.
void LocalPeers::KillGame() {
  // The process itself goes on and still takes commands; gameDown_ is what makes the other game
  // methods turn back. The flag is set only after the answer, so it stays false if the exchange
  // throws.
  if (gameDown_ || game_.pid < 0) return;
  // Same ports, certificate and sessions when it comes back: to the client it is the same server.
  Command(game_, "kill");
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
  gameDown_ = true;
}

// Does nothing unless KillGame came first. The addresses are taken from the answer again, and the
// flag is cleared last, so after a failed answer the server still counts as down and the call can
// be repeated.
void LocalPeers::StartGameAgain() {
  if (!gameDown_) return;
  Command(game_, "start");
  auto game = nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds));
  addresses_.gameTcpPort = game.value("tcp_port", 0);
  addresses_.gameEndpoint = Text(game, "endpoint");
  addresses_.gamePin = Text(game, "pin");
  gameDown_ = false;
}

// Nothing is sent while the server is down or was not started. The game methods below open with
// the same test and then give back a fallback of their own, such as "{}", 0, -1 or false.
void LocalPeers::DropGameConnections() {
  if (gameDown_ || game_.pid < 0) return;
  Command(game_, "drop");
  // The content is not needed, but an answer left unread would be taken for the reply to the next
  // command.
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

void LocalPeers::DropGameConnectionOn(int32_t requestId, bool handled) {
  if (gameDown_ || game_.pid < 0) return;
  // For request 12 this sends "drop-after 12" when handled is true and "drop-before 12" when it is
  // false.
  Command(game_, (handled ? "drop-after " : "drop-before ") + std::to_string(requestId));
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

void LocalPeers::PushDuplicateSession() {
  if (gameDown_ || game_.pid < 0) return;
  Command(game_, "dupsession");
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

void LocalPeers::PushAdminLogout() {
  if (gameDown_ || game_.pid < 0) return;
  Command(game_, "admin-logout");
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

// The seconds go out with six decimals, 90 as "90.000000". The result is the clock the server
// reports; 0 also stands for a server that is down or an answer without the field.
double LocalPeers::AdvanceGameClock(double seconds) {
  if (gameDown_ || game_.pid < 0) return 0;
  Command(game_, "clock " + std::to_string(seconds));
  auto answer = nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds));
  return answer.value("clock", 0.0);
}

// Hands the server's JSON line on unparsed. The fallback "{}" is valid JSON too, so a caller can
// parse the result without a special case; the other methods returning "{}" work the same way.
std::string LocalPeers::GameFarm(int64_t fguid) {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "farm " + std::to_string(fguid));
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

std::string LocalPeers::GamePile(int32_t itemId) {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "pile " + std::to_string(itemId));
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

std::string LocalPeers::GameCat(int64_t cguid) {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "cat " + std::to_string(cguid));
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

std::vector<std::vector<uint8_t>> LocalPeers::GameRequests(int32_t id) {
  std::vector<std::vector<uint8_t>> out;
  if (gameDown_ || game_.pid < 0) return out;
  Command(game_, "requests " + std::to_string(id));
  auto answer = nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds));
  // Each body is an array of byte values: [[8,1],[]] gives two bodies, one of two bytes and one
  // empty. Without the field the list is empty.
  for (const auto& b : answer.value("bodies", nlohmann::json::array()))
    out.push_back(b.get<std::vector<uint8_t>>());
  return out;
}

std::string LocalPeers::GameHouse() {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "house");
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

std::string LocalPeers::GamePaidGifts() {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "paid-gifts");
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

bool LocalPeers::FailGameGiftWrites(int count) {
  if (gameDown_ || game_.pid < 0) return false;
  Command(game_, "gift-write-fail " + std::to_string(count));
  // Parsed without exceptions: text that is not valid JSON becomes a discarded value, which is no
  // object, and the method answers false.
  const auto answer =
      nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds), nullptr, false);
  // The server has to repeat the count. Zero and negative counts both expect 0, so -3 succeeds on
  // "failing": 0, while a missing field reads as -1 and fails.
  return answer.is_object() && answer.value("failing", -1) == (count > 0 ? count : 0);
}

// A negative count is turned down before it is sent. Besides having no meaning for a box, -1 would
// equal the default used below for a missing field.
bool LocalPeers::SetGameGiftBox(const std::string& kakaoid, int count) {
  if (gameDown_ || game_.pid < 0 || count < 0) return false;
  Command(game_, "gift-box " + kakaoid + " " + std::to_string(count));
  const auto answer =
      nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds), nullptr, false);
  return answer.is_object() && answer.value("box", -1) == count;
}

std::string LocalPeers::GameQuests() {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "quests");
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

std::string LocalPeers::GameGarden() {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "garden");
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

std::string LocalPeers::GameBistro() {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "bistro");
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

std::string LocalPeers::GamePigCat() {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "pigcat");
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

// True only if the server confirms the scene; an answer that cannot be parsed counts as no.
bool LocalPeers::SetGamePigCatScene(const std::string& scene) {
  if (gameDown_ || game_.pid < 0) return false;
  Command(game_, "pigcat-scene " + scene);
  auto answer =
      nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds), nullptr, false);
  return answer.is_object() && answer.value("scene", false);
}

std::string LocalPeers::GameVisits() {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "visits");
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

std::string LocalPeers::GameFriends() {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "friends");
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

std::string LocalPeers::GameProfile(const std::string& kakaoid) {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "profile " + kakaoid);
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

std::string LocalPeers::GamePicture(const std::string& file) {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "picture " + file);
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

void LocalPeers::MakeGamePlayerNew() {
  if (gameDown_ || game_.pid < 0) return;
  Command(game_, "new-player");
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

// An answer without "pushed" gives false, but one that is not JSON throws here, unlike in
// PushHelp.
bool LocalPeers::PushFollower(const std::string& kakaoid, bool follows) {
  if (gameDown_ || game_.pid < 0) return false;
  Command(game_, "follower " + kakaoid + (follows ? " on" : " off"));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("pushed", false);
}

std::string LocalPeers::GameHelps() {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "helps");
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

void LocalPeers::SetGameHelpedHome() {
  if (gameDown_ || game_.pid < 0) return;
  Command(game_, "helped-home");
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

bool LocalPeers::PushHelp(const std::string& kakaoid, int32_t itemId, int64_t hguid) {
  if (gameDown_ || game_.pid < 0) return false;
  Command(game_, "help " + kakaoid + " " + std::to_string(itemId) + " " + std::to_string(hguid));
  const auto answer =
      nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds), nullptr, false);
  return answer.is_object() && answer.value("pushed", false);
}

void LocalPeers::SetGameInvitationsToday(int count) {
  if (gameDown_ || game_.pid < 0) return;
  Command(game_, "invitations " + std::to_string(count));
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

void LocalPeers::SetGameReplyFault(int32_t replyId, int32_t field, std::optional<int64_t> value) {
  if (gameDown_ || game_.pid < 0) return;
  // No value is sent as a word of its own, which keeps it apart from zero: reply 40, field 3 gives
  // "reply-fault 40 3 absent" without a value and "reply-fault 40 3 0" with the value 0.
  Command(game_, "reply-fault " + std::to_string(replyId) + " " + std::to_string(field) + " " +
                     (value ? std::to_string(*value) : std::string("absent")));
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

void LocalPeers::ClearGameReplyFaults() {
  if (gameDown_ || game_.pid < 0) return;
  Command(game_, "reply-faults clear");
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

void LocalPeers::SetFollowReplyDelay(double seconds) {
  if (gameDown_ || game_.pid < 0) return;
  Command(game_, "follow-delay " + std::to_string(seconds));
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

std::string LocalPeers::GameBook(const std::string& kakaoid) {
  if (gameDown_ || game_.pid < 0) return "{}";
  Command(game_, "book " + kakaoid);
  return ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

// Gives back the new comment's id, the one PushGameCommentDeleted takes, or 0 if there is none.
int64_t LocalPeers::PushGameComment(const std::string& fromKakaoid, const std::string& text) {
  if (gameDown_ || game_.pid < 0) return 0;
  std::string line = text;
  // A line break inside the text would end the command early, and the rest would be read as
  // another one.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  Command(game_, "comment " + fromKakaoid + " " + line);
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("vguid", 0LL);
}

bool LocalPeers::PushGameCommentDeleted(int64_t vguid) {
  if (gameDown_ || game_.pid < 0) return false;
  Command(game_, "uncomment " + std::to_string(vguid));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("pushed", false);
}

namespace {
// Makes free text fit for a one-line command. It works on its own copy and keeps the length: a
// carriage return and line feed between two words become two spaces.
std::string PeerCommandLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}
}  // namespace

// The free text goes last, behind words parted by single spaces. Only the text passes through
// PeerCommandLine, so the id and the nickname must come without line breaks.
int64_t LocalPeers::PushGameLetter(const std::string& fromKakaoid, const std::string& nickname,
                                   const std::string& text) {
  if (gameDown_ || game_.pid < 0) return 0;
  Command(game_, "letter " + fromKakaoid + " " + nickname + " " + PeerCommandLine(text));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("mguid", 0LL);
}

int64_t LocalPeers::PushGameMailNotice(const std::string& text) {
  if (gameDown_ || game_.pid < 0) return 0;
  Command(game_, "mail-notice " + PeerCommandLine(text));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("mguid", 0LL);
}

// Gives the number of pieces the server says it removed. -1 means that no number came, which is
// different from 0 removed.
int LocalPeers::TakeAwayGameFurniture(int32_t furnitureId) {
  if (gameDown_ || game_.pid < 0) return -1;
  Command(game_, "take-away " + std::to_string(furnitureId));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("removed", -1);
}

int64_t LocalPeers::PushGameGift(const std::string& fromKakaoid, const std::string& nickname, int money,
                                 const std::string& text) {
  if (gameDown_ || game_.pid < 0) return 0;
  Command(game_,
          "gift " + fromKakaoid + " " + nickname + " " + std::to_string(money) + " " + PeerCommandLine(text));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("gguid", 0LL);
}

int LocalPeers::SetGamePaidGamesToday(int games) {
  if (gameDown_ || game_.pid < 0) return -1;
  Command(game_, "paid-games " + std::to_string(games));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("paid_games", -1);
}

// Takes two exchanges, the seed first. If the answer to the seed does not name it, the rows are
// not sent.
bool LocalPeers::SetGameLuckyDraws(const std::vector<size_t>& rows, uint32_t seed) {
  if (gameDown_ || game_.pid < 0) return false;
  Command(game_, "lucky-seed " + std::to_string(seed));
  if (!nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds)).contains("seed"))
    return false;
  std::string line = "lucky-draw";
  // Rows 3 and 0 make "lucky-draw 3 0", and the answer must then report 2 draws. An empty list
  // sends the bare word and expects 0.
  for (size_t r : rows) line += " " + std::to_string(r);
  Command(game_, line);
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
             .value("draws", -1) == static_cast<int>(rows.size());
}

int LocalPeers::SetGameHearts(int hearts) {
  if (gameDown_ || game_.pid < 0) return -1;
  Command(game_, "hearts " + std::to_string(hearts));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds)).value("heart", -1);
}

// Sets both amounts but reports only the cash the server answers with.
int LocalPeers::SetGamePurse(int money, int cash) {
  if (gameDown_ || game_.pid < 0) return -1;
  Command(game_, "purse " + std::to_string(money) + " " + std::to_string(cash));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds)).value("cash", -1);
}

// The number is the server's own result; -1 stands for a server that is down or an answer without
// one.
int LocalPeers::StartGameQuest(int32_t questId) {
  if (gameDown_ || game_.pid < 0) return -1;
  Command(game_, "start-quest " + std::to_string(questId));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("result", -1);
}

int LocalPeers::OrderGameCat(int64_t cguid, int32_t orderId) {
  if (gameDown_ || game_.pid < 0) return -1;
  Command(game_, "order " + std::to_string(cguid) + " " + std::to_string(orderId));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("result", -1);
}

int LocalPeers::RewardGameCat(int64_t cguid) {
  if (gameDown_ || game_.pid < 0) return -1;
  Command(game_, "reward-cat " + std::to_string(cguid));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("result", -1);
}

bool LocalPeers::RaiseGameCat(int64_t cguid, int level, double concertInSeconds) {
  if (gameDown_ || game_.pid < 0) return false;
  Command(game_, "raise " + std::to_string(cguid) + " " + std::to_string(level) + " " +
                     std::to_string(concertInSeconds));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("raised", false);
}

// The name goes last: cat 5, stored, named Mimi becomes "keep 5 1 Mimi". An empty name or one with
// a line feed is refused instead of being altered, since a changed name would not be the one asked
// for.
bool LocalPeers::KeepGameCat(int64_t cguid, const std::string& name, bool stored) {
  if (gameDown_ || game_.pid < 0 || name.empty() || name.find('\n') != std::string::npos) return false;
  Command(game_, "keep " + std::to_string(cguid) + " " + (stored ? "1 " : "0 ") + name);
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("kept", false);
}

// An empty string means either that the server is down or that its answer held no flags.
std::string LocalPeers::SetGameFlags(const std::string& flags) {
  if (gameDown_ || game_.pid < 0) return {};
  Command(game_, "flags " + flags);
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds)).value("flags", "");
}

int LocalPeers::GainGameExperience(int points) {
  if (gameDown_ || game_.pid < 0) return 0;
  Command(game_, "exp " + std::to_string(points));
  auto answer = nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds));
  return answer.value("lev", 0);
}

void LocalPeers::SetAttendanceDay(int day) {
  if (gameDown_ || game_.pid < 0) return;
  Command(game_, "attendance " + std::to_string(day));
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

void LocalPeers::PushNotice(const std::string& text) {
  if (gameDown_ || game_.pid < 0) return;
  std::string line = text;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  Command(game_, "notice " + line);
  ReadAnswer(game_, "the local game server", kAnswerSeconds);
}

// True if the server repeats the result asked for. A missing field reads as 0, so for result 0
// such an answer agrees as well.
bool LocalPeers::RefuseGameLogIn(int result) {
  if (gameDown_ || game_.pid < 0) return false;
  Command(game_, "refuse-login " + std::to_string(result));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
             .value("refusal", 0) == result;
}

bool LocalPeers::SetGameStartUpNotices(const std::vector<GameStartUpNotice>& notices) {
  if (gameDown_ || game_.pid < 0) return false;
  // Made an array from the start so that no notices are sent as [] and not as null.
  nlohmann::json list = nlohmann::json::array();
  for (const GameStartUpNotice& n : notices)
    list.push_back({{"seqid", n.seqid},
                    {"key", n.key},
                    {"value", n.value},
                    {"from_date", n.fromDate},
                    {"to_date", n.toDate},
                    {"from_time", n.fromTime},
                    {"to_time", n.toTime},
                    {"week_time", n.weekTime}});
  // One line: the JSON's own escapes carry the line feeds of a notice's lines.
  Command(game_, "startup-notices " + list.dump());
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
             .value("startup_notices", -1) == static_cast<int>(notices.size());
}

bool LocalPeers::HoldGameQuestDone(int32_t questId) {
  if (gameDown_ || game_.pid < 0) return false;
  Command(game_, "done-quest " + std::to_string(questId));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("done", false);
}

int64_t LocalPeers::HoldGameTimeQuest(int32_t questId, int32_t catId,
                                      const std::vector<std::pair<int32_t, int32_t>>& items) {
  if (gameDown_ || game_.pid < 0) return 0;
  std::string line = "daily-quest " + std::to_string(questId) + " " + std::to_string(catId);
  // Each item adds its id and count as a pair: quest 7 for cat 2 with items 101 x 3 and 205 x 1
  // becomes "daily-quest 7 2 101 3 205 1".
  for (const auto& [item, cnt] : items) line += " " + std::to_string(item) + " " + std::to_string(cnt);
  Command(game_, line);
  // The default's type decides the type value() returns, so the 64-bit zero keeps a large id from
  // being cut to an int.
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("tqguid", int64_t{0});
}

bool LocalPeers::ForgetGameQuest(int32_t questId) {
  if (gameDown_ || game_.pid < 0) return false;
  Command(game_, "forget-quest " + std::to_string(questId));
  return nlohmann::json::parse(ReadAnswer(game_, "the local game server", kAnswerSeconds))
      .value("forgotten", false);
}

// One exchange with the update server, which the bundle methods below build on. gameDown_ plays no
// part here, because KillGame leaves this server running.
bool LocalPeers::UpdatesCommand(const std::string& line) {
  if (updates_.pid < 0) return false;
  Command(updates_, line);
  return nlohmann::json::parse(ReadAnswer(updates_, "the local update server", kAnswerSeconds))
      .value("ok", false);
}

bool LocalPeers::CutBundle(const std::string& name) {
  return UpdatesCommand("bundle-cut " + name);
}
bool LocalPeers::FlipBundleByte(const std::string& name) {
  return UpdatesCommand("bundle-flip " + name);
}
bool LocalPeers::RemoveBundle(const std::string& name) {
  return UpdatesCommand("bundle-remove " + name);
}
bool LocalPeers::SetBundleRevision(const std::string& name, int64_t revision) {
  return UpdatesCommand("bundle-revision " + name + " " + std::to_string(revision));
}

std::vector<LocalPeers::BundleRequest> LocalPeers::BundleRequests() {
  std::vector<BundleRequest> out;
  if (updates_.pid < 0) return out;
  Command(updates_, "bundle-requests");
  auto answer = nlohmann::json::parse(ReadAnswer(updates_, "the local update server", kAnswerSeconds));
  // A request without a range gets an empty one, so the entries still match the server's list one
  // for one.
  for (const auto& r : answer.value("requests", nlohmann::json::array()))
    out.push_back({r.value("path", ""), r.value("range", "")});
  return out;
}

// The game server goes first because it passes the account relay on to the account service. Each
// End may wait about 5 seconds before it kills, so stopping three stuck servers takes around 15.
void LocalPeers::Stop() {
  End(game_);
  End(accounts_);
  End(updates_);
}

}  // namespace tmb::app
