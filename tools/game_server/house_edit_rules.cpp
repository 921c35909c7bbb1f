/*
 * Keeps the player's furniture, rooms and tree theme in memory and answers the requests that
 * rearrange furniture, dress rooms or the tree, open a room or buy from the shop. The constructor
 * fills the lookup tables from the data folder's XML; the handlers judge each request against them
 * and then change the state. Money, level and item piles are asked of the wallet and cats of the
 * cat rules, so rooms hold only pile guids. The five request handlers take the mutex, log the
 * request in received_ whether or not it succeeds, and leave the layout, rooms and tree untouched
 * when they refuse. Helpers such as FitsLocked, DecoPointLocked, HeldLocked and NextGuid take no
 * lock and rely on their caller holding it. Prices and rewards are worked out by the client's own
 * functions, fed with the skills of the cats held.
 */
#include "tools/game_server/house_edit_rules.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <limits>
#include <set>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "data/state/cat_containers.h"
#include "data/state/reckonings.h"
#include "data/state/records.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_rows.h"
#include "data/tables/shop_tables.h"
#include "data/tables/small_tables.h"
#include "net/dataupdate.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "world/house/house_checks.h"

namespace tmb::loopback {

namespace {

using PlaceResult = M_RpyUpdateFurniture::Types::Result;
using ThemeResult = M_RpyUpdateRoomtheme::Types::Result;
using TreeResult = M_RpyUpdateTreetheme::Types::Result;
using UnlockResult = M_RpyUnlockRoom::Types::Result;
using BuyResult = M_RpyBuyItem::Types::Result;

// An item's type is its id divided by 1000000: 11000100 gives 11, a special item. A quotient of 0
// is a cat, which Buy handles apart.
constexpr int32_t kItemTypeAppliance = 3, kItemTypeDecoration = 5, kItemTypeTree = 6, kItemTypeRoom = 7,
                  kItemTypeDesire = 8, kItemTypeCatDeco = 1, kItemTypeSpecial = 11;
// Value of a decoration row's room_part for the roof, which has 8 tiles where the other parts have
// 14. Theme parts are numbered differently, see ThemePartOf.
constexpr int32_t kRoofPart = 2;

// A missing attribute reads as 0, and the rules below rely on that: a row without a limit, price
// or skill column simply has none.
int32_t HouseRulesAttr(const pugi::xml_node& e, const char* name) {
  return e.attribute(name).as_int(0);
}

// Calls f for each Element row under the root. A file that is missing or does not parse yields no
// rows and no error, so its items are then unknown to the checks that look them up.
template <class F>
void EachHouseRow(const std::filesystem::path& file, F&& f) {
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) return;
  for (const pugi::xml_node& e : doc.document_element().children("Element")) f(e);
}

// A table's "YYYY-MM-DD HH:MM:SS" as the device reads it, in its local time; 0 for none or a bad one.
double SaleMoment(const char* text) {
  std::tm tm{};
  // An absent attribute arrives as an empty string, fails to parse and ends as 0, which Buy takes
  // as no bound on that side of the sale.
  std::istringstream in(text ? text : "");
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  if (in.fail()) return 0;
  // Lets mktime decide whether daylight saving holds on that date. Left at 0, a summer time would
  // come out an hour off wherever clocks change.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // mktime reports failure as -1, which must not pass for a real moment, so it becomes 0 like an
  // unreadable date.
  return t == static_cast<std::time_t>(-1) ? 0 : static_cast<double>(t);
}

// The numbers are the indexes of the roof, wall and floor arrays in DressRooms and Unlock and must
// stay in step with them. An unknown part gives -1, which equals no index, so such a theme can't
// be worn.
int32_t ThemePartOf(const std::string& part) {
  if (part == "roof") return 0;
  if (part == "wall") return 1;
  if (part == "floor" || part == "tile") return 2;
  return -1;
}

}  // namespace

