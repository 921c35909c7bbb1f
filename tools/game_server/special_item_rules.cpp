/*
 * Turns a request to use a boost item into a lighter pile, a running buff and one answer. The
 * constructor loads the item rows from Special.xml; `Use` checks pile, row and target, takes one
 * piece, and lets `Next` work out the new end time. A cat's buffs are kept here in `catBuffs_`,
 * while a farm's go to `FarmRules`, which is also the clock for both. `mutex_` stays held during
 * the calls into `CatRules` and `FarmRules`, so neither may call back into this object on the same
 * thread.
 */
#include "tools/game_server/special_item_rules.h"

#include <algorithm>
#include <utility>

#include <pugixml.hpp>

#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/game_server.h"

namespace tmb::loopback {

namespace {

using UseResult = M_RpyUseItem::Types::Result;
// The row types that `Use` accepts; a row of another type is loaded too, but its item is refused
// as invalid.
constexpr int32_t kCatBoost = 1, kFarmBoost = 11;

}  // namespace

SpecialItemRules::SpecialItemRules(const std::filesystem::path& dataFolder, std::shared_ptr<CatRules> cats,
                                   std::shared_ptr<FarmRules> farms)
    : cats_(std::move(cats)), farms_(std::move(farms)) {
  pugi::xml_document doc;
  // Without a readable file the table stays empty, and `Use` then refuses each item with
  // RESULT_FAIL_INVALID_ITEM.
  if (!doc.load_file((dataFolder / "Special.xml").c_str())) return;
  for (const pugi::xml_node& e : doc.document_element().children("Element"))
    rows_[e.attribute("ID").as_int()] =
        Row{e.attribute("type").as_int(), e.attribute("period").as_int(), e.attribute("value").as_float()};
}

// Works out the new buff without storing it; the caller replaces the old one. With now = 1000, a
// period of 600 and a buff running to 1300, the same item or an equal value gives 1900, while
// another value gives 1600 and the 300 seconds left are lost.
SpecialItemRules::Buff SpecialItemRules::Next(const std::vector<Buff>& buffs, int32_t itemId, const Row& row,
                                              double now) const {
  for (const Buff& b : buffs) {
    // A buff ending exactly now counts as over, so its successor starts from now.
    if (b.type != row.type || b.expireTime <= now) continue;
    auto other = rows_.find(b.itemId);
    const bool same = b.itemId == itemId || (other != rows_.end() && other->second.value == row.value);
    if (same) return Buff{itemId, row.type, b.expireTime + row.period};
    break;
  }
  return Buff{itemId, row.type, now + row.period};
}

MsgPtr<M_RpyUseItem> SpecialItemRules::Use(const M_ReqUseItem& req) {
  std::lock_guard lock(mutex_);
  auto refuse = [&](UseResult r) {
    return M_RpyUseItem::CreateBuilder().SetResult(r).SetIguid(req.Iguid()).Build();
  };
  const auto pile = farms_->PileByGuid(req.Iguid());
  if (!pile || pile->cnt < 1) return refuse(UseResult::RESULT_FAIL_INVALID_ITEM);
  const auto row = rows_.find(pile->itemId);
  if (row == rows_.end() || (row->second.type != kCatBoost && row->second.type != kFarmBoost))
    return refuse(UseResult::RESULT_FAIL_INVALID_ITEM);
  const bool onCat = row->second.type == kCatBoost;
  // One target, of the boost's kind.
  if ((onCat ? req.Fguid() : req.Cguid()) != 0) return refuse(UseResult::RESULT_FAIL_INVALID_ARGUMENT);
  const double now = farms_->Now();
  std::vector<Buff> held;
  if (onCat) {
    const auto cat = cats_->CatNow(req.Cguid());
    if (!cat || cat->stored) return refuse(UseResult::RESULT_FAIL_INVALID_TARGET);
    // A copy, so `Next` works on the state from before the change.
    held = catBuffs_[req.Cguid()];
  } else {
    if (!farms_->FarmNow(req.Fguid())) return refuse(UseResult::RESULT_FAIL_INVALID_TARGET);
    for (const FarmRules::Buff& b : farms_->BuffsOf(req.Fguid()))
      held.push_back({b.itemId, b.type, b.expireTime});
  }
  // The piece is taken before its effect starts: no effect without its piece.
  FarmRules::Pile left;
  if (farms_->TakeFromPile(req.Iguid(), pile->itemId, 1, &left) != FarmRules::Take::Taken)
    return refuse(UseResult::RESULT_FAIL_UPDATE);
  const Buff buff = Next(held, pile->itemId, row->second, now);
  if (onCat) {
    std::vector<Buff>& on = catBuffs_[req.Cguid()];
    // Clearing the kind first keeps at most one boost of it on the cat, and drops an expired one
    // as well.
    std::erase_if(on, [&](const Buff& b) { return b.type == buff.type; });
    on.push_back(buff);
  } else {
    farms_->ReplaceBuffs(req.Fguid(), {buff.itemId, buff.type, buff.expireTime});
  }
  return M_RpyUseItem::CreateBuilder()
      .SetResult(UseResult::RESULT_SUCCESS)
      .SetIguid(req.Iguid())
      .SetCguid(req.Cguid())
      .SetFguid(req.Fguid())
      .SetCnt(left.cnt)
      .SetBuff(tmb::Buff::CreateBuilder()
                   .SetItemid(buff.itemId)
                   .SetBufftype(buff.type)
                   .SetExpireTime(buff.expireTime))
      .Build();
}

// Expired boosts are filtered out on reading; they stay stored until the cat's next boost replaces
// them.
std::vector<SpecialItemRules::Buff> SpecialItemRules::CatBuffs(int64_t cguid) const {
  std::lock_guard lock(mutex_);
  const double now = farms_->Now();
  std::vector<Buff> out;
  if (auto it = catBuffs_.find(cguid); it != catBuffs_.end())
    for (const Buff& b : it->second)
      if (b.expireTime > now) out.push_back(b);
  return out;
}

std::pair<int32_t, float> SpecialItemRules::CatExpBoost(int64_t cguid) const {
  std::lock_guard lock(mutex_);
  const double now = farms_->Now();
  if (auto it = catBuffs_.find(cguid); it != catBuffs_.end())
    for (const Buff& b : it->second)
      if (b.type == kCatBoost && b.expireTime > now)
        if (auto row = rows_.find(b.itemId); row != rows_.end()) return {b.itemId, row->second.value};
  return {0, 0.0f};
}

// The handler holds its own share of the rules, so they live as long as it does.
void InstallSpecialItemRules(GameServer& server, const std::shared_ptr<SpecialItemRules>& rules) {
  server.On(msgid::M_ReqUseItem, [rules](const GameRequest& r) {
    GameAnswer a;
    a.frames.push_back(GameFrame::Of(*rules->Use(*r.As<M_ReqUseItem>())));
    return a;
  });
}

}  // namespace tmb::loopback
