/*
 * Keeps the player's gifts in one map ordered by id, and the request handlers page through it,
 * open from it and delete from it. Opening runs in two stages under one lock: Check first decides
 * which gifts may open, then a single loop marks them opened, pays them out through the farm and
 * cat rules, and gathers one reply. An opened gift stays in the box with its state changed until
 * it is deleted. The callbacks for a full house and for menus run with that lock held, so they
 * must not call back into these rules.
 */
#include "tools/game_server/gifts_rules.h"

#include <algorithm>
#include <utility>

#include <pugixml.hpp>

#include "data/state/records.h"
#include "enums/common.tmb.h"
#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"

namespace tmb::loopback {

namespace {

// The menu id of a held gift is not part of this record; the client learns of it only from the
// reply to opening.
MsgPtr<Gift> RecordOf(const GiftRules::Held& g) {
  return Gift::CreateBuilder()
      .SetGguid(g.gguid)
      .SetState(g.state)
      .SetMoney(g.money)
      .SetCash(g.cash)
      .SetBell(g.bell)
      .SetHeart(g.heart)
      .SetItemid(g.itemId)
      .SetCnt(g.cnt)
      .SetCashshopid(g.cashShopId)
      .SetMessage(g.message)
      .SetFromKakaoid(g.fromKakaoid)
      .SetFromNickname(g.fromNickname)
      .SetFromUrl(g.fromUrl)
      .SetExpireTime(g.expireTime)
      .SetRegTime(g.regTime)
      .Build();
}

// The millions of an item id give its kind: 2000015 gives 2, while an id below one million gives
// 0, which Check and Open take as a cat.
constexpr int32_t KindOf(int32_t itemId) {
  return itemId / 1000000;
}

}  // namespace

// The three tables share one map from item id to limit. A table that fails to load is skipped, and
// Check then refuses gifts of its items as an unknown kind. A missing limit attribute reads as 0,
// which Check takes as no limit.
GiftRules::GiftRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
                     std::shared_ptr<CatRules> cats)
    : farms_(std::move(farms)), cats_(std::move(cats)) {
  for (const char* table : {"Product.xml", "Special.xml", "CatDeco.xml"}) {
    pugi::xml_document doc;
    if (!doc.load_file((dataFolder / table).c_str())) continue;
    for (const pugi::xml_node& e : doc.document_element().children("Element"))
      pileMax_[e.attribute("ID").as_int()] = e.attribute("pile_cnt_max").as_int();
  }
}

// Replaces the whole box; of two gifts with the same id the later one stays.
void GiftRules::SetGifts(std::vector<Held> gifts) {
  std::lock_guard lock(mutex_);
  gifts_.clear();
  for (auto& g : gifts) gifts_[g.gguid] = std::move(g);
}

// The caller's id and registration time are overwritten. The id is one above the highest held, so
// with 3 and 7 in the box the new gift gets 8, and it shows first on the newest page.
int64_t GiftRules::Add(Held gift) {
  std::lock_guard lock(mutex_);
  gift.gguid = gifts_.empty() ? 1 : gifts_.rbegin()->first + 1;
  gift.regTime = farms_->Now();
  const int64_t gguid = gift.gguid;
  gifts_[gguid] = std::move(gift);
  return gguid;
}

// Add takes the lock itself and the mutex is not recursive, so the lock here can only be taken
// once Add has returned.
GameFrame GiftRules::Deliver(Held gift) {
  const int64_t gguid = Add(std::move(gift));
  std::lock_guard lock(mutex_);
  return GameFrame::Of(*M_NtfRecvGift::CreateBuilder().SetGift(RecordOf(gifts_.at(gguid))).Build());
}

void GiftRules::SetHouseFull(std::function<bool()> full) {
  std::lock_guard lock(mutex_);
  houseFull_ = std::move(full);
}

void GiftRules::SetMenuOpener(std::function<void(int32_t)> open) {
  std::lock_guard lock(mutex_);
  openMenu_ = std::move(open);
}

// Ids already in the box are left as they are, so filing the same list again does not turn an
// opened gift back into a new one. Null entries are passed over, and a gift without a state counts
// as new.
void GiftRules::File(const std::vector<MsgPtr<Gift>>& gifts) {
  std::lock_guard lock(mutex_);
  for (const auto& g : gifts) {
    if (!g || gifts_.count(g->Gguid())) continue;
    Held h;
    h.gguid = g->Gguid();
    h.state = g->State().empty() ? "N" : g->State();
    h.money = g->Money();
    h.cash = g->Cash();
    h.bell = g->Bell();
    h.heart = g->Heart();
    h.itemId = g->Itemid();
    h.cnt = g->Cnt();
    h.cashShopId = g->Cashshopid();
    h.message = g->Message();
    h.fromKakaoid = g->FromKakaoid();
    h.fromNickname = g->FromNickname();
    h.fromUrl = g->FromUrl();
    h.expireTime = g->ExpireTime();
    h.regTime = g->RegTime();
    gifts_[h.gguid] = std::move(h);
  }
}

