/*
 * Sells lucky boxes: Give checks that the box is on offer, takes the price from the farm wallet,
 * draws one prize by weight and hands it to the wallet, the cats, the house or the gift box. The
 * tables are read once in the constructor and only looked up afterwards. The mutex covers the
 * generator, the forced draws and the id counter, and Give holds it from start to end, so the
 * other rules must not call back into this class from the calls made there.
 */
#include "tools/game_server/luckybox_rules.h"

#include <cmath>
#include <ctime>
#include <utility>

#include <pugixml.hpp>

#include "data/tables/shop_tables.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/gifts_rules.h"
#include "tools/game_server/house_edit_rules.h"

namespace tmb::loopback {

namespace {

// "2027-01-31 12:00:00" as seconds since the epoch (UTC); 0 for an empty or unreadable text.
double BoxTableTime(const char* text) {
  // Zeroed first, because strptime fills in only the fields its format names and timegm reads
  // others too.
  std::tm tm{};
  if (!text || !*text || !strptime(text, "%Y-%m-%d %H:%M:%S", &tm)) return 0;
  return static_cast<double>(timegm(&tm));
}

// The leading digits of an item id tell its kind: 11000100 gives 11, an id of 5000000 to 5999999
// gives 5, and one below 1000000 gives 0, which Give takes for a cat.
constexpr int32_t LuckyKindOf(int32_t itemId) {
  return itemId / 1000000;
}

}  // namespace

LuckyBoxRules::LuckyBoxRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
                             std::shared_ptr<CatRules> cats, std::shared_ptr<HouseEditRules> house,
                             std::shared_ptr<GiftRules> gifts)
    : farms_(std::move(farms)), cats_(std::move(cats)), house_(std::move(house)), gifts_(std::move(gifts)) {
  pugi::xml_document doc;
  // One document serves all the tables, since each load_file discards what it held before. A table
  // that fails to load is skipped and leaves its map empty.
  if (doc.load_file((dataFolder / "LuckyBoxTable.xml").c_str()))
    for (const pugi::xml_node& e : doc.document_element().children("Element")) {
      Box b;
      b.id = e.attribute("box_id").as_int();
      b.bell = e.attribute("bell_cost").as_int();
      b.cash = e.attribute("cash_cost").as_int();
      b.scissors = e.attribute("special_cost").as_int();
      b.shopOrder = e.attribute("shop_order").as_int();
      b.saleStart = BoxTableTime(e.attribute("start_time").as_string());
      b.saleEnd = BoxTableTime(e.attribute("end_time").as_string());
      boxes_[b.id] = b;
    }
  if (doc.load_file((dataFolder / "LuckyBoxItemTable.xml").c_str()))
    for (const pugi::xml_node& e : doc.document_element().children("Element"))
      prizes_[e.attribute("box_id").as_int()].push_back(
          {e.attribute("reward_type").as_string(), e.attribute("itemid").as_int(),
           e.attribute("cnt").as_int(), e.attribute("prob").as_int()});
  for (const char* table : {"Product.xml", "Special.xml", "CatDeco.xml"}) {
    if (!doc.load_file((dataFolder / table).c_str())) continue;
    for (const pugi::xml_node& e : doc.document_element().children("Element"))
      pileMax_[e.attribute("ID").as_int()] = e.attribute("pile_cnt_max").as_int();
  }
  if (doc.load_file((dataFolder / "Cat.xml").c_str()))
    for (const pugi::xml_node& e : doc.document_element().children("Element"))
      catAppliance_[e.attribute("ID").as_int()] = e.attribute("hobby_appliance").as_int();
}

void LuckyBoxRules::Seed(uint32_t seed) {
  std::lock_guard lock(mutex_);
  random_.seed(seed);
}

// Replaces the forced draws still waiting rather than adding to them; an empty list returns to the
// generator at once.
void LuckyBoxRules::DrawNext(std::vector<size_t> prizeIndices) {
  std::lock_guard lock(mutex_);
  forced_ = std::move(prizeIndices);
}

// The pointer outlives the lock, which holds because the prize lists are not changed after
// construction. Null means a box without prize rows.
const std::vector<LuckyBoxRules::Prize>* LuckyBoxRules::PrizesOf(int32_t boxId) const {
  std::lock_guard lock(mutex_);
  auto it = prizes_.find(boxId);
  return it == prizes_.end() ? nullptr : &it->second;
}

