#pragma once
// The servers the run command starts on 127.0.0.1 when it is not pointed at real ones: the update
// and content server (an up-to-date release and the signed music pack), the account service, and
// the game server with the sample world, whose origin also serves the account relay (passed on to the
// account service). Each runs as a process of its own
// (tamblet-update-server, tamblet-account-service, tamblet-game-server, beside the client), with a
// certificate of its own; the client holds none of them. The game server can be killed and started
// again on the same ports, as a server restart looks to the client.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tmb::app {

// One of the operators' server properties the game server follows each log-in with: a start-up
// notice ("NOTICE" text lines, "INOTICE" picture lines) in its window of server dates (from inclusive,
// to exclusive), hours and weekdays.
struct GameStartUpNotice {
  int32_t seqid = 0;
  std::string key, value;
  double fromDate = 0, toDate = 0;
  std::string fromTime, toTime, weekTime;
};

struct PeerAddresses {
  std::string updates;            // origin of the update and content server
  std::string updatesCa;          // PEM the client trusts for it
  std::string updatesPin;         // SHA-256 of its certificate
  std::string modulus, exponent;  // the content publisher's key
  std::string account;            // origin of the account service
  std::string accountCa;          // PEM of its certificate
  std::string accountPin;         // SHA-256 of its certificate
  std::string gameHost = "127.0.0.1";
  int gameTcpPort = 0;
  std::string gameEndpoint;  // the HTTPS request endpoint; its origin also serves the account relay
  std::string gamePin;
};

class LocalPeers {
 public:
  static constexpr const char* kPackage = "com.tamblet.zurove.stage";
  static constexpr int kVersionCode = 57;

  // Starts the three servers from the executables in `programs` (by default the client's own folder)
  // and waits until each has told its addresses; throws std::runtime_error when one does not. The game
  // server serves `world`: "sample", or "large" for the sample world with a house of 20 rooms and 200
  // pieces of furniture.
  explicit LocalPeers(std::filesystem::path sampleData, std::filesystem::path programs = {},
                      const std::string& world = "sample");
  ~LocalPeers();
  LocalPeers(const LocalPeers&) = delete;
  LocalPeers& operator=(const LocalPeers&) = delete;

  const PeerAddresses& Addresses() const { return addresses_; }

