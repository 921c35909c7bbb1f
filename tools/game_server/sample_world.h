#pragma once
// A player's whole world for the loopback game server: the data check and download of the sample
// data files, the log-in, every list of the own-house loading road (tree, furniture, items, rooms,
// cats, quests, help, friends, visitor book, gifts, gem fruit), the pig cat, mail, the echo and the
// closing checks. Every id in it is a row of the sample tables in tools/sample_data, and every piece
// of furniture stands on free tiles of its room, so the house builder has nothing to repair.
//
// The rows below are the world; Expect() sums them up for the tests and the run command.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/store_billing.h"
#include "tools/game_server/bistro_rules.h"
#include "tools/game_server/cat_keeping_rules.h"
#include "tools/game_server/cat_play_rules.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/friends_rules.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/garden_rules.h"
#include "tools/game_server/gifts_rules.h"
#include "tools/game_server/help_rules.h"
#include "tools/game_server/house_edit_rules.h"
#include "tools/game_server/luckybox_rules.h"
#include "tools/game_server/mail_rules.h"
#include "tools/game_server/pigcat_rules.h"
#include "tools/game_server/profile_rules.h"
#include "tools/game_server/push_flag_rules.h"
#include "tools/game_server/quest_rules.h"
#include "tools/game_server/screen_rules.h"
#include "tools/game_server/shops_rules.h"
#include "tools/game_server/special_item_rules.h"
#include "tools/game_server/visit_rules.h"

namespace tmb {
class M_RpyGetFurniturelist;
class M_RpyGetItemlist;
}  // namespace tmb

namespace tmb::loopback {

struct SampleWorld {
  // ---- set-up ----
  std::filesystem::path dataFolder;  // the sample files and their "CheckData.json"
  // The key the store stand-in signs receipts with, as the shop's rules check them.
  std::string storeSigningKey = platform::StoreBillingPlugin::DefaultSigningKey;
  std::string kakaoid = "sample-player";
  int64_t aguid = 1001;
  size_t chunkBytes = 4096;   // each file goes out in chunks of this size
  double serverTime = 1.7e9;  // the server's clock; the world's times are relative to it

  // ---- the player ----
  struct Player {
    std::string nickname, gender, message, flags;
    int32_t birth = 0;
    int32_t lev = 0, exp = 0, decoPoint = 0, money = 0, cash = 0, bell = 0, heart = 0, maxHeart = 0,
            heartTime = 0;
    int32_t dailyLoginCount = 0, consDailyLoginCount = 0;
  };
  // Level 10 (exp 4500 to 5499 in LevelTable.xml) is what room 4 asks for (RoomTable.xml), and so
  // are its 120 decoration points: the house's own sum, as the client counts it, is 123 (the placed
  // decorations 67, the rooms' themes 12 x 3, the cherry tree 20). Flags: tutorial done ("T"), shop
  // ("S") and bistro ("R") opened.
  Player player{.nickname = "샘플",
                .gender = "W",
                .message = "고양이와 사는 나무집",
                .flags = "TSR",
                .birth = 19950301,
                .lev = 10,
                .exp = 4800,
                .decoPoint = 123,
                .money = 3000,
                .cash = 40,
                .bell = 7,
                .heart = 5,
                .maxHeart = 5,
                .heartTime = 600,
                .dailyLoginCount = 1,
                .consDailyLoginCount = 3};

  // What the closing user-info check answers: the day's log-in reward of 100 money has arrived.
  // Cash and bell are not in it, so the client keeps the log-in's values.
  struct CheckedInfo {
    int32_t lev = 0, exp = 0, money = 0, heart = 0, maxHeart = 0;
  };
  CheckedInfo checkedInfo{.lev = 10, .exp = 4800, .money = 3100, .heart = 5, .maxHeart = 5};

  // ---- the house ----
  struct TreeRow {
    int64_t tguid = 0;
    int32_t treeNo = 0, treeId = 0, lev = 0, theme = 0;
  };
  TreeRow tree{501, 1, 6000001, 1, 6000004};  // the default tree dressed as the cherry tree

  // Each room wears the themes its row in RoomTable.xml gives it.
  struct RoomRow {
    int64_t rguid = 0;
    int32_t roomNo = 0;  // the client's number for it: its place by ascending rguid
    int32_t roof = 0, wall = 0, floor = 0;
  };
  std::vector<RoomRow> rooms{
      {801, 1, 7000001, 7010017, 7020001},
      {802, 2, 7000001, 7010001, 7020001},
      {803, 3, 7000002, 7010002, 7020002},
      {804, 4, 7000002, 7010018, 7020002},
  };

