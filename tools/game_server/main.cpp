// The loopback game server as a process of its own, for the run command: TCP and HTTPS on 127.0.0.1
// serving the sample world, with a certificate of its own.
//
//   tamblet-game-server --sample-data DIR [--world sample|large]
//
// "--world large" serves the sample world with a house of 20 rooms and 200 pieces of furniture
// (SampleWorld::MakeLargeHouse) in place of the sample house.
//
// It writes its addresses as one JSON line on standard output ({"tcp_port", "endpoint", "pin"}),
// then takes commands, one a line, on standard input: "kill" drops every connection and stops
// listening on both ports, which it keeps bound (answered {"killed":true}); "start" brings it back on the
// same ports with the same certificate and sessions (answered with the addresses again); "drop" closes every
// client connection while the server stays up (answered {"dropped":true}); "drop-after ID" handles the next
// request of that id by its rules and then closes its connection instead of answering, "drop-before ID"
// closes it without handling the request (each answered {"armed":true}); "dupsession" tells every client
// that its account logged in elsewhere, "admin-logout" that the operators logged it out (each answered
// {"pushed":true}); "clock SECONDS" moves the server's clock
// on (answered {"clock": the server time}); "farm GUID" tells a farm as the server holds it (answered
// {"lev", "slots": [{"item", "cool_time"}], "money", "cash", "buffs": [{"itemid", "bufftype",
// "expire_time"}], "now"}, or {} for no such farm); "pile ITEM" tells the player's pile of that item as
// the server holds it (answered {"iguid", "cnt"}, or {} when none is held); "cat GUID" tells
// a cat and the player's purse as the server holds them (answered {"lev", "exp", "order", "cool_time",
// "gift_expire_time", "concert_expire_time", "name", "inven", "deco": [head, face, front, back], "player":
// {"exp", "money", "cash", "heart"}}, or {}); "requests ID" tells the requests of that message id received so
// far (answered {"count", "bodies": [[byte, ...], ...]}); "quests" tells the player's quests as the server
// keeps them (QuestRules::StateJson); "order CGUID ORDER" sends that cat to work on that order by the
// server's own order rules (answered {"result"}); "reward-cat CGUID" collects what that cat's ended order
// brought, by the same rules (answered {"result"}); "raise CGUID LEV CONCERT_IN" puts that cat at that level
// with its next concert due that many seconds on (answered {"raised"}); "forget-quest ID" drops the player's
// record of that quest (answered
// {"forgotten": true or false}); "done-quest ID" records that quest done as if played earlier (answered
// {"done": true or false}); "daily-quest ID CATID ITEM COUNT [ITEM COUNT ...]" records that daily quest
// running for that cat kind, asking for those items, as if drawn earlier (answered {"tqguid"}, 0 when
// refused); "garden" tells the gem balance, hearts, gem fruits and seeds (answered
// {"cash", "heart", "max_heart", "heart_cool_time", "fruits", "seeds", "opened"}); "visits" tells the
// friends' houses visited, in order (answered {"visits": [kakaoid]}); "book KAKAOID" tells that player's
// visitor book, newest first (answered {"book": [{"vguid", "message", "from_kakaoid"}]}); "comment KAKAOID
// TEXT" has that player write TEXT into the player's visitor book and pushes it (answered {"vguid"});
// "uncomment VGUID" has its writer take that comment out again and pushes that (answered {"pushed"});
// "letter KAKAOID NICKNAME TEXT" has that player's letter arrive in the player's box and pushes it, and
// "mail-notice TEXT" does the same for an operators' notice of the notice tab (both answered {"mguid"});
// "take-away FURNITUREID" has every piece of that furniture kind leave the house, placed or stored
// (answered {"removed": the count});
// "gift KAKAOID NICKNAME MONEY TEXT" has that player's gift of that much money arrive in the player's gift
// box, newest of all, and pushes it (answered {"gguid"});
// "paid-games N" makes N won mini games paid already today (answered {"paid_games"});
// "profile KAKAOID" tells that player's profile (answered
// {"nickname", "gender", "birth", "message", "url", "pictures"}, or {}); "picture FILE" tells a stored
// picture's {"size", "crc32"} (or {}); "new-player" makes the world a brand-new account's, which every
// identity not known yet signs in to as a new player (SampleWorld::MakeNewPlayer; answered
// {"new_player": true}); "helps" tells the player's purse and helps (answered {"money", "bell",
// "exp", "given": {kakaoid: [itemid]}, "received": [{"hguid", "itemid", "from"}]}); "helped-home" has the
// sample world's helps wait in the player's house from the next help list on (answered {"helped"});
// "help KAKAOID ITEMID
// HGUID" has that player help the player's cat or farm and pushes the notice (answered {"pushed"});
// "friends" tells the
// player's place in the friend graph (answered {"follows", "followers", "invited", "invite_cnt",
// "daily_invite_cnt"}); "follower KAKAOID on|off" has that player start or stop following the player and
// pushes the follower notice to every client (answered {"pushed": true or false}); "follow-delay SECONDS"
// holds each follow's reply that long (answered {"follow_delay"}); "invitations N" makes the day's count
// of invitations N, for the next log-in to report (answered {"daily_invite_cnt"}); "lucky-draw I J ..." makes
// the next lucky box draws the prizes of those rows of the box's prize list (answered {"draws"}); "lucky-seed
// N" seeds the draws after them (answered {"seed"}); "purse MONEY CASH" leaves the player those balances from
// the next log-in on (answered {"money", "cash"}); "hearts N" leaves the player N hearts, as if spent, the
// next one due a heart time later (answered {"heart"}); "exp POINTS" gives the player experience (answered
// {"lev", "exp"}); "attendance DAY" makes the next log-in report that unpaid attendance day (answered
// {"attendance": DAY}); "flags TEXT" gives the player those flags from the next log-in on (answered {"flags":
// TEXT}); "notice TEXT" pushes an operators' notice to every client (answered {"pushed":true});
// "startup-notices JSON" makes every log-in from then on followed by those server properties, a list of
// {"seqid", "key", "value", "from_date", "to_date", "from_time", "to_time", "week_time"} ([] for none;
// answered {"startup_notices": the count}); "refuse-login RESULT" answers the next log-in with that
// failing result of the log-in reply (5 to 12), once (answered {"refusal": RESULT, or 0 for one that is
// no failure}); "relay
// {"origin", "pin", "key"}" puts the account relay on the game server's origin, passing on to that account
// service (answered {"relay":true}); "reply-fault ID FIELD absent|VALUE" makes every reply of that id
// leave out field number FIELD, or carry the integer VALUE in it, a fault for the client to weather
// (answered {"fault"}), and "reply-faults clear" ends them (answered {"cleared":true}); "house" tells the
// house as the server holds it with the change requests received; "paid-gifts" tells the paid gifts sent
// to friends and the friends' gift boxes ({"sent", "boxes", "today"}); "bistro" and "pigcat" tell those
// as the server keeps them; "pigcat-scene NAME" sets the player's pig cat as that named scene
// (SampleWorld::SetPigCatScene; answered {"scene": true or false}); "start-quest ID" takes that quest up
// as if in an earlier session (answered {"result"}); "quit", or the end of input, ends it.
//
// Each command is a small function below, listed in `kCommands` with the form of its line and what it
// needs of the server; a line that names no command, or one whose need is not met, is not answered.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/datacheck.tmb.h"
#include "net/dataupdate.tmb.h"
#include "net/server.tmb.h"
#include "protocol/cat.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/gift.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/quest.tmb.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/mail_rules.h"
#include "tools/game_server/sample_world.h"

