/*
 * Changes the player's cats on request (decorations, name, running order, daily gift, storage and
 * return) and answers with a reply carrying a result code. The constructor loads the lookup tables
 * once from XML, and the request handlers then check against them. A handler first takes whatever
 * it needs to know about the other cats from a snapshot, then changes the one cat inside the cat
 * rules' Edit callback, which runs under the cats' lock. That order matters: reading the cats
 * again inside the callback would ask for a lock already held. Purse, piles, level and clock
 * belong to the shared farm rules, so purchases and gifts show up there as well.
 */
#include "tools/game_server/cat_keeping_rules.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <limits>
#include <sstream>

#include <pugixml.hpp>

#include "core/global_util.h"
#include "data/state/cat_containers.h"
#include "net/dataupdate.tmb.h"
#include "protocol/cat.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"

namespace tmb::loopback {

namespace {

using KeepEquipResult = M_RpyEquipCatDecoItem::Types::Result;
using KeepNameResult = M_RpyUpdateCatName::Types::Result;
using KeepUpdateResult = M_RpyUpdateCat::Types::Result;
using KeepStoreResult = M_RpyInvenCat::Types::Result;
using KeepDeployResult = M_RpyDeployCat::Types::Result;

// These three select the branch in UpdateCat; another update type is refused as an invalid
// argument.
constexpr int32_t kKeepUpdateName = 1;
constexpr int32_t kKeepUpdateFinishNow = 2;
constexpr int32_t kKeepUpdateDailyGift = 3;
// The two purses a shop entry may charge. A decoration entry with another buy type is refused in
// EquipCat.
constexpr int32_t kKeepBuyWithMoney = 1;
constexpr int32_t kKeepBuyWithCash = 2;
constexpr double kKeepFinishPricePerSecond = 0.00167;

// An absent attribute reads as 0, which the rules below treat as unset for sale times, pile limits
// and presents.
int32_t KeepingInt(const pugi::xml_node& e, const char* name) {
  return e.attribute(name).as_int(0);
}

// Calls f for the Element children of the document's root. A file that fails to load yields no
// rows and no error, so its table stays empty and lookups in it fail.
template <class F>
void EachKeepingRow(const std::filesystem::path& file, F&& f) {
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) return;
  for (const pugi::xml_node& e : doc.document_element().children("Element")) f(e);
}

// A table's "yyyy-MM-dd HH:mm:ss" in server time, on the machine's zone as the client reads it; 0 for none.
double KeepingSaleMoment(const char* text) {
  std::tm tm{};
  // Empty text fails to parse and so gives 0, which the sale check takes as an open bound.
  std::istringstream in(text ? text : "");
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  if (in.fail()) return 0;
  // A negative value lets mktime work out whether daylight saving applies on that date; the 0 left
  // by the initialiser would claim it does not and shift summer times by the zone's offset.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return t == static_cast<std::time_t>(-1) ? 0 : static_cast<double>(t);
}

// The daily gift branch of UpdateCat compares against these same four names to choose what to pay
// out, so a name added here needs its payout there too.
bool IsDailyGiftPassive(const std::string& type) {
  return type == "PASSIVE_HEART_DAILY" || type == "PASSIVE_GEM_DAILY" || type == "PASSIVE_BELL_DAILY" ||
         type == "PASSIVE_RANDOM_PRODUCT_DAILY";
}

}  // namespace

