/*
 * Carries out the server's answer to a used item, queues the review prompt and requests the
 * advert. Each controller subscribes to the global event router in Awake and then acts only on
 * events, apart from the advert's back key check in Update. A use reply first corrects the
 * inventory, then puts the boost on a farm or cat, then fires the notice popup. The review prompt
 * goes through the popup queue: a level-up adds an event, the start of that event opens the
 * window, and closing it tells the queue to move on. The advert is prepared once, and the SDK's
 * load callback shows it.
 */
#include "features/shops/special_item_controllers.h"

#include <algorithm>
#include <memory>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/house_records.h"
#include "data/state/inventory.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/settings.h"
#include "features/rewards/popup_event.h"
#include "platform/advertising_sdk.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/furniture/farm.h"

namespace tmb {

namespace {

// Null when there is no global binder; callers test for it and then go without their
// subscriptions.
TMBGlobalEventRouter* SpecialRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

// Takes the item, the kind and the end time out of the reply, in the form the buff containers of
// both farms and cats accept.
TMBBuffRecord BuffOf(const M_RpyUseItem& reply) {
  const auto& buff = reply.Buff();
  return TMBBuffRecord{buff.Itemid(), buff.Bufftype(), buff.ExpireTime()};
}

}  // namespace

// ---- special items ----

void TMBControllerSpecialItem::Awake() {
  // The router is kept because the reply handler fires its notice through it later.
  _router = SpecialRouter();
  if (_router)
    subscriptions_.On(_router->evt_NetworkRpyUseItem, this, &TMBControllerSpecialItem::Evt_NetworkRpyUseItem);
}

void TMBControllerSpecialItem::OnDestroy() {
  // Clearing is skipped once the binder is shutting down; the router pointer is dropped either
  // way.
  if (!TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
  _router = nullptr;
}

// The order matters: a refused use changes nothing, while a granted one settles the item count
// before the buff is looked at. The later returns, for an item, farm or cat that can't be found,
// thus leave the count already corrected and only omit the buff and the notice.
void TMBControllerSpecialItem::Evt_NetworkRpyUseItem(const M_RpyUseItem* reply) {
  if (!reply) return;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* front = b ? b->Network() : nullptr;
  if (reply->Result() != M_RpyUseItem::Types::Result::RESULT_SUCCESS) {
    if (front) front->showErrorMessage(msgid::M_RpyUseItem, static_cast<int32_t>(reply->Result()));
    return;
  }
  // The shutdown question comes first, so that the binder isn't asked for while it is being torn
  // down.
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
  if (!ctx) return;
  // The reply's count is what the server holds: a reply delivered twice must not use up a second
  // item. Without it the one used is taken off.
  if (TMBGlobalInventory* inventory = ctx->inventory()) {
    // UpdateItem needs the item's table id, which the inventory's own entry supplies; an entry not
    // found goes the ConsumeItem way.
    const TMBInventoryItem* used = inventory->GetItem(reply->Iguid());
    // Setting a count can be repeated, taking one off can't: with 3 held and a reply saying 2, a
    // second delivery writes 2 again, where consuming would leave 1. A negative count is written
    // as 0.
    if (used && reply->HasCnt())
      inventory->UpdateItem(reply->Iguid(), used->id, std::max(reply->Cnt(), 0), ItemEvent::SpecialItem);
    else
      inventory->ConsumeItem(reply->Iguid(), ItemEvent::SpecialItem);
  }
  if (!reply->HasBuff()) return;
  const TMBBuffRecord buff = BuffOf(*reply);
  const TMBSpecialItemMetaData* item =
      TMBMetaDataBinder::instance().itemMetaData().GetSpecialItemData(buff.itemid);
  if (!item) return;
  std::string text;
  // Matches by kind and not by item, so a boost from a different item of the same kind gives way
  // too.
  auto sameKind = [type = buff.bufftype](const TMBSpecialItemBuffInfo& b) { return b.type == type; };
  if (buff.bufftype == TMBSpecialItemBuffContainer::SPECIAL_FARM_COOLTIME_PER) {
    TMBGlobalFurnitureContainer* furniture = ctx->furnitureContainer();
    // The cast of a null pointer is null, so a missing container, a missing farm and furniture of
    // another class all end up as no farm.
    auto* farm = dynamic_cast<TMBFurnitureFarm*>(
        furniture ? furniture->GetFurniture(reply->Fguid(), FURNITURE_TYPE_FARM) : nullptr);
    // A farm not on screen (the house left for a friend's while the reply was on the way) takes the
    // buff in its record, which the farm is set up with on coming home.
    const bool live = TMBFurnitureBase::IsLive(farm);
    TMBFurniturePropertyPtr record = live ? farm->property : nullptr;
    if (!live && furniture) record = furniture->GetFurnitureProperty(reply->Fguid(), FURNITURE_TYPE_FARM);
    // The buffs sit in the farm's own part of the data: a live farm's derived property, or the
    // farm part of the stored record.
    TMBFurnitureFarmProperty* held = live ? farm->derivedProperty.get() : record ? record->Farm() : nullptr;
    if (!held) return;
    // Removing must come before adding: the new buff is of the same kind and would otherwise be
    // removed with the old ones.
    held->buffContainer.RemoveBuffs(sameKind);
    held->buffContainer.AddBuff(buff);
    text = TMBLocalizedFormat("@SpecialItem_NoticeUseCompleteFarm",
                              record ? record->furnitureName : std::string(),
                              TMBGlobalUtil::AddKoreanEULREUL(item->name));
  } else if (buff.bufftype == TMBSpecialItemBuffContainer::SPECIAL_CAT_EXP_PER) {
    TMBGlobalCatContainer* cats = ctx->catContainer();
    TMBCatPropertyPtr cat = cats ? cats->GetCatProperty(reply->Cguid()) : nullptr;
    if (!cat) return;
    // As with the farm, the old boost of this kind goes before the new one is put on.
    cat->buffContainer.RemoveBuffs(sameKind);
    cat->buffContainer.AddBuff(buff);
    // The cat's name is escaped so that markup characters in it appear as text in the notice.
    text = TMBLocalizedFormat("@SpecialItem_NoticeUseCompleteCat", TMBMarkup::Escape(cat->Name()),
                              TMBGlobalUtil::AddKoreanEULREUL(item->name));
  } else {
    // A buff of another kind has no target here: the item is counted off and no notice appears.
    return;
  }
  if (_router)
    _router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), text, nullptr, false);
}