  // The record a piece travels as: desire furniture goes as an appliance.
  enum class Record { Appliance, Farm, Decoration, Utility };
  struct FarmSlotRow {
    int32_t item = 0;           // product id; 0 is an idle slot
    double readyInSeconds = 0;  // the slot's cool time from the server's clock (negative: done)
  };
  struct FurnitureRow {
    int64_t guid = 0;
    int32_t furnitureId = 0;
    Record record = Record::Appliance;
    int32_t map = 0;  // room number * 100 + first tile; 0 is the inventory
    int32_t lev = 1;
    std::vector<FarmSlotRow> slots;  // farms: one per slot of its level
  };
  // The farms show every state: the orchard has a finished slot (a harvest waits) and an idle one;
  // the vegetable patch produces in both its slots.
  // Floors and ceilings have 14 tiles, roofs 8. Room 1: the two farms on floor tiles 0-2 and 4-6,
  // food and water bowls on 8 and 9, a decoration on 11-12, one on ceiling tile 3. Room 2: cat
  // tower 1-2, a decoration 3-4, bistro 6-7, a second easel 8-9, a roof decoration on 2-3. Room 3: piano 0-1,
  // a decoration 4-5, the cat house 6-7, toilet 10-11, the lucky cat 12-13. Room 4: easel 4-5, a decoration
  // on 9, the ranch on 11-13, one on ceiling tile 6. The decorations include the rewards of unlocking rooms 1
  // to 4 (5000013 to 5000016).
  std::vector<FurnitureRow> furniture{
      {611, 4000001, Record::Farm, 100, 1, {{2000001, -30}, {0, 0}}},
      {612, 4000002, Record::Farm, 104, 1, {{2000003, 120}, {2000004, 600}}},
      {602, 8000002, Record::Appliance, 108, 1, {}},
      {603, 8000001, Record::Appliance, 109, 1, {}},
      {621, 5000001, Record::Decoration, 111, 1, {}},
      {622, 5000014, Record::Decoration, 103, 1, {}},
      {601, 3000001, Record::Appliance, 201, 1, {}},
      {608, 3000003, Record::Appliance, 208, 1, {}},
      {623, 5000007, Record::Decoration, 203, 1, {}},
      {631, 10000001, Record::Utility, 206, 1, {}},
      {624, 5000015, Record::Decoration, 202, 1, {}},
      {604, 3000002, Record::Appliance, 300, 1, {}},
      {633, 10000002, Record::Utility, 312, 1, {}},
      {625, 5000013, Record::Decoration, 304, 1, {}},
      {605, 8000003, Record::Appliance, 310, 1, {}},
      // The cat house the tutorial placed.
      {6953, 3000006, Record::Appliance, 306, 1, {}},
      {606, 3000003, Record::Appliance, 404, 1, {}},
      {626, 5000016, Record::Decoration, 409, 1, {}},
      {627, 5000008, Record::Decoration, 406, 1, {}},
      {628, 5000004, Record::Decoration, 0, 1, {}},
      // Three of one floor decoration in storage, to sell some of.
      {629, 5000010, Record::Decoration, 0, 1, {}},
      {630, 5000010, Record::Decoration, 0, 1, {}},
      {632, 5000010, Record::Decoration, 0, 1, {}},
      {607, 3000004, Record::Appliance, 0, 1, {}},
      // Its milk and cheesecake make the daily quest's set at the player's level.
      {641, 4000003, Record::Farm, 411, 1, {{0, 0}, {0, 0}}},
  };

  // The special items working on farms: a magic gear of Special.xml (type 11) on the orchard for its
  // two hours.
  struct FarmBuffRow {
    int64_t fguid = 0;
    int32_t itemId = 0, type = 0;
    double expiresInSeconds = 0;  // from the server's clock
  };
  std::vector<FarmBuffRow> farmBuffs{{611, 11000002, 11, 7200}};

  struct ItemRow {
    int64_t iguid = 0;
    int32_t itemId = 0, cnt = 0;
  };
  // Products, a boost, a visit ticket and a roof theme piece no room wears. The milk is as much as a
  // daily quest asks of one product; no cheesecake is held. Cat decorations of every part, bought in
  // the beauty shop: two of the hat 나비 wears (a pile counts the copies the cats wear too), a second
  // hat, a face, a front and a back piece. A stack of twelve potatoes to sell from, and four scissors.
  std::vector<ItemRow> goods{
      {701, 2000001, 3}, {702, 2000003, 5}, {703, 2000007, 1},  {704, 11000001, 1}, {705, 11000004, 2},
      {706, 7000003, 1}, {707, 2000005, 3}, {751, 1000001, 2},  {752, 1000005, 1},  {753, 1000002, 1},
      {754, 1000003, 1}, {755, 1000004, 1}, {708, 2000004, 12}, {709, 11000100, 4},
  };
  // The theme pieces the rooms wear: one pile per room and part, as the house builder gives each
  // room's part its own pile. Made from `rooms` (ids 711 on: room 1 roof, wall, floor, room 2 ...).
  std::vector<ItemRow> ThemePieces() const;