// The lookup tables are filled here and only read afterwards, which is why RowPrice, InteractExp
// and OrderPay can use them without the lock. When two rows share an id, the one read last stands.
HouseEditRules::HouseEditRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> wallet)
    : wallet_(std::move(wallet)) {
  for (const char* file : {"Appliance.xml", "Desire.xml", "Farm.xml", "Utility.xml"})
    EachHouseRow(dataFolder / file, [this](const pugi::xml_node& e) {
      // Size is raised to at least 1 so that a row without one still takes a tile. Part and
      // decoration points stay 0 for these four tables.
      pieceRows_[HouseRulesAttr(e, "ID")] = PieceRow{std::max(1, HouseRulesAttr(e, "size")), 0, 0};
    });
  // Only decorations carry a room part and points; both matter later, the part in FitsLocked and
  // the points in DecoPointLocked.
  EachHouseRow(dataFolder / "Decoration.xml", [this](const pugi::xml_node& e) {
    pieceRows_[HouseRulesAttr(e, "ID")] =
        PieceRow{std::max(1, HouseRulesAttr(e, "size")), HouseRulesAttr(e, "room_part"),
                 HouseRulesAttr(e, "deco_point")};
  });
  EachHouseRow(dataFolder / "RoomTable.xml", [this](const pugi::xml_node& e) {
    // Keyed by floor number, which Unlock compares with the next floor to open.
    roomRows_[HouseRulesAttr(e, "room_floor")] =
        RoomRow{HouseRulesAttr(e, "limit_level"),  HouseRulesAttr(e, "limit_deco_point"),
                HouseRulesAttr(e, "unlock_price"), HouseRulesAttr(e, "cash"),
                HouseRulesAttr(e, "roof"),         HouseRulesAttr(e, "wall"),
                HouseRulesAttr(e, "floor")};
  });
  EachHouseRow(dataFolder / "ShopTable.xml", [this](const pugi::xml_node& e) {
    // A shop row's sale times are turned into seconds once, here, so Buy can compare them directly
    // with the wallet's clock.
    shopRows_[HouseRulesAttr(e, "shop_id")] = ShopRow{HouseRulesAttr(e, "itemid"),
                                                      HouseRulesAttr(e, "buy_type"),
                                                      HouseRulesAttr(e, "buy_level"),
                                                      HouseRulesAttr(e, "buy_price"),
                                                      SaleMoment(e.attribute("start_time").as_string()),
                                                      SaleMoment(e.attribute("end_time").as_string())};
  });
  for (const char* file : {"Appliance.xml", "Decoration.xml", "RoomTheme.xml", "Tree.xml", "CatDeco.xml",
                           "Special.xml", "Product.xml"})
    EachHouseRow(dataFolder / file, [this](const pugi::xml_node& e) {
      // The most of an item the player may hold. Buy reads 0 as no limit.
      pileMax_[HouseRulesAttr(e, "ID")] = HouseRulesAttr(e, "pile_cnt_max");
    });
  EachHouseRow(dataFolder / "Cat.xml", [this](const pugi::xml_node& e) {
    // A cat kind can have two skills: one that grows with the cat's level and one added only at
    // the top level. HeldSkills puts both to use.
    catKinds_[HouseRulesAttr(e, "ID")] =
        CatKind{HouseRulesAttr(e, "hobby_appliance"), e.attribute("passive_type").as_string(),
                e.attribute("passive_type_maxlevel").as_string(), e.attribute("passive_value").as_float(),
                e.attribute("passive_value_maxlevel").as_float()};
  });
  EachHouseRow(dataFolder / "RoomTheme.xml", [this](const pugi::xml_node& e) {
    themeParts_[HouseRulesAttr(e, "ID")] = ThemePartOf(e.attribute("part").as_string());
    themePoints_[HouseRulesAttr(e, "ID")] = HouseRulesAttr(e, "deco_point");
  });
  EachHouseRow(dataFolder / "Tree.xml", [this](const pugi::xml_node& e) {
    treePoints_[HouseRulesAttr(e, "ID")] = HouseRulesAttr(e, "deco_point");
  });
}

void HouseEditRules::AddPiece(Piece piece) {
  std::lock_guard lock(mutex_);
  pieces_.push_back(piece);
}

void HouseEditRules::AddRoom(Room room) {
  std::lock_guard lock(mutex_);
  rooms_.push_back(room);
}

int32_t HouseEditRules::RoomCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(rooms_.size());
}

// DressTree accepts only the tguid given here. The tree number is merely repeated in the reply to
// an unlocked room.
void HouseEditRules::SetTree(int64_t tguid, int32_t treeNo, int32_t theme) {
  std::lock_guard lock(mutex_);
  tguid_ = tguid;
  treeNo_ = treeNo;
  treeTheme_ = theme;
}

// Until cats are set, cat goods are refused, skills change no price or reward, and furniture moves
// are reported to nobody.
void HouseEditRules::SetCats(std::shared_ptr<CatRules> cats) {
  std::lock_guard lock(mutex_);
  cats_ = std::move(cats);
}

// Finds nothing without a wallet, so every theme change is then refused as an unknown pile.
std::optional<HouseEditRules::Pile> HouseEditRules::FindPile(int64_t iguid) const {
  return wallet_ ? wallet_->PileByGuid(iguid) : std::nullopt;
}

int64_t HouseEditRules::NextGuid() {
  return nextGuid_++;
}

// Judges a whole layout at once. A piece's map is room times 100 plus its first tile: 203 is room
// 2, tile 3, and a piece of size 2 there takes tiles 3 and 4. On the 8-tile roof, size 3 fits at
// tile 5 (3 tiles left) but not at tile 6 (2 left). Map 0 means the inventory.
bool HouseEditRules::FitsLocked(const std::vector<Piece>& pieces) const {
  // Rooms open in order from 1, so their count is also the highest room a piece may stand in.
  const int32_t unlocked = static_cast<int32_t>(rooms_.size());
  // Taken tiles by room and part.
  std::map<std::pair<int32_t, int32_t>, std::set<int32_t>> taken;
  for (const Piece& p : pieces) {
    if (p.map == 0) continue;
    const auto row = pieceRows_.find(p.itemId);
    // One standing piece whose item has no row fails the whole layout, as its size can't be known.
    if (row == pieceRows_.end()) return false;
    const int32_t room = p.map / 100, first = p.map % 100;
    const int32_t width = row->second.part == kRoofPart ? 8 : 14;
    // Measured from the end: a row's size near the 32-bit limit would wrap a sum past the room's end.
    if (room < 1 || room > unlocked || first < 0 || first >= width || row->second.size > width - first)
      return false;
    // Tiles clash only within the same room and part, so a decoration on another part may share
    // tile numbers with an appliance below it.
    std::set<int32_t>& tiles = taken[{room, row->second.part}];
    for (int32_t t = first; t < first + row->second.size; ++t)
      if (!tiles.insert(t).second) return false;
  }
  return true;
}