  // Kills the game server (every connection drops); StartGameAgain brings it back on the same ports.
  void KillGame();
  void StartGameAgain();
  // Closes every connection to the game server, which stays up: the client sees its connection drop.
  void DropGameConnections();
  // The next request of `requestId` the game server receives drops its connection unanswered: handled
  // by its rules first (the reply was lost on its way) or not (the connection dropped as it came).
  void DropGameConnectionOn(int32_t requestId, bool handled);
  // Every reply of `replyId` from now on leaves out field number `field`, or carries `value` in it (an
  // integer field): a faulty server for the client to weather. ClearGameReplyFaults ends them.
  void SetGameReplyFault(int32_t replyId, int32_t field, std::optional<int64_t> value);
  void ClearGameReplyFaults();
  // The game server tells every client that its account logged in on another device.
  void PushDuplicateSession();
  // The game server tells every client that the operators logged its account out.
  void PushAdminLogout();
  // Moves the game server's clock on by `seconds` (its farms finish sooner); answers its time.
  double AdvanceGameClock(double seconds);
  // A farm as the game server holds it, as JSON text: {"lev", "slots": [{"item", "cool_time"}],
  // "money", "cash", "buffs": [{"itemid", "bufftype", "expire_time"}], "now": the server's time}; "{}"
  // when it has no such farm or is down.
  std::string GameFarm(int64_t fguid);
  // The player's pile of an item as the game server holds it, as JSON text {"iguid", "cnt"}; "{}" when
  // it holds none or is down.
  std::string GamePile(int32_t itemId);
  // A cat as the game server holds it, as JSON text: {"lev", "exp", "order", "cool_time",
  // "gift_expire_time", "player": {"exp", "money", "cash", "heart"}}; "{}" when it has no such cat.
  std::string GameCat(int64_t cguid);
  // The bodies of the requests of that message id the game server has received, in order.
  std::vector<std::vector<uint8_t>> GameRequests(int32_t id);
  // The house as the local game server holds it (layout, rooms, piles, wallet, change requests), JSON.
  std::string GameHouse();
  // The paid gifts the player sent friends and the friends' gift boxes as the game server holds them,
  // as JSON text {"sent": [{"cashshopid", "kakaoid", "nickname", "message", "order"}], "boxes":
  // {kakaoid: count}, "today": the day's count}; "{}" when it is down.
  std::string GamePaidGifts();
  // A drill: the next `count` paid gifts the game server finds good fail to be written (its reply
  // RESULT_FAIL_UPDATE, 8), nothing credited; false when it is down.
  bool FailGameGiftWrites(int count);
  // The friend's gift box on the game server holds `count` gifts from now on; false when it is down.
  bool SetGameGiftBox(const std::string& kakaoid, int count);
  // The player's quests as the game server keeps them, as JSON text ({"quests", "time_quests",
  // "weekly_reward_expire", "exp", "bell", "money"}); "{}" when it is down.
  std::string GameQuests();
  // The game server's garden as JSON text: {"cash", "heart", "max_heart", "heart_cool_time", "fruits":
  // [{"frtguid", "cool_time", "pick_count", "remain_count"}], "seeds": [{"sguid", "catid", "lev",
  // "gen_point"}], "opened": [sguid]}; "{}" when it is down.
  std::string GameGarden();
  // The bistros as the game server holds them, as JSON text: {"own": [{"boguid", "menuid", "state",
  // "from"}], "mine": [{"kakaoid", "menuid"}], "open": [menu ids], "cash", "day_end"}; "{}" when it is down.
  std::string GameBistro();
  // The pig cats as the game server keeps them, as JSON text: {"state", "expire_time", "bell",
  // "components": [{"pcguid", "itemid", "cnt", "complete", "help", "from"}], "friends": {kakaoid:
  // {"state", "components"}}, "cash", "bell_total", "now"}; "{}" when it is down.
  std::string GamePigCat();
  // Sets the player's own pig cat on the game server to one of the sample world's scenes (its
  // SetPigCatScene names them) for the next log-in; false for an unknown name or a server down.
  bool SetGamePigCatScene(const std::string& scene);
  // The friends' houses the game server opened, in order, as JSON text {"visits": [kakaoid]}.
  std::string GameVisits();
  // The player's place in the game server's friend graph, as JSON text {"follows": [kakaoid],
  // "followers": [kakaoid], "invited": [kakaoid], "invite_cnt", "daily_invite_cnt"}; "{}" when it is down.
  std::string GameFriends();
  // A player's profile as the game server holds it, as JSON text {"nickname", "gender", "birth",
  // "message", "url", "pictures"}; "{}" for an id it does not know or when it is down.
  std::string GameProfile(const std::string& kakaoid);
  // A picture file the game server stores, as JSON text {"size", "crc32"}; "{}" when none.
  std::string GamePicture(const std::string& file);
  // The game server's world becomes a brand-new account's (no cat, no tutorial quest taken up, the
  // tutorial's cat house in the inventory), and a device it does not know signs in to it as a new
  // player, with an empty nickname, instead of as the sample world's player. Before the client signs in.
  void MakeGamePlayerNew();
  // That player starts (or stops) following the player on the game server, which pushes its follower
  // notice to the client; false when nothing changed.
  bool PushFollower(const std::string& kakaoid, bool follows);
  // The player's purse and helps as the game server holds them, as JSON text {"money", "bell", "exp",
  // "given": {kakaoid: [itemid]}, "received": [{"hguid", "itemid", "from"}]}; "{}" when it is down.
  std::string GameHelps();
  // The sample world's helps wait in the player's own house from the next help list on.
  void SetGameHelpedHome();
  // That player helps the player's cat or farm `itemId` on the game server, which pushes the notice
  // with the help id `hguid`; false when nothing was pushed.
  bool PushHelp(const std::string& kakaoid, int32_t itemId, int64_t hguid);
  // The day's count of invitations on the game server, as the next log-in reports it.
  void SetGameInvitationsToday(int count);
  // The game server holds each follow's reply this long.
  void SetFollowReplyDelay(double seconds);
  // A visitor book as the game server holds it, newest first, as JSON text {"book": [{"vguid",
  // "message", "from_kakaoid"}]}.
  std::string GameBook(const std::string& kakaoid);
  // A friend writes into the player's visitor book, which the server pushes; the comment's id.
  int64_t PushGameComment(const std::string& fromKakaoid, const std::string& text);
  // The comment's writer takes it out of the player's book, pushed; false when there is none.
  bool PushGameCommentDeleted(int64_t vguid);
  // A friend's letter (or an operators' notice) arrives in the player's box, which the server pushes;
  // its id (0 when the server is down).
  int64_t PushGameLetter(const std::string& fromKakaoid, const std::string& nickname,
                         const std::string& text);
  int64_t PushGameMailNotice(const std::string& text);
  // Every piece of that furniture kind leaves the player's house on the game server, placed or stored,
  // for the next log-in; answers how many went (-1 when it is down).
  int TakeAwayGameFurniture(int32_t furnitureId);
  // A friend's gift of `money` arrives in the player's gift box, the newest of all, which the server
  // pushes; its id (0 when the server is down).
  int64_t PushGameGift(const std::string& fromKakaoid, const std::string& nickname, int money,
                       const std::string& text);
  // Puts the quest under way on the game server, as if taken up in an earlier session (the client
  // learns of it with its next quest list); answers the server's result (1 for started).
  int StartGameQuest(int32_t questId);
  // Drops the player's record of the quest on the game server, as for a player who never took it up
  // (the client learns of it with its next quest list); true when there was one.
  bool ForgetGameQuest(int32_t questId);
  // Records the quest done on the game server, as if played to its end in an earlier session (the
  // client learns of it with its next quest list); false when it was done already.
  bool HoldGameQuestDone(int32_t questId);
  // Records that daily quest running on the game server for that cat kind, asking for `items` (item id
  // and count, in order), as if drawn in an earlier session (the client learns of it with its next quest
  // list); answers its tqguid, 0 when refused.
  int64_t HoldGameTimeQuest(int32_t questId, int32_t catId,
                            const std::vector<std::pair<int32_t, int32_t>>& items);
  // Sends the cat to work on the game server by its order rules, as if ordered in an earlier session
  // (the client learns of it with its next cat list); answers the server's result (1 for ordered).
  int OrderGameCat(int64_t cguid, int32_t orderId);
  // Collects on the game server what the cat's ended order brought, as if collected in an earlier
  // session (the client learns of it with its next cat list); answers the server's result (1 for paid).
  int RewardGameCat(int64_t cguid);
  // Puts the cat at that level on the game server, its next concert due `concertInSeconds` from the
  // server's now (0: due now), as if grown in earlier sessions (the client learns of it with its next cat
  // list); false when the server has no such cat.
  bool RaiseGameCat(int64_t cguid, int level, double concertInSeconds);
  // Gives the cat that name on the game server and keeps it in the cat storage or in the house, as if
  // done in earlier sessions (the client learns of it with its next cat list); false when the server
  // has no such cat or the name is empty.
  bool KeepGameCat(int64_t cguid, const std::string& name, bool stored);
  // As if the player had won that many paid mini games earlier today on the game server (the day's
  // most at the most); answers the server's count.
  int SetGamePaidGamesToday(int games);
  // The game server's next lucky box draws give these rows of the box's prize list, in order, then
  // the draws go on from `seed`; false when it is down.
  bool SetGameLuckyDraws(const std::vector<size_t>& rows, uint32_t seed = 1191);
  // Leaves the player that much money and that many gems on the game server from its next log-in on, as
  // if spent; answers the gems (-1 when it is down).
  int SetGamePurse(int money, int cash);
  // Leaves the player that many hearts on the game server, as if spent; answers the count.
  int SetGameHearts(int hearts);
  // The player's flags on the game server from its next log-in on (one character a flag: "B" opens the
  // beauty shop); answers the flags it keeps ("" when it is down).
  std::string SetGameFlags(const std::string& flags);
  // The player earns experience on the game server; answers the level it makes (0 when it is down).
  int GainGameExperience(int points);
  // The next log-in reports this unpaid attendance day (1 to 7; 0: none).
  void SetAttendanceDay(int day);
  // The local account service's stand-in of a provider: the ID token it would hand the app for
  // `subject` and the attempt's `nonce`. Any thread.
  std::string ProviderToken(const std::string& provider, const std::string& subject,
                            const std::string& nonce);
  // The game server pushes an operators' notice (one line: line breaks become spaces).
  void PushNotice(const std::string& text);
  // The game server answers the next log-in with that failing result of the log-in reply (11 banned, 8
  // maintenance, ...), once; false when it is down or the result is no failure.
  bool RefuseGameLogIn(int result);
  // Every log-in from now on is followed by these server properties (none: no notice follows); false
  // when the game server is down.
  bool SetGameStartUpNotices(const std::vector<GameStartUpNotice>& notices);
  void Stop();