// ---- review prompt ----

void TMBControllerReview::Awake() {
  if (TMBGlobalEventRouter* r = SpecialRouter()) {
    subscriptions_.On(r->evt_LevelUp, this, &TMBControllerReview::Evt_LevelUp);
    subscriptions_.On(r->evt_PopupEventStarted, this, &TMBControllerReview::Evt_PopupEventStarted);
  }
}

void TMBControllerReview::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
}

// The saved entry decides who is asked. Level 7 with an empty entry returns, level 8 writes "NEXT"
// and asks, and level 9 asks again as long as the entry is not empty.
void TMBControllerReview::Evt_LevelUp(int32_t level) {
  if (!engine::Settings::HasGame()) return;
  engine::Settings& settings = engine::Settings::Game();
  if (level == ReviewRequestLevel)
    settings.SetString(reviewStatusKey, "NEXT");
  else if (settings.GetString(reviewStatusKey, "").empty())
    return;
  // The window isn't opened here but queued, so that it takes its turn among the other popups.
  if (TMBControllerPopupEvent* popups = TMBControllerPopupEvent::instance)
    popups->AddEvent(TMBPopupEvent(TMBPopupEvent_Type::AskReviewWindow, {}));
}

// The queue announces every kind of popup through this one event, so others are passed over.
void TMBControllerReview::Evt_PopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>&) {
  if (type != TMBPopupEvent_Type::AskReviewWindow) return;
  // The queue closes a refused window's event itself; whoever closes it, it closes once, so that the
  // popup queue moves on exactly one step.
  auto closed = std::make_shared<bool>(false);
  // The callback is copied into the window controller and may also be called below. The shared
  // flag makes all copies count as one, and since the controller itself isn't captured, the
  // callback still works after it is gone.
  auto close = [closed] {
    if (*closed) return;
    *closed = true;
    // The router is looked up at closing time, which may come long after the window opened.
    if (TMBGlobalEventRouter* r = SpecialRouter())
      r->evt_PopupEventClose.Fire(TMBPopupEvent_Type::AskReviewWindow);
  };
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  // Without the window the queue must still move on.
  if (!windows || !windows->EnqueueWindow(TMBControllerModalWindow::Types::AskReview,
                                          std::make_shared<TMBWindowData>(), close))
    close();
}

