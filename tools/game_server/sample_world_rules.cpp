// The rules each family of messages goes to, made the first time they are asked for from the
// world's rows, and tied to each other where one family's answers depend on another's.

#include <cstdio>
#include <memory>

#include "platform/picture_plugin.h"
#include "tools/game_server/house_quest_values.h"
#include "tools/game_server/sample_world.h"
#include "tools/game_server/sample_world_parts.h"

namespace tmb::loopback {

using namespace sample_parts;

namespace {
// Holds the garden by shared pointer and asks HeartsNow at each call, so the times told are those
// of the call and not of the moment the rules were made. Cats and CatKeeping both use it, which
// keeps their replies on one clock.
std::function<CatRules::HeartTimes()> SampleHeartClock(const std::shared_ptr<GardenRules>& garden) {
  return [garden] {
    const GardenRules::Hearts h = garden->HeartsNow();
    return CatRules::HeartTimes{h.heartTime, h.coolTime};
  };
}
}  // namespace

// Made once and kept in cats_. The making asks for Farms and then Garden, and Garden itself asks
// only for Farms, so nothing here comes back to Cats. The pay, experience and boost hooks are not
// set here: HouseEdits and SpecialItems set them when they are first made.
std::shared_ptr<CatRules> SampleWorld::Cats() const {
  if (cats_) return cats_;
  cats_ = std::make_shared<CatRules>(dataFolder, Farms());
  cats_->SetPlayer({checkedInfo.exp, player.heartTime, 0});
  // The garden brings the hearts back: its clock is the one the cats' replies tell.
  cats_->SetHeartClock(SampleHeartClock(Garden()));
  // A cat's times are kept in the rows as offsets and become absolute here. With orderId 0 the
  // order's end is 0 whatever orderEndsInSeconds says; with an order and 30 seconds left it is
  // serverTime + 30.
  for (const auto& c : cats) {
    CatRules::CatState state{
        c.cguid, c.catId, c.lev, c.exp, c.orderId, 0, c.orderId ? serverTime + c.orderEndsInSeconds : 0, 0};
    state.name = c.name;
    state.dayCount = c.dayCount;
    state.deco = {c.head, 0, 0, 0};
    state.stored = c.stored;
    // Zero or less means no concert and is stored as 0, not as a time at or before serverTime.
    state.concertExpireTime = c.concertInSeconds > 0 ? serverTime + c.concertInSeconds : 0;
    cats_->AddCat(std::move(state));
  }
  // Only appliances go to the cats. Farms read their own records from the same furniture list, and
  // HouseEdits takes the pieces of all records.
  for (const auto& f : furniture)
    if (f.record == Record::Appliance) cats_->AddAppliance({f.guid, f.furnitureId, f.map});
  return cats_;
}

// The root the other families hang from: it asks for no other rules, so any of them may call it
// while being made. The purse and the inventory live here, and whoever holds this pointer spends
// from the same balances.
std::shared_ptr<FarmRules> SampleWorld::Farms() const {
  if (farms_) return farms_;
  farms_ = std::make_shared<FarmRules>(dataFolder, serverTime);
  // The balances of the log-in; the closing check pays the day's reward into them (Screens).
  farms_->SetPlayer(player.lev, player.money, player.cash);
  for (const auto& f : furniture) {
    // Pieces of other records have no slots to grow anything in and are left out.
    if (f.record != Record::Farm) continue;
    FarmRules::FarmState farm{f.guid, f.furnitureId, f.lev, f.map, {}};
    // An empty slot (item 0) gets time 0; a planted one gets its readiness counted from
    // serverTime, so 90 seconds becomes serverTime + 90.
    for (const auto& s : f.slots) farm.slots.push_back({s.item, s.item ? serverTime + s.readyInSeconds : 0});
    farms_->AddFarm(std::move(farm));
  }
  // Buffs name their farm by guid, so they are added after the farms they belong to.
  for (const auto& b : farmBuffs)
    farms_->AddBuff(b.fguid, {b.itemId, b.type, serverTime + b.expiresInSeconds});
  // The one inventory: the goods, then the theme piles the rooms wear.
  for (const auto& list : {goods, ThemePieces()})
    for (const ItemRow& g : list) farms_->AddPile(g.itemId, {g.iguid, g.cnt});
  farms_->SetBellAndHearts(player.bell, checkedInfo.heart, checkedInfo.maxHeart);
  return farms_;
}

// Besides making the house, this sets hooks on Farms and Cats, so upgrade prices, order pay and
// wish experience follow the cats' skills only from the first call of this method on.
std::shared_ptr<HouseEditRules> SampleWorld::HouseEdits() const {
  if (houseEdits_) return houseEdits_;
  houseEdits_ = std::make_shared<HouseEditRules>(dataFolder, Farms());
  // Farm upgrades are paid after the same cats' skills as the shop's prices.
  std::weak_ptr<HouseEditRules> prices = houseEdits_;
  // The house is made with the farms, so a strong pointer kept by the farms could close a ring in
  // which neither is ever freed. The weak one avoids that, and when the house is gone the full
  // price stands.
  Farms()->SetUpgradeMoney([prices](int32_t full) {
    const std::shared_ptr<HouseEditRules> p = prices.lock();
    return p ? p->UpgradeMoney(full) : full;
  });
  using Kind = HouseEditRules::Kind;
  for (const auto& f : furniture) {
    // The last branch takes whatever is not a farm, decoration or utility, so a new Record value
    // would become an appliance here until it gets a branch of its own.
    const Kind kind = f.record == Record::Farm         ? Kind::Farm
                      : f.record == Record::Decoration ? Kind::Decoration
                      : f.record == Record::Utility    ? Kind::Utility
                                                       : Kind::Appliance;
    houseEdits_->AddPiece({f.guid, f.furnitureId, kind, f.map});
  }
  // Each room wears its own three theme piles, as ThemePieces made them.
  for (size_t i = 0; i < rooms.size(); ++i) {
    // The three piles have consecutive guids starting at ThemePile(i): roof, then wall at +1, then
    // floor at +2. The guids must be those the inventory holds, so the room's index has to count
    // the same way in both places.
    const int64_t pile = ThemePile(i);
    houseEdits_->AddRoom({rooms[i].rguid, rooms[i].roomNo, pile, pile + 1, pile + 2});
  }
  houseEdits_->SetTree(tree.tguid, tree.treeNo, tree.theme);
  // Cats() makes the cats if nobody has yet. They have no pointer to the house at that point, and
  // the hooks below give them a weak one.
  houseEdits_->SetCats(Cats());
  // An order pays and takes what the client shows, after the same cats' skills.
  std::weak_ptr<HouseEditRules> skills = houseEdits_;
  Cats()->SetOrderPay([skills](const CatRules::OrderRow& row, int32_t level,
                               const std::vector<CatRules::CatState>& cats) -> CatRules::OrderPay {
    // Without a house the order falls back to its row's plain money, experience and cool time,
    // with no skill applied.
    if (const std::shared_ptr<HouseEditRules> h = skills.lock()) return h->OrderPay(row, level, cats);
    return {row.money, row.exp, row.catExp, static_cast<double>(row.coolTime)};
  });
  // A wish's experience is paid with the same cats' skills the client shows apart.
  Cats()->SetInteractExp([skills](int32_t base, const std::vector<CatRules::CatState>& cats) {
    // The same fallback: the base experience is paid unchanged once the house is gone.
    const std::shared_ptr<HouseEditRules> h = skills.lock();
    return h ? h->InteractExp(base, cats) : base;
  });
  return houseEdits_;
}

// Asking for CatKeeping also makes the house, and with it the skill hooks on Farms and Cats.
std::shared_ptr<CatKeepingRules> SampleWorld::CatKeeping() const {
  if (keeping_) return keeping_;
  keeping_ = std::make_shared<CatKeepingRules>(dataFolder, Farms(), Cats());
  keeping_->SetHeartClock(SampleHeartClock(Garden()));
  // A part bought while dressing a cat costs what the shop asks, after the same cats' skills.
  const std::shared_ptr<HouseEditRules> prices = HouseEdits();
  // The house is captured strongly here, unlike in HouseEdits: it is given no pointer back to the
  // cat keeping, so no ring arises.
  keeping_->SetMoneyPrice(
      [prices](int32_t itemId, int32_t price, const std::vector<CatRules::CatState>& cats) {
        return prices->RowPrice(itemId, BUY_TYPE_GAMEMONEY, price, cats);
      });
  // The house's cat limit takes the same cats' skills.
  keeping_->SetHeldSkills([prices](const std::vector<CatRules::CatState>& cats,
                                   TMBGlobalCatSkillContainer& skills) { prices->HeldSkills(cats, skills); });
  return keeping_;
}

// The house is asked for its concert money when a concert is reckoned, so changes made to it since
// the start count.
std::shared_ptr<CatPlayRules> SampleWorld::CatPlay() const {
  if (play_) return play_;
  play_ = std::make_shared<CatPlayRules>(dataFolder, Farms(), Cats());
  // A concert's money is reckoned as the client's reward window does, over the same cats' skills.
  const std::shared_ptr<HouseEditRules> house = HouseEdits();
  play_->SetConcertMoney([house](int32_t count) { return house->ConcertMoney(count); });
  return play_;
}

// Pulls in most of the other families through Shops, which needs the gift box, garden, house and
// friends. None of those asks for Quests, and that must stay so: quests_ is set only after Farms
// and Cats are made, and Shops is asked for later still.
std::shared_ptr<QuestRules> SampleWorld::Quests() const {
  if (quests_) return quests_;
  QuestRules::Player p;
  // One entry for each cat owned, so two cats with the same catId give that id twice.
  for (const auto& c : cats) p.catKinds.push_back(c.catId);
  p.rooms = static_cast<int32_t>(rooms.size());
  p.decoPoint = player.decoPoint;
  quests_ = std::make_shared<QuestRules>(dataFolder, Farms(), Cats(), std::move(p));
  quests_->SetHouseValues(HouseQuestValues(dataFolder, HouseEdits()));
  // The flags already granted come from questFlags, and a new grant goes to the shops' rules. The
  // capture calls Shops() now, not at the first grant.
  quests_->SetFlagGrants(questFlags, [shops = Shops()](char flag) { return shops->AddFlag(flag); });
  // A daily quest thanks after the same cats' skills as the shop's prices.
  quests_->SetHeldSkills(
      [house = HouseEdits()](TMBGlobalCatSkillContainer& skills) { house->HeldSkillsNow(skills); });
  for (const auto& q : quests) {
    QuestRules::QuestState s{q.qguid, q.questId, q.complete, 0, {}};
    // Components are matched to their quest by qqguid over the whole list, so their rows may stand
    // in any order; a component whose quest is not listed is dropped silently.
    for (const auto& c : questComponents)
      if (c.qguid == q.qguid) s.components.push_back({c.qcguid, c.no, c.complete, c.cnt, 0, 0, 0});
    quests_->AddQuest(std::move(s));
  }
  // Reckoned once, so the weekly quests all end at the same moment. The ordinary quests above
  // carry 0 in that place.
  const double weekEnd = QuestRules::WeekEnd(serverTime);
  // A weekly quest is built with a single component, number 1, that shares its state: complete "Y"
  // gives a count of 1, anything else a count of 0.
  for (const auto& q : weekly)
    quests_->AddQuest({q.qguid,
                       q.questId,
                       q.complete,
                       weekEnd,
                       {{q.qcguid, 1, q.complete, q.complete == "Y" ? 1 : 0, q.arg1, q.arg2, q.arg3}}});
  return quests_;
}

// Screens is made first because the level is asked from it at each call, so a level gained during
// play shows up in the friends' answers.
std::shared_ptr<FriendsRules> SampleWorld::Friends() const {
  if (friends_) return friends_;
  const std::shared_ptr<ScreenRules> screens = Screens();
  friends_ = std::make_shared<FriendsRules>(dataFolder, Farms(), [screens] { return screens->Level(); });
  // Fills what all kinds of players have in common; the loops below add or clear what differs.
  auto make = [](const std::string& id, const std::string& nickname, const std::string& gender, int64_t aguid,
                 int32_t lev) {
    FriendsRules::Player p;
    p.kakaoid = id;
    p.nickname = nickname;
    p.gender = gender;
    p.aguid = aguid;
    p.lev = lev;
    p.url = "https://pictures.tamblet.example/" + id + ".png";
    return p;
  };
  FriendsRules::Player me =
      make(kakaoid, this->player.nickname, this->player.gender, aguid, this->player.lev);
  me.birth = this->player.birth;
  me.catCount = static_cast<int32_t>(cats.size());
  me.lastLoginAgo = 0;
  friends_->SetPlayer(me);
  // The player follows these but they do not follow back, so they are never mutual from this loop.
  // The picture address that make builds is cleared, since they are not given one.
  for (const NpcRow& n : npcs) {
    FriendsRules::Player p = make(n.kakaoid, n.nickname, "N", 0, 99);
    p.npc = true;
    p.url.clear();
    friends_->AddPlayer(p);
    friends_->AddFollow(kakaoid, n.kakaoid);
  }
  for (const FriendRow& f : friends) {
    FriendsRules::Player p = make(f.kakaoid, f.nickname, f.gender, f.aguid, f.lev);
    p.decoPoint = f.decoPoint;
    p.catCount = f.catCount;
    p.bistroMenu = f.bistroMenu;
    friends_->AddPlayer(p);
    friends_->AddFollow(kakaoid, f.kakaoid);
    // The player's own follow is always added for a friend; the way back only with `both`, which
    // is what makes the friendship mutual.
    if (f.both) friends_->AddFollow(f.kakaoid, kakaoid);
  }
  if (followsSelf) friends_->AddFollow(kakaoid, kakaoid);
  for (const PlayerRow& o : others) {
    FriendsRules::Player p = make(o.kakaoid, o.nickname, o.gender, o.aguid, o.lev);
    p.catCount = o.catCount;
    p.guest = o.guest;
    friends_->AddPlayer(p);
    // An empty entry in `follows` stands for the player, so the rows need not know the player's
    // id.
    for (const std::string& to : o.follows) friends_->AddFollow(o.kakaoid, to.empty() ? kakaoid : to);
  }
  for (const auto& [from, to] : friendsFollow) friends_->AddFollow(from, to);
  std::vector<std::string> pool;
  // Values come from i alone, so each run gives the same pool. For i = 1: rec-01, "W", aguid 3001,
  // level 4, two cats, last seen an hour ago. For i = 20: "M", aguid 3020, level 3, one cat.
  // Profiles repeats the id, name, gender, aguid and level formulas, and the two must be changed
  // together.
  for (int32_t i = 1; i <= recommendations; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    FriendsRules::Player p = make("rec-" + n, "추천친구" + n, i % 2 ? "W" : "M", 3000 + i, 3 + i % 20);
    p.catCount = 1 + i % 5;
    p.bistroPoint = i % 7;
    p.lastLoginAgo = 3600.0 * i;
    friends_->AddPlayer(p);
    pool.push_back(p.kakaoid);
  }
  friends_->SetRecommendationPool(std::move(pool));
  friends_->SetInvitations(invitations, invited);
  return friends_;
}

// Sample houses go in before the graph's players are walked, because HasHouse must find them there
// to keep a small house from taking their place.
std::shared_ptr<VisitRules> SampleWorld::Visits() const {
  if (visits_) return visits_;
  std::set<std::string> ids;
  for (const auto& f : friends) ids.insert(f.kakaoid);
  visits_ = std::make_shared<VisitRules>(std::move(ids), serverTime);
  for (auto& h : VisitRules::SampleHouses()) {
    // A player's greeting is one: the visit answers the one the profile does.
    for (const auto& [id, text] : greetings)
      if (id == h.kakaoid) h.message = text;
    visits_->AddHouse(std::move(h));
  }
  // The graph says whom the player may visit: a player just followed opens the door at once, each
  // player of the graph in a small house of their own unless a sample house stands for them.
  const std::shared_ptr<FriendsRules> graph = Friends();
  visits_->SetFriendCheck([graph](const std::string& id) { return graph->PlayerFollows(id); });
  // The counter moves only when a house is made, by ten each time: 40001, 40011, 40021. Skipped
  // players use up no guids.
  int64_t guid = 40001;
  for (const FriendsRules::Player& p : graph->Players()) {
    // Guests, the player and those who already have a house are passed over.
    if (p.guest || p.kakaoid == kakaoid || visits_->HasHouse(p.kakaoid)) continue;
    visits_->AddHouse(VisitRules::SmallHouse(p.kakaoid, p.nickname, p.gender, p.aguid, p.lev, guid));
    guid += 10;
  }
  std::vector<VisitRules::BookEntry> own;
  int n = 0;
  // The counter rises before it is used, so the first row is 1800 seconds old, the second 3600 and
  // so on: the rows must be listed newest first.
  for (const auto& v : visitorBook)
    own.push_back({v.vguid, v.state, v.message, v.fromKakaoid, v.fromNickname, serverTime - 1800.0 * ++n});
  visits_->SetPlayer(kakaoid, player.nickname, std::move(own));
  // 초롱's book: two comments of other visitors, one of them pinned by nobody yet.
  visits_->SetBook("friend-chorong",
                   {{1751, "R", "초롱아 고양이 귀여워", "friend-dubu", "두부", serverTime - 7200},
                    {1752, "N", "또 올게!", "friend-borimom", "보리맘", serverTime - 3600}});
  return visits_;
}

// The garden keeps no hearts of its own. It reads and adds them through the purse, so hearts spent
// by the cats and hearts brought back here meet in one count in Farms.
std::shared_ptr<GardenRules> SampleWorld::Garden() const {
  if (garden_) return garden_;
  std::shared_ptr<FarmRules> farms = Farms();
  // The hearts are the purse's that the cats spend; the garden brings them back on the clock.
  GardenRules::Purse purse;
  purse.addCash = [farms](int32_t delta) { return farms->AddCash(delta); };
  purse.heart = [farms] { return farms->Heart(); };
  purse.maxHeart = [farms] { return farms->MaxHeart(); };
  // Only the fourth amount of Grant is the hearts; the three zeros leave the other balances alone.
  purse.addHeart = [farms](int32_t delta) { farms->Grant(0, 0, 0, delta); };
  // Time is read from the farms at each call, so the garden moves with the farms' clock and does
  // not stay at serverTime.
  garden_ = std::make_shared<GardenRules>([farms] { return farms->Now(); }, std::move(purse));
  for (const auto& f : fruits)
    garden_->AddFruit({f.frtguid, f.cashShopId, serverTime + f.readyInSeconds,
                       serverTime + f.expiresInSeconds, f.pickCount, f.remainCount});
  for (const auto& s : seeds)
    garden_->AddSeed({s.sguid, tree.treeNo, s.catId, s.lev, s.genPoint, 0, serverTime + s.readyInSeconds});
  garden_->SetNextSeedCats(nextSeedCats);
  garden_->SetHearts({0, player.maxHeart, player.heartTime, 0});
  return garden_;
}

std::shared_ptr<PigCatRules> SampleWorld::PigCats() const {
  if (pigCats_) return pigCats_;
  std::shared_ptr<HouseEditRules> edits = HouseEdits();
  pigCats_ = std::make_shared<PigCatRules>(dataFolder, Farms(), [edits] { return edits->RoomCount(); });
  pigCats_->SetPlayer({kakaoid, player.nickname, ""});
  // A fed component pays after the same cats' skills.
  pigCats_->SetHeldSkills([edits](TMBGlobalCatSkillContainer& skills) { edits->HeldSkillsNow(skills); });
  // "W" without an arrival is a pig cat not planned yet.
  const double at = pigCatExpiresInSeconds == 0 ? 0 : serverTime + pigCatExpiresInSeconds;
  // An offset of exactly 0 means no time at all and becomes 0; any other, negative ones too, is
  // counted from serverTime. The friends' visits below have no such case: theirs is always
  // counted.
  pigCats_->SetOwn(PigCatVisit(pigCatState, at, pigCatBell, pigCat));
  const std::shared_ptr<FriendsRules> graph = Friends();
  pigCats_->SetFriendCheck([graph](const std::string& id) { return graph->PlayerFollows(id); });
  for (const FriendPigCatRow& f : friendPigCats)
    pigCats_->SetFriend(f.kakaoid,
                        PigCatVisit(f.state, serverTime + f.expiresInSeconds, f.bell, f.components));
  // The feed is pushed only if this friend is in the list, since the nickname is taken from the
  // row.
  for (const FriendRow& f : friends)
    if (f.kakaoid == "friend-chorong")
      pigCats_->PushFeedAt(serverTime + pigCatFeedPushInSeconds,
                           {f.kakaoid, f.nickname, "https://profile.example/chorong.png"});
  return pigCats_;
}

// Nineteen rows: one friend given seven items, then rec-01 to rec-18 given item 1 each.
std::vector<SampleWorld::GivenHelpRow> SampleWorld::GivenHelps() {
  std::vector<GivenHelpRow> given{{"friend-borimom", {6, 1, 2, 7, 8, 9, 10}}};
  for (int i = 1; i <= 18; ++i) {
    char id[16];
    // The two-digit padding must match the ids Friends gives its recommended players, or these
    // helps would name nobody in the graph.
    std::snprintf(id, sizeof id, "rec-%02d", i);
    given.push_back({id, {1}});
  }
  return given;
}

std::shared_ptr<HelpRules> SampleWorld::Helps() const {
  if (helps_) return helps_;
  const std::shared_ptr<GardenRules> garden = Garden();
  // The heart cool time is asked at each call, since the garden's clock goes on after the helps
  // are made.
  helps_ = std::make_shared<HelpRules>(dataFolder, Farms(), Cats(), Visits(),
                                       [garden] { return garden->HeartsNow().coolTime; });
  helps_->SetPlayer(kakaoid, player.nickname, "");
  const std::shared_ptr<FriendsRules> graph = Friends();
  helps_->SetFriendCheck([graph](const std::string& id) { return graph->PlayerFollows(id); });
  // A farm's help money carries the help skills' bonus, which the client shows apart.
  const std::shared_ptr<HouseEditRules> house = HouseEdits();
  helps_->SetFarmMoney([house](int32_t base) { return house->HelpFarmMoney(base); });
  helps_->SetExpireTime(serverTime + helpsExpireInSeconds);
  for (const HelpRow& h : helps)
    helps_->AddReceived(kakaoid, {h.hguid, h.itemId, h.fromKakaoid, h.fromNickname, h.fromUrl});
  for (const FriendHelpRow& f : friendHelps)
    helps_->AddReceived(
        f.owner, {f.help.hguid, f.help.itemId, f.help.fromKakaoid, f.help.fromNickname, f.help.fromUrl});
  // Given helps are recorded one item at a time, so a row with items 6, 1 and 2 makes three calls.
  for (const GivenHelpRow& g : myHelps)
    for (int32_t id : g.itemIds) helps_->AddGiven(g.kakaoid, id);
  return helps_;
}

std::shared_ptr<BistroRules> SampleWorld::Bistro() const {
  if (bistro_) return bistro_;
  bistro_ = std::make_shared<BistroRules>(dataFolder, Farms());
  bistro_->SetPlayer(kakaoid, player.nickname, player.flags.find('R') != std::string::npos);
  // A menu with no time left to count gets 0, the same value the gift box passes to open a menu
  // for good.
  for (const BistroMenuRow& m : bistroMenus)
    bistro_->OpenOwnMenu(m.menuId, m.expiresInSeconds > 0 ? serverTime + m.expiresInSeconds : 0);
  for (const BistroOrderRow& o : bistroOrders)
    bistro_->AddOwnOrder({o.boguid, o.menuId, o.fromKakaoid, o.fromNickname, "", o.message, o.state});
  // The sample houses are indexed by owner so that a friend's bistro shows the orders their house
  // shows. The list is taken afresh, so Visits need not be made for it.
  std::map<std::string, VisitRules::House> houses;
  for (auto& h : VisitRules::SampleHouses()) houses[h.kakaoid] = std::move(h);
  for (const FriendRow& f : friends) {
    BistroRules::Bistro b;
    b.level = f.lev;
    // "E" in place of the menu ids marks a closed bistro, and the loop below then reads nothing.
    b.open = f.bistroMenu != "E";
    // The friend list's menus: ids apart by commas.
    size_t at = 0;
    while (b.open && at < f.bistroMenu.size()) {
      // With no comma left, find gives npos and min cuts it to the length. For "1,3" the first
      // pass takes "1" and moves to 2, the second takes "3" and moves to 4, past the end, which
      // stops the loop.
      const size_t comma = std::min(f.bistroMenu.find(',', at), f.bistroMenu.size());
      const std::string id = f.bistroMenu.substr(at, comma - at);
      // all_of is true for an empty range, so the empty test is needed too: std::stoi throws on an
      // empty piece. Pieces with anything but digits are skipped.
      if (!id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        b.menus[std::stoi(id)] = 0;
      at = comma + 1;
    }
    if (auto h = houses.find(f.kakaoid); h != houses.end())
      for (const auto& o : h->second.bistroOrders)
        b.orders.push_back({o.boguid, o.menuId, o.fromKakaoid, "", "", "", o.state});
    // Today's order is told to both sides, in the friend's list and among the player's own orders,
    // so the two agree.
    if (f.kakaoid == orderedToday) {
      b.orders.push_back({3651, 1, kakaoid, player.nickname, "", "또 올게요", "O"});
      bistro_->AddMyOrder(f.kakaoid, 1);
    }
    // The bistro is moved away here, so orders and menus must be filled in before this.
    bistro_->AddFriend(f.kakaoid, std::move(b));
  }
  const std::shared_ptr<FriendsRules> graph = Friends();
  bistro_->SetFriendCheck([graph](const std::string& id) { return graph->PlayerFollows(id); });
  bistro_->PushOrderAt(serverTime + orderPushInSeconds,
                       {0, 1, "friend-dubu", "두부", "", "빨리 주세요", "O"});
  bistro_->PushAcceptanceAt(serverTime + acceptancePushInSeconds, "friend-chorong");
  return bistro_;
}

// Makes the gift box and garden first, as bought goods are delivered into them. Neither leads back
// to Shops.
std::shared_ptr<ShopsRules> SampleWorld::Shops() const {
  if (shops_) return shops_;
  shops_ = std::make_shared<ShopsRules>(dataFolder, Farms(), HouseEdits(), storeSigningKey);
  shops_->SetStarterPackBought(player.flags.find(static_cast<char>(80)) != std::string::npos);
  ShopsRules::Deliveries d;
  std::shared_ptr<GiftRules> box = GiftBox();
  d.packGift = [box](int32_t cashShopId, int32_t catId, int32_t menuId, int32_t gems) {
    GiftRules::Held g;
    g.cashShopId = cashShopId;
    g.cash = gems;
    g.itemId = catId;
    // A pack with a cat holds one of it; with catId 0 the count is 0 as well, so the gift carries
    // no item.
    g.cnt = catId ? 1 : 0;
    g.menuId = menuId;
    return box->Add(std::move(g));
  };
  std::shared_ptr<GardenRules> garden = Garden();
  std::shared_ptr<FarmRules> farms = Farms();
  // The counter is shared through a pointer, because copies of the lambda must go on from the same
  // number and a plain captured value could not be changed in it.
  auto nextFruit = std::make_shared<int64_t>(6501);
  d.plantFruit = [garden, farms, nextFruit](int32_t cashShopId, int32_t days) {
    // A purchase comes at some time after the start, so it is dated by the farms' clock. Seven
    // days expire at now + 604800 seconds.
    const double now = farms->Now();
    const double expires = now + 86400.0 * days;
    // Ripe at once, three picks a day.
    garden->AddFruit({(*nextFruit)++, cashShopId, now, expires, 0, 3});
    // The guid was raised after use, so one is taken off again: the first fruit is 6501 while the
    // counter stands at 6502.
    return std::pair<int64_t, double>{*nextFruit - 1, expires};
  };
  shops_->SetDeliveries(std::move(d));
  ShopsRules::GiftRoad road;
  for (const FriendRow& f : friends) road.friends[f.kakaoid] = f.nickname;
  road.boxes = friendGiftBoxes;
  road.boxLimit = friendGiftBoxLimit;
  road.dailyLimit = giftDailyLimit;
  road.sentToday = giftsSentToday;
  road.nextMailGuid = firstGiftMailGuid;
  // Events are held as offsets like the other rows; one with a negative start and a positive end
  // is running at serverTime.
  for (const GiftEventRow& e : giftEvents)
    road.events.push_back(
        {e.eventId, serverTime + e.startsInSeconds, serverTime + e.endsInSeconds, e.scissors});
  shops_->SetGiftRoad(std::move(road));
  const std::shared_ptr<FriendsRules> graph = Friends();
  shops_->SetFriendCheck([graph](const std::string& id) { return graph->PlayerFollows(id); });
  return shops_;
}

// Sets the boost hook on the cats, so orders carry a boost only once this has been called.
std::shared_ptr<SpecialItemRules> SampleWorld::SpecialItems() const {
  if (specialItems_) return specialItems_;
  specialItems_ = std::make_shared<SpecialItemRules>(dataFolder, Cats(), Farms());
  // An order keeps the cat's experience boost, as the client shows its cat experience raised by it.
  std::weak_ptr<SpecialItemRules> boosts = specialItems_;
  Cats()->SetOrderBoost([boosts](int64_t cguid) {
    const std::shared_ptr<SpecialItemRules> b = boosts.lock();
    // When the special items are gone, item 0 and 0 percent say there is no boost.
    const auto [itemId, percent] = b ? b->CatExpBoost(cguid) : std::pair<int32_t, float>{0, 0.0f};
    return CatRules::OrderBoost{itemId, percent};
  });
  return specialItems_;
}

std::shared_ptr<LuckyBoxRules> SampleWorld::LuckyBoxes() const {
  if (!luckyBoxes_)
    luckyBoxes_ = std::make_shared<LuckyBoxRules>(dataFolder, Farms(), Cats(), HouseEdits(), GiftBox());
  return luckyBoxes_;
}

// Made with its bistro and cat keeping, because opening a gift may open a menu or need room for a
// cat. Neither of them asks for the gift box.
std::shared_ptr<GiftRules> SampleWorld::GiftBox() const {
  if (giftBox_) return giftBox_;
  giftBox_ = std::make_shared<GiftRules>(dataFolder, Farms(), Cats());
  std::vector<GiftRules::Held> held;
  for (const auto& g : gifts) {
    GiftRules::Held h;
    h.gguid = g.gguid;
    h.state = g.state;
    h.money = g.money;
    h.cash = g.cash;
    h.bell = g.bell;
    h.heart = g.heart;
    h.itemId = g.itemId;
    h.cnt = g.cnt;
    h.cashShopId = g.cashShopId;
    h.message = g.message;
    h.fromKakaoid = g.fromKakaoid;
    h.fromNickname = g.fromNickname;
    // Only exactly 0 means no expiry. A negative offset gives a time already past, so a row can
    // stand for an expired gift.
    h.expireTime = g.expiresInSeconds != 0 ? serverTime + g.expiresInSeconds : 0;
    h.regTime = serverTime - 600;
    held.push_back(std::move(h));
  }
  giftBox_->SetGifts(std::move(held));
  // A gift's menu (the starter pack's) opens in the own bistro for good.
  std::shared_ptr<BistroRules> bistro = Bistro();
  giftBox_->SetMenuOpener([bistro](int32_t menuId) { bistro->OpenOwnMenu(menuId, 0); });
  std::shared_ptr<CatKeepingRules> keeping = CatKeeping();
  // Asked at the time of the call, so cats taken in since the start are counted.
  giftBox_->SetHouseFull([keeping] { return keeping->HouseFull(); });
  return giftBox_;
}

// The mutual friends from the rows are only the start; the check set below asks the graph, so
// follows made or dropped later count.
std::shared_ptr<MailRules> SampleWorld::MailBox() const {
  if (mail_) return mail_;
  std::set<std::string> mutual;
  for (const auto& f : friends)
    if (f.both) mutual.insert(f.kakaoid);
  mail_ = std::make_shared<MailRules>(player.nickname, std::move(mutual));
  mail_->SetPlayer(kakaoid);
  const std::shared_ptr<FriendsRules> graph = Friends();
  mail_->SetMutualCheck([graph](const std::string& id) { return graph->IsMutual(id); });
  // Mails and notices share one row form. Their age is taken off serverTime, so ageSeconds 3600
  // dates a letter an hour before the start.
  auto rows = [this](const std::vector<MailRow>& list) {
    std::vector<MailRules::Letter> out;
    for (const auto& m : list)
      out.push_back({m.mguid, m.state, m.message, m.fromKakaoid, m.fromNickname, "", m.itemId, 0,
                     serverTime - m.ageSeconds});
    return out;
  };
  mail_->SetLetters(rows(mails));
  mail_->SetNotices(rows(notices));
  return mail_;
}

std::shared_ptr<PushFlagRules> SampleWorld::PushFlags() const {
  if (!pushFlags_) pushFlags_ = std::make_shared<PushFlagRules>();
  return pushFlags_;
}

// Profiles are gathered in a map first and handed over at the end, because greetings and pictures
// must reach them before they are copied or stored by the rules.
std::shared_ptr<ProfileRules> SampleWorld::Profiles() const {
  if (profiles_) return profiles_;
  profiles_ = std::make_shared<ProfileRules>(dataFolder);
  std::map<std::string, ProfileRules::Profile> all;
  auto add = [&all](const std::string& id, const std::string& nickname, const std::string& gender,
                    int64_t aguid, int32_t lev) {
    // An id listed twice gets one profile: the later row overwrites these five fields and leaves
    // the rest as they were.
    ProfileRules::Profile& p = all[id];
    p.kakaoid = id;
    p.nickname = nickname;
    p.gender = gender;
    p.aguid = aguid;
    p.lev = lev;
  };
  add(kakaoid, player.nickname, player.gender, aguid, player.lev);
  all[kakaoid].birth = player.birth;
  all[kakaoid].message = player.message;
  for (const FriendRow& f : friends) add(f.kakaoid, f.nickname, f.gender, f.aguid, f.lev);
  for (const PlayerRow& o : others) add(o.kakaoid, o.nickname, o.gender, o.aguid, o.lev);
  for (const PlayerRow& o : profilePlayers) add(o.kakaoid, o.nickname, o.gender, o.aguid, o.lev);
  for (int32_t i = 1; i <= recommendations; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    add("rec-" + n, "추천친구" + n, i % 2 ? "W" : "M", 3000 + i, 3 + i % 20);
  }
  // Runs after the adds, so a greeting wins over the player's own message. A greeting for an
  // unknown id is ignored.
  for (const auto& [id, text] : greetings)
    if (auto it = all.find(id); it != all.end()) it->second.message = text;
  // One shade runs through all the pictures, rising by 30 before each: 50, 80 and so on to 230,
  // then 260 wraps to 4 in eight bits. Neighbouring pictures thus differ.
  uint8_t shade = 20;
  for (const PictureRow& row : pictureRows) {
    // A picture row without an id belongs to the player.
    const std::string id = row.kakaoid.empty() ? kakaoid : row.kakaoid;
    auto it = all.find(id);
    if (it == all.end()) continue;
    ProfileRules::Profile& p = it->second;
    // Stores a picture of the given size under its file name and returns the address to put in the
    // profile, so what the profile names can be fetched.
    auto served = [&](const std::string& file, size_t bytes) {
      profiles_->StorePicture(file, platform::PicturePlugin::MakePicture(64, bytes, shade += 30));
      return std::string(ProfileRules::OriginMark) + ProfileRules::PicturePath + file;
    };
    using Main = PictureRow::Main;
    if (row.main == Main::Served) p.url = served(id + "_main_large.png", 6000);
    if (row.main == Main::PlainHttp) {
      // Here the picture is stored but the returned address is dropped, as the profile gets a
      // plain http one for the same file.
      served(id + "_main_large.png", 6000);
      p.url = "http://127.0.0.1/pictures/" + id + "_main_large.png";
    }
    // Goes 4096 bytes over the limit, to have a picture that is too large.
    if (row.main == Main::Oversized)
      p.url = served(id + "_main_large.png", ProfileRules::MaxPictureBytes + 4096);
    for (int i = 1; i <= row.pictures; ++i)
      p.pictures.push_back(served(id + "_" + std::to_string(i) + "_large.png", 5000));
  }
  for (auto& [id, p] : all) {
    if (id == kakaoid)
      profiles_->SetSamplePlayer(p);
    else
      profiles_->AddPlayer(p);
  }
  // Must follow the loop, which is where the sample player is set.
  if (newPlayer_) profiles_->RetireSamplePlayer();
  return profiles_;
}

std::shared_ptr<ScreenRules> SampleWorld::Screens() const {
  if (screens_) return screens_;
  screens_ = std::make_shared<ScreenRules>(dataFolder, Farms(), Cats());
  // The farms start from the log-in's money, so the reward is the difference to the checked
  // balance: 1500 checked against 1000 at log-in pays 500.
  screens_->SetDayReward(checkedInfo.money - player.money);
  return screens_;
}

}  // namespace tmb::loopback