// Rows are keyed by id, so a later row with the same id replaces the earlier one; the name filter
// is a plain list and keeps duplicates.
CatKeepingRules::CatKeepingRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> player,
                                 std::shared_ptr<CatRules> cats)
    : player_(std::move(player)), cats_(std::move(cats)) {
  EachKeepingRow(dataFolder / "Cat.xml", [this](const pugi::xml_node& e) {
    Kind k;
    k.passiveType = e.attribute("passive_type").as_string();
    k.passiveTypeMaxLevel = e.attribute("passive_type_maxlevel").as_string();
    k.passiveValue = KeepingInt(e, "passive_value");
    k.passiveValueMaxLevel = KeepingInt(e, "passive_value_maxlevel");
    k.present = KeepingInt(e, "present");
    kinds_[KeepingInt(e, "ID")] = k;
  });
  EachKeepingRow(dataFolder / "CatDeco.xml", [this](const pugi::xml_node& e) {
    decoParts_[KeepingInt(e, "ID")] = KeepingInt(e, "deco_part");
  });
  EachKeepingRow(dataFolder / "ShopTable.xml", [this](const pugi::xml_node& e) {
    shop_[KeepingInt(e, "shop_id")] = ShopEntry{KeepingInt(e, "itemid"),
                                                KeepingInt(e, "buy_type"),
                                                KeepingInt(e, "buy_level"),
                                                KeepingInt(e, "buy_price"),
                                                KeepingInt(e, "pile_cnt_max"),
                                                KeepingSaleMoment(e.attribute("start_time").as_string()),
                                                KeepingSaleMoment(e.attribute("end_time").as_string())};
  });
  EachKeepingRow(dataFolder / "FilterNick.xml",
                 [this](const pugi::xml_node& e) { nicks_.push_back(e.attribute("Nick").as_string()); });
  // Without this row the house keeps the base of 5 set in the class.
  EachKeepingRow(dataFolder / "ConstTable.xml", [this](const pugi::xml_node& e) {
    if (std::string(e.attribute("ID").as_string()) == "CAT_MAX_COUNT_TREE")
      houseBase_ = e.attribute("value").as_float(-1);
  });
}

// Takes a snapshot of the cats, so it must be called before an Edit and not from inside its
// callback.
size_t CatKeepingRules::PlacedCount() const {
  size_t n = 0;
  for (const CatState& c : cats_->CatsNow()) n += c.stored ? 0 : 1;
  return n;
}

size_t CatKeepingRules::MostPlaced(const std::vector<CatState>& all) const {
  // Every cat owned counts, stored ones too, as the client holds their skills.
  TMBGlobalCatSkillContainer skills;
  // With no rule set the container stays empty and adds nothing to the base.
  if (heldSkills_) heldSkills_(all, skills);
  return static_cast<size_t>(TMBGlobalCatContainer::MaxCatCountOf(houseBase_, &skills));
}

// Count and limit come from one snapshot, so a cat moved meanwhile cannot make them disagree. With
// a limit of 5, four placed cats leave room and five do not; a house already over its limit counts
// as full too.
bool CatKeepingRules::HouseFull() const {
  const std::vector<CatState> all = cats_->CatsNow();
  const size_t placed =
      static_cast<size_t>(std::count_if(all.begin(), all.end(), [](const CatState& c) { return !c.stored; }));
  return placed >= MostPlaced(all);
}

// Rounding up makes a started gem cost a whole one: 1 second left costs 1, and 3600 seconds give
// 6.012, so 7. A time already reached costs 0.
int32_t CatKeepingRules::FinishPrice(const CatState& cat, double now) {
  const double left = cat.coolTime - now;
  return left > 0 ? static_cast<int32_t>(std::ceil(left * kKeepFinishPricePerSecond)) : 0;
}

MsgPtr<M_RpyEquipCatDecoItem> CatKeepingRules::Equip(const M_ReqEquipCatDecoItem& req) {
  MsgPtr<M_RpyEquipCatDecoItem> out;
  // The other cats are read before the edit, which holds the cats' lock.
  const std::vector<CatState> all = cats_->CatsNow();
  // Edit returns false when it finds no cat with this id. The callback has not run then and out is
  // still null, so the reply is built here.
  if (!cats_->Edit(req.Cguid(), [&](CatState& c) { out = EquipCat(req, c, all); }))
    return M_RpyEquipCatDecoItem::CreateBuilder()
        .SetResult(KeepEquipResult::RESULT_FAIL_INVALID_CGUID)
        .SetCguid(req.Cguid())
        .Build();
  return out;
}