namespace {

// The garden as the server holds it now: the gem balance, the hearts, the fruits and the seeds.
nlohmann::json GardenJson(const tmb::loopback::SampleWorld& world) {
  auto& garden = *world.Garden();
  const auto hearts = garden.HeartsNow();
  nlohmann::json fruits = nlohmann::json::array(), seeds = nlohmann::json::array();
  for (const auto& f : garden.Fruits())
    fruits.push_back({{"frtguid", f.frtguid},
                      {"cool_time", f.coolTime},
                      {"pick_count", f.pickCount},
                      {"remain_count", f.remainCount}});
  for (const auto& s : garden.Seeds())
    seeds.push_back({{"sguid", s.sguid}, {"catid", s.catId}, {"lev", s.lev}, {"gen_point", s.genPoint}});
  return {{"cash", world.Farms()->Cash()},      {"heart", hearts.heart}, {"max_heart", hearts.maxHeart},
          {"heart_cool_time", hearts.coolTime}, {"fruits", fruits},      {"seeds", seeds},
          {"opened", garden.OpenedSeeds()}};
}

// The ports of a killed server stay bound, not listening, until it starts again: a client's connection is
// refused as by a server that is down, and no other program on a busy machine can take the port meanwhile.
class PortHold {
 public:
  ~PortHold() { Release(); }
  void Take(std::initializer_list<int> ports) {
    for (int port : ports) {
      if (port <= 0) continue;
      if (const int fd = Hold(port); fd >= 0) fds_.push_back(fd);
    }
  }
  void Release() {
    for (int fd : fds_) ::close(fd);
    fds_.clear();
  }

 private:
  // A socket bound to the port that no other socket asking for reuse can share. Linux lets such a
  // socket share a port whose holders all allow reuse and none listens (as a game server's listener
  // allows it), so the hold binds without reuse. Where the stopped listener's connections still linger
  // on the port that bind fails: it binds with reuse and then drops it, the port's bookkeeping then
  // being the listener's, which counts each holder's own flag.
  static int Hold(int port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (const int reuse : {0, 1}) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return -1;
      const int off = 0;
      if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
          ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
          ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off) == 0)
        return fd;
      ::close(fd);
    }
    return -1;
  }

  std::vector<int> fds_;
};

using json = nlohmann::json;
using tmb::loopback::GameFrame;
using tmb::loopback::GameServer;

// What the commands work on: the world, the server while it runs, and what a killed one starts again with.
struct Serving {
  tmb::loopback::SampleWorld world;
  std::unique_ptr<GameServer> game;
  std::optional<GameServer::Options> restart;
  PortHold held;