// All moves are made on a copy and only the final layout is checked, then taken whole or not at
// all. So two pieces can swap places in one request, though either move alone would overlap. The
// first fault decides the refusal.
MsgPtr<M_RpyUpdateFurniture> HouseEditRules::Place(const M_ReqUpdateFurniture& req) {
  std::lock_guard lock(mutex_);
  Received got{msgid::M_ReqUpdateFurniture, {}};
  std::vector<Piece> after = pieces_;
  // Shared by the four lists, so a guid named twice is refused even if it appears once as an
  // appliance and once as a farm.
  std::set<int64_t> named;
  auto refuse = [](PlaceResult r) { return M_RpyUpdateFurniture::CreateBuilder().SetResult(r).Build(); };
  std::optional<PlaceResult> fault;
  auto move = [&](int64_t guid, int32_t map, Kind kind, PlaceResult unknown) {
    // Comes before the test for an earlier fault so that the log holds the complete request,
    // including entries after the one that failed.
    got.entries.emplace_back(guid, map);
    if (fault) return;
    if (!named.insert(guid).second) {
      fault = PlaceResult::RESULT_FAIL_INVALID_ARGUMENT;
      return;
    }
    // The kind must match as well as the guid: a decoration's guid sent in the appliance list
    // counts as an unknown appliance.
    auto it = std::find_if(after.begin(), after.end(),
                           [&](const Piece& p) { return p.guid == guid && p.kind == kind; });
    if (it == after.end()) {
      fault = unknown;
      return;
    }
    // Farms and utilities stay in the house.
    if (map == 0 && (kind == Kind::Farm || kind == Kind::Utility)) {
      fault = PlaceResult::RESULT_FAIL_INVALID_ARGUMENT;
      return;
    }
    it->map = map;
  };
  for (const auto& a : req.ApplianceList())
    move(a->Guid(), a->Map(), Kind::Appliance, PlaceResult::RESULT_FAIL_INVALID_APGUID);
  for (const auto& d : req.DecorationList())
    move(d->Guid(), d->Map(), Kind::Decoration, PlaceResult::RESULT_FAIL_INVALID_DGUID);
  for (const auto& f : req.FarmList())
    move(f->Guid(), f->Map(), Kind::Farm, PlaceResult::RESULT_FAIL_INVALID_ARGUMENT);
  for (const auto& u : req.UtilityList())
    move(u->Guid(), u->Map(), Kind::Utility, PlaceResult::RESULT_FAIL_INVALID_ARGUMENT);
  received_.push_back(std::move(got));
  if (fault) return refuse(*fault);
  if (!FitsLocked(after)) return refuse(PlaceResult::RESULT_FAIL_INVALID_ARGUMENT);
  // Nothing can refuse the request from here on. The cats, the wallet and the decoration points
  // below all work from the new layout.
  pieces_ = std::move(after);
  auto reply = M_RpyUpdateFurniture::CreateBuilder();
  for (const auto& a : req.ApplianceList())
    reply.AddAppliance(Appliance::CreateBuilder().SetApguid(a->Guid()).SetMap(a->Map()));
  for (const auto& d : req.DecorationList())
    reply.AddDecoration(Decoration::CreateBuilder().SetDguid(d->Guid()).SetMap(d->Map()));
  for (const auto& f : req.FarmList())
    reply.AddFarm(Farm::CreateBuilder().SetFguid(f->Guid()).SetMap(f->Map()));
  for (const auto& u : req.UtilityList())
    reply.AddUtility(Utility::CreateBuilder().SetUguid(u->Guid()).SetMap(u->Map()));
  // The cats work only at an appliance standing in the house: they learn where each one went.
  if (cats_)
    for (const Piece& p : pieces_)
      if (p.kind == Kind::Appliance && named.count(p.guid)) cats_->MoveAppliance({p.guid, p.itemId, p.map});
  // The farms' own record keeps their place for the furniture list.
  if (wallet_ && req.FarmCount() > 0) {
    // Rebuilt with the farms alone, so that the wallet is not handed furniture it was not asked
    // about.
    auto farms = M_ReqUpdateFurniture::CreateBuilder();
    for (const auto& f : req.FarmList()) farms.AddFarm(f);
    wallet_->Place(*farms.Build());
  }
  return reply.SetResult(PlaceResult::RESULT_SUCCESS).SetDecoPoint(DecoPointLocked()).Build();
}

