#include "features/mail/lucky_box.h"

#include <algorithm>
#include <any>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/log.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/front/gift_list.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"

namespace tmb {

namespace lucky_box_detail {

// A reply names at most a few stacks (the prize's and the scissors'); a long list is no reply's.
constexpr size_t kMaxReplyItems = 16;

int32_t NonNegative(int32_t v) {
  return std::max(0, v);
}

TMBGlobalInventory* Inventory() {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->inventory() : nullptr;
}

int32_t HeldOf(int32_t itemId) {
  TMBGlobalInventory* inv = Inventory();
  const TMBInventoryItem* item = inv ? inv->GetItemUsingItemId(itemId) : nullptr;
  return item ? std::max(0, item->cnt) : 0;
}

// The name and icon the item table gives an item, cat or piece of furniture.
void NameAndIcon(int32_t itemId, TMBLuckyBoxEffectParam& p) {
  if (const TMBItemMetaDataBase* row = TMBMetaDataBinder::instance().itemMetaData().GetData(itemId)) {
    p.rewardName = row->name;
    p.itemIcon = row->icon;
  }
}

// The prize's part of the purse, written once: when the reveal ends, or else when the reveal's record
// is let go unrevealed (its window closed before the end, or dropped from the queue unopened).
class PrizeLanding {
 public:
  explicit PrizeLanding(const TMBBalanceRecord& purse) : purse_(purse) {}
  PrizeLanding(const PrizeLanding&) = delete;
  PrizeLanding& operator=(const PrizeLanding&) = delete;
  ~PrizeLanding() {
    if (!TMBGlobalBinder::IsShuttingDown()) Land();
  }
  void Land() {
    if (std::exchange(landed_, true)) return;
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    TMBNetwork* n = b ? b->Network() : nullptr;
    if (n && n->state) n->state->ApplyBalances(purse_);
  }

 private:
  TMBBalanceRecord purse_;
  bool landed_ = false;
};

void Notice(TMBGlobalEventRouter* r, const std::string& key, int32_t missing) {
  if (r)
    r->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                TMBLocalizedFormat(key, std::to_string(missing)), nullptr, false);
}

// Opened at once, over the reveal that asked: queued it would wait for the reveal to close.
void AskForGems(TMBGlobalEventRouter* r) {
  if (!r) return;
  r->evt_OKCancelPopupShow.Fire(
      TMBLocalization::Get("@GlobalOKCancelTitle"), TMBLocalization::Get("@AskGoToExchangeBoothGemVersion"),
      std::make_shared<TMBUIOKProcedure>([] {
        if (TMBGlobalEventRouter* rr = ExistingRouter())
          rr->evt_GotoExchangeBoothConfirmed.Fire(static_cast<TMBCashShopData_MoneyType>(2));
      }),
      static_cast<TMBUIWindowOKCancel_AutoCloseTag>(0), std::any(), false);
}

}  // namespace lucky_box_detail

namespace lbd = lucky_box_detail;

// ---- reward items ----

std::vector<TMBLuckyBoxItemTableDataDual> TMBLuckyBoxItemGenerator::ConvertSingleToDual(
    const std::vector<const TMBLuckyBoxItemTableData*>& rows) {
  std::vector<TMBLuckyBoxItemTableDataDual> out;
  out.reserve((rows.size() + 1) / 2);
  for (size_t i = 0; i < rows.size(); i += 2)
    out.push_back({rows[i], i + 1 < rows.size() ? rows[i + 1] : nullptr});
  return out;
}

std::vector<TMBLuckyBoxItemTableDataDual> TMBLuckyBoxItemGenerator::CreateLuckyBoxRewardItems(int32_t boxId) {
  std::vector<const TMBLuckyBoxItemTableData*> rows;
  for (const auto& row : TMBMetaDataBinder::instance().luckyBoxMetaData().luckyBoxItems())
    if (row->box_id == boxId) rows.push_back(row.get());
  return ConvertSingleToDual(rows);
}

bool LuckyBoxComparer::operator()(const TMBLuckyBoxTableData* a, const TMBLuckyBoxTableData* b) const {
  return a->shop_order < b->shop_order;
}

int32_t TMBLuckyBoxScissorsHeld() {
  return lbd::HeldOf(TMBControllerLuckyBox::ScissorItemId);
}

// ---- the controller ----

void TMBControllerLuckyBox::Awake() {
  router_ = GlobalRouter();
  if (!router_) return;
  using C = TMBControllerLuckyBox;
  subscriptions_.On(router_->evt_LuckyBoxOpenRequested, this, &C::Evt_LuckyBoxOpenRequested)
      .On(router_->evt_LuckyBoxOpenRetryRequested, this, &C::Evt_LuckyBoxOpenRetryRequested)
      .On(router_->evt_LuckyBoxTransactionEnded, this, &C::Evt_LuckyBoxTransactionEnded)
      .On(router_->evt_ReconnectStarted, this, &C::Evt_ReconnectStarted);
}