  // ---- cats ----
  struct CatRow {
    int64_t cguid = 0;
    int32_t catId = 0;
    std::string name;
    int32_t lev = 1, exp = 0, dayCount = 0, head = 0;
    int32_t orderId = 0;            // a row of CatOrderTable.xml the cat's kind takes; 0 is idle
    double orderEndsInSeconds = 0;  // from the server's clock (negative: ended, a reward waits)
    bool stored = false;            // in the cat storage, not in the house
    double concertInSeconds = 0;    // from the server's clock until its next concert; 0: one is due
  };
  // The first three cats of Cat.xml (limit levels 1, 3 and 5), one in each state of an order: 나비's
  // order at the cat tower has ended and its reward waits, 치즈 works at the easel (an order of its
  // level 3) and is one order short of the top level 10 (the order's 12 experience make 1622 of the
  // 1620 it needs), 모모 is free for wishes. 루루 (limit level 9) is free too, and its daily gift of gems
  // is due: it has never been collected. The second easel waits for a cat whose order it is, 루루's
  // second order. 두리 waits in the cat storage, one order (11 experience) short of level 2; its skill
  // takes 20 per cent off the beauty shop's money prices. 호두 waits there too; its skill takes 10 per
  // cent off the farms' upgrade prices in money. 보보, at the top level 10, waits there as well; its two
  // skills raise the money a farm helped in a friend's house pays: by 20, then by half of that sum. Its
  // next concert is a month away.
  std::vector<CatRow> cats{
      {901, 1, "나비", 3, 100, 12, 1000001, 101, -60},
      {902, 2, "치즈", 9, 1610, 6, 0, 103, 400},
      {903, 3, "모모", 1, 5, 2, 0},
      {904, 5, "루루", 2, 30, 4, 0},
      {905, 10, "두리", 1, 15, 3, 0, 0, 0, true},
      {6850, 6850, "호두", 1, 0, 9, 0, 0, 0, true},
      {6851, 6851, "보보", 10, 0, 30, 0, 0, 0, true, 30 * 86400},
  };

  // ---- friends and what they left ----
  struct FriendRow {
    std::string kakaoid, nickname, gender;
    int64_t aguid = 0;
    int32_t lev = 0, decoPoint = 0, catCount = 0;
    bool both = false;       // a mutual follow
    std::string bistroMenu;  // "E": the bistro is closed to visitors
  };
  std::vector<FriendRow> friends{
      {"friend-chorong", "초롱", "W", 2001, 12, 180, 4, true, "4"},
      {"friend-dubu", "두부", "M", 2002, 8, 90, 3, true, "E"},
      {"friend-borimom", "보리맘", "W", 2003, 15, 260, 5, false, ""},
  };
  // The NPCs the player follows; the server lists them apart, first.
  struct NpcRow {
    std::string kakaoid, nickname;
  };
  std::vector<NpcRow> npcs{{"tamblet_npc", "포포키"}};
  // The server keeps the player's own entry in the player's list, and the player's friend list as the
  // client holds it therefore has it too.
  bool followsSelf = true;
  // The other players the server knows, with whom each follows ("" stands for the player): followers
  // not followed back, the friends' own friends among them a player below the level that takes
  // followers, and a guest.
  struct PlayerRow {
    std::string kakaoid, nickname, gender;
    int64_t aguid = 0;
    int32_t lev = 0, catCount = 0;
    bool guest = false;
    std::vector<std::string> follows;
  };
  std::vector<PlayerRow> others{
      {"friend-haru", "하루", "W", 2004, 7, 2, false, {""}},
      {"friend-byeol", "별이", "M", 2005, 11, 6, false, {""}},
      {"friend-saessak", "새싹", "W", 2006, 2, 1, false, {"friend-chorong"}},
      {"guest-0001", "손님", "N", 2007, 4, 0, true, {"friend-dubu"}},
  };
  // Whom the friends follow besides the player ("friend-chorong" follows "friend-dubu", ...).
  std::vector<std::pair<std::string, std::string>> friendsFollow{{"friend-chorong", "friend-dubu"},
                                                                 {"friend-chorong", "friend-saessak"},
                                                                 {"friend-chorong", "friend-haru"},
                                                                 {"friend-dubu", "guest-0001"},
                                                                 {"friend-borimom", "friend-chorong"}};
  // Players the server recommends, "rec-01" on, in this order while the player does not follow them.
  int32_t recommendations = 30;
  // The invitations sent so far: the day's count two below the daily limit, and one friend invited.
  FriendsRules::Invitations invitations{.total = 4, .daily = 28, .monthly = 12, .resetDay = 1};
  std::vector<std::string> invited{"kakao-sora"};

  // ---- the bistro ----
  // The own bistro at level 10 has the free menus 1 to 3 by level; the gem menu 7, a week's opening
  // that ends in ten minutes, is open too (menu 7's sale is over, menu 4 is for sale). The cat menu 6
  // comes with the starter pack, which the player has not bought.
  // Orders: 초롱's waiting one with a message, the built-in orderer's and menu 3's two accepted (menu 3
  // takes two). 초롱's bistro is open with the gem menu 4 besides her free ones, 두부's closed ("E"
  // in the friend list), and the player has ordered at 보리맘's today. 두부's order reaches the own
  // bistro's menu 1 two minutes in, and 초롱 accepts the player's order there five minutes in.
  struct BistroMenuRow {
    int32_t menuId = 0;
    double expiresInSeconds = 0;  // 0: no end
  };
  std::vector<BistroMenuRow> bistroMenus{{7, 600}};
  struct BistroOrderRow {
    int64_t boguid = 0;
    int32_t menuId = 0;
    std::string fromKakaoid, fromNickname, message, state;
  };
  std::vector<BistroOrderRow> bistroOrders{{3601, 1, "friend-chorong", "초롱", "맛있게 해 주세요", "O"},
                                           {3602, 2, "npc_01", "손님", "", "O"},
                                           {3603, 3, "friend-borimom", "보리맘", "", "A"},
                                           {3604, 3, "friend-dubu", "두부", "", "A"}};
  std::vector<BistroRules::Bistro> friendBistros;  // filled from the houses and the friend list
  std::string orderedToday = "friend-borimom";
  double orderPushInSeconds = 120, acceptancePushInSeconds = 300;