// Each room in the request names three piles, for roof, wall and floor. As in Place, the changes
// go to a copy first, so one bad room leaves all rooms as they were. If a room is named twice, the
// later entry stands.
MsgPtr<M_RpyUpdateRoomtheme> HouseEditRules::DressRooms(const M_ReqUpdateRoomtheme& req) {
  std::lock_guard lock(mutex_);
  Received got{msgid::M_ReqUpdateRoomtheme, {}};
  // Each room is logged as three pairs under its guid, in the order roof, wall, floor.
  for (const auto& r : req.RoomList()) {
    got.entries.emplace_back(r->Rguid(), r->RoofIguid());
    got.entries.emplace_back(r->Rguid(), r->WallIguid());
    got.entries.emplace_back(r->Rguid(), r->FloorIguid());
  }
  received_.push_back(std::move(got));
  auto refuse = [](ThemeResult r) { return M_RpyUpdateRoomtheme::CreateBuilder().SetResult(r).Build(); };
  std::vector<Room> after = rooms_;
  for (const auto& r : req.RoomList()) {
    auto room =
        std::find_if(after.begin(), after.end(), [&](const Room& x) { return x.rguid == r->Rguid(); });
    if (room == after.end()) return refuse(ThemeResult::RESULT_FAIL_INVALID_RGUID);
    const int64_t worn[3] = {r->RoofIguid(), r->WallIguid(), r->FloorIguid()};
    for (int part = 0; part < 3; ++part) {
      const std::optional<Pile> pile = FindPile(worn[part]);
      if (!pile) return refuse(ThemeResult::RESULT_FAIL_INVALID_IGUID);
      const auto kind = themeParts_.find(pile->itemId);
      // The pile's item must be a theme for this very part: a wall theme offered as the roof has
      // part 1 where 0 is wanted and is refused.
      if (kind == themeParts_.end() || kind->second != part)
        return refuse(ThemeResult::RESULT_FAIL_INVALID_ROOMTHEMEID);
    }
    room->roof = worn[0];
    room->wall = worn[1];
    room->floor = worn[2];
  }
  // A pile dresses no more parts than it holds pieces.
  std::map<int64_t, int32_t> wearing;
  // Counts over every room, not just those in the request. If room 1 wears a pile of one, room 2
  // can take it only when the same request gives room 1 something else; otherwise the count is 2
  // against 1.
  for (const Room& r : after)
    for (int64_t g : {r.roof, r.wall, r.floor}) ++wearing[g];
  // Guids without a pile are passed over here, since those named in the request were already
  // checked above. Rooms the request leaves alone can't fail it for a lost pile.
  for (const auto& [iguid, n] : wearing)
    if (const std::optional<Pile> p = FindPile(iguid); p && n > p->cnt)
      return refuse(ThemeResult::RESULT_FAIL_INVALID_IGUID);
  rooms_ = std::move(after);
  return M_RpyUpdateRoomtheme::CreateBuilder()
      .SetResult(ThemeResult::RESULT_SUCCESS)
      .SetDecoPoint(DecoPointLocked())
      .Build();
}

MsgPtr<M_RpyUpdateTreetheme> HouseEditRules::DressTree(const M_ReqUpdateTreetheme& req) {
  std::lock_guard lock(mutex_);
  received_.push_back(Received{msgid::M_ReqUpdateTreetheme, {{req.Tguid(), req.Theme()}}});
  auto refuse = [](TreeResult r) { return M_RpyUpdateTreetheme::CreateBuilder().SetResult(r).Build(); };
  if (req.Tguid() != tguid_) return refuse(TreeResult::RESULT_FAIL_INVALID_TGUID);
  const std::optional<Pile> pile = FindPile(req.ThemeIguid());
  if (!pile) return refuse(TreeResult::RESULT_FAIL_INVALID_IGUID);
  // The theme named must be the item the pile really holds, and its type must be tree, so neither
  // another theme nor some other item can be put on it.
  if (pile->itemId != req.Theme() || req.Theme() / 1000000 != kItemTypeTree)
    return refuse(TreeResult::RESULT_FAIL_INVALID_THEMEID);
  // Only the item id is kept, not the pile that supplied it; DecoPointLocked looks the points up
  // by that id.
  treeTheme_ = req.Theme();
  return M_RpyUpdateTreetheme::CreateBuilder()
      .SetResult(TreeResult::RESULT_SUCCESS)
      .SetTguid(tguid_)
      .SetTheme(treeTheme_)
      .SetThemeIguid(req.ThemeIguid())
      .SetDecoPoint(DecoPointLocked())
      .Build();
}