// Picks an index by weight; the caller holds the mutex and passes a list that is not empty. With
// weights 30 and 70 the roll runs from 0 to 99: a roll of 29 falls below zero at the first prize,
// while 45 leaves 15 there and falls below zero at the second.
size_t LuckyBoxRules::Draw(const std::vector<Prize>& prizes) {
  if (!forced_.empty()) {
    const size_t at = forced_.front();
    forced_.erase(forced_.begin());
    // An index beyond this box's prizes is used up all the same, and the generator draws in its
    // place.
    if (at < prizes.size()) return at;
  }
  int64_t total = 0;
  // A negative weight counts as 0 here and in the loop below; the two must agree, or the roll
  // would not end inside the list.
  for (const Prize& p : prizes) total += std::max(0, p.prob);
  // With no weight at all the first prize is taken, as the distribution needs a range that is not
  // empty.
  if (total <= 0) return 0;
  int64_t roll = std::uniform_int_distribution<int64_t>(0, total - 1)(random_);
  for (size_t i = 0; i < prizes.size(); ++i) {
    roll -= std::max(0, prizes[i].prob);
    if (roll < 0) return i;
  }
  return prizes.size() - 1;
}

MsgPtr<M_RpyGiveLuckyBox> LuckyBoxRules::Give(const M_ReqGiveLuckyBox& req) {
  using Result = M_RpyGiveLuckyBox::Types::Result;
  std::lock_guard lock(mutex_);
  auto refuse = [&req](Result r) {
    return M_RpyGiveLuckyBox::CreateBuilder().SetResult(r).SetBoxid(req.Boxid()).Build();
  };
  auto box = boxes_.find(req.Boxid());
  auto prizes = prizes_.find(req.Boxid());
  if (box == boxes_.end()) return refuse(Result::RESULT_FAIL_INVALID_BOXID);
  // The boxes are the lucky cat's to sell: a house without it has none on offer.
  if (!house_->HoldsPieceOf(LuckyCatId)) return refuse(Result::RESULT_FAIL_INVALID_BOXID);
  const Box& b = box->second;
  const double now = farms_->Now();
  // The fortune box stays on sale to the end of its last second, as the client reads its period.
  TMBLuckyBoxTableData row;
  row.box_id = b.id;
  // With a sale end of 100, a time of 100.7 is still in time for the fortune box, whose clock is
  // floored to 100, but too late for the others. The sale start is compared with the unrounded
  // time for both.
  const double endTest = row.IsFortuneBox() ? std::floor(now) : now;
  if (b.shopOrder == 0 || (b.saleStart > 0 && now < b.saleStart) || (b.saleEnd > 0 && endTest > b.saleEnd))
    return refuse(Result::RESULT_FAIL_NOT_AVAILABLE_TIME);
  if (prizes == prizes_.end() || prizes->second.empty()) return refuse(Result::RESULT_FAIL_INVALID_BOXID);

  // The price is the table's: a gem price other than the box's is no price of this box. Without
  // gems the box is paid with bells where it has a bell price, else with scissors.
  int32_t deltaBell = 0, deltaCash = 0;
  std::optional<FarmRules::Pile> scissorsLeft;
  // The checks above come before any payment, so a box that is not on offer costs nothing. A
  // request naming no gems for a box that has only a gem price ends in the last branch as an
  // invalid item type.
  if (req.Cash() != 0) {
    if (b.cash < 1 || req.Cash() != b.cash) return refuse(Result::RESULT_FAIL_INVALID_ITEMTYPE);
    if (!farms_->Charge(0, b.cash)) return refuse(Result::RESULT_FAIL_NOT_ENOUGH_CASH);
    deltaCash = -b.cash;
  } else if (b.bell >= 1) {
    if (!farms_->Charge(0, 0, b.bell)) return refuse(Result::RESULT_FAIL_NOT_ENOUGH_BELL);
    deltaBell = -b.bell;
  } else if (b.scissors >= 1) {
    const auto pile = farms_->PileOf(ScissorItemId);
    FarmRules::Pile left;
    if (!pile ||
        farms_->TakeFromPile(pile->iguid, ScissorItemId, b.scissors, &left) != FarmRules::Take::Taken)
      return refuse(Result::RESULT_FAIL_NOT_ENOUGH_SCISSORS);
    scissorsLeft = left;
  } else {
    return refuse(Result::RESULT_FAIL_INVALID_ITEMTYPE);
  }

  auto r = M_RpyGiveLuckyBox::CreateBuilder();
  r.SetResult(Result::RESULT_SUCCESS).SetBoxid(b.id).SetDeltaBell(deltaBell).SetDeltaCash(deltaCash);
  // The record carries what is left in the pile, not what was taken. If the prize is scissors too,
  // a second record for them follows with the later count.
  if (scissorsLeft)
    r.AddItem(Item::CreateBuilder()
                  .SetIguid(scissorsLeft->iguid)
                  .SetItemid(ScissorItemId)
                  .SetCnt(scissorsLeft->cnt)
                  .Build());

  const Prize& prize = prizes->second[Draw(prizes->second)];
  // A prize row with a count of 0 or less still gives one.
  const int32_t cnt = std::max(1, prize.cnt);
  // Bells and gems are told by type before the item id is looked at, since a row of theirs with
  // item id 0 would otherwise pass for a cat.
  if (prize.type == "bell") {
    farms_->Grant(0, 0, cnt, 0);
    r.SetRewardDeltaBell(cnt);
  } else if (prize.type == "cash") {
    farms_->Grant(0, cnt, 0, 0);
    r.SetRewardDeltaCash(cnt);
  } else if (LuckyKindOf(prize.itemId) == 0) {
    const CatRules::CatState cat = cats_->Adopt(prize.itemId);
    r.SetCat(Cat::CreateBuilder()
                 .SetCguid(cat.cguid)
                 .SetCatid(prize.itemId)
                 .SetLev(cat.lev)
                 .SetExp(cat.exp)
                 .SetInven("N")
                 .Build());
    auto appliance = catAppliance_.find(prize.itemId);
    if (appliance != catAppliance_.end() && appliance->second != 0) {
      // Pieces won here are numbered from 80001 by this class's own counter, apart from the
      // house's, which starts at 20001. Map 0 puts the piece in the inventory.
      const int64_t guid = nextGuid_++;
      house_->AddPiece({guid, appliance->second, HouseEditRules::Kind::Appliance, 0});
      r.SetAppliance(
          Appliance::CreateBuilder().SetApguid(guid).SetFurnitureid(appliance->second).SetMap(0).Build());
    }
  } else if (LuckyKindOf(prize.itemId) == 5) {
    const int64_t guid = nextGuid_++;
    house_->AddPiece({guid, prize.itemId, HouseEditRules::Kind::Decoration, 0});
    r.SetDecoration(
        Decoration::CreateBuilder().SetDguid(guid).SetFurnitureid(prize.itemId).SetMap(0).Build());
  } else {
    const auto pile = farms_->PileOf(prize.itemId);
    auto limit = pileMax_.find(prize.itemId);
    // Summed in 64 bits so that a large pile and prize cannot overflow. With a limit of 99, 97
    // held and 2 won fit exactly; 98 held and 2 won make 100, and then both go to the gift box,
    // not just the one too many.
    const int64_t after = static_cast<int64_t>(pile ? pile->cnt : 0) + cnt;
    if (limit != pileMax_.end() && limit->second > 0 && after > limit->second) {
      // The pile is full: the prize waits in the gift box, under an id the box hands out, so that it
      // takes the place of no gift already there.
      GiftRules::Held held;
      held.itemId = prize.itemId;
      held.cnt = cnt;
      held.fromKakaoid = "LUCKYBOX_OVER_INVEN";
      const int64_t gguid = gifts_->Add(held);
      r.SetGift(Gift::CreateBuilder()
                    .SetGguid(gguid)
                    .SetState("N")
                    .SetItemid(prize.itemId)
                    .SetCnt(cnt)
                    .SetFromKakaoid(held.fromKakaoid)
                    .SetRegTime(now)
                    .Build());
    } else {
      const FarmRules::Pile added = farms_->AddToPile(prize.itemId, cnt);
      r.AddItem(
          Item::CreateBuilder().SetIguid(added.iguid).SetItemid(prize.itemId).SetCnt(added.cnt).Build());
    }
  }
  // Read after payment and prize, so the totals in the reply already include both.
  const CatRules::HeartTimes hearts = cats_->HeartsNow();
  r.SetBell(farms_->Bell())
      .SetMoney(farms_->Money())
      .SetCash(farms_->Cash())
      .SetHeart(farms_->Heart())
      .SetMaxHeart(farms_->MaxHeart())
      .SetHeartTime(hearts.heartTime)
      .SetHeartCoolTime(hearts.heartCoolTime);
  return r.Build();
}

void InstallLuckyBoxRules(GameServer& server, const std::shared_ptr<LuckyBoxRules>& boxes) {
  // The handler keeps its own shared pointer, so the rules live as long as the server holds the
  // handler.
  server.On(msgid::M_ReqGiveLuckyBox, [boxes](const GameRequest& r) {
    return GameAnswer{{GameFrame::Of(*boxes->Give(*r.As<M_ReqGiveLuckyBox>()))}};
  });
}

}  // namespace tmb::loopback