MsgPtr<M_RpyEquipCatDecoItem> CatKeepingRules::EquipCat(const M_ReqEquipCatDecoItem& req, CatState& c,
                                                        const std::vector<CatState>& all) {
  CatState* cat = &c;
  auto reply = M_RpyEquipCatDecoItem::CreateBuilder();
  reply.SetCguid(req.Cguid());
  auto fail = [&](KeepEquipResult r) { return reply.SetResult(r).Build(); };
  const std::array<int32_t, 4> wanted{req.Head(), req.Face(), req.Front(), req.Back()};
  const std::array<int32_t, 4> shopIds{req.HeadShopid(), req.FaceShopid(), req.FrontShopid(),
                                       req.BackShopid()};
  // The request states all four parts at once, so a set equal to the one worn has nothing to do
  // and is refused before any price is worked out.
  if (wanted == cat->deco) return fail(KeepEquipResult::RESULT_FAIL_DONT_CHANGED);
  // Every part is checked before anything is taken, so a refused request changes nothing. The prices
  // are summed in 64 bits: together they may pass what 32 bits hold, and wrapped they would be charged
  // at less than they cost.
  int64_t money = 0, cash = 0;
  std::array<bool, 4> buys{};
  for (size_t part = 0; part < wanted.size(); ++part) {
    const int32_t item = wanted[part];
    // Zero takes the part off, and an item already worn there stays on. Neither needs a check or a
    // payment, even if a shop id came along with it.
    if (item == 0 || item == cat->deco[part]) continue;
    // The position in the array is the part number: 0 head, 1 face, 2 front, 3 back. As an item
    // belongs to one part, it cannot pass this check for two parts of the same request.
    auto kind = decoParts_.find(item);
    if (kind == decoParts_.end() || kind->second != static_cast<int32_t>(part))
      return fail(KeepEquipResult::RESULT_FAIL_INVALID_ITEMTYPE);
    if (shopIds[part] == 0) {
      // Only an item the player holds goes on, and no more copies of it than the pile holds go on the
      // cats together (a pile counts the copies worn as well).
      const std::optional<FarmRules::Pile> held = player_->PileOf(item);
      int32_t worn = 0;
      // This cat is left out of the count because its copy is the one being added. With 3 copies
      // in the pile and 2 on other cats, 2 + 1 fits; with 3 on other cats it is refused.
      for (const CatState& other : all)
        if (other.cguid != cat->cguid)
          worn += static_cast<int32_t>(std::count(other.deco.begin(), other.deco.end(), item));
      if (!held || worn + 1 > held->cnt) return fail(KeepEquipResult::RESULT_FAIL_INVALID_IGUID);
      continue;
    }
    // The entry must sell the very item asked for; otherwise a cheap entry's id could pay for a
    // dearer decoration.
    auto entry = shop_.find(shopIds[part]);
    if (entry == shop_.end() || entry->second.itemId != item)
      return fail(KeepEquipResult::RESULT_FAIL_INVALID_SHOPID);
    const ShopEntry& e = entry->second;
    if (e.buyType != kKeepBuyWithMoney && e.buyType != kKeepBuyWithCash)
      return fail(KeepEquipResult::RESULT_FAIL_INVALID_BUYTYPE);
    // Both bounds are inclusive, and a bound of 0 leaves that side open.
    if (const double now = player_->Now(); (e.start != 0 && now < e.start) || (e.end != 0 && e.end < now))
      return fail(KeepEquipResult::RESULT_FAIL_NOT_AVAILABLE_TIME);
    if (player_->Level() < e.buyLevel) return fail(KeepEquipResult::RESULT_FAIL_NOT_ENOUGH_LEVEL);
    const std::optional<FarmRules::Pile> held = player_->PileOf(item);
    // A limit of 0 or less means none. With a limit of 10, a pile of 9 may still grow and a pile
    // of 10 may not.
    if (e.pileMax > 0 && held && held->cnt >= e.pileMax)
      return fail(KeepEquipResult::RESULT_FAIL_MAX_PILE_COUNT);
    // The price rule sees the cats as they stood before the request, so parts bought together are
    // priced alike. Gem prices are taken from the row as they are.
    if (e.buyType == kKeepBuyWithMoney)
      money += moneyPrice_ ? moneyPrice_(item, e.buyPrice, all) : e.buyPrice;
    else
      cash += e.buyPrice;
    buys[part] = true;
  }
  // Compared here, before charging, so that the reply can tell which purse falls short. The charge
  // below takes both sums in one call, and after it nothing refuses any more.
  if (money > player_->Money()) return fail(KeepEquipResult::RESULT_FAIL_NOT_ENOUGH_MONEY);
  if (cash > player_->Cash()) return fail(KeepEquipResult::RESULT_FAIL_NOT_ENOUGH_CASH);
  // Covered by the purse, each fits 32 bits; one below them (a row priced below nothing) is held at
  // their bottom, which the purse refuses.
  auto held = [](int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  };
  if (!player_->Charge(held(money), held(cash))) return fail(KeepEquipResult::RESULT_FAIL_UPDATE);
  // A pile counts the copies the cats wear: what changes hands here is only what is bought, which
  // joins its pile as it goes on. The reply carries every pile changed, with its new count.
  std::map<int32_t, FarmRules::Pile> changed;
  for (size_t part = 0; part < wanted.size(); ++part)
    if (buys[part] && wanted[part] != cat->deco[part])
      changed[wanted[part]] = player_->AddToPile(wanted[part], 1);
  for (const auto& [item, pile] : changed)
    reply.AddItem(Item::CreateBuilder().SetIguid(pile.iguid).SetItemid(item).SetCnt(pile.cnt));
  // Set after the purchases, because the loop above compares against the old decorations; set
  // earlier, it would find no difference and add nothing to the piles.
  cat->deco = wanted;
  return reply.SetResult(KeepEquipResult::RESULT_SUCCESS)
      .SetHead(wanted[0])
      .SetFace(wanted[1])
      .SetFront(wanted[2])
      .SetBack(wanted[3])
      .SetMoney(player_->Money())
      .SetCash(player_->Cash())
      .Build();
}