// Opens the next floor for money or gems, after the level and decoration point checks of its row.
MsgPtr<M_RpyUnlockRoom> HouseEditRules::Unlock(const M_ReqUnlockRoom& req) {
  std::lock_guard lock(mutex_);
  received_.push_back(Received{msgid::M_ReqUnlockRoom, {{req.Floor(), req.Cash()}}});
  auto refuse = [](UnlockResult r) { return M_RpyUnlockRoom::CreateBuilder().SetResult(r).Build(); };
  // Rooms open strictly in order: with two rooms open, only floor 3 is accepted.
  const int32_t next = static_cast<int32_t>(rooms_.size()) + 1;
  const auto row = roomRows_.find(req.Floor());
  if (req.Floor() != next || row == roomRows_.end()) return refuse(UnlockResult::RESULT_FAIL_INVALID_FLOOR);
  // Without a wallet the answer is the level refusal, and everything after this line may use
  // wallet_ freely.
  if (!wallet_ || wallet_->Level() < row->second.level)
    return refuse(UnlockResult::RESULT_FAIL_NOT_ENOUGH_LEVEL);
  if (DecoPointLocked() < row->second.decoPoint)
    return refuse(UnlockResult::RESULT_FAIL_NOT_ENOUGH_DECOPOINT);
  const bool gems = req.Cash() == 1;
  // Stands last among the checks because it takes payment: a request refused above has cost
  // nothing. Only one of the two amounts is ever other than 0.
  if (!wallet_->Charge(gems ? 0 : row->second.price, gems ? row->second.cash : 0))
    return refuse(gems ? UnlockResult::RESULT_FAIL_NOT_ENOUGH_CASH
                       : UnlockResult::RESULT_FAIL_NOT_ENOUGH_MONEY);
  // The new room's guid is one above the highest in use: rooms 5 and 9 give 10, and a first room
  // gets 1.
  Room room{0, next, 0, 0, 0};
  for (const Room& r : rooms_) room.rguid = std::max(room.rguid, r.rguid);
  ++room.rguid;
  auto reply = M_RpyUnlockRoom::CreateBuilder();
  // The new room comes with a pile of each of its row's themes, which it wears.
  int64_t* worn[3] = {&room.roof, &room.wall, &room.floor};
  const int32_t ids[3] = {row->second.roof, row->second.wall, row->second.floor};
  for (int part = 0; part < 3; ++part) {
    // Each part gets a new pile of one, which satisfies the rule in DressRooms that a pile dresses
    // no more parts than it holds pieces.
    const Pile pile = wallet_->NewPile(ids[part], 1);
    *worn[part] = pile.iguid;
    reply.AddItem(Item::CreateBuilder().SetIguid(pile.iguid).SetItemid(pile.itemId).SetCnt(pile.cnt));
  }
  // Added only once the loop has written the three pile guids through the pointers, since this
  // stores a copy of the room.
  rooms_.push_back(room);
  // The reply gives the room's themes as item ids, while the stored room keeps pile guids. The
  // guids reach the client through the items added above.
  return reply.SetResult(UnlockResult::RESULT_SUCCESS)
      .SetUnlockfloor(next)
      .SetRoom(::tmb::Room::CreateBuilder()
                   .SetRguid(room.rguid)
                   .SetRoomNo(next)
                   .SetTreeNo(treeNo_)
                   .SetRoof(ids[0])
                   .SetWall(ids[1])
                   .SetFloor(ids[2]))
      .SetMoney(wallet_->Money())
      .SetCash(wallet_->Cash())
      .Build();
}

// Builds a client shop row from the numbers and lets the client's own function apply the skills,
// so the charge matches what the shop shows. The cats are passed in, so it needs neither the lock
// nor cats_.
int32_t HouseEditRules::RowPrice(int32_t itemId, int32_t buyType, int32_t price,
                                 const std::vector<CatRules::CatState>& cats) const {
  TMBShopData row;
  row.itemid = itemId;
  row.buy_type = buyType;
  row.buy_price = price;
  TMBGlobalCatSkillContainer skills;
  HeldSkills(cats, skills);
  // Skills past the whole price take it to nothing, not below.
  return std::max(0, house::ShopRowPrice(row, &skills));
}

// With no cats set, the plain count is paid. Otherwise it goes through the client's concert reward
// reckoning as a money row.
int32_t HouseEditRules::ConcertMoney(int32_t count) const {
  std::lock_guard lock(mutex_);
  if (!cats_) return count;
  TMBGlobalCatSkillContainer skills;
  HeldSkills(cats_->CatsNow(), skills);
  TMBConcertRewardTable row;
  row.reward_type = TMBConcertRewardTable::money;
  row.cnt = count;
  return reckon::ConcertRewardAmount(row, 1, &skills);
}

// Discounts that exceed the price end at 0, so an upgrade can be free but never pays the player.
int32_t HouseEditRules::UpgradeMoney(int32_t fullPrice) const {
  std::lock_guard lock(mutex_);
  if (!cats_) return fullPrice;
  TMBGlobalCatSkillContainer skills;
  HeldSkills(cats_->CatsNow(), skills);
  return std::max(0, reckon::UpgradeMoneyPrice(fullPrice, &skills));
}

int32_t HouseEditRules::ProductSalePrice(int32_t sellPrice) const {
  std::lock_guard lock(mutex_);
  if (!cats_) return sellPrice;
  TMBGlobalCatSkillContainer skills;
  HeldSkills(cats_->CatsNow(), skills);
  return std::max(0, house::ProductSalePrice(sellPrice, &skills));
}

int32_t HouseEditRules::HelpFarmMoney(int32_t base) const {
  std::lock_guard lock(mutex_);
  if (!cats_) return base;
  TMBGlobalCatSkillContainer skills;
  HeldSkills(cats_->CatsNow(), skills);
  // What the client takes apart as the skills' bonus, added to the help's own money whole.
  return TMBBalanceSum(base, reckon::HelpSkillBonus(skills, static_cast<float>(base)));
}

// Works from the table and the cats passed in, without the lock. The two parts are added first and
// cut to a whole number once: 1.6 and 1.6 make 3.2 and so 3, where cutting each would give 2.
int32_t HouseEditRules::InteractExp(int32_t base, const std::vector<CatRules::CatState>& cats) const {
  TMBGlobalCatSkillContainer skills;
  HeldSkills(cats, skills);
  const reckon::SkillTotals added = reckon::SectionTotals(
      skills, PASSIVE_INTERACT_CAT_EXP, PASSIVE_INTERACT_CAT_EXP_PER, static_cast<float>(base));
  return std::max(0, TMBWhole32(std::trunc(added.percentOrigin + added.percent.value_or(0.0f))));
}