  // The profiles' pictures, each served by the server under its file name ("<id>_main_large.png"):
  // the player has a main picture and one more, 초롱 a main picture and two more; 두부's main picture
  // names a plain http address, and 보리맘's is larger than a picture may be. 마루 is known to the
  // server alone, found only by searching for the nickname.
  struct PictureRow {
    std::string kakaoid;
    int pictures = 0;  // besides the main one
    enum class Main { Served, PlainHttp, Oversized, None } main = Main::Served;
  };
  std::vector<PictureRow> pictureRows{{"", 1},
                                      {"friend-chorong", 2},
                                      {"friend-dubu", 0, PictureRow::Main::PlainHttp},
                                      {"friend-borimom", 0, PictureRow::Main::Oversized},
                                      {"player-maru", 1}};
  std::vector<PlayerRow> profilePlayers{{"player-maru", "마루", "M", 2101, 14, 3, false, {}}};
  // Greetings, as the profile and a visit of the house answer them; 두부's is the wide spaces of a
  // Korean keyboard alone.
  std::vector<std::pair<std::string, std::string>> greetings{{"friend-chorong", "안녕! <b>초롱</b>이야"},
                                                             {"player-maru", "마루네 놀러 와요"},
                                                             {"friend-dubu", "\u3000\u3000"}};

  struct MailRow {
    int64_t mguid = 0;
    std::string state;  // "N" new, "R" read
    std::string message, fromKakaoid, fromNickname;
    int32_t itemId = 0;
    double ageSeconds = 0;
  };
  // The player's letters: 23, so that the box takes three pages; some senders write colour markup
  // into their names and texts, which the client shows as typed. One comes from the mail man and one
  // from the player's cat 치즈 (a cat's letter names its cat's kind where the sender's name goes).
  std::vector<MailRow> mails{
      {1501, "R", "출석 보상이에요", "", "운영자", 2000001, 30 * 86400},
      {1502, "R", "안녕! 오늘도 놀러 갈게", "friend-chorong", "초롱", 0, 29 * 86400},
      {1503, "R", "[FF0000]빨간 글씨[-] 보여?", "friend-dubu", "[FF0000]두부", 0, 28 * 86400},
      {1504, "R", "고양이 밥 줬어?", "friend-chorong", "초롱", 0, 27 * 86400},
      {1505, "R", "주말에 같이 해요", "friend-borimom", "보리맘", 0, 26 * 86400},
      {1506, "R", "당근 고마워", "friend-dubu", "두부", 0, 25 * 86400},
      {1507, "R", "방 꾸민 거 예쁘다", "friend-chorong", "초롱", 0, 24 * 86400},
      {1508, "R", "<b>굵게</b> 써 봤어", "friend-dubu", "두부", 0, 23 * 86400},
      {1509, "R", "하트 보냈어요", "friend-borimom", "보리맘", 0, 22 * 86400},
      {1510, "R", "비스트로 언제 열어?", "friend-chorong", "초롱", 0, 21 * 86400},
      {1511, "R", "잘 자", "friend-dubu", "두부", 0, 20 * 86400},
      {1512, "R", "생일 축하해", "friend-chorong", "초롱", 0, 19 * 86400},
      {1513, "R", "고양이 이름 뭐야?", "friend-borimom", "보리맘", 0, 18 * 86400},
      {1514, "R", "[00FF00]초록[-] 편지", "friend-chorong", "[00FF00]초롱", 0, 17 * 86400},
      {1515, "R", "친구가 보낸 선물이 도착했어요", "U2U_GIFT", "", 0, 16 * 86400},
      {1516, "R", "농장 도와줘서 고마워", "friend-chorong", "초롱", 0, 15 * 86400},
      {1517, "R", "오늘도 놀아 줘서 고마워요", "CAT_REWARD", "2", 0, 14 * 86400},
      {1518, "N", "놀러 와!", "friend-borimom", "보리맘", 0, 4 * 86400},
      {1519, "N", "[FF0000]급해[-] 답장 줘", "friend-dubu", "[FF0000]두부", 0, 3 * 86400},
      {1520, "N", "같이 콘서트 보자", "friend-chorong", "초롱", 0, 2 * 86400},
      {1521, "N", "하트를 보냈어요!", "friend-chorong", "초롱", 0, 86400},
      {1522, "N", "오늘 출석 보상이에요", "", "운영자", 2000001, 7200},
      {1523, "N", "잘 지내?", "friend-dubu", "두부", 0, 3600},
  };
  // The operators' notices of the notice tab.
  std::vector<MailRow> notices{
      {1801, "R", "점검이 끝났습니다. 불편을 드려 죄송합니다.", "NOTICE", "운영자", 0, 5 * 86400},
      {1802, "N", "새 가구가 상점에 들어왔어요!", "NOTICE", "운영자", 0, 2 * 86400},
      {1803, "N", "주말 이벤트: 하트가 두 배!", "", "운영자", 0, 3600},
  };