  void Start(GameServer::Options options) {
    game = std::make_unique<GameServer>(std::move(options));
    world.Install(*game);
    Answer(json{{"tcp_port", game->TcpPort()}, {"endpoint", game->RequestEndpoint()}, {"pin", game->Pin()}});
  }
  void Push(const GameFrame& frame) {
    if (game) game->Push(frame);
  }
  static void Answer(const json& answer) { std::cout << answer.dump() << std::endl; }
  static void AnswerText(const std::string& text) { std::cout << text << std::endl; }
};

// A command's number, 0 when it is none.
int32_t Int32(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return 0;
  }
}
int64_t Int64(const std::string& text) {
  try {
    return std::stoll(text);
  } catch (const std::exception&) {
    return 0;
  }
}
double Seconds(const std::string& text) {
  try {
    return std::stod(text);
  } catch (const std::exception&) {
    return 0;
  }
}

// The answer of a command played through the server's own rules: the result of its reply.
template <class Reply>
void AnswerResult(Serving& s, const Reply& reply) {
  s.Answer(json{{"result", static_cast<int32_t>(reply.Result())}});
}

// ---- the server itself ----

void Relay(Serving& s, const std::string& args) {
  const auto doc = json::parse(args, nullptr, false);
  const bool ok = doc.is_object() && doc.value("origin", "") != "" && doc.value("key", "") != "";
  if (ok) s.game->SetRelay({doc.value("origin", ""), doc.value("pin", ""), doc.value("key", "")});
  s.Answer(json{{"relay", ok}});
}

void Kill(Serving& s, const std::string&) {
  s.restart = s.game->RestartOptions();
  s.game->Stop();
  s.game.reset();
  s.held.Take({s.restart->tcp ? s.restart->tcpPort : 0, s.restart->https ? s.restart->httpsPort : 0});
  s.AnswerText(R"({"killed":true})");
}

void Restart(Serving& s, const std::string&) {
  s.held.Release();
  s.Start(std::move(*s.restart));
  s.restart.reset();
}

// "reply-fault ID FIELD absent|VALUE": the replies of that id leave the field out or carry VALUE.
void ReplyFault(Serving& s, const std::string& args) {
  std::istringstream in(args);
  int32_t id = 0, field = 0;
  std::string what;
  in >> id >> field >> what;
  std::optional<int64_t> value;
  bool ok = field > 0 && !what.empty();
  if (ok && what != "absent") try {
      value = std::stoll(what);
    } catch (const std::exception&) {
      ok = false;
    }
  if (ok) s.game->SetReplyFault(id, field, value);
  s.Answer(json{{"fault", ok}});
}

void ClearReplyFaults(Serving& s, const std::string&) {
  s.game->ClearReplyFaults();
  s.AnswerText(R"({"cleared":true})");
}

void Drop(Serving& s, const std::string&) {
  s.game->DropConnections();
  s.AnswerText(R"({"dropped":true})");
}

// "drop-after ID" / "drop-before ID": the next request of that id closes its connection unanswered,
// handled first or not.
void DropOn(Serving& s, const std::string& args, bool handled) {
  int32_t id = 0;
  try {
    id = std::stoi(args);
  } catch (const std::exception&) {
    id = 0;
  }
  if (id > 0) s.game->DropOnRequest(id, handled);
  s.Answer(json{{"armed", id > 0}});
}

void DropAfter(Serving& s, const std::string& args) {
  DropOn(s, args, true);
}

void DropBefore(Serving& s, const std::string& args) {
  DropOn(s, args, false);
}

void DupSession(Serving& s, const std::string&) {
  s.Push(GameFrame::Of(*tmb::M_NtfServerMsg::CreateBuilder()
                            .SetType(tmb::M_NtfServerMsg::Types::Type::TYPE_DUPSESSION)
                            .Build()));
  s.AnswerText(R"({"pushed":true})");
}

void AdminLogout(Serving& s, const std::string&) {
  s.Push(GameFrame::Of(*tmb::M_NtfServerMsg::CreateBuilder()
                            .SetType(tmb::M_NtfServerMsg::Types::Type::TYPE_LOGOUT_FROM_ADMIN)
                            .Build()));
  s.AnswerText(R"({"pushed":true})");
}

void Clock(Serving& s, const std::string& args) {
  auto& world = s.world;
  world.Farms()->Advance(Seconds(args));
  // Seeds that grew or opened on the way are told to the client at once.
  if (world.Garden()->Grow() && s.game) s.Push(GameFrame::Of(*world.Garden()->SeedPush()));
  // So are the bistro's orders and acceptances whose time came.
  if (s.game)
    for (const auto& f : world.Bistro()->DuePushes()) s.Push(f);
  // And the friends' feeds of the player's pig cat.
  if (s.game)
    for (const auto& f : world.PigCats()->DuePushes()) s.Push(f);
  s.Answer(json{{"clock", world.Farms()->Now()}});
}

void Requests(Serving& s, const std::string& args) {
  const int32_t id = Int32(args);
  std::vector<json> bodies;
  if (s.game)
    for (const auto& r : s.game->Received())
      if (r.id == id) bodies.push_back(r.body);
  s.Answer(json{{"count", bodies.size()}, {"bodies", bodies}});
}