// Adds to the container and clears nothing, so callers start with an empty one. A cat at the top
// level brings two skills: its own at its level, and the extra one entered at level 1 with its own
// value.
void HouseEditRules::HeldSkills(const std::vector<CatRules::CatState>& cats,
                                TMBGlobalCatSkillContainer& skills) const {
  // A kind the table gives no skill holds none, as the client reads the table.
  auto skillOf = [](const std::string& name) {
    return name.empty() ? PASSIVE_INVALID : TMBParsePassiveType(name, true);
  };
  std::map<int64_t, int32_t> kindOf;
  for (const CatRules::CatState& c : cats) {
    // Recorded before the table lookup, so the ranger check below also knows cats whose kind has
    // no row.
    kindOf[c.cguid] = c.catId;
    auto k = catKinds_.find(c.catId);
    if (k == catKinds_.end()) continue;
    const PassiveType own = skillOf(k->second.skill);
    if (own != PASSIVE_INVALID) skills.AddPassiveSkill(own, {own, c.cguid, c.lev, k->second.value});
    const PassiveType top = skillOf(k->second.maxLevelSkill);
    if (c.lev == TMBCatProperty::MAX_LEVEL && top != PASSIVE_INVALID)
      skills.AddPassiveSkill(top, {top, c.cguid, 1, k->second.maxLevelValue});
  }
  // Rangers by the client's own test of a cat's kind.
  skills.SetRangerCheck([kindOf = std::move(kindOf)](int64_t cguid) {
    // The closure owns its map, moved in, because the container may run this check after
    // HeldSkills has returned. A cat not in the map is tested as kind 0.
    auto at = kindOf.find(cguid);
    TMBCatProperty probe;
    probe.catId = at == kindOf.end() ? 0 : at->second;
    return probe.IsRanger();
  });
}

// Leaves the container as it was when no cats are set.
void HouseEditRules::HeldSkillsNow(TMBGlobalCatSkillContainer& skills) const {
  std::lock_guard lock(mutex_);
  if (cats_) HeldSkills(cats_->CatsNow(), skills);
}

// Copies the order's row into the client's own type and lets the client's reckoning apply the
// cat's level and the skills, so the pay agrees with the order window.
CatRules::OrderPay HouseEditRules::OrderPay(const CatRules::OrderRow& row, int32_t catLevel,
                                            const std::vector<CatRules::CatState>& cats) const {
  TMBGlobalCatSkillContainer skills;
  HeldSkills(cats, skills);
  TMBCatOrderMetaData order;
  order.id = row.id;
  order.coolTime = static_cast<float>(row.coolTime);
  order.exp = row.exp;
  order.catExp = row.catExp;
  order.money = row.money;
  const TMBCatOrderValues v = TMBCatOrderValues::Of(order, catLevel, &skills);
  // Held to 32 bits as the window shows them.
  return {TMBWhole32(v.money), TMBWhole32(v.exp), TMBWhole32(v.catExp), static_cast<double>(v.coolTime)};
}

// Appliances and decorations are held as pieces, stored ones included; other goods are in the
// wallet's piles. The piles are therefore summed only when no piece matches. The sum is made in 64
// bits and capped, so large piles can't wrap to a negative count and slip under Buy's limit.
int32_t HouseEditRules::HeldLocked(int32_t itemId) const {
  const int32_t pieces = static_cast<int32_t>(
      std::count_if(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return p.itemId == itemId; }));
  if (pieces > 0 || !wallet_) return pieces;
  int64_t sum = 0;
  for (const Pile& p : wallet_->Piles())
    if (p.itemId == itemId) sum += p.cnt;
  return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