  // Paid gifts to friends: two a day; one went to 두부 earlier today, and 보리맘's gift box is full,
  // so of the friends only 초롱 may be given one, and after her the day's count is used up.
  int32_t giftDailyLimit = 2;
  std::vector<std::string> giftsSentToday{"friend-dubu"};
  std::map<std::string, int32_t> friendGiftBoxes{{"friend-chorong", 2}, {"friend-borimom", 30}};
  int32_t friendGiftBoxLimit = 30;
  int64_t firstGiftMailGuid = 6100;
  // The winter gift event, running since yesterday for a month: each paid gift brings its sender two
  // scissors.
  struct GiftEventRow {
    int32_t eventId = 0;
    double startsInSeconds = 0, endsInSeconds = 0;  // from the server's clock
    int32_t scissors = 0;
  };
  std::vector<GiftEventRow> giftEvents{{6800, -86400, 30 * 86400, 2}};

  struct GiftRow {
    int64_t gguid = 0;
    std::string state;  // "N" new, "O" opened
    int32_t money = 0, itemId = 0, cnt = 0;
    std::string message, fromKakaoid, fromNickname;
    double expiresInSeconds = 0;  // 0 never expires; below 0 expired that long ago
    int32_t cash = 0, bell = 0, heart = 0, cashShopId = 0;
  };
  // One of every kind: money, a product, a cat, gems, bells, hearts, one expired, an opened starter
  // pack, and a second cat for a house that the first one filled.
  std::vector<GiftRow> gifts{
      {1601, "N", 500, 0, 0, "생일 축하해!", "friend-dubu", "두부", 7 * 86400},
      {1602, "N", 0, 2000003, 2, "당근 나눠요", "friend-chorong", "초롱", 0},
      {1603, "N", 0, 3, 1, "새 친구를 보내요", "", "운영자", 0},
      {1604, "N", 0, 0, 0, "보석 선물", "", "운영자", 0, 5},
      {1605, "N", 0, 0, 0, "방울 선물", "", "운영자", 0, 0, 20},
      {1606, "N", 0, 0, 0, "하트 충전", "friend-dubu", "두부", 0, 0, 0, 3},
      {1607, "N", 300, 0, 0, "지난 달 보상", "", "운영자", -3600},
      {1608, "O", 0, 0, 0, "", "", "운영자", 0, 30, 0, 0, 30001},
      {1609, "N", 0, 9, 1, "고양이가 한 마리 더 왔어요", "", "운영자", 0},
  };

  struct VisitorRow {
    int64_t vguid = 0;
    std::string state;  // "N" new, "R" read
    std::string message, fromKakaoid, fromNickname;
  };
  std::vector<VisitorRow> visitorBook{
      {1701, "N", "집이 너무 예뻐요!", "friend-chorong", "초롱"},
      {1702, "R", "또 놀러 올게요", "friend-borimom", "보리맘"},
      {1703, "N", "[FF0000]빨간[-] 방명록이에요", "friend-dubu", "[FF0000]두부"},
      {1704, "N", "고양이 보러 왔어요", "friend-borimom", "보리맘"},
  };

  struct HelpRow {
    int64_t hguid = 0;
    int32_t itemId = 0;  // a cat's kind or a farm's furniture id
    std::string fromKakaoid, fromNickname, fromUrl;
  };
  // Helps friends gave in the player's house, waiting to be collected. None at first: a help stands
  // over its cat or farm and keeps its moods and icon away, which the house's other scenes do not
  // expect; HelpedHome() brings these.
  std::vector<HelpRow> helps;
  // Two on 치즈 (the second shows once the first is collected) and one on the dairy farm.
  std::vector<HelpRow> homeHelps{
      {1801, 2, "friend-dubu", "두부", ""},
      {1802, 4000003, "friend-chorong", "초롱", "https://profile.example/chorong.png"},
      {1803, 2, "friend-chorong", "초롱", "https://profile.example/chorong.png"},
  };
  // The helps of `homeHelps` wait in the player's house from the next help list on.
  void HelpedHome() const;
  // The helps the player gave this period, by house: at 보리맘's seven, three short of the limit (her
  // cat 두리 and cats since moved out), and one each in eighteen other houses, so that one new house
  // is left before the visit limit.
  struct GivenHelpRow {
    std::string kakaoid;
    std::vector<int32_t> itemIds;
  };
  std::vector<GivenHelpRow> myHelps = GivenHelps();
  static std::vector<GivenHelpRow> GivenHelps();
  // Helps other players gave in a friend's house, which the friend has not collected yet.
  struct FriendHelpRow {
    std::string owner;
    HelpRow help;
  };
  std::vector<FriendHelpRow> friendHelps{
      {"friend-borimom", {1851, 6, "friend-chorong", "초롱", "https://profile.example/chorong.png"}},
      {"friend-borimom", {1852, 4000001, "friend-dubu", "두부", ""}},
  };
  // When the period's helps end, from the server's clock.
  double helpsExpireInSeconds = 3600;