// ---- interstitial advert ----

TMBControllerTnk::TMBControllerTnk() {
  // The SDK reaches these methods by name, so the strings must stay as it sends them. They are
  // bound in the constructor, before Awake can lead to any request, and the empty ones are
  // answered too.
  AnswerMessage("onLoad", &TMBControllerTnk::onLoad);
  AnswerMessage("onShow", &TMBControllerTnk::onShow);
  AnswerMessage("onClose", &TMBControllerTnk::onClose);
  AnswerMessage("onFailure", &TMBControllerTnk::onFailure);
  AnswerMessage("onReturnQueryPoint", &TMBControllerTnk::onReturnQueryPoint);
  AnswerMessage("onReturnPurchaseItem", &TMBControllerTnk::onReturnPurchaseItem);
  AnswerMessage("onReturnQueryPublishState", &TMBControllerTnk::onReturnQueryPublishState);
}

void TMBControllerTnk::Awake() {
  if (TMBGlobalEventRouter* r = SpecialRouter()) {
    subscriptions_.On(r->evt_SceneLoadingAnimationFinished, this,
                      &TMBControllerTnk::Evt_SceneLoadingAnimationFinished);
    subscriptions_.On(r->evt_AllTutorialFinished, this, &TMBControllerTnk::Evt_AllTutorialFinished);
  }
}

void TMBControllerTnk::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
}

// Serves players whose tutorial was already complete when the scene came up; for the others the
// tutorial's own event below does the asking.
void TMBControllerTnk::Evt_SceneLoadingAnimationFinished() {
  if (TMBControllerPopupEvent::isTutorialCompleted()) PrepareOnce();
}

void TMBControllerTnk::Evt_AllTutorialFinished() {
  PrepareOnce();
}

// The flag is static, so it outlasts this component when the scene is rebuilt. It is set before
// the request goes out, and since onFailure does nothing, a failed load isn't tried again.
void TMBControllerTnk::PrepareOnce() {
  if (noticeShown) return;
  noticeShown = true;
  platform::AdvertisingSdk::Class().PrepareInterstitialAd(Placement, HandlerObjectName);
}

// The advert appears as soon as it has loaded. isOkToShow is read at that moment, so it has to be
// cleared before the load completes to hold the advert back.
void TMBControllerTnk::onLoad(std::string) {
  if (isOkToShow) platform::AdvertisingSdk::Class().ShowInterstitialAd();
}

// On Android the back key's release is passed to the advert, but only while one is visible;
// otherwise it is left to the rest of the game.
void TMBControllerTnk::Update() {
  if (engine::Application::platform() != engine::Platform::kAndroid) return;
  platform::AdvertisingSdk& sdk = platform::AdvertisingSdk::Class();
  if (engine::Input::GetKeyUp(engine::kBackKey) && sdk.IsInterstitialAdVisible()) sdk.OnBackPressed();
}

}  // namespace tmb