// An id of 0 asks for the newest page; otherwise only smaller ids are listed. With ids 1 to 25,
// asking with 0 gives 25 down to 16, asking with 16 gives 15 down to 6, and asking with 6 gives
// the last five.
MsgPtr<M_RpyGetGiftlist> GiftRules::GiftPage(const M_ReqGetGiftlist& req) const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetGiftlist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  b.SetGguid(req.Gguid());
  size_t n = 0;
  for (auto it = gifts_.rbegin(); it != gifts_.rend() && n < Page; ++it) {
    if (req.Gguid() != 0 && it->first >= req.Gguid()) continue;
    b.AddGift(RecordOf(it->second));
    ++n;
  }
  return b.Build();
}

// The order decides which reason is told: a gift both opened and expired counts as opened. Expiry
// includes the very moment, so a gift expiring at 100 is refused at 100.
GiftRules::Refusal GiftRules::Check(const Held& g, double now, int64_t coming) const {
  if (g.state == "O") return Refusal::Opened;
  if (g.expireTime > 0 && g.expireTime <= now) return Refusal::Expired;
  if (g.itemId == 0) return Refusal::None;
  const int32_t kind = KindOf(g.itemId);
  if (kind == 0) return cats_ && cats_->IsKind(g.itemId) ? Refusal::None : Refusal::Kind;
  auto limit = pileMax_.find(g.itemId);
  if (limit == pileMax_.end()) return Refusal::Kind;
  const auto pile = farms_->PileOf(g.itemId);
  // Summed in 64 bits so that large counts cannot wrap below the limit. With 95 on the pile, 3
  // coming and 2 in the gift, 100 passes a limit of 99 and is refused.
  const int64_t after = static_cast<int64_t>(pile ? pile->cnt : 0) + coming + g.cnt;
  return limit->second > 0 && after > limit->second ? Refusal::Pile : Refusal::None;
}

MsgPtr<M_RpyOpenGift> GiftRules::Open(const M_ReqOpenGift& req) {
  using Result = M_RpyOpenGift::Types::Result;
  std::lock_guard lock(mutex_);
  const double now = farms_->Now();
  // The pointers stay valid because the box gains and loses no gift while the lock is held.
  std::vector<Held*> opening;
  if (req.Gguid() == 0) {
    // The gifts opened together fill the same piles: each is held to the limit with those before it.
    std::map<int32_t, int64_t> coming;
    // Refused gifts are skipped without ending the walk, which goes from the lowest id up. With 90
    // on a pile limited to 97, gifts of 5, 5 and 2 open the first and the third. If none can be
    // opened the reply is still a success, with zero deltas.
    for (auto& [id, g] : gifts_) {
      if (Check(g, now, g.itemId ? coming[g.itemId] : 0) != Refusal::None) continue;
      opening.push_back(&g);
      if (g.itemId != 0 && KindOf(g.itemId) != 0) coming[g.itemId] += g.cnt;
    }
  } else {
    auto it = gifts_.find(req.Gguid());
    const Refusal why = it == gifts_.end() ? Refusal::Unknown : Check(it->second, now);
    Result refused = Result::RESULT_SUCCESS;
    switch (why) {
      // The house is asked about only after this switch, so a cat's gift that is opened or expired
      // gets that reason first. An unknown id has already set a failure, which keeps the condition
      // below from reading a gift that is not there.
      case Refusal::None:
        break;
      case Refusal::Unknown:
        refused = Result::RESULT_FAIL_INVALID_GGUID;
        break;
      case Refusal::Opened:
        refused = Result::RESULT_FAIL_ALREADY_OPENED;
        break;
      case Refusal::Expired:
        refused = Result::RESULT_FAIL_INVALID_GIFT;
        break;
      case Refusal::Pile:
        refused = Result::RESULT_FAIL_MAX_PILE_COUNT;
        break;
      case Refusal::Kind:
        refused = Result::RESULT_FAIL_INVALID_ITEMID;
        break;
    }
    // Opened together, the cats past the house's room go to storage on the client's request; one cat
    // opened alone is held back by the client while the house is full, and so here.
    if (refused == Result::RESULT_SUCCESS && it->second.itemId != 0 && KindOf(it->second.itemId) == 0 &&
        houseFull_ && houseFull_())
      refused = Result::RESULT_FAIL_ALREADY_FULL_CAT;
    if (refused != Result::RESULT_SUCCESS)
      return M_RpyOpenGift::CreateBuilder().SetResult(refused).SetGguid(req.Gguid()).Build();
    opening.push_back(&it->second);
  }
  auto b = M_RpyOpenGift::CreateBuilder();
  b.SetResult(Result::RESULT_SUCCESS).SetGguid(req.Gguid());
  int32_t money = 0, cash = 0, bell = 0, heart = 0, menuId = 0;
  std::map<int32_t, FarmRules::Pile> piles;
  for (Held* g : opening) {
    g->state = "O";
    // What the gifts bring together may pass what 32 bits hold: told as the most they carry.
    money = TMBBalanceSum(money, g->money);
    cash = TMBBalanceSum(cash, g->cash);
    bell = TMBBalanceSum(bell, g->bell);
    heart = TMBBalanceSum(heart, g->heart);
    farms_->Grant(g->money, g->cash, g->bell, g->heart);
    // With several menus in one opening each is opened, but the reply names only the last. Without
    // an opener the reply names none.
    if (g->menuId != 0 && openMenu_) {
      openMenu_(g->menuId);
      menuId = g->menuId;
    }
    if (g->itemId == 0) continue;
    if (KindOf(g->itemId) == 0) {
      // A cat's gift with a count of 0 still brings one cat. Check lets cats through only when the
      // cat rules are present, so they can be used here without another test.
      for (int32_t i = 0; i < std::max(1, g->cnt); ++i) {
        const CatRules::CatState cat = cats_->Adopt(g->itemId);
        b.AddCat(Cat::CreateBuilder()
                     .SetCguid(cat.cguid)
                     .SetCatid(g->itemId)
                     .SetLev(cat.lev)
                     .SetExp(cat.exp)
                     .SetInven("N")
                     .Build());
      }
      continue;
    }
    // A later gift of the same item overwrites the entry, so the reply names each item once, with
    // the pile from the last addition.
    piles[g->itemId] = farms_->AddToPile(g->itemId, g->cnt);
  }
  for (const auto& [itemId, pile] : piles)
    b.AddItem(Item::CreateBuilder().SetIguid(pile.iguid).SetItemid(itemId).SetCnt(pile.cnt).Build());
  // The totals are read after all grants, so they include everything this opening brought.
  b.SetMoney(farms_->Money())
      .SetCash(farms_->Cash())
      .SetBell(farms_->Bell())
      .SetHeart(farms_->Heart())
      .SetMaxHeart(farms_->MaxHeart())
      .SetDeltaMoney(money)
      .SetDeltaCash(cash)
      .SetDeltaBell(bell)
      .SetDeltaHeart(heart);
  if (menuId != 0) b.SetMenuid(menuId);
  return b.Build();
}