MsgPtr<M_RpyUpdateCatName> CatKeepingRules::Rename(const M_ReqUpdateCatName& req) {
  auto reply = M_RpyUpdateCatName::CreateBuilder();
  reply.SetCguid(req.Cguid());
  // Checked outside the edit, as it needs nothing from the cat. An unknown cat is still reported
  // ahead of a bad name.
  const bool valid = TMBGlobalUtil::IsValidCatName(req.Name(), nicks_) == ValidNickResult::valid;
  bool renamed = false;
  if (!cats_->Edit(req.Cguid(), [&](CatState& c) {
        if (valid) c.name = req.Name();
        renamed = valid;
      }))
    return reply.SetResult(KeepNameResult::RESULT_FAIL_INVALID_CGUID).Build();
  if (!renamed) return reply.SetResult(KeepNameResult::RESULT_FAIL_INVALID_NAME).Build();
  return reply.SetResult(KeepNameResult::RESULT_SUCCESS).SetName(req.Name()).Build();
}

MsgPtr<M_RpyUpdateCat> CatKeepingRules::Update(const M_ReqUpdateCat& req) {
  MsgPtr<M_RpyUpdateCat> out;
  if (!cats_->Edit(req.Cguid(), [&](CatState& c) { out = UpdateCat(req, c); }))
    return M_RpyUpdateCat::CreateBuilder()
        .SetResult(KeepUpdateResult::RESULT_FAIL_INVALID_CGUID)
        .SetCguid(req.Cguid())
        .SetUpdateType(req.UpdateType())
        .Build();
  return out;
}