  // ---- quests, gem fruit, pig cat ----
  struct QuestRow {
    int64_t qguid = 0;
    int32_t questId = 0;
    std::string complete;  // "Y" done
  };
  // The cats' own quests (get_quest_id in Cat.xml): those of the five cats held are won; 코코's (level
  // 7), which brings 코코 for a little more money, is not taken up, nor is 콩이's, which is done as soon
  // as it is: a test takes them up for a candidate whose conditions wait and one whose are met. The
  // first and the last tutorial quests are done, and so are the cat ones, the farm's, the interior
  // shop's, the mailbox's and the double tap's. The garden quest is under way, two of its three steps
  // done. The cat collection's first level tab has gathered its five cats: its reward waits to be
  // claimed.
  std::vector<QuestRow> quests{{1101, 101, "Y"},     {1102, 102, "Y"},     {1103, 103, "Y"},
                               {1105, 105, "Y"},     {1110, 110, "Y"},     {1100, 3000001, "Y"},
                               {1107, 2000107, "N"}, {1120, 2900000, "N"}, {6700, 3000008, "Y"},
                               {6950, 3000002, "Y"}, {6951, 3000006, "Y"}, {6952, 3000007, "Y"},
                               {7050, 3000003, "Y"}, {7051, 3000004, "Y"}, {7052, 3000005, "Y"},
                               {7700, 3007700, "Y"}, {8100, 3008100, "Y"}};
  // Quests whose completion opens a building for good, with the flag it sets: the beauty shop's
  // opening (offered, not taken up) opens the beauty shop, which the player's flags keep shut.
  std::map<int32_t, char> questFlags{{2008200, 'B'}};
  struct QuestComponentRow {
    int64_t qcguid = 0, qguid = 0;
    int32_t questId = 0, no = 0;
    std::string complete;
    int32_t cnt = 0;
  };
  std::vector<QuestComponentRow> questComponents{{1201, 1107, 2000107, 1, "Y", 1},
                                                 {1202, 1107, 2000107, 2, "Y", 1},
                                                 {1203, 1107, 2000107, 3, "N", 0},
                                                 {1220, 1120, 2900000, 1, "Y", 5}};

  // This week's achievements (Quest.xml): four done, the harvest one a step short of its 5 carrots.
  struct WeeklyRow {
    int64_t qguid = 0, qcguid = 0;
    int32_t questId = 0;
    std::string complete;
    int32_t arg1 = 0, arg2 = 0, arg3 = 0;
  };
  std::vector<WeeklyRow> weekly{{1111, 1211, 6000001, "N", 4, 2000003, 5},
                                {1112, 1212, 6000002, "Y", 10, 2000003, 10},
                                {1113, 1213, 6000003, "Y", 15, 0, 15},
                                {1114, 1214, 6000004, "Y", 10, 1, 10},
                                {1115, 1215, 6000005, "Y", 3, 0, 3}};

  struct FruitRow {
    int64_t frtguid = 0;
    int32_t cashShopId = 0;  // CashShopTable.xml
    double readyInSeconds = 0, expiresInSeconds = 0;
    int32_t pickCount = 0, remainCount = 0;
  };
  std::vector<FruitRow> fruits{{1401, 10001, 600, 86400, 1, 2}};

  // Seeds on the tree top (Cat.xml's cats not yet held): one a level short of full grown, whose time
  // came a minute ago (it waits to be watered), one full grown that opens when its time is up. Seeds
  // that open give way to the cats after them.
  struct SeedRow {
    int64_t sguid = 0;
    int32_t catId = 0, lev = 0, genPoint = 0;
    double readyInSeconds = 0;  // the next growth from the server's clock
  };
  std::vector<SeedRow> seeds{{2101, 4, 4, 0, -60}, {2102, 5, 5, 7, 900}};
  std::vector<int32_t> nextSeedCats{6, 7};

