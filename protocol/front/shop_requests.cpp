// Selling from the inventory, the store's gem purchases, gem-priced purchases and paid gifts for
// friends, with their replies.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/mini_game_context.h"
#include "data/state/state_common.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/log.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/house.tmb.h"
#include "protocol/shop.tmb.h"

namespace tmb {

namespace {

MsgPtr<PurchaseInfo> Receipt(const TMBBillingResultParam& r) {
  // All seven go out, empty or not: the server keys the receipt by them.
  return PurchaseInfo::CreateBuilder()
      .SetOrderId(r.orderid)
      .SetPackageName(r.packageName)
      .SetProductId(r.productId)
      .SetPurchaseState(r.purchaseState)
      .SetPurchaseTime(r.purchaseTime)
      .SetPurchaseToken(r.token)
      .SetSignature(r.signature)
      .Build();
}

}  // namespace

bool TMBNetwork::ReqSellItem(const std::vector<int64_t>& guids, int32_t itemid, int32_t cnt) {
  auto b = M_ReqSellItem::CreateBuilder();
  const ItemType type = TMBGlobalItemMetaData::GetItemType(itemid);
  for (int64_t guid : guids) {
    if (type == ITEM_TYPE_PRODUCT || type == ITEM_TYPE_ROOM)
      b.AddItem(Item::CreateBuilder().SetIguid(guid).SetItemid(itemid).SetCnt(cnt));
    else if (type == ITEM_TYPE_DECORATION)
      b.AddDecoration(Decoration::CreateBuilder().SetDguid(guid).SetFurnitureid(itemid));
  }
  return Send(msgid::M_ReqSellItem, *b.Build()) && LastSendWentOut();
}

bool TMBNetwork::ReqBuyGem(const TMBBillingResultParam& r) {
  return Send(msgid::M_ReqBuyGem, *M_ReqBuyGem::CreateBuilder()
                                       .SetCashshopid(r.cashShopId)
                                       .SetPinfo(Receipt(r))
                                       .SetSuccess(r.success ? 1 : 0)
                                       .Build()) &&
         LastSendWentOut();
}

bool TMBNetwork::ReqBuyWithGem(int32_t cashshopid) {
  return Send(msgid::M_ReqBuyWithGem, *M_ReqBuyWithGem::CreateBuilder().SetCashshopid(cashshopid).Build()) &&
         LastSendWentOut();
}

bool TMBNetwork::ReqSendGift(const TMBBillingResultParam& r, const std::string& recipientKakaoId,
                             const std::string& nickName, const std::string& message) {
  return Send(msgid::M_ReqSendGift, *M_ReqSendGift::CreateBuilder()
                                         .SetCashshopid(r.cashShopId)
                                         .SetPinfo(Receipt(r))
                                         .SetSuccess(r.success ? 1 : 0)
                                         .SetKakaoid(recipientKakaoId)
                                         .SetNickname(nickName)
                                         .SetMessage(message)
                                         .Build()) &&
         LastSendWentOut();
}

bool TMBNetwork::ReqCheckSendGift(int32_t cashshopid, const std::string& kakaoid) {
  return Send(msgid::M_ReqCheckSendGift,
              *M_ReqCheckSendGift::CreateBuilder().SetCashshopid(cashshopid).SetKakaoid(kakaoid).Build()) &&
         LastSendWentOut();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpySellItem>& msg) {
  // A refused sale changes nothing, silently: the pieces stay in the inventory as they were.
  if (msg->Result() != M_RpySellItem::Types::Result::RESULT_SUCCESS) return;
  // Totals the reply leaves out keep the client's values. Money, gems and bells are written here
  // too, so that a reward effect lost to a scene change cannot leave the old totals standing.
  const TMBBalanceRecord totals = TMBReplyTotals(*msg);
  state->ApplyBalances(totals);
  std::vector<TMBItemRecord> items;
  for (const auto& i : msg->ItemList()) {
    if (!state->KnowsItem(i->Itemid())) {
      engine::Log::Warning("Item id " + std::to_string(i->Itemid()) + " is not in the item tables; skipped");
      continue;
    }
    items.push_back(TMBItemRecord{i->Iguid(), i->Itemid(), std::max(0, i->Cnt())});
  }
  if (!items.empty()) state->UpdateItems(items, static_cast<int32_t>(ItemEvent::SellItem));
  for (const auto& d : msg->DecorationList()) {
    if (!state->RemoveSoldDecoration(d->Dguid()))
      engine::Log::Warning("A sold decoration is not held; skipped");
  }
  if (msg->ItemCount() + msg->DecorationCount() == 0 || !router) return;
  auto info = std::make_shared<TMBSoldRewardInfo>();
  info->money = totals.money;
  info->deltaMoney = msg->DeltaMoney();
  info->level = totals.level;
  info->exp = totals.exp;
  info->deltaExp = msg->DeltaExp();
  info->cash = totals.cash;
  info->deltaCash = msg->DeltaCash();
  info->bell = totals.bell;
  info->deltaBell = msg->DeltaBell();
  router->evt_SoldRewarded.Fire(info);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyBuyGem>& msg) {
  using Result = M_RpyBuyGem::Types::Result;
  switch (msg->Result()) {
    case Result::RESULT_FAIL_DUPLICATE:
      // The server holds this purchase already: the store may let go of it.
      if (router) router->evt_StorePurchaseSettled.Fire(msg->Productid(), true);
      return;
    case Result::RESULT_FAIL_INVALID_ARGUMENT:
      // A receipt the server will never take: kept at the store, not sent again in this run.
      if (router) router->evt_StorePurchaseSettled.Fire(msg->Productid(), false);
      return;
    case Result::RESULT_SUCCESS:
      break;
    default:
      showErrorMessage(TMBLocalization::Get("@FailToBilling"), msgid::M_RpyBuyGem,
                       static_cast<int32_t>(msg->Result()));
      return;
  }
  if (!router) return;
  if (msg->HasFlags()) state->AddFlags(msg->Flags());
  router->evt_NetworkBuyGemTransactionCompleted.Fire(msg.get());
  const TMBBalanceRecord gems = TMBOnlyTotals(TMBReplyTotals(*msg), &TMBBalanceRecord::cash);
  const std::string title = TMBLocalization::Get("@GlobalPopupTitle");
  if (msg->Cashshopid() == TMBGlobalCashShopMetaData::StarterPackCashShopId) {
    // The pack's contents wait in the gift box: the notice's OK opens the gift the reply names.
    std::shared_ptr<TMBUIOKProcedure> open;
    if (msg->HasGguid() && msg->Gguid() > 0)
      open = std::make_shared<TMBUIOKProcedure>([gguid = msg->Gguid()] {
        if (TMBNetwork* network = ExistingNetwork()) network->ReqOpenGift(gguid);
      });
    router->evt_NotifyPopupShow.Fire(title, TMBLocalization::Get("@BuyingSucceeded_StarterPack"), open, true);
    state->ApplyBalances(gems);
  } else if (state::Tables().cashShopMetaData().IsPeriodProduct(msg->Productid())) {
    // The gem fruit brings no gems now: the reply's total is not the player's.
    router->evt_NotifyPopupShow.Fire(title, TMBLocalization::Get("@BuyingSucceeded_GemFruit"), nullptr, true);
  } else {
    router->evt_NotifyPopupShow.Fire(
        title,
        TMBLocalization::Get("@BuyingSucceeded") + "\n\n" + TMBLocalizedFormat("@GainGem", msg->DeltaCash()),
        nullptr, true);
    state->ApplyBalances(gems);
  }
  // The store lets go of the purchase only once the reply is the player's.
  router->evt_StorePurchaseSettled.Fire(msg->Productid(), true);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyBuyWithGem>& msg) {
  if (msg->Result() != M_RpyBuyWithGem::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(TMBLocalization::Get("@BuyingFailed"), msgid::M_RpyBuyWithGem,
                     static_cast<int32_t>(msg->Result()));
    return;
  }
  // The heart's refill time is not this reply's to give.
  TMBBalanceRecord b = TMBReplyTotals(*msg);
  b.heartCoolTime.reset();
  state->ApplyBalances(b);
  std::string body;
  if (msg->DeltaMoney() >= 1)
    body = TMBLocalization::Get("@BuyingSucceeded") + "\n\n" +
           TMBLocalizedFormat("@BuyingGameMoney", TMBFormatInteger(msg->DeltaMoney(), "#,##0"));
  else if (msg->DeltaHeart() >= 1)
    body = TMBLocalization::Get("@BuyingSucceeded") + "\n\n" +
           TMBLocalizedFormat("@BuyingHeart", msg->DeltaHeart());
  if (router)
    router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@BuyingSucceededTitle"), body, nullptr, true);
}

// The paid gift's replies belong to the gift road, which listens for them.
void TMBNetwork::OnDispatch(const MsgPtr<M_RpySendGift>& msg) {
  if (router) router->evt_NetworkRpySendGift.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyCheckSendGift>& msg) {
  if (router) router->evt_NetworkRpyCheckSendGift.Fire(msg.get());
}

}  // namespace tmb