// Runs inside Edit's callback, under the cats' lock. The kind is looked up before the update type
// is considered, so a cat of an unknown kind is refused even a new name.
MsgPtr<M_RpyUpdateCat> CatKeepingRules::UpdateCat(const M_ReqUpdateCat& req, CatState& c) {
  CatState* cat = &c;
  auto reply = M_RpyUpdateCat::CreateBuilder();
  reply.SetCguid(req.Cguid()).SetUpdateType(req.UpdateType());
  auto fail = [&](KeepUpdateResult r) { return reply.SetResult(r).Build(); };
  auto kind = kinds_.find(cat->catId);
  if (kind == kinds_.end()) return fail(KeepUpdateResult::RESULT_FAIL_INVALID_CATID);
  const double now = player_->Now();
  switch (req.UpdateType()) {
    case kKeepUpdateName:
      if (TMBGlobalUtil::IsValidCatName(req.Name(), nicks_) != ValidNickResult::valid)
        return fail(KeepUpdateResult::RESULT_FAIL_INVALID_NAME);
      cat->name = req.Name();
      return reply.SetResult(KeepUpdateResult::RESULT_SUCCESS).SetName(cat->name).Build();
    case kKeepUpdateFinishNow: {
      if (cat->orderId == 0) return fail(KeepUpdateResult::RESULT_FAIL_DONT_ORDERED);
      // Past this check some time is left, so the price below is at least 1 gem.
      if (cat->coolTime <= now) return fail(KeepUpdateResult::RESULT_FAIL_ALREADY_COMPLETED);
      // The server's own price; the client's may be older or made up.
      const int32_t price = FinishPrice(*cat, now);
      // The request's cash is the most the player agreed to pay. An offer above the server's price
      // is accepted, but only that price is charged.
      if (req.Cash() < price) return fail(KeepUpdateResult::RESULT_FAIL_INVALID_ARGUMENT);
      if (!player_->Charge(0, price)) return fail(KeepUpdateResult::RESULT_FAIL_NOT_ENOUGH_CASH);
      // The order stays on the cat and merely becomes due now, so a second finish-now is answered
      // as already completed and costs nothing.
      cat->coolTime = now;
      return reply.SetResult(KeepUpdateResult::RESULT_SUCCESS)
          .SetCoolTime(cat->coolTime)
          .SetCash(player_->Cash())
          .Build();
    }
    case kKeepUpdateDailyGift: {
      if (req.Gift() != 1) return fail(KeepUpdateResult::RESULT_FAIL_INVALID_ARGUMENT);
      const Kind& k = kind->second;
      std::string type;
      int32_t value = 0;
      // The ordinary passive goes first and works at any level. The max-level one is considered
      // when the ordinary one gives no daily gift, and needs level 10: a cat at level 9 is
      // refused.
      if (IsDailyGiftPassive(k.passiveType)) {
        type = k.passiveType;
        value = k.passiveValue;
      } else if (IsDailyGiftPassive(k.passiveTypeMaxLevel)) {
        if (cat->lev < kMaxLevel) return fail(KeepUpdateResult::RESULT_FAIL_NOT_ENOUGH_CAT_LEVEL);
        type = k.passiveTypeMaxLevel;
        value = k.passiveValueMaxLevel;
      } else {
        return fail(KeepUpdateResult::RESULT_FAIL_INVALID_PASSIVE);
      }
      // A gift is due from the exact second its time runs out; a cat whose time is 0 can take one
      // at once.
      if (cat->giftExpireTime > now) return fail(KeepUpdateResult::RESULT_FAIL_NOT_EXPIRED_GIFT_TIME);
      int32_t cash = 0, bell = 0, heart = 0;
      if (type == "PASSIVE_GEM_DAILY") cash = value;
      if (type == "PASSIVE_BELL_DAILY") bell = value;
      if (type == "PASSIVE_HEART_DAILY") heart = value;
      // The product is the kind's fixed present and the value is how many copies join its pile.
      // The other three gift types leave the piles alone and go through the grant below.
      if (type == "PASSIVE_RANDOM_PRODUCT_DAILY" && k.present != 0 && value > 0) {
        const FarmRules::Pile pile = player_->AddToPile(k.present, value);
        reply.AddItem(Item::CreateBuilder().SetIguid(pile.iguid).SetItemid(k.present).SetCnt(pile.cnt));
      }
      player_->Grant(0, cash, bell, heart);
      // Counted from the moment of taking, so missed days do not add up: a gift due at 1000 but
      // taken at 5000 is next due at 91400.
      cat->giftExpireTime = now + kGiftInterval;
      reply.SetResult(KeepUpdateResult::RESULT_SUCCESS)
          .SetGiftExpireTime(cat->giftExpireTime)
          .SetCash(player_->Cash())
          .SetBell(player_->Bell())
          .SetDeltaCash(cash)
          .SetDeltaBell(bell)
          .SetDeltaHeart(heart)
          .SetHeart(player_->Heart());
      // Asked after the grant, so the clock is read with the gift's hearts already added.
      if (heartClock_) reply.SetHeartCoolTime(heartClock_().heartCoolTime);
      return reply.Build();
    }
    default:
      return fail(KeepUpdateResult::RESULT_FAIL_INVALID_ARGUMENT);
  }
}