  // A visit under way ("S"), asking for products of PigCatTable.xml within its counts; it stays three
  // days, so that a test moving the clocks on by a day does not see it leave.
  std::string pigCatState = "S";
  double pigCatExpiresInSeconds = 3 * 86400;
  int32_t pigCatBell = 10;
  struct PigCatRow {
    int64_t pcguid = 0;
    int32_t itemId = 0, cnt = 0;
    std::string complete, help;
    std::string fromKakaoid{}, fromNickname{}, fromUrl{};  // the friend who fed it
  };
  std::vector<PigCatRow> pigCat{{1901, 2000001, 2, "Y", "N"}, {1902, 2000003, 3, "N", "Y"}};
  // The friends' pig cats: 두부's visits for half an hour with help asked for one product, 보리맘's is
  // fed whole, 초롱's is away. 초롱 feeds the first product the player asks help for, that long in.
  struct FriendPigCatRow {
    std::string kakaoid, state;
    double expiresInSeconds = 0;
    int32_t bell = 0;
    std::vector<PigCatRow> components;
  };
  std::vector<FriendPigCatRow> friendPigCats{
      {"friend-dubu",
       "S",
       1800,
       20,
       {{1951, 2000001, 2, "N", "Y"},
        {1952, 2000003, 2, "Y", "N", "friend-chorong", "초롱", "https://profile.example/chorong.png"},
        {1953, 2000005, 1, "N", "N"}}},
      {"friend-borimom", "C", 1200, 12, {{1961, 2000002, 2, "Y", "N"}, {1962, 2000004, 1, "Y", "N"}}},
      {"friend-chorong", "W", 7200, 0, {}},
  };
  double pigCatFeedPushInSeconds = 240;
  // Sets the own pig cat as a test asks for it, by name: "waiting-ahead" (arrives in ten minutes),
  // "waiting-due" (arrived a moment ago), "started-fresh" (arrived a moment ago), "started-late" (leaves
  // in a minute and a half), "finished" (fed whole), each on a tree of five rooms; "unavailable"
  // ("W" without a plan) on the four rooms. The visits' components: one fed by the player, one by a
  // friend, one asking help, one the player's stock covers and one it does not. False for another
  // name.
  bool SetPigCatScene(const std::string& name);

  // ---- a new player ----
  // The world becomes a brand-new account's, as the run asks for before anyone signs in: every
  // identity the server does not know yet signs in with an empty nickname at level 1, the house keeps no cat
  // (none in storage either, and no seed grows one), no tutorial quest has been taken up, and the cat
  // house the tutorial has the player place waits in the inventory. The rooms, the other furniture, the
  // items, the friends and the other quests stay the sample world's; the vegetable patch, which the
  // tutorial has the player sow, is idle. The rules are made again from the rows, so Install must follow.
  void MakeNewPlayer();
  // Every piece of that furniture kind leaves the house, placed or stored, as for a player who never had
  // it; answers how many went. Before the player signs in.
  int TakeAwayFurniture(int32_t furnitureId);
  // The guid of the cat house a new player places (in the inventory at first).
  static constexpr int64_t kCatHouseGuid = 6953;
  static constexpr int32_t kTutorialPatchId = 4000002;

  // ---- a large house ----
  // The world's house becomes one of 20 rooms and 200 pieces of furniture, for the runs and benchmarks
  // that ask for it (the game server's "--world large"): the sample house's four rooms as they are, and
  // sixteen more dressed as RoomTable.xml dresses its rooms in turn, each with decorations of the sample
  // tables on free floor and ceiling tiles. The item list carries the new rooms' theme piles, and the
  // player's decoration points count the new pieces. The rules are made again from the rows, so Install
  // must follow.
  void MakeLargeHouse();
  static constexpr size_t kLargeHouseRooms = 20;
  static constexpr size_t kLargeHouseFurniture = 200;

  // ---- the summary ----
  // With the rows as they stand: 4 rooms; 20 pieces placed, 5 stored (three of one decoration); cats
  // 나비, 치즈, 모모, 루루 in the house and 두리 and 호두 in storage; 26 item piles (14 goods, one of them a
  // spare roof theme, and 12 theme pieces worn by the rooms); 3 friends; 2 mails, both new; 2 gifts; 2
  // visitor-book entries, 1 new; no helps waiting; 8 quests; 1 gem
  // fruit; 2 pig-cat dishes; level 10; money 3000 at log-in and 3100 after the closing check; cash 40;
  // bell 7.
  struct Expected {
    size_t rooms = 0;
    size_t placedFurniture = 0;              // standing in the rooms
    size_t storedFurniture = 0;              // in the inventory (map 0)
    std::vector<std::string> catNames;       // every cat's, in list order
    std::vector<std::string> houseCatNames;  // of the cats in the house (not stored), in list order
    size_t goods = 0;                        // item piles besides the theme pieces
    size_t themePieces = 0;                  // one per room and part, and the spare ones among the goods
    size_t items = 0;                        // every pile of the item list: goods + theme pieces
    size_t friends = 0;  // entries of the player's friend list: the NPCs, the players and the own
    size_t mails = 0, unreadMails = 0;
    size_t gifts = 0;
    size_t visitorBook = 0, unreadVisitorBook = 0;
    size_t helps = 0;
    size_t quests = 0, questComponents = 0;
    size_t fruits = 0;
    size_t pigCatComponents = 0;
    int32_t level = 0;
    // The balances the client holds after the whole road: the log-in's, then the closing check's
    // money (3000 at log-in, 3100 after the check); cash and bell stay as the log-in gave them.
    int32_t loginMoney = 0;
    int32_t money = 0, cash = 0, bell = 0;
  };
  Expected Expect() const;

  // The sample files' names and checksums from "CheckData.json".
  std::map<std::string, uint32_t> CheckList() const;

