// The loopback game server as a process of its own, for the run command: TCP and HTTPS on 127.0.0.1
// serving the sample world, with a certificate of its own.
//
//   tamblet-game-server --sample-data DIR
//
// It writes its addresses as one JSON line on standard output ({"tcp_port", "endpoint", "pin"}),
// then takes commands, one a line, on standard input: "kill" drops every connection and stops
// listening on both ports, which it keeps bound (answered {"killed":true}); "start" brings it back on the
// same ports with the same certificate and sessions (answered with the addresses again); "drop" closes every
// client connection while the server stays up (answered {"dropped":true}); "dupsession" tells every client
// that its account logged in elsewhere (answered {"pushed":true}); "clock SECONDS" moves the server's clock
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
// {"done": true or false}); "garden" tells the gem balance, hearts, gem fruits and seeds (answered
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
// TEXT}); "notice TEXT" pushes an operators' notice to every client (answered {"pushed":true}); "relay
// {"origin", "pin", "key"}" puts the account relay on the game server's origin, passing on to that account
// service (answered {"relay":true}); "reply-fault ID FIELD absent|VALUE" makes every reply of that id
// leave out field number FIELD, or carry the integer VALUE in it, a fault for the client to weather
// (answered {"fault"}), and "reply-faults clear" ends them (answered {"cleared":true}); "quit", or the end
// of input, ends it.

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
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) continue;
      const int on = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_port = htons(static_cast<uint16_t>(port));
      at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0)
        fds_.push_back(fd);
      else
        ::close(fd);
    }
  }
  void Release() {
    for (int fd : fds_) ::close(fd);
    fds_.clear();
  }

 private:
  std::vector<int> fds_;
};

}  // namespace