MsgPtr<M_RpyInvenCat> CatKeepingRules::Store(const M_ReqInvenCat& req) {
  auto reply = M_RpyInvenCat::CreateBuilder();
  reply.SetCguid(req.Cguid());
  bool already = false;
  // The house is never left without a cat; the protocol has no code of its own for that refusal.
  const bool last = PlacedCount() <= 1;
  if (!cats_->Edit(req.Cguid(), [&](CatState& cat) {
        already = cat.stored;
        // Leaves the cat untouched in both cases. The replies below test already first, so storing
        // a stored cat says so even when just one cat is left in the house.
        if (already || last) return;
        // A stored cat does no work: its order ends with it.
        cat.stored = true;
        cat.orderId = 0;
        cat.orderBuffItemId = 0;
        cat.coolTime = 0;
      }))
    return reply.SetResult(KeepStoreResult::RESULT_FAIL_INVALID_CGUID).Build();
  if (already) return reply.SetResult(KeepStoreResult::RESULT_FAIL_ALREADY_INVEN).Build();
  if (last) return reply.SetResult(KeepStoreResult::RESULT_FAIL_UPDATE).Build();
  reply.SetResult(KeepStoreResult::RESULT_SUCCESS)
      .SetInven("Y")
      .SetOrderid(0)
      .SetCoolTime(0)
      .SetHeart(player_->Heart())
      .SetApguid(0);
  if (heartClock_) reply.SetHeartCoolTime(heartClock_().heartCoolTime);
  return reply.Build();
}

MsgPtr<M_RpyDeployCat> CatKeepingRules::Deploy(const M_ReqDeployCat& req) {
  auto reply = M_RpyDeployCat::CreateBuilder();
  reply.SetCguid(req.Cguid());
  // Room is measured before the edit for the same locking reason. Inside, the cat's own place is
  // tested first, so a cat already in a full house is reported as deployed and not as lacking
  // room.
  const bool full = HouseFull();
  KeepDeployResult result = KeepDeployResult::RESULT_SUCCESS;
  if (!cats_->Edit(req.Cguid(), [&](CatState& cat) {
        if (!cat.stored)
          result = KeepDeployResult::RESULT_FAIL_ALREADY_DEPLOYED;
        else if (full)
          result = KeepDeployResult::RESULT_FAIL_ALREADY_FULL_CAT;
        else
          cat.stored = false;
      }))
    return reply.SetResult(KeepDeployResult::RESULT_FAIL_INVALID_CGUID).Build();
  if (result != KeepDeployResult::RESULT_SUCCESS) return reply.SetResult(result).Build();
  return reply.SetResult(KeepDeployResult::RESULT_SUCCESS).SetInven("N").Build();
}

}  // namespace tmb::loopback
