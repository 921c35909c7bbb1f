// The mail controller's half for the gift box: opening one gift or all of them within the owning
// limits, deleting, applying the server's answers to the gift list, and opening a bought starter pack
// that still waits in the box.

#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "features/mail/mail_controller.h"
#include "protocol/front/network.h"
#include "protocol/gift.tmb.h"
#include "world/house/house_checks.h"

namespace tmb {

namespace {

constexpr int32_t kStarterPackShopId = 30001;

// Kinds whose owned count has a ceiling: cat decorations, products, decorations, rooms, specials.
bool IsPileLimited(int32_t itemId) {
  const int32_t kind = itemId / 1000000;
  return kind >= 0 && kind <= 11 && ((0x8A6 >> kind) & 1) != 0;
}

}  // namespace

void TMBControllerMail::SubscribeGifts() {
  if (!_router) return;
  TMBGlobalEventRouter& r = *_router;
  using C = TMBControllerMail;
  giftSubscriptions_.On(r.evt_GiftMailOpen, this, &C::OnGiftMailOpen)
      .On(r.evt_GiftMailDelete, this, &C::OnGiftMailDelete)
      .On(r.evt_NetworkRpyOpenGift, this, &C::OnNetworkRpyOpenGift)
      .On(r.evt_SceneLoadingAnimationFinished, this, &C::CheckStarterPackRestore)
      .On(r.evt_SessionRestored, this, &C::CheckStarterPackRestore);
}

bool TMBControllerMail::CheckOpenGiftAvailable(const TMBGiftProperty* gift) const {
  if (!gift || gift->itemid == 0 || !IsPileLimited(gift->itemid)) return true;
  return !house::MaxOwnCount(gift->itemid, gift->cnt);
}

void TMBControllerMail::OnGiftMailOpen(TMBGiftProperty* gift) {
  if (!CheckOpenGiftAvailable(gift)) {
    if (_router)
      _router->evt_NotifyPopupShow.Fire(
          TMBLocalization::Get("@GlobalPopupTitle"),
          TMBFormat(TMBLocalization::Get("@Gift_MaxCountAlert"), house::GetItemMaxOwnCount(gift->itemid)),
          nullptr, false);
    return;
  }
  TMBNetwork* network = Network();
  if (!network) return;
  if (!gift) {
    network->ReqOpenGift(0);
    return;
  }
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  if (gift->itemid != 0 && TMBGlobalItemMetaData::GetItemType(gift->itemid) == ITEM_TYPE_CAT && cats &&
      cats->IsMaxCatCount()) {
    if (_router)
      _router->evt_NotifyPopupShow.Fire(
          TMBLocalization::Get("@GlobalPopupTitle"),
          TMBFormat(TMBLocalization::Get("@Collection_Message_Notice2"), cats->MaxCatCount()), nullptr, true);
    return;
  }
  network->ReqOpenGift(gift->gguid);
}

void TMBControllerMail::OnGiftMailDelete(const std::vector<TMBGiftProperty*>& gifts) {
  if (gifts.empty()) return;
  if (TMBNetwork* network = Network()) network->ReqDeleteGifts(gifts);
}

void TMBControllerMail::OnNetworkRpyOpenGift(const M_RpyOpenGift* reply) {
  if (!reply || reply->Result() != M_RpyOpenGift::Types::Result::RESULT_SUCCESS) return;
  TMBGlobalMailContainer* mails = Container();
  if (!mails) return;
  // -1 names no gift of the list: what it brought was applied, the list stays. Without the field the
  // id would read as 0, which opens every gift.
  if (reply->HasGguid() && reply->Gguid() >= 0) mails->OpenGift(reply->Gguid());
  if (_router) _router->evt_GiftListChanged.Fire();
}

void TMBControllerMail::CheckStarterPackRestore() {
  TMBGlobalUserInfo* info = GlobalUserInfo();
  if (info && !info->IsMyScene()) return;
  TMBGlobalMailContainer* mails = Container();
  TMBNetwork* network = Network();
  if (!mails || !network) return;
  // Only one that can still be opened: an opened or expired pack would be asked for on every load.
  for (const TMBGiftProperty& g : mails->Gifts()) {
    if (g.cashshopid != kStarterPackShopId || !g.IsOpenGiftAvailable()) continue;
    network->ReqOpenGift(g.gguid);
    return;
  }
}

}  // namespace tmb