// Checks run from the row itself to the item, currency, sale time, level, holding limit and price,
// and the first failure gives the answer. Payment is taken last, then the goods are handed over
// with no further refusal.
MsgPtr<M_RpyBuyItem> HouseEditRules::Buy(const M_ReqBuyItem& req) {
  std::lock_guard lock(mutex_);
  received_.push_back(Received{msgid::M_ReqBuyItem, {{req.Shopid(), 0}}});
  auto refuse = [](BuyResult r) { return M_RpyBuyItem::CreateBuilder().SetResult(r).Build(); };
  const auto row = shopRows_.find(req.Shopid());
  // A row with buy type 0 is listed but not for sale, and is answered like an unknown one.
  if (row == shopRows_.end() || row->second.buyType == 0)
    return refuse(BuyResult::RESULT_FAIL_INVALID_SHOPID);
  const ShopRow& shop = row->second;
  const int32_t type = shop.itemId / 1000000;
  const bool cat = type == 0;
  const bool piece = type == kItemTypeAppliance || type == kItemTypeDecoration;
  const bool pile =
      type == kItemTypeRoom || type == kItemTypeTree || type == kItemTypeCatDeco || type == kItemTypeSpecial;
  if (!piece && !pile && !cat) return refuse(BuyResult::RESULT_FAIL_INVALID_ITEMTYPE);
  // A piece without a row must not be sold: FitsLocked would refuse every layout in which it
  // stands.
  if (piece && !pieceRows_.count(shop.itemId)) return refuse(BuyResult::RESULT_FAIL_INVALID_ITEMID);
  if (cat && (!cats_ || !catKinds_.count(shop.itemId))) return refuse(BuyResult::RESULT_FAIL_INVALID_ITEMID);
  if (shop.buyType != 1 && shop.buyType != 2) return refuse(BuyResult::RESULT_FAIL_INVALID_BUYTYPE);
  const double now = wallet_ ? wallet_->Now() : 0;
  // A bound of 0 is open. Both ends are included, so an item still sells at exactly its start or
  // end second.
  if ((shop.start != 0 && now < shop.start) || (shop.end != 0 && shop.end < now))
    return refuse(BuyResult::RESULT_FAIL_NOT_SALE_TIME);
  if (!wallet_ || wallet_->Level() < shop.level) return refuse(BuyResult::RESULT_FAIL_NOT_ENOUGH_LEVEL);
  if (cat) {
    // A cat kind can be held only once, so cats skip the holding limit and are compared by kind
    // instead.
    const std::vector<CatRules::CatState> held = cats_->CatsNow();
    if (std::any_of(held.begin(), held.end(),
                    [&](const CatRules::CatState& c) { return c.catId == shop.itemId; }))
      return refuse(BuyResult::RESULT_FAIL_ALREADY_CAT);
  } else if (auto max = pileMax_.find(shop.itemId);
             max != pileMax_.end() && max->second > 0 && HeldLocked(shop.itemId) >= max->second) {
    // With a limit of 5, the fifth copy can still be bought at four held, and the sixth is refused
    // here.
    return refuse(BuyResult::RESULT_FAIL_MAX_PILE_COUNT);
  }
  // Priced with the cats held before the purchase, so a cat's own skill gives no discount on
  // itself.
  const int32_t price = RowPrice(shop.itemId, shop.buyType, shop.price,
                                 cats_ ? cats_->CatsNow() : std::vector<CatRules::CatState>{});
  const bool gems = shop.buyType == 2;
  if (!wallet_->Charge(gems ? 0 : price, gems ? price : 0))
    return refuse(gems ? BuyResult::RESULT_FAIL_NOT_ENOUGH_CASH : BuyResult::RESULT_FAIL_NOT_ENOUGH_MONEY);
  if (cat) return SellCatLocked(shop, price);
  auto reply = M_RpyBuyItem::CreateBuilder();
  reply.SetResult(BuyResult::RESULT_SUCCESS).SetItemid(shop.itemId);
  if (piece) {
    // A bought piece waits in the inventory until a layout change places it.
    const Piece p{NextGuid(), shop.itemId, type == kItemTypeDecoration ? Kind::Decoration : Kind::Appliance,
                  0};
    pieces_.push_back(p);
    if (p.kind == Kind::Decoration)
      reply.SetDecoration(
          Decoration::CreateBuilder().SetDguid(p.guid).SetFurnitureid(p.itemId).SetMap(0).SetCnt(1));
    else
      reply.SetAppliance(
          Appliance::CreateBuilder().SetApguid(p.guid).SetFurnitureid(p.itemId).SetLev(1).SetMap(0));
  } else {
    // Theme pieces are piles of one each, as the rooms wear them; other goods stack.
    const Pile held =
        type == kItemTypeRoom ? wallet_->NewPile(shop.itemId, 1) : wallet_->AddToPile(shop.itemId, 1);
    reply.AddItem(Item::CreateBuilder().SetIguid(held.iguid).SetItemid(held.itemId).SetCnt(held.cnt));
  }
  return reply.SetMoney(wallet_->Money()).SetCash(wallet_->Cash()).SetDecoPoint(DecoPointLocked()).Build();
}

// Called from Buy with the lock held, after the checks and the charge, so it has no refusal of its
// own and cats_ and wallet_ are known to be set.
MsgPtr<M_RpyBuyItem> HouseEditRules::SellCatLocked(const ShopRow& shop, int32_t) {
  // The cat comes with the appliance of its hobby, into the inventory.
  const CatRules::CatState cat = cats_->Adopt(shop.itemId);
  auto reply = M_RpyBuyItem::CreateBuilder();
  reply.SetResult(BuyResult::RESULT_SUCCESS)
      .SetItemid(shop.itemId)
      .SetCat(Cat::CreateBuilder()
                  .SetCguid(cat.cguid)
                  .SetCatid(cat.catId)
                  .SetLev(cat.lev)
                  .SetExp(cat.exp)
                  .SetInven("N"));
  // Buy has already found this kind in the table, so the lookup adds no empty row.
  const int32_t appliance = catKinds_[shop.itemId].appliance;
  // A cat with no hobby appliance, or one whose appliance has no row, is sold alone and the reply
  // leaves the appliance out.
  if (appliance != 0 && pieceRows_.count(appliance)) {
    const Piece p{NextGuid(), appliance, Kind::Appliance, 0};
    pieces_.push_back(p);
    // The cat rules learn of the appliance under the same guid that Place later reports when it is
    // moved. Map 0 tells them it is still stored.
    cats_->AddAppliance({p.guid, p.itemId, 0});
    reply.SetAppliance(
        Appliance::CreateBuilder().SetApguid(p.guid).SetFurnitureid(p.itemId).SetLev(1).SetMap(0));
  }
  // Read after the adoption, so the reply's heart times are those that hold with the new cat in
  // the house.
  const CatRules::HeartTimes hearts = cats_->HeartsNow();
  return reply.SetMoney(wallet_->Money())
      .SetCash(wallet_->Cash())
      .SetHeart(wallet_->Heart())
      .SetMaxHeart(wallet_->MaxHeart())
      .SetHeartTime(hearts.heartTime)
      .SetHeartCoolTime(hearts.heartCoolTime)
      .SetDecoPoint(DecoPointLocked())
      .Build();
}