  // The build's packed content beside the programs (the bundles the update server serves, and the
  // packaged-data folder the client ships with); empty when the build has none.
  const std::filesystem::path& Content() const { return content_; }
  // The content server's drills of the asset bundles (false for a bundle it does not hold): the
  // bundle's next reply cut at half its bytes, or with one byte flipped; the bundle's file removed
  // (the catalogue still lists it); the bundle published again at another revision.
  bool CutBundle(const std::string& name);
  bool FlipBundleByte(const std::string& name);
  bool RemoveBundle(const std::string& name);
  bool SetBundleRevision(const std::string& name, int64_t revision);
  struct BundleRequest {
    std::string path, range;
  };
  // Every request the content server saw below its bundles' folder, in order.
  std::vector<BundleRequest> BundleRequests();

  // The folder of the running executable.
  static std::filesystem::path ProgramFolder();

 private:
  // One server process: its standard input for commands, its standard output for answers.
  struct Process {
    pid_t pid = -1;
    int in = -1, out = -1;
    std::string buffered;
  };
  static Process Spawn(const std::filesystem::path& program, const std::vector<std::string>& args);
  // The next JSON line the process writes, within `seconds`; throws when none comes.
  static std::string ReadAnswer(Process& p, const std::string& name, double seconds);
  static void Command(Process& p, const std::string& line);
  static void End(Process& p);

  bool UpdatesCommand(const std::string& line);

  Process updates_, accounts_, game_;
  std::mutex accountsMutex_;  // the provider stand-ins are asked from the account client's threads
  std::filesystem::path content_;
  bool gameDown_ = false;
  PeerAddresses addresses_;
};

}  // namespace tmb::app