// ---- what the server holds ----

void Farm(Serving& s, const std::string& args) {
  json answer = json::object();
  const int64_t guid = Int64(args);
  const auto& rules = *s.world.Farms();
  if (auto farm = rules.FarmNow(guid)) {
    json slots = json::array();
    for (const auto& slot : farm->slots) slots.push_back({{"item", slot.item}, {"cool_time", slot.coolTime}});
    json buffs = json::array();
    for (const auto& b : rules.BuffsOf(guid))
      buffs.push_back({{"itemid", b.itemId}, {"bufftype", b.type}, {"expire_time", b.expireTime}});
    answer = {{"lev", farm->lev},     {"slots", slots}, {"money", rules.Money()},
              {"cash", rules.Cash()}, {"buffs", buffs}, {"now", rules.Now()}};
  }
  s.Answer(answer);
}

void Pile(Serving& s, const std::string& args) {
  json answer = json::object();
  if (auto pile = s.world.Farms()->PileOf(Int32(args))) answer = {{"iguid", pile->iguid}, {"cnt", pile->cnt}};
  s.Answer(answer);
}

void Cat(Serving& s, const std::string& args) {
  json answer = json::object();
  const auto& cats = *s.world.Cats();
  if (auto cat = cats.CatNow(Int64(args))) {
    const auto player = cats.PlayerNow();
    answer = {{"lev", cat->lev},
              {"exp", cat->exp},
              {"order", cat->orderId},
              {"cool_time", cat->coolTime},
              {"gift_expire_time", cat->giftExpireTime},
              {"concert_expire_time", cat->concertExpireTime},
              {"name", cat->name},
              {"inven", cat->stored ? "Y" : "N"},
              {"deco", cat->deco},
              {"player",
               {{"exp", player.exp},
                {"money", cats.Farms().Money()},
                {"cash", cats.Farms().Cash()},
                {"heart", cats.Farms().Heart()}}}};
  }
  s.Answer(answer);
}

void House(Serving& s, const std::string&) {
  s.AnswerText(s.world.HouseEdits()->Describe());
}

void Quests(Serving& s, const std::string&) {
  s.AnswerText(s.world.Quests()->StateJson());
}

// The paid gifts sent to friends and the friends' gift boxes: {"sent", "boxes", "today"}.
void PaidGifts(Serving& s, const std::string&) {
  s.AnswerText(s.world.Shops()->GiftsJson());
}

// "gift-write-fail N": the next N paid gifts fail to be written.
void GiftWriteFail(Serving& s, const std::string& args) {
  const int32_t count = std::max(0, Int32(args));
  s.world.Shops()->FailGiftWrites(count);
  s.Answer(json{{"failing", count}});
}

// "gift-box KAKAOID N": the friend's gift box holds N gifts.
void GiftBox(Serving& s, const std::string& args) {
  std::istringstream in(args);
  std::string kakaoId;
  int32_t count = -1;
  in >> kakaoId >> count;
  const bool ok = !kakaoId.empty() && count >= 0;
  if (ok) s.world.Shops()->SetGiftBox(kakaoId, count);
  s.Answer(json{{"box", ok ? count : -1}});
}

void Bistro(Serving& s, const std::string&) {
  s.AnswerText(s.world.Bistro()->StateJson());
}

void PigCat(Serving& s, const std::string&) {
  s.AnswerText(s.world.PigCats()->StateJson());
}

void PigCatScene(Serving& s, const std::string& args) {
  // The scripts are put again over the same rules, so that the rooms the scene adds are listed.
  const bool set = s.world.SetPigCatScene(args);
  if (set) s.world.Install(*s.game);
  s.Answer(json{{"scene", set}});
}

void Visits(Serving& s, const std::string&) {
  s.Answer(json{{"visits", s.world.Visits()->Visits()}});
}

void Profile(Serving& s, const std::string& args) {
  s.AnswerText(s.world.Profiles()->ProfileJson(args));
}

void Picture(Serving& s, const std::string& args) {
  s.AnswerText(s.world.Profiles()->FileJson(args));
}

void Garden(Serving& s, const std::string&) {
  s.Answer(GardenJson(s.world));
}

void Book(Serving& s, const std::string& args) {
  json entries = json::array();
  for (const auto& e : s.world.Visits()->Book(args))
    entries.push_back({{"vguid", e.vguid}, {"message", e.message}, {"from_kakaoid", e.fromKakaoid}});
  s.Answer(json{{"book", entries}});
}

// ---- the player's world, set as if earlier sessions had made it so ----

void NewPlayer(Serving& s, const std::string&) {
  s.world.MakeNewPlayer();
  if (s.game) s.world.Install(*s.game);
  s.Answer(json{{"new_player", true}});
}

void HelpedHome(Serving& s, const std::string&) {
  s.world.HelpedHome();
  s.Answer(json{{"helped", true}});
}

void Helps(Serving& s, const std::string&) {
  s.AnswerText(s.world.Helps()->StateJson());
}

