// The house editor's requests beside the placement saves: the tree's theme, unlocking the next room
// and buying a row of the shop tables, with their replies.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/text.h"
#include "engine/log.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/shop.tmb.h"

namespace tmb {

namespace {

// Item types by id (id / 1,000,000).
constexpr int32_t kItemTypeCat = 0;
constexpr int32_t kItemTypeAppliance = 3;
constexpr int32_t kItemTypeDecoration = 5;

// The low 32 bits of a guid, as the 32-bit guid fields of the theme messages carry it.
int32_t Low32(int64_t guid) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(guid) & 0xFFFFFFFFu));
}

}  // namespace

bool TMBNetwork::ReqUpdateTreeTheme(int64_t treeGuid, int32_t themeId, int64_t themeGuid) {
  return Send(msgid::M_ReqUpdateTreetheme, *M_ReqUpdateTreetheme::CreateBuilder()
                                                .SetTguid(treeGuid)
                                                .SetTheme(themeId)
                                                .SetThemeIguid(Low32(themeGuid))
                                                .Build()) &&
         LastSendWentOut();
}

bool TMBNetwork::ReqUnlockRoom(int32_t floor, int32_t useCash) {
  return Send(msgid::M_ReqUnlockRoom,
              *M_ReqUnlockRoom::CreateBuilder().SetFloor(floor).SetCash(useCash).Build()) &&
         LastSendWentOut();
}

bool TMBNetwork::ReqBuyItem(int32_t shopid) {
  return Send(msgid::M_ReqBuyItem, *M_ReqBuyItem::CreateBuilder().SetShopid(shopid).Build()) &&
         LastSendWentOut();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateTreetheme>& msg) {
  if (router) router->evt_NetworkRpyUpdateTreeTheme.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUnlockRoom>& msg) {
  std::vector<TMBItemRecord> items;
  for (const auto& i : msg->ItemList()) {
    // An item the tables lack is the server's error, not a reason to lose the rest of the reply.
    if (!state->KnowsItem(i->Itemid())) {
      engine::Log::Warning("Item id " + std::to_string(i->Itemid()) + " is not in the item tables; skipped");
      continue;
    }
    items.push_back(TMBItemRecord{i->Iguid(), i->Itemid(), i->Cnt()});
  }
  if (!items.empty()) state->UpdateItems(items, static_cast<int32_t>(ItemEvent::UnlockRoom));
  if (!msg->HasRoom()) {
    // Nothing opened: the player hears of the refusal all the same.
    using Result = M_RpyUnlockRoom::Types::Result;
    const char* key = msg->Result() == Result::RESULT_FAIL_NOT_ENOUGH_MONEY   ? "@NotEnoughMoney"
                      : msg->Result() == Result::RESULT_FAIL_NOT_ENOUGH_LEVEL ? "@NotEnoughLevel"
                                                                              : "@CommonFail2";
    showErrorMessage(TMBLocalization::Get(key), msgid::M_RpyUnlockRoom, static_cast<int32_t>(msg->Result()));
    return;
  }
  const int32_t oldMoney = state->Money(), oldCash = state->Cash();
  // Totals the reply leaves out keep the client's values.
  state->ApplyBalances(TMBReplyTotals(*msg));
  if (router)
    router->evt_UnlockTransactionEnded.Fire(
        static_cast<int32_t>(msg->Result()), msg->Unlockfloor(), msg->Room().Rguid(), msg->Room().TreeNo(), 0,
        0, 0, TMBBalanceChange(state->Money(), oldMoney), TMBBalanceChange(state->Cash(), oldCash));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyBuyItem>& msg) {
  if (msg->Result() != M_RpyBuyItem::Types::Result::RESULT_SUCCESS) {
    if (router) router->evt_StoreBuyingTransactionEnded.Fire(msg.get());
    return;
  }
  const int32_t itemId = msg->Itemid();
  const int32_t type = itemId / 1000000;
  const bool cat = type == kItemTypeCat;
  const bool recorded = cat                           ? msg->HasCat() && msg->Cat().Cguid() != 0
                        : type == kItemTypeDecoration ? msg->HasDecoration()
                        : type == kItemTypeAppliance  ? msg->HasAppliance()
                                                      : msg->ItemCount() > 0;
  if (!recorded) {
    // A success without the goods bought: the player is told it failed, and nothing is taken in.
    engine::Log::Warning("A purchase reply for item " + std::to_string(itemId) + " carries no record of it");
    const auto failed = M_RpyBuyItem::CreateBuilder()
                            .SetResult(M_RpyBuyItem::Types::Result::RESULT_FAIL)
                            .SetItemid(itemId)
                            .Build();
    if (router) router->evt_StoreBuyingTransactionEnded.Fire(failed.get());
    return;
  }
  std::vector<TMBItemRecord> items;
  if (type == kItemTypeDecoration) {
    items.push_back(TMBItemRecord{msg->Decoration().Dguid(), itemId, 1});
  } else if (type == kItemTypeAppliance) {
    items.push_back(TMBItemRecord{msg->Appliance().Apguid(), itemId, 1});
  } else if (!cat) {
    items.push_back(TMBItemRecord{msg->GetItem(0).Iguid(), itemId, std::max(0, msg->GetItem(0).Cnt())});
  }
  if (!items.empty() && state->KnowsItem(itemId))
    state->UpdateItems(items, static_cast<int32_t>(ItemEvent::BuyItem));
  if (cat) TakeInBoughtCat(*msg);
  if (router) router->evt_StoreBuyingTransactionEnded.Fire(msg.get());
}

void TMBNetwork::TakeInBoughtCat(const M_RpyBuyItem& msg) {
  const int64_t cguid = msg.Cat().Cguid();
  const bool known = state->CatRecord(cguid) != nullptr;
  state->AddCat(TMBNetworkCatRecord(msg.Cat()));
  // What the cat wears comes as piles; an item the tables lack is logged and skipped.
  std::vector<TMBItemRecord> items;
  for (const auto& i : msg.ItemList()) {
    if (!state->KnowsItem(i->Itemid())) {
      engine::Log::Warning("bought cat: item " + std::to_string(i->Itemid()) +
                           " is not in the tables; skipped");
      continue;
    }
    items.push_back(TMBItemRecord{i->Iguid(), i->Itemid(), std::max(0, i->Cnt())});
  }
  if (!items.empty()) state->UpdateItems(items, static_cast<int32_t>(ItemEvent::BuyItem));
  if (msg.HasAppliance() && msg.Appliance().Apguid() != 0) {
    OnNTF_APPLIANCE(msg.Appliance());
    if (router) router->evt_FurnitureListChanged.Fire();
  }
  // The money and gems are the shop controller's to write, with the purchase's outcome.
  TMBBalanceRecord balances = TMBReplyTotals(msg);
  balances.money.reset();
  balances.cash.reset();
  state->ApplyBalances(balances);
  if (std::shared_ptr<TMBCatProperty> won = known ? nullptr : state->CatRecord(cguid); won && router)
    router->evt_GetCatSucceeded.Fire(won.get());
}

}  // namespace tmb