void TMBControllerLuckyBox::Evt_ReconnectStarted() {
  // A purchase lost with the connection gets no answer: the player may buy again.
  waiting_ = false;
}

void TMBControllerLuckyBox::OnDestroy() {
  subscriptions_.Clear();
  router_ = nullptr;
}

TMBNetwork* TMBControllerLuckyBox::Network() const {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

void TMBControllerLuckyBox::Send() {
  TMBNetwork* network = Network();
  if (!network || !currentBox_) return;
  network->ReqGiveLuckyBox(currentBox_->box_id, aType_ == AssetType::Cash ? currentBox_->cash_cost : 0);
  // Held back or not sent at all, no answer will come to wait for.
  waiting_ = network->LastSendWentOut();
}

void TMBControllerLuckyBox::Evt_LuckyBoxOpenRequested(TMBLuckyBoxTableData* box, AssetType currency) {
  // A purchase on its way keeps its box and currency: its reveal and retry are of that box.
  if (!box || waiting_) return;
  currentBox_ = box;
  retry_ = false;
  aType_ = currency;
  // The window has checked the price.
  Send();
}

void TMBControllerLuckyBox::Evt_LuckyBoxOpenRetryRequested() {
  const TMBLuckyBoxTableData* box = currentBox_;
  if (!box || waiting_) return;
  TMBGlobalUserInfo* user = GlobalUserInfo();
  if (!user) return;
  switch (aType_) {
    case AssetType::Bell:
      if (user->MyInfo.Bell() < box->bell_cost)
        return lbd::Notice(router_, "@ManekiRequiredBell", box->bell_cost - user->MyInfo.Bell());
      break;
    case AssetType::Scissor: {
      const int32_t held = TMBLuckyBoxScissorsHeld();
      if (held < box->special_cost)
        return lbd::Notice(router_, "@ManekiRequiredScissor", box->special_cost - held);
      break;
    }
    case AssetType::Cash:
      if (user->MyInfo.Cash() < box->cash_cost) return lbd::AskForGems(router_);
      break;
  }
  retry_ = true;
  Send();
}

void TMBControllerLuckyBox::Evt_LuckyBoxTransactionEnded(const M_RpyGiveLuckyBox* reply) {
  using Result = M_RpyGiveLuckyBox::Types::Result;
  waiting_ = false;
  if (!reply) return;
  TMBNetwork* network = Network();
  if (reply->Result() != Result::RESULT_SUCCESS) {
    if (network) network->showErrorMessage(ReplyId, static_cast<int32_t>(reply->Result()));
    return;
  }
  TMBGlobalUserInfo* user = GlobalUserInfo();
  if (!network || !network->state || !user) return;
  TMBNetworkState& state = *network->state;

  const int32_t wonMoney = lbd::NonNegative(reply->RewardDeltaMoney());
  const int32_t wonCash = lbd::NonNegative(reply->RewardDeltaCash());
  const int32_t wonBell = lbd::NonNegative(reply->RewardDeltaBell());
  // The server's totals after the payment: the reply's less what the prize brought; the prize's
  // part comes when the reveal ends.
  const TMBBalanceRecord totals = TMBReplyTotals(*reply);
  {
    auto less = [](std::optional<int32_t> total, int32_t won) -> std::optional<int32_t> {
      if (!total) return std::nullopt;
      return lbd::NonNegative(TMBBalanceChange(*total, won));
    };
    TMBBalanceRecord paid;
    paid.money = less(totals.money, wonMoney);
    paid.cash = less(totals.cash, wonCash);
    paid.bell = less(totals.bell, wonBell);
    state.ApplyBalances(paid);
  }

  std::vector<TMBItemRecord> items;
  for (const auto& i : reply->ItemList()) {
    if (items.size() == lbd::kMaxReplyItems) {
      engine::Log::Warning("lucky box reply lists too many stacks; the rest are dropped");
      break;
    }
    if (!state.KnowsItem(i->Itemid())) {
      engine::Log::Warning("lucky box reply: item " + std::to_string(i->Itemid()) + " is not in the tables");
      continue;
    }
    // A stack named without its count keeps the count held: read as 0 it would be used up.
    if (!i->HasCnt()) {
      engine::Log::Warning("lucky box reply: item " + std::to_string(i->Itemid()) +
                           " comes without its count");
      continue;
    }
    items.push_back(TMBItemRecord{i->Iguid(), i->Itemid(), lbd::NonNegative(i->Cnt())});
  }

  auto param = std::make_shared<TMBLuckyBoxEffectParam>();
  TMBLuckyBoxEffectParam& p = *param;
  const auto& itemTable = TMBMetaDataBinder::instance().itemMetaData();
  const bool hasCat =
      reply->HasCat() && reply->Cat().Cguid() != 0 && itemTable.GetCatData(reply->Cat().Catid());
  const bool hasDeco = reply->HasDecoration() && reply->Decoration().Dguid() != 0;
  // The last stack that is not the scissors names an item prize.
  const TMBItemRecord* prizeStack = nullptr;
  for (const TMBItemRecord& i : items)
    if (i.itemid != ScissorItemId) prizeStack = &i;
  const bool hasGift = reply->HasGift() && reply->Gift().Gguid() != 0;

  bool shown = true;
  if (hasCat) {
    const Cat& cat = reply->Cat();
    p.reward = TMBLuckyBoxReward::Cat;
    p.rewardCount = 1;
    p.itemId = cat.Catid();
    lbd::NameAndIcon(p.itemId, p);
    p.description = TMBLocalizedFormat("@LuckyBoxRewardDescCat", p.rewardName);
    state.AddCat(TMBNetworkCatRecord(cat));
    if (reply->HasAppliance() && reply->Appliance().Apguid() != 0)
      network->OnNTF_APPLIANCE(reply->Appliance());
  } else if (wonMoney != 0) {
    p.reward = TMBLuckyBoxReward::Money;
    p.rewardCount = wonMoney;
    p.description = TMBLocalizedFormat("@LuckyBoxRewardDescMoney", std::to_string(wonMoney));
  } else if (wonCash != 0) {
    p.reward = TMBLuckyBoxReward::Cash;
    p.rewardCount = wonCash;
    p.description = TMBLocalizedFormat("@LuckyBoxRewardDescCash", std::to_string(wonCash));
  } else if (wonBell != 0) {
    p.reward = TMBLuckyBoxReward::Bell;
    p.rewardCount = wonBell;
    p.description = TMBLocalizedFormat("@LuckyBoxRewardDescBell", std::to_string(wonBell));
  } else if (hasDeco) {
    p.reward = TMBLuckyBoxReward::Decoration;
    p.rewardCount = 1;
    p.itemId = reply->Decoration().Furnitureid();
    lbd::NameAndIcon(p.itemId, p);
    p.description = TMBLocalizedFormat("@LuckyBoxRewardDescDeco", p.rewardName);
    network->OnNTF_DECORATION(reply->Decoration());
  } else if (prizeStack) {
    // Read before the stacks take their new counts.
    const int32_t received = std::max(0, prizeStack->cnt - lbd::HeldOf(prizeStack->itemid));
    p.reward = TMBLuckyBoxReward::Item;
    p.itemId = prizeStack->itemid;
    p.rewardCount = received;
    lbd::NameAndIcon(p.itemId, p);
    p.description = TMBLocalizedFormat("@LuckyBoxRewardDescItem", p.rewardName, std::to_string(received));
  } else if (hasGift) {
    // A prize that did not fit the inventory waits in the gift box; a scissors-only stack list
    // comes here too.
    const TMBGiftRecord gift = GiftRecordOf(reply->Gift());
    state.AddGift(gift);
    if (router_) router_->evt_GiftListChanged.Fire();
    p.reward = TMBLuckyBoxReward::Item;
    p.itemId = gift.itemid.value_or(0);
    p.rewardCount = lbd::NonNegative(gift.cnt.value_or(0));
    lbd::NameAndIcon(p.itemId, p);
    p.description =
        TMBLocalizedFormat("@LuckyBoxRewardDescItem", p.rewardName, std::to_string(p.rewardCount));
  } else {
    shown = false;
    engine::Log::Warning("lucky box reply " + std::to_string(reply->Boxid()) + " names no prize");
  }

  // The stacks take their new counts whatever the prize was (the scissors paid among them).
  if (!items.empty()) state.UpdateItems(items, static_cast<int32_t>(ItemEvent::LuckyBox));

  if (shown) {
    const TMBLuckyBoxTableData* box = currentBox_;
    p.boxid = reply->Boxid();
    if (box) {
      p.boxSprite = box->box_icon;
      p.title = box->box_name;
      p.boxAtlas = box->box_atlas;
      p.cashCount = aType_ == AssetType::Cash ? box->cash_cost : 0;
      p.bellCount = aType_ == AssetType::Bell ? box->bell_cost : 0;
      p.scissorCount = aType_ == AssetType::Scissor ? box->special_cost : 0;
    }
    p.aType = aType_;
    // Whatever the prize, the purse ends at the server's totals once the reveal is over.
    const TMBBalanceRecord purse =
        TMBOnlyTotals(totals, &TMBBalanceRecord::money, &TMBBalanceRecord::cash, &TMBBalanceRecord::bell);
    p.finishCB = [landing = std::make_shared<lbd::PrizeLanding>(purse)] { landing->Land(); };
    if (router_) {
      if (retry_)
        router_->evt_LuckyBoxRetryEffectRequested.Fire(param);
      else
        router_->evt_LuckyBoxEffectRequested.Fire(param);
    }
  }

  // The rest of the totals (hearts, decoration points) are the player's at once.
  TMBBalanceRecord rest = totals;
  rest.money.reset();
  rest.cash.reset();
  rest.bell.reset();
  state.ApplyBalances(rest);
  if (router_) {
    router_->evt_FurnitureListChanged.Fire();
    router_->evt_LuckyBoxUpdated.Fire();
  }
}

}  // namespace tmb