// "help KAKAOID ITEMID HGUID": that friend helps the player's cat or farm, pushed as it happens.
void Help(Serving& s, const std::string& args) {
  std::istringstream in(args);
  std::string from;
  int32_t item = 0;
  int64_t hguid = 0;
  const bool read = static_cast<bool>(in >> from >> item >> hguid) && hguid > 0;
  if (read && s.game) s.Push(s.world.Helps()->Notify({hguid, item, from, from, ""}));
  s.Answer(json{{"pushed", read && s.game}});
}

void Friends(Serving& s, const std::string&) {
  s.AnswerText(s.world.Friends()->StateJson());
}

void Follower(Serving& s, const std::string& args) {
  const size_t space = args.find(' ');
  const std::string id = args.substr(0, space);
  const bool on = space != std::string::npos && args.substr(space + 1) == "on";
  auto push = s.world.Friends()->FollowedBy(id, on);
  if (push && s.game) s.Push(GameFrame::Of(*push));
  s.Answer(json{{"pushed", push != nullptr}});
}

void Invitations(Serving& s, const std::string& args) {
  auto& friends = *s.world.Friends();
  friends.SetInvitationsToday(std::max(Int32(args), 0));
  s.Answer(json{{"daily_invite_cnt", friends.InvitationCounts().daily}});
}

void FollowDelay(Serving& s, const std::string& args) {
  auto& friends = *s.world.Friends();
  friends.SetFollowReplyDelay(std::max(Seconds(args), 0.0));
  s.Answer(json{{"follow_delay", friends.FollowReplyDelay()}});
}

void Comment(Serving& s, const std::string& args) {
  const size_t space = args.find(' ');
  const std::string from = args.substr(0, space);
  const std::string text = space == std::string::npos ? std::string() : args.substr(space + 1);
  const GameFrame frame = s.world.Visits()->Receive(from, text, s.world.Farms()->Now());
  auto pushed = tmb::M_NtfRecvVisitorBook::ParseFrom(std::span<const uint8_t>(frame.body));
  s.Push(frame);
  s.Answer(json{{"vguid", pushed ? pushed->Visitorbook().Vguid() : 0}});
}

void Uncomment(Serving& s, const std::string& args) {
  const auto frame = s.world.Visits()->Unwrite(Int64(args));
  if (frame) s.Push(*frame);
  s.Answer(json{{"pushed", frame.has_value()}});
}

tmb::loopback::MailRules::Letter NewLetter(const Serving& s) {
  tmb::loopback::MailRules::Letter mail;
  mail.state = "N";
  mail.regTime = s.world.Farms()->Now();
  return mail;
}

void Letter(Serving& s, const std::string& args) {
  tmb::loopback::MailRules::Letter mail = NewLetter(s);
  std::istringstream in(args);
  in >> mail.fromKakaoid >> mail.fromNickname;
  std::getline(in >> std::ws, mail.message);
  const GameFrame frame = s.world.MailBox()->Deliver(mail);
  s.Push(frame);
  auto pushed = tmb::M_NtfRecvMail::ParseFrom(std::span<const uint8_t>(frame.body));
  s.Answer(json{{"mguid", pushed ? pushed->Mail().Mguid() : 0}});
}

void MailNotice(Serving& s, const std::string& args) {
  tmb::loopback::MailRules::Letter mail = NewLetter(s);
  mail.fromKakaoid = "NOTICE";
  mail.fromNickname = "운영자";
  mail.message = args;
  const GameFrame frame = s.world.MailBox()->DeliverNotice(mail);
  s.Push(frame);
  auto pushed = tmb::M_NtfRecvNotice::ParseFrom(std::span<const uint8_t>(frame.body));
  s.Answer(json{{"mguid", pushed && pushed->NoticeCount() > 0 ? pushed->GetNotice(0).Mguid() : 0}});
}

void TakeAway(Serving& s, const std::string& args) {
  const int32_t id = Int32(args);
  const int removed = id != 0 ? s.world.TakeAwayFurniture(id) : 0;
  // The lists answer from the world as installed: it is installed again as it now stands.
  if (removed > 0 && s.game) s.world.Install(*s.game);
  s.Answer(json{{"removed", removed}});
}

void Gift(Serving& s, const std::string& args) {
  tmb::loopback::GiftRules::Held gift;
  std::istringstream in(args);
  in >> gift.fromKakaoid >> gift.fromNickname >> gift.money;
  std::getline(in >> std::ws, gift.message);
  const GameFrame frame = s.world.GiftBox()->Deliver(gift);
  s.Push(frame);
  auto pushed = tmb::M_NtfRecvGift::ParseFrom(std::span<const uint8_t>(frame.body));
  s.Answer(json{{"gguid", pushed ? pushed->Gift().Gguid() : 0}});
}

void PaidGames(Serving& s, const std::string& args) {
  s.world.CatPlay()->SetPaidGamesToday(Int32(args));
  s.Answer(json{{"paid_games", s.world.CatPlay()->PaidGamesToday()}});
}

void LuckyDraw(Serving& s, const std::string& args) {
  std::vector<size_t> draws;
  std::istringstream in(args);
  for (long long i = 0; in >> i;)
    if (i >= 0) draws.push_back(static_cast<size_t>(i));
  const size_t n = draws.size();
  s.world.LuckyBoxes()->DrawNext(std::move(draws));
  s.Answer(json{{"draws", n}});
}