  // The furniture and item lists as the server's rules have left the house and the inventory:
  // what was placed, stored, bought, won, used or sold since stays so for every later log-in.
  MsgPtr<M_RpyGetFurniturelist> FurnitureList() const;
  MsgPtr<M_RpyGetItemlist> ItemList() const;

  // Scripts every request of the world on the server; earlier scripts for these ids are replaced.
  void Install(GameServer& server) const;
  // The world's farms and the server's clock, made on first use from the rows above and kept for the
  // world's life, so that a server started again goes on with them.
  std::shared_ptr<FarmRules> Farms() const;
  // The world's cats, on the farms' clock and purse, made on first use like the farms.
  std::shared_ptr<CatRules> Cats() const;
  // The house's layout, themes, rooms and shop, made on first use from the rows above and kept for
  // the world's life like the farms, whose wallet it spends from.
  std::shared_ptr<HouseEditRules> HouseEdits() const;
  // The player's quests as the server keeps them, made on first use like the farms (with which they
  // share the player's money, gems and piles).
  std::shared_ptr<QuestRules> Quests() const;
  // The world's garden (gem fruits, seeds, hearts) on the same clock and gem balance.
  std::shared_ptr<GardenRules> Garden() const;
  // The friends' houses that visits open, for whom the player follows in the friend graph.
  std::shared_ptr<VisitRules> Visits() const;
  // The friend graph of the rows above, made on first use like the farms, on their clock and purse.
  std::shared_ptr<FriendsRules> Friends() const;
  // Their names, dress and storage, by the rules of cat keeping, on the same cats and purse.
  std::shared_ptr<CatKeepingRules> CatKeeping() const;
  // The level the player's experience makes, the attendance day and its present, made on first use
  // like the farms, over the farms' level and purse and the cats' record of the player's experience.
  std::shared_ptr<ScreenRules> Screens() const;
  // Their mini games and concerts, on the same cats and purse.
  std::shared_ptr<CatPlayRules> CatPlay() const;
  // Whether the player takes the event push notices, kept like the farms.
  std::shared_ptr<PushFlagRules> PushFlags() const;
  // The player's bistro and the friends' (seeded from the rows above and the friends' houses), on the
  // farms' clock and purse, made on first use like the farms.
  std::shared_ptr<BistroRules> Bistro() const;
  // Selling, store and gem-priced purchases and paid gifts, on the farms' purse and the house's
  // goods, made on first use like the farms; receipts are checked with `storeSigningKey`.
  std::shared_ptr<ShopsRules> Shops() const;
  // The special items used on cats and farms, from the house's piles.
  std::shared_ptr<SpecialItemRules> SpecialItems() const;
  // The player's letters and notices, and the letters the player sends to friends, kept like the farms.
  std::shared_ptr<MailRules> MailBox() const;
  std::shared_ptr<GiftRules> GiftBox() const;
  // The lucky cat's boxes, on the farms' clock, purse and piles, filing what does not fit in the gift
  // box; made on first use like the farms.
  std::shared_ptr<LuckyBoxRules> LuckyBoxes() const;
  // The players' profiles and pictures, made on first use like the farms: the player, the friends,
  // the other players and the recommended ones, and `profilePlayers` besides.
  std::shared_ptr<ProfileRules> Profiles() const;
  // The player's pig cat and the friends', on the farms' clock and purse, made on first use like the
  // farms, counting the rooms the house's layout has unlocked.
  std::shared_ptr<PigCatRules> PigCats() const;
  // The helps given and received, on the farms' clock and purse, for the friends' houses of the visits,
  // made on first use like the farms.
  std::shared_ptr<HelpRules> Helps() const;
  // The message ids Install answers.
  static std::vector<int32_t> AnsweredIds();

 private:
  mutable std::shared_ptr<FarmRules> farms_;
  mutable std::shared_ptr<CatRules> cats_;
  mutable std::shared_ptr<HouseEditRules> houseEdits_;
  mutable std::shared_ptr<QuestRules> quests_;
  mutable std::shared_ptr<GardenRules> garden_;
  mutable std::shared_ptr<VisitRules> visits_;
  mutable std::shared_ptr<FriendsRules> friends_;
  mutable std::shared_ptr<CatKeepingRules> keeping_;
  mutable std::shared_ptr<ScreenRules> screens_;
  mutable std::shared_ptr<CatPlayRules> play_;
  mutable std::shared_ptr<PushFlagRules> pushFlags_;
  mutable std::shared_ptr<BistroRules> bistro_;
  mutable std::shared_ptr<ShopsRules> shops_;
  mutable std::shared_ptr<SpecialItemRules> specialItems_;
  mutable std::shared_ptr<MailRules> mail_;
  mutable std::shared_ptr<GiftRules> giftBox_;
  mutable std::shared_ptr<LuckyBoxRules> luckyBoxes_;
  mutable std::shared_ptr<ProfileRules> profiles_;
  mutable std::shared_ptr<PigCatRules> pigCats_;
  mutable std::shared_ptr<HelpRules> helps_;
  // The rules made from the rows let go of, to be made again from them.
  void ForgetRules();
  bool newPlayer_ = false;  // MakeNewPlayer ran
};

}  // namespace tmb::loopback