int main(int argc, char** argv) {
  using tmb::loopback::GameServer;
  tmb::loopback::SampleWorld world;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sample-data" && i + 1 < argc) {
      world.dataFolder = argv[++i];
    } else {
      std::cerr << "usage: tamblet-game-server --sample-data DIR\n";
      return 2;
    }
  }
  if (!std::filesystem::exists(world.dataFolder / "CheckData.json")) {
    std::cerr << "tamblet-game-server: no sample data at " << world.dataFolder << "\n";
    return 2;
  }
  std::unique_ptr<GameServer> game;
  std::optional<GameServer::Options> restart;
  PortHold held;
  auto start = [&](GameServer::Options options) {
    game = std::make_unique<GameServer>(std::move(options));
    world.Install(*game);
    std::cout << nlohmann::json{{"tcp_port", game->TcpPort()},
                                {"endpoint", game->RequestEndpoint()},
                                {"pin", game->Pin()}}
                     .dump()
              << std::endl;
  };
  // The ports come from below the range the kernel hands out to outgoing connections: between a "kill"
  // and the "start" that follows it, a busy machine's clients could otherwise be given one of them as
  // their own port, and the restarted server could not bind it again.
  {
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> port(20000, 32000);
    for (int attempt = 0;; ++attempt) {
      GameServer::Options options;
      options.tcpPort = port(pick);
      options.httpsPort = port(pick);
      try {
        if (options.tcpPort != options.httpsPort) {
          start(std::move(options));
          break;
        }
      } catch (const std::exception&) {
        if (attempt >= 64) throw;  // the range is taken: not a loopback machine we can serve on
      }
    }
  }
  for (std::string line; std::getline(std::cin, line);) {
    if (line.rfind("relay ", 0) == 0 && game) {
      const auto doc = nlohmann::json::parse(line.substr(6), nullptr, false);
      const bool ok = doc.is_object() && doc.value("origin", "") != "" && doc.value("key", "") != "";
      if (ok) game->SetRelay({doc.value("origin", ""), doc.value("pin", ""), doc.value("key", "")});
      std::cout << nlohmann::json{{"relay", ok}}.dump() << std::endl;
    } else if (line == "kill" && game) {
      restart = game->RestartOptions();
      game->Stop();
      game.reset();
      held.Take({restart->tcp ? restart->tcpPort : 0, restart->https ? restart->httpsPort : 0});
      std::cout << R"({"killed":true})" << std::endl;
    } else if (line == "start" && !game && restart) {
      held.Release();
      start(std::move(*restart));
      restart.reset();
    } else if (line.rfind("reply-fault ", 0) == 0 && game) {
      // "reply-fault ID FIELD absent|VALUE": the replies of that id leave the field out or carry VALUE.
      std::istringstream in(line.substr(12));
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
      if (ok) game->SetReplyFault(id, field, value);
      std::cout << nlohmann::json{{"fault", ok}}.dump() << std::endl;
    } else if (line == "reply-faults clear" && game) {
      game->ClearReplyFaults();
      std::cout << R"({"cleared":true})" << std::endl;
    } else if (line == "drop" && game) {
      game->DropConnections();
      std::cout << R"({"dropped":true})" << std::endl;
    } else if (line == "dupsession" && game) {
      game->Push(tmb::loopback::GameFrame::Of(*tmb::M_NtfServerMsg::CreateBuilder()
                                                   .SetType(tmb::M_NtfServerMsg::Types::Type::TYPE_DUPSESSION)
                                                   .Build()));
      std::cout << R"({"pushed":true})" << std::endl;
    } else if (line.rfind("clock ", 0) == 0) {
      double seconds = 0;
      try {
        seconds = std::stod(line.substr(6));
      } catch (const std::exception&) {
        seconds = 0;
      }
      world.Farms()->Advance(seconds);
      // Seeds that grew or opened on the way are told to the client at once.
      if (world.Garden()->Grow() && game)
        game->Push(tmb::loopback::GameFrame::Of(*world.Garden()->SeedPush()));
      // So are the bistro's orders and acceptances whose time came.
      if (game)
        for (const auto& f : world.Bistro()->DuePushes()) game->Push(f);
      // And the friends' feeds of the player's pig cat.
      if (game)
        for (const auto& f : world.PigCats()->DuePushes()) game->Push(f);
      std::cout << nlohmann::json{{"clock", world.Farms()->Now()}}.dump() << std::endl;
    } else if (line.rfind("farm ", 0) == 0) {
      nlohmann::json answer = nlohmann::json::object();
      int64_t guid = 0;
      try {
        guid = std::stoll(line.substr(5));
      } catch (const std::exception&) {
        guid = 0;
      }
      const auto& rules = *world.Farms();
      if (auto farm = rules.FarmNow(guid)) {
        nlohmann::json slots = nlohmann::json::array();
        for (const auto& s : farm->slots) slots.push_back({{"item", s.item}, {"cool_time", s.coolTime}});
        nlohmann::json buffs = nlohmann::json::array();
        for (const auto& b : rules.BuffsOf(guid))
          buffs.push_back({{"itemid", b.itemId}, {"bufftype", b.type}, {"expire_time", b.expireTime}});
        answer = {{"lev", farm->lev},     {"slots", slots}, {"money", rules.Money()},
                  {"cash", rules.Cash()}, {"buffs", buffs}, {"now", rules.Now()}};
      }
      std::cout << answer.dump() << std::endl;
    } else if (line.rfind("pile ", 0) == 0) {
      nlohmann::json answer = nlohmann::json::object();
      int32_t item = 0;
      try {
        item = std::stoi(line.substr(5));
      } catch (const std::exception&) {
        item = 0;
      }
      if (auto pile = world.Farms()->PileOf(item)) answer = {{"iguid", pile->iguid}, {"cnt", pile->cnt}};
      std::cout << answer.dump() << std::endl;
    } else if (line.rfind("requests ", 0) == 0) {
      int32_t id = 0;
      try {
        id = std::stoi(line.substr(9));
      } catch (const std::exception&) {
        id = 0;
      }
      std::vector<nlohmann::json> bodies;
      if (game)
        for (const auto& r : game->Received())
          if (r.id == id) bodies.push_back(r.body);
      std::cout << nlohmann::json{{"count", bodies.size()}, {"bodies", bodies}}.dump() << std::endl;
    } else if (line.rfind("cat ", 0) == 0) {
      nlohmann::json answer = nlohmann::json::object();
      int64_t guid = 0;
      try {
        guid = std::stoll(line.substr(4));
      } catch (const std::exception&) {
        guid = 0;
      }
      const auto& cats = *world.Cats();
      if (auto cat = cats.CatNow(guid)) {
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
      std::cout << answer.dump() << std::endl;
    } else if (line == "house") {
      std::cout << world.HouseEdits()->Describe() << std::endl;
    } else if (line == "quests") {
      std::cout << world.Quests()->StateJson() << std::endl;
    } else if (line == "paid-gifts") {
      // The paid gifts sent to friends and the friends' gift boxes: {"sent", "boxes", "today"}.
      std::cout << world.Shops()->GiftsJson() << std::endl;
    } else if (line == "bistro") {
      std::cout << world.Bistro()->StateJson() << std::endl;
    } else if (line == "pigcat") {
      std::cout << world.PigCats()->StateJson() << std::endl;
    } else if (line.rfind("pigcat-scene ", 0) == 0 && game) {
      // The scripts are put again over the same rules, so that the rooms the scene adds are listed.
      const bool set = world.SetPigCatScene(line.substr(13));
      if (set) world.Install(*game);
      std::cout << nlohmann::json{{"scene", set}}.dump() << std::endl;
    } else if (line == "visits") {
      std::cout << nlohmann::json{{"visits", world.Visits()->Visits()}}.dump() << std::endl;
    } else if (line.rfind("profile ", 0) == 0) {
      std::cout << world.Profiles()->ProfileJson(line.substr(8)) << std::endl;
    } else if (line.rfind("picture ", 0) == 0) {
      std::cout << world.Profiles()->FileJson(line.substr(8)) << std::endl;
    } else if (line == "new-player") {
      world.MakeNewPlayer();
      if (game) world.Install(*game);
      std::cout << nlohmann::json{{"new_player", true}}.dump() << std::endl;
    } else if (line == "helped-home") {
      world.HelpedHome();
      std::cout << nlohmann::json{{"helped", true}}.dump() << std::endl;
    } else if (line == "helps") {
      std::cout << world.Helps()->StateJson() << std::endl;
    } else if (line.rfind("help ", 0) == 0) {
      // "help KAKAOID ITEMID HGUID": that friend helps the player's cat or farm, pushed as it happens.
      std::istringstream in(line.substr(5));
      std::string from;
      int32_t item = 0;
      int64_t hguid = 0;
      const bool read = static_cast<bool>(in >> from >> item >> hguid) && hguid > 0;
      if (read && game) game->Push(world.Helps()->Notify({hguid, item, from, from, ""}));
      std::cout << nlohmann::json{{"pushed", read && game}}.dump() << std::endl;
    } else if (line == "friends") {
      std::cout << world.Friends()->StateJson() << std::endl;
    } else if (line.rfind("follower ", 0) == 0) {
      const std::string rest = line.substr(9);
      const size_t space = rest.find(' ');
      const std::string id = rest.substr(0, space);
      const bool on = space != std::string::npos && rest.substr(space + 1) == "on";
      auto push = world.Friends()->FollowedBy(id, on);
      if (push && game) game->Push(tmb::loopback::GameFrame::Of(*push));
      std::cout << nlohmann::json{{"pushed", push != nullptr}}.dump() << std::endl;
    } else if (line.rfind("invitations ", 0) == 0) {
      int32_t n = 0;
      try {
        n = std::stoi(line.substr(12));
      } catch (const std::exception&) {
        n = 0;
      }
      world.Friends()->SetInvitationsToday(std::max(n, 0));
      std::cout << nlohmann::json{{"daily_invite_cnt", world.Friends()->InvitationCounts().daily}}.dump()
                << std::endl;
    } else if (line.rfind("follow-delay ", 0) == 0) {
      double seconds = 0;
      try {
        seconds = std::stod(line.substr(13));
      } catch (const std::exception&) {
        seconds = 0;
      }
      world.Friends()->SetFollowReplyDelay(std::max(seconds, 0.0));
      std::cout << nlohmann::json{{"follow_delay", world.Friends()->FollowReplyDelay()}}.dump() << std::endl;
    } else if (line.rfind("comment ", 0) == 0) {
      const std::string rest = line.substr(8);
      const size_t space = rest.find(' ');
      const std::string from = rest.substr(0, space);
      const std::string text = space == std::string::npos ? std::string() : rest.substr(space + 1);
      const tmb::loopback::GameFrame frame = world.Visits()->Receive(from, text, world.Farms()->Now());
      auto pushed = tmb::M_NtfRecvVisitorBook::ParseFrom(std::span<const uint8_t>(frame.body));
      if (game) game->Push(frame);
      std::cout << nlohmann::json{{"vguid", pushed ? pushed->Visitorbook().Vguid() : 0}}.dump() << std::endl;
    } else if (line.rfind("uncomment ", 0) == 0) {
      int64_t vguid = 0;
      try {
        vguid = std::stoll(line.substr(10));
      } catch (const std::exception&) {
        vguid = 0;
      }
      const auto frame = world.Visits()->Unwrite(vguid);
      if (frame && game) game->Push(*frame);
      std::cout << nlohmann::json{{"pushed", frame.has_value()}}.dump() << std::endl;
    } else if (line.rfind("letter ", 0) == 0 || line.rfind("mail-notice ", 0) == 0) {
      const bool letter = line[0] == 'l';
      tmb::loopback::MailRules::Letter mail;
      mail.state = "N";
      mail.regTime = world.Farms()->Now();
      if (letter) {
        std::istringstream args(line.substr(7));
        args >> mail.fromKakaoid >> mail.fromNickname;
        std::getline(args >> std::ws, mail.message);
      } else {
        mail.fromKakaoid = "NOTICE";
        mail.fromNickname = "운영자";
        mail.message = line.substr(12);
      }
      const tmb::loopback::GameFrame frame =
          letter ? world.MailBox()->Deliver(mail) : world.MailBox()->DeliverNotice(mail);
      if (game) game->Push(frame);
      int64_t mguid = 0;
      if (letter) {
        auto pushed = tmb::M_NtfRecvMail::ParseFrom(std::span<const uint8_t>(frame.body));
        mguid = pushed ? pushed->Mail().Mguid() : 0;
      } else {
        auto pushed = tmb::M_NtfRecvNotice::ParseFrom(std::span<const uint8_t>(frame.body));
        mguid = pushed && pushed->NoticeCount() > 0 ? pushed->GetNotice(0).Mguid() : 0;
      }
      std::cout << nlohmann::json{{"mguid", mguid}}.dump() << std::endl;
    } else if (line.rfind("take-away ", 0) == 0) {
      int32_t id = 0;
      try {
        id = std::stoi(line.substr(10));
      } catch (const std::exception&) {
        id = 0;
      }
      const int removed = id != 0 ? world.TakeAwayFurniture(id) : 0;
      // The lists answer from the world as installed: it is installed again as it now stands.
      if (removed > 0 && game) world.Install(*game);
      std::cout << nlohmann::json{{"removed", removed}}.dump() << std::endl;
    } else if (line.rfind("gift ", 0) == 0) {
      tmb::loopback::GiftRules::Held gift;
      std::istringstream args(line.substr(5));
      args >> gift.fromKakaoid >> gift.fromNickname >> gift.money;
      std::getline(args >> std::ws, gift.message);
      const tmb::loopback::GameFrame frame = world.GiftBox()->Deliver(gift);
      if (game) game->Push(frame);
      auto pushed = tmb::M_NtfRecvGift::ParseFrom(std::span<const uint8_t>(frame.body));
      std::cout << nlohmann::json{{"gguid", pushed ? pushed->Gift().Gguid() : 0}}.dump() << std::endl;
    } else if (line.rfind("paid-games ", 0) == 0) {
      int32_t n = 0;
      try {
        n = std::stoi(line.substr(11));
      } catch (const std::exception&) {
        n = 0;
      }
      world.CatPlay()->SetPaidGamesToday(n);
      std::cout << nlohmann::json{{"paid_games", world.CatPlay()->PaidGamesToday()}}.dump() << std::endl;
    } else if (line.rfind("book ", 0) == 0) {
      nlohmann::json entries = nlohmann::json::array();
      for (const auto& e : world.Visits()->Book(line.substr(5)))
        entries.push_back({{"vguid", e.vguid}, {"message", e.message}, {"from_kakaoid", e.fromKakaoid}});
      std::cout << nlohmann::json{{"book", entries}}.dump() << std::endl;
    } else if (line.rfind("lucky-draw", 0) == 0) {
      std::vector<size_t> draws;
      std::istringstream in(line.substr(10));
      for (long long i = 0; in >> i;)
        if (i >= 0) draws.push_back(static_cast<size_t>(i));
      const size_t n = draws.size();
      world.LuckyBoxes()->DrawNext(std::move(draws));
      std::cout << nlohmann::json{{"draws", n}}.dump() << std::endl;
    } else if (line.rfind("lucky-seed ", 0) == 0) {
      uint32_t seed = 0;
      try {
        seed = static_cast<uint32_t>(std::stoul(line.substr(11)));
      } catch (const std::exception&) {
        seed = 0;
      }
      world.LuckyBoxes()->Seed(seed);
      std::cout << nlohmann::json{{"seed", seed}}.dump() << std::endl;
    } else if (line.rfind("hearts ", 0) == 0) {
      int32_t hearts = 0;
      try {
        hearts = std::stoi(line.substr(7));
      } catch (const std::exception&) {
        hearts = 0;
      }
      world.Garden()->SetHeartCount(hearts);
      std::cout << nlohmann::json{{"heart", world.Garden()->HeartsNow().heart}}.dump() << std::endl;
    } else if (line.rfind("purse ", 0) == 0 && game) {
      // As if the player had spent down to these balances before this log-in.
      int32_t money = 0, cash = 0;
      std::istringstream in(line.substr(6));
      in >> money >> cash;
      world.player.money = world.checkedInfo.money = std::max(0, money);
      world.player.cash = std::max(0, cash);
      world.Farms()->SetPlayer(world.player.lev, world.player.money, world.player.cash);
      // The balances are the log-in's as they are: no day's reward is still to come on top.
      world.Screens()->SetDayReward(0);
      world.Install(*game);
      std::cout << nlohmann::json{{"money", world.player.money}, {"cash", world.player.cash}}.dump()
                << std::endl;
    } else if (line.rfind("start-quest ", 0) == 0) {
      int32_t id = 0;
      try {
        id = std::stoi(line.substr(12));
      } catch (const std::exception&) {
        id = 0;
      }
      // As if the player had taken the quest up in an earlier session.
      const auto reply = world.Quests()->Start(*tmb::M_ReqStartQuest::CreateBuilder().SetQuestid(id).Build());
      std::cout << nlohmann::json{{"result", static_cast<int32_t>(reply->Result())}}.dump() << std::endl;
    } else if (line.rfind("order ", 0) == 0) {
      int64_t cguid = 0;
      int32_t order = 0;
      try {
        const std::string args = line.substr(6);
        const size_t space = args.find(' ');
        cguid = std::stoll(args.substr(0, space));
        order = space == std::string::npos ? 0 : std::stoi(args.substr(space + 1));
      } catch (const std::exception&) {
        cguid = 0;
      }
      // As if the player had sent the cat to work in an earlier session.
      const auto reply =
          world.Cats()->Order(*tmb::M_ReqOrderCat::CreateBuilder().SetCguid(cguid).SetOrderid(order).Build());
      std::cout << nlohmann::json{{"result", static_cast<int32_t>(reply->Result())}}.dump() << std::endl;
    } else if (line.rfind("reward-cat ", 0) == 0) {
      int64_t cguid = 0;
      try {
        cguid = std::stoll(line.substr(11));
      } catch (const std::exception&) {
        cguid = 0;
      }
      // As if the player had collected what the cat's ended order brought in an earlier session.
      const auto reply = world.Cats()->Reward(*tmb::M_ReqRewardCat::CreateBuilder().SetCguid(cguid).Build());
      std::cout << nlohmann::json{{"result", static_cast<int32_t>(reply->Result())}}.dump() << std::endl;
    } else if (line.rfind("raise ", 0) == 0) {
      int64_t cguid = 0;
      int32_t lev = 0;
      double concertIn = 0;
      std::istringstream args(line.substr(6));
      args >> cguid >> lev >> concertIn;
      if (!args) cguid = 0;
      // As if the cat had grown to that level in earlier sessions, its next concert due that many seconds
      // from now (0 or less: due now).
      const double now = world.Cats()->Farms().Now();
      const bool raised = cguid != 0 && lev >= 1 && lev <= 10 && world.Cats()->Edit(cguid, [&](auto& c) {
        c.lev = lev;
        c.concertExpireTime = concertIn > 0 ? now + concertIn : 0;
      });
      std::cout << nlohmann::json{{"raised", raised}}.dump() << std::endl;
    } else if (line.rfind("done-quest ", 0) == 0) {
      int32_t id = 0;
      try {
        id = std::stoi(line.substr(11));
      } catch (const std::exception&) {
        id = 0;
      }
      std::cout << nlohmann::json{{"done", id != 0 && world.Quests()->HoldDone(id)}}.dump() << std::endl;
    } else if (line.rfind("forget-quest ", 0) == 0) {
      int32_t id = 0;
      try {
        id = std::stoi(line.substr(13));
      } catch (const std::exception&) {
        id = 0;
      }
      // As a player who has never taken the quest up.
      std::cout << nlohmann::json{{"forgotten", world.Quests()->Forget(id)}}.dump() << std::endl;
    } else if (line == "garden") {
      std::cout << GardenJson(world).dump() << std::endl;
    } else if (line.rfind("exp ", 0) == 0 || line.rfind("attendance ", 0) == 0) {
      const bool exp = line[0] == 'e';
      int32_t n = 0;
      try {
        n = std::stoi(line.substr(line.find(' ') + 1));
      } catch (const std::exception&) {
        n = 0;
      }
      auto& screens = *world.Screens();
      if (exp) {
        screens.GainExperience(n);
        std::cout << nlohmann::json{{"lev", screens.Level()}, {"exp", screens.Experience()}}.dump()
                  << std::endl;
      } else {
        screens.SetAttendanceDay(n);
        std::cout << nlohmann::json{{"attendance", n}}.dump() << std::endl;
      }
    } else if (line.rfind("flags ", 0) == 0 && game) {
      // One character a flag; the scripts are put again over the same rules, so only the log-in changes.
      std::string flags;
      for (char c : line.substr(6))
        if (c >= 'A' && c <= 'Z') flags += c;
      world.player.flags = flags;
      world.Install(*game);
      std::cout << nlohmann::json{{"flags", flags}}.dump() << std::endl;
    } else if (line.rfind("notice ", 0) == 0 && game) {
      game->Push(tmb::loopback::GameFrame::Of(*tmb::loopback::ScreenRules::Notice(line.substr(7))));
      std::cout << R"({"pushed":true})" << std::endl;
    } else if (line == "quit") {
      break;
    }
  }
  if (game) game->Stop();
  return 0;
}