void LuckySeed(Serving& s, const std::string& args) {
  uint32_t seed = 0;
  try {
    seed = static_cast<uint32_t>(std::stoul(args));
  } catch (const std::exception&) {
    seed = 0;
  }
  s.world.LuckyBoxes()->Seed(seed);
  s.Answer(json{{"seed", seed}});
}

void Hearts(Serving& s, const std::string& args) {
  s.world.Garden()->SetHeartCount(Int32(args));
  s.Answer(json{{"heart", s.world.Garden()->HeartsNow().heart}});
}

void Purse(Serving& s, const std::string& args) {
  auto& world = s.world;
  // As if the player had spent down to these balances before this log-in.
  int32_t money = 0, cash = 0;
  std::istringstream in(args);
  in >> money >> cash;
  world.player.money = world.checkedInfo.money = std::max(0, money);
  world.player.cash = std::max(0, cash);
  world.Farms()->SetPlayer(world.player.lev, world.player.money, world.player.cash);
  // The balances are the log-in's as they are: no day's reward is still to come on top.
  world.Screens()->SetDayReward(0);
  world.Install(*s.game);
  s.Answer(json{{"money", world.player.money}, {"cash", world.player.cash}});
}

void StartQuest(Serving& s, const std::string& args) {
  // As if the player had taken the quest up in an earlier session.
  const auto reply =
      s.world.Quests()->Start(*tmb::M_ReqStartQuest::CreateBuilder().SetQuestid(Int32(args)).Build());
  AnswerResult(s, *reply);
}

void Order(Serving& s, const std::string& args) {
  int64_t cguid = 0;
  int32_t order = 0;
  try {
    const size_t space = args.find(' ');
    cguid = std::stoll(args.substr(0, space));
    order = space == std::string::npos ? 0 : std::stoi(args.substr(space + 1));
  } catch (const std::exception&) {
    cguid = 0;
  }
  // As if the player had sent the cat to work in an earlier session.
  const auto reply =
      s.world.Cats()->Order(*tmb::M_ReqOrderCat::CreateBuilder().SetCguid(cguid).SetOrderid(order).Build());
  AnswerResult(s, *reply);
}

void RewardCat(Serving& s, const std::string& args) {
  // As if the player had collected what the cat's ended order brought in an earlier session.
  const auto reply =
      s.world.Cats()->Reward(*tmb::M_ReqRewardCat::CreateBuilder().SetCguid(Int64(args)).Build());
  AnswerResult(s, *reply);
}

void Raise(Serving& s, const std::string& args) {
  int64_t cguid = 0;
  int32_t lev = 0;
  double concertIn = 0;
  std::istringstream in(args);
  in >> cguid >> lev >> concertIn;
  if (!in) cguid = 0;
  // As if the cat had grown to that level in earlier sessions, its next concert due that many seconds
  // from now (0 or less: due now).
  const double now = s.world.Cats()->Farms().Now();
  const bool raised = cguid != 0 && lev >= 1 && lev <= 10 && s.world.Cats()->Edit(cguid, [&](auto& c) {
    c.lev = lev;
    c.concertExpireTime = concertIn > 0 ? now + concertIn : 0;
  });
  s.Answer(json{{"raised", raised}});
}

void Keep(Serving& s, const std::string& args) {
  int64_t cguid = 0;
  int stored = 0;
  std::istringstream in(args);
  in >> cguid >> stored >> std::ws;
  std::string name;
  std::getline(in, name);
  // As if the player had named the cat and put it into the storage (or taken it out) in earlier
  // sessions.
  const bool kept = cguid != 0 && !name.empty() && s.world.Cats()->Edit(cguid, [&](auto& c) {
    c.name = name;
    c.stored = stored != 0;
  });
  s.Answer(json{{"kept", kept}});
}

void DoneQuest(Serving& s, const std::string& args) {
  const int32_t id = Int32(args);
  s.Answer(json{{"done", id != 0 && s.world.Quests()->HoldDone(id)}});
}

void DailyQuest(Serving& s, const std::string& args) {
  std::istringstream in(args);
  int64_t id = 0, cat = 0;
  in >> id >> cat;
  std::vector<std::pair<int32_t, int32_t>> items;
  for (int64_t item = 0, cnt = 0; in >> item >> cnt;)
    items.emplace_back(static_cast<int32_t>(item), static_cast<int32_t>(cnt));
  const bool fits = id > 0 && id <= INT32_MAX && cat > 0 && cat <= INT32_MAX;
  s.Answer(json{{"tqguid", fits ? s.world.Quests()->HoldTimeQuest(static_cast<int32_t>(id),
                                                                  static_cast<int32_t>(cat), std::move(items))
                                : 0}});
}

void ForgetQuest(Serving& s, const std::string& args) {
  // As a player who has never taken the quest up.
  s.Answer(json{{"forgotten", s.world.Quests()->Forget(Int32(args))}});
}