// Opened and unopened gifts alike can be deleted. An id named twice is answered once, as the
// second erase finds nothing, and the request fails only when not one id was held.
MsgPtr<M_RpyDeleteGifts> GiftRules::Delete(const M_ReqDeleteGifts& req) {
  using Result = M_RpyDeleteGifts::Types::Result;
  std::lock_guard lock(mutex_);
  auto b = M_RpyDeleteGifts::CreateBuilder();
  std::vector<int64_t> removed;
  for (int64_t gguid : req.GguidList())
    if (gifts_.erase(gguid)) removed.push_back(gguid);
  if (removed.empty()) return b.SetResult(Result::RESULT_FAIL_INVALID_GGUID).Build();
  b.SetResult(Result::RESULT_SUCCESS);
  for (int64_t gguid : removed) b.AddGguid(gguid);
  return b.Build();
}

std::vector<GiftRules::Held> GiftRules::Gifts() const {
  std::lock_guard lock(mutex_);
  std::vector<Held> out;
  for (auto it = gifts_.rbegin(); it != gifts_.rend(); ++it) out.push_back(it->second);
  return out;
}

void InstallGiftRules(GameServer& server, const std::shared_ptr<GiftRules>& gifts,
                      std::function<std::vector<MsgPtr<Gift>>()> filed) {
  auto reply = [](const auto& m) { return GameAnswer{{GameFrame::Of(*m)}}; };
  server.On(msgid::M_ReqGetGiftlist, [gifts, reply, filed](const GameRequest& r) {
    // Runs before each page is built, so gifts filed since the last request appear on it. The
    // source is called before File takes the lock.
    if (filed) gifts->File(filed());
    return reply(gifts->GiftPage(*r.As<M_ReqGetGiftlist>()));
  });
  server.On(msgid::M_ReqOpenGift,
            [gifts, reply](const GameRequest& r) { return reply(gifts->Open(*r.As<M_ReqOpenGift>())); });
  server.On(msgid::M_ReqDeleteGifts,
            [gifts, reply](const GameRequest& r) { return reply(gifts->Delete(*r.As<M_ReqDeleteGifts>())); });
}

}  // namespace tmb::loopback