// Looks at the rooms alone; the tree keeps an item id rather than a pile guid, so it can't be
// matched here.
bool HouseEditRules::IsWorn(int64_t iguid) const {
  std::lock_guard lock(mutex_);
  return std::any_of(rooms_.begin(), rooms_.end(),
                     [&](const Room& r) { return r.roof == iguid || r.wall == iguid || r.floor == iguid; });
}

// Returns a copy: the piece may move or go once the lock is released, and changing the copy alters
// nothing here.
std::optional<HouseEditRules::Piece> HouseEditRules::PieceByGuid(int64_t guid) const {
  std::lock_guard lock(mutex_);
  for (const Piece& p : pieces_)
    if (p.guid == guid) return p;
  return std::nullopt;
}

// Removes the piece only while it is in the inventory. For one standing in the house or an unknown
// guid it changes nothing and returns false.
bool HouseEditRules::RemoveStoredPiece(int64_t guid) {
  std::lock_guard lock(mutex_);
  return std::erase_if(pieces_, [&](const Piece& p) { return p.guid == guid && p.map == 0; }) > 0;
}

// Unlike RemoveStoredPiece, this also takes pieces that stand in the house.
void HouseEditRules::RemovePiecesOf(int32_t itemId) {
  std::lock_guard lock(mutex_);
  std::erase_if(pieces_, [&](const Piece& p) { return p.itemId == itemId; });
}

bool HouseEditRules::HoldsPieceOf(int32_t itemId) const {
  std::lock_guard lock(mutex_);
  return std::any_of(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return p.itemId == itemId; });
}

int32_t HouseEditRules::DecoPoint() const {
  std::lock_guard lock(mutex_);
  return DecoPointLocked();
}

// Adds the points of standing decorations, of the themes each room wears and of the tree's theme;
// stored decorations count for nothing. A standing decoration of 10, three themes of 5 and a tree
// of 20 make 10 + 15 + 20 = 45. Items without a row or pile add 0.
int32_t HouseEditRules::DecoPointLocked() const {
  // Summed in 64 bits and held to 32: table rows of large points must not wrap the total.
  int64_t sum = 0;
  for (const Piece& p : pieces_)
    if (p.map != 0 && p.kind == Kind::Decoration)
      if (auto row = pieceRows_.find(p.itemId); row != pieceRows_.end()) sum += row->second.decoPoint;
  for (const Room& r : rooms_)
    for (int64_t g : {r.roof, r.wall, r.floor})
      if (const std::optional<Pile> p = FindPile(g))
        if (auto t = themePoints_.find(p->itemId); t != themePoints_.end()) sum += t->second;
  if (auto t = treePoints_.find(treeTheme_); t != treePoints_.end()) sum += t->second;
  return static_cast<int32_t>(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Takes the whole state under one lock, so pieces, rooms and points in the text belong to the same
// moment.
std::string HouseEditRules::Describe() const {
  std::lock_guard lock(mutex_);
  nlohmann::json pieces = nlohmann::json::array(), rooms = nlohmann::json::array(),
                 piles = nlohmann::json::array(), received = nlohmann::json::array();
  for (const Piece& p : pieces_)
    pieces.push_back(
        {{"guid", p.guid}, {"item", p.itemId}, {"kind", static_cast<int>(p.kind)}, {"map", p.map}});
  for (const Room& r : rooms_)
    rooms.push_back(
        {{"rguid", r.rguid}, {"no", r.roomNo}, {"roof", r.roof}, {"wall", r.wall}, {"floor", r.floor}});
  if (wallet_)
    for (const Pile& p : wallet_->Piles())
      piles.push_back({{"iguid", p.iguid}, {"item", p.itemId}, {"cnt", p.cnt}});
  // Lists the requests in the order they were logged, refused ones too. What a pair means depends
  // on the message: guid and map for furniture, room guid and pile guid for room themes, tree guid
  // and theme for the tree, floor and cash flag for an unlock, shop id and 0 for a purchase.
  for (const Received& r : received_) {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& [a, b] : r.entries) entries.push_back({a, b});
    received.push_back({{"id", r.id}, {"entries", entries}});
  }
  return nlohmann::json{{"pieces", pieces},
                        {"rooms", rooms},
                        {"piles", piles},
                        {"tree_theme", treeTheme_},
                        {"deco_point", DecoPointLocked()},
                        {"money", wallet_ ? wallet_->Money() : 0},
                        {"cash", wallet_ ? wallet_->Cash() : 0},
                        {"received", received}}
      .dump();
}

}  // namespace tmb::loopback