void Exp(Serving& s, const std::string& args) {
  auto& screens = *s.world.Screens();
  screens.GainExperience(Int32(args));
  s.Answer(json{{"lev", screens.Level()}, {"exp", screens.Experience()}});
}

void Attendance(Serving& s, const std::string& args) {
  const int32_t day = Int32(args);
  s.world.Screens()->SetAttendanceDay(day);
  s.Answer(json{{"attendance", day}});
}

void Flags(Serving& s, const std::string& args) {
  // One character a flag; the scripts are put again over the same rules, so only the log-in changes.
  std::string flags;
  for (char c : args)
    if (c >= 'A' && c <= 'Z') flags += c;
  s.world.player.flags = flags;
  s.world.Install(*s.game);
  s.Answer(json{{"flags", flags}});
}

void Notice(Serving& s, const std::string& args) {
  s.Push(GameFrame::Of(*tmb::loopback::ScreenRules::Notice(args)));
  s.AnswerText(R"({"pushed":true})");
}

void RefuseLogIn(Serving& s, const std::string& args) {
  const int32_t result = Int32(args);
  // Only a failing result of the log-in reply (5 to 12) is a refusal; anything else takes the log-in.
  const int32_t refusal = result >= 5 && result <= 12 ? result : 0;
  s.world.Screens()->RefuseNextLogIn(refusal);
  s.Answer(json{{"refusal", refusal}});
}

void StartUpNotices(Serving& s, const std::string& args) {
  // A list of {"seqid", "key", "value", "from_date", "to_date", "from_time", "to_time", "week_time"}.
  std::vector<tmb::loopback::ScreenRules::StartUpNotice> notices;
  const json list = json::parse(args, nullptr, false);
  if (list.is_array())
    for (const json& n : list) {
      if (!n.is_object()) continue;
      tmb::loopback::ScreenRules::StartUpNotice notice;
      notice.seqid = n.value("seqid", 0);
      notice.key = n.value("key", "");
      notice.value = n.value("value", "");
      notice.fromDate = n.value("from_date", 0.0);
      notice.toDate = n.value("to_date", 0.0);
      notice.fromTime = n.value("from_time", "");
      notice.toTime = n.value("to_time", "");
      notice.weekTime = n.value("week_time", "");
      notices.push_back(std::move(notice));
    }
  const size_t count = notices.size();
  s.world.Screens()->SetStartUpNotices(std::move(notices));
  s.Answer(json{{"startup_notices", count}});
}

// A command line: the word alone, the word, a space and its arguments, or the word run on into them.
enum class Form { kWord, kWithArgs, kPrefix };
// What a command needs of the server; a command whose need is not met is ignored.
enum class Needs { kNothing, kRunning, kKilled };

struct Command {
  const char* word;
  Form form;
  Needs needs;
  void (*run)(Serving&, const std::string& args);
};

constexpr Command kCommands[] = {
    {"relay", Form::kWithArgs, Needs::kRunning, Relay},
    {"kill", Form::kWord, Needs::kRunning, Kill},
    {"start", Form::kWord, Needs::kKilled, Restart},
    {"reply-fault", Form::kWithArgs, Needs::kRunning, ReplyFault},
    {"reply-faults clear", Form::kWord, Needs::kRunning, ClearReplyFaults},
    {"drop", Form::kWord, Needs::kRunning, Drop},
    {"drop-after", Form::kWithArgs, Needs::kRunning, DropAfter},
    {"drop-before", Form::kWithArgs, Needs::kRunning, DropBefore},
    {"dupsession", Form::kWord, Needs::kRunning, DupSession},
    {"admin-logout", Form::kWord, Needs::kRunning, AdminLogout},
    {"clock", Form::kWithArgs, Needs::kNothing, Clock},
    {"farm", Form::kWithArgs, Needs::kNothing, Farm},
    {"pile", Form::kWithArgs, Needs::kNothing, Pile},
    {"requests", Form::kWithArgs, Needs::kNothing, Requests},
    {"cat", Form::kWithArgs, Needs::kNothing, Cat},
    {"house", Form::kWord, Needs::kNothing, House},
    {"quests", Form::kWord, Needs::kNothing, Quests},
    {"paid-gifts", Form::kWord, Needs::kNothing, PaidGifts},
    {"gift-write-fail", Form::kWithArgs, Needs::kNothing, GiftWriteFail},
    {"gift-box", Form::kWithArgs, Needs::kNothing, GiftBox},
    {"bistro", Form::kWord, Needs::kNothing, Bistro},
    {"pigcat", Form::kWord, Needs::kNothing, PigCat},
    {"pigcat-scene", Form::kWithArgs, Needs::kRunning, PigCatScene},
    {"visits", Form::kWord, Needs::kNothing, Visits},
    {"profile", Form::kWithArgs, Needs::kNothing, Profile},
    {"picture", Form::kWithArgs, Needs::kNothing, Picture},
    {"new-player", Form::kWord, Needs::kNothing, NewPlayer},
    {"helped-home", Form::kWord, Needs::kNothing, HelpedHome},
    {"helps", Form::kWord, Needs::kNothing, Helps},
    {"help", Form::kWithArgs, Needs::kNothing, Help},
    {"friends", Form::kWord, Needs::kNothing, Friends},
    {"follower", Form::kWithArgs, Needs::kNothing, Follower},
    {"invitations", Form::kWithArgs, Needs::kNothing, Invitations},
    {"follow-delay", Form::kWithArgs, Needs::kNothing, FollowDelay},
    {"comment", Form::kWithArgs, Needs::kNothing, Comment},
    {"uncomment", Form::kWithArgs, Needs::kNothing, Uncomment},
    {"letter", Form::kWithArgs, Needs::kNothing, Letter},
    {"mail-notice", Form::kWithArgs, Needs::kNothing, MailNotice},
    {"take-away", Form::kWithArgs, Needs::kNothing, TakeAway},
    {"gift", Form::kWithArgs, Needs::kNothing, Gift},
    {"paid-games", Form::kWithArgs, Needs::kNothing, PaidGames},
    {"book", Form::kWithArgs, Needs::kNothing, Book},
    {"lucky-draw", Form::kPrefix, Needs::kNothing, LuckyDraw},
    {"lucky-seed", Form::kWithArgs, Needs::kNothing, LuckySeed},
    {"hearts", Form::kWithArgs, Needs::kNothing, Hearts},
    {"purse", Form::kWithArgs, Needs::kRunning, Purse},
    {"start-quest", Form::kWithArgs, Needs::kNothing, StartQuest},
    {"order", Form::kWithArgs, Needs::kNothing, Order},
    {"reward-cat", Form::kWithArgs, Needs::kNothing, RewardCat},
    {"raise", Form::kWithArgs, Needs::kNothing, Raise},
    {"keep", Form::kWithArgs, Needs::kNothing, Keep},
    {"done-quest", Form::kWithArgs, Needs::kNothing, DoneQuest},
    {"forget-quest", Form::kWithArgs, Needs::kNothing, ForgetQuest},
    {"daily-quest", Form::kWithArgs, Needs::kNothing, DailyQuest},
    {"garden", Form::kWord, Needs::kNothing, Garden},
    {"exp", Form::kWithArgs, Needs::kNothing, Exp},
    {"attendance", Form::kWithArgs, Needs::kNothing, Attendance},
    {"flags", Form::kWithArgs, Needs::kRunning, Flags},
    {"notice", Form::kWithArgs, Needs::kRunning, Notice},
    {"startup-notices", Form::kWithArgs, Needs::kNothing, StartUpNotices},
    {"refuse-login", Form::kWithArgs, Needs::kNothing, RefuseLogIn},
};

// The arguments of `line` when it is that command, nothing when it is another.
std::optional<std::string> ArgsOf(const Command& command, const std::string& line) {
  const std::string word = command.word;
  switch (command.form) {
    case Form::kWord:
      if (line == word) return std::string();
      break;
    case Form::kWithArgs:
      if (line.rfind(word + " ", 0) == 0) return line.substr(word.size() + 1);
      break;
    case Form::kPrefix:
      if (line.rfind(word, 0) == 0) return line.substr(word.size());
      break;
  }
  return std::nullopt;
}

void Run(Serving& s, const std::string& line) {
  for (const Command& command : kCommands) {
    std::optional<std::string> args = ArgsOf(command, line);
    if (!args) continue;
    const bool met = command.needs == Needs::kNothing || (command.needs == Needs::kRunning && s.game) ||
                     (command.needs == Needs::kKilled && !s.game && s.restart);
    if (met) command.run(s, *args);
    return;
  }
}

// The ports come from below the range the kernel hands out to outgoing connections: between a "kill"
// and the "start" that follows it, a busy machine's clients could otherwise be given one of them as
// their own port, and the restarted server could not bind it again.
void StartOnFreePorts(Serving& s) {
  std::random_device seed;
  std::mt19937 pick(seed());
  std::uniform_int_distribution<int> port(20000, 32000);
  for (int attempt = 0;; ++attempt) {
    GameServer::Options options;
    options.tcpPort = port(pick);
    options.httpsPort = port(pick);
    try {
      if (options.tcpPort != options.httpsPort) {
        s.Start(std::move(options));
        return;
      }
    } catch (const std::exception&) {
      if (attempt >= 64) throw;  // the range is taken: not a loopback machine we can serve on
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Serving serving;
  bool large = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sample-data" && i + 1 < argc) {
      serving.world.dataFolder = argv[++i];
    } else if (arg == "--world" && i + 1 < argc &&
               (std::string(argv[i + 1]) == "sample" || std::string(argv[i + 1]) == "large")) {
      large = std::string(argv[++i]) == "large";
    } else {
      std::cerr << "usage: tamblet-game-server --sample-data DIR [--world sample|large]\n";
      return 2;
    }
  }
  if (large) serving.world.MakeLargeHouse();
  if (!std::filesystem::exists(serving.world.dataFolder / "CheckData.json")) {
    std::cerr << "tamblet-game-server: no sample data at " << serving.world.dataFolder << "\n";
    return 2;
  }
  StartOnFreePorts(serving);
  for (std::string line; std::getline(std::cin, line) && line != "quit";) Run(serving, line);
  if (serving.game) serving.game->Stop();
  return 0;
}
