// The reward hub's gift flows: the cats an opened gift brought are handed to the player one at a time
// (a full house sends the cat to storage with its notice; the rest wait for the next end of the edit
// mode), and the scissors a sent gift earned fly to the inventory.

#include <algorithm>
#include <memory>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/tables/item_rows.h"
#include "engine/camera.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "features/rewards/reward_controller.h"
#include "protocol/front/network.h"
#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/shop.tmb.h"
#include "ui/startup/sound_controller.h"

namespace tmb {

namespace {

void GiftRewardNotice(TMBGlobalEventRouter* router, const std::string& text,
                      std::shared_ptr<TMBUIOKProcedure> ok = nullptr) {
  if (router)
    router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), text, std::move(ok), false);
}

TMBGlobalCatContainer* GiftFlowCats() {
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  return c ? c->catContainer() : nullptr;
}

}  // namespace

void TMBControllerReward::SubscribeGiftFlows() {
  if (!router_) return;
  using C = TMBControllerReward;
  giftFlows_.On(router_->evt_NetworkRpyOpenGift, this, &C::Evt_NetworkRpyOpenGift)
      .On(router_->evt_NetworkRpySendGift, this, &C::Evt_NetworkRpySendGift);
}

void TMBControllerReward::Evt_NetworkRpyOpenGift(const M_RpyOpenGift* msg) {
  if (!msg || msg->Result() != M_RpyOpenGift::Types::Result::RESULT_SUCCESS) return;
  // The reply is gone once the event returns: the procedure keeps only the cats' ids.
  std::vector<int64_t> cats;
  for (const auto& c : msg->CatList())
    if (c->Cguid() != 0) cats.push_back(c->Cguid());
  if (msg->Gguid() == -1) {
    GiftRewardNotice(router_, TMBLocalization::Get("@Gift_OpenMessageWithoutCat"));
  } else if (msg->Gguid() == 0) {
    engine::ObjectRef<TMBControllerReward> self(this);
    GiftRewardNotice(router_, TMBLocalization::Get("@Gift_OpenMessage"),
                     std::make_shared<TMBUIOKProcedure>([self, cats] {
                       if (TMBControllerReward* r = self.get()) r->GiftRewardCatProcedure(cats);
                     }));
  } else {
    GiftRewardCatProcedure(cats);
  }
  if (TMBControllerSound* s = TMBControllerSound::instance())
    s->Play(TMBControllerSound::ClipTypes::RewardCelebration01);
}

void TMBControllerReward::GiftRewardCatProcedure(const std::vector<int64_t>& cguids) {
  TMBGlobalCatContainer* cats = GiftFlowCats();
  if (cguids.empty() || !cats) return;
  // A cat named twice, or still waiting from an earlier gift, comes in once.
  for (int64_t cguid : cguids)
    if (TMBCatPropertyPtr cat = cats->GetCatProperty(cguid);
        cat && std::find(giftRewardCats.begin(), giftRewardCats.end(), cat) == giftRewardCats.end())
      giftRewardCats.push_back(cat);
  HandOutGiftRewardCat();
}

void TMBControllerReward::HandOutGiftRewardCat() {
  TMBGlobalCatContainer* cats = GiftFlowCats();
  if (giftRewardCats.empty() || !cats) return;
  TMBCatPropertyPtr cat = giftRewardCats.front();
  giftRewardCats.pop_front();
  if (!cat) return;
  if (cats->IsMaxCatCount()) {
    // No room in the house: the cat waits in storage, and the player is told.
    if (TMBGlobalBinder* b = TMBGlobalBinder::Existing())
      if (TMBNetwork* network = b->Network()) network->ReqInvenCat(cat->cuid);
    // Without its kind's row the cat goes by the name its player gave it: shown as written.
    const TMBCatMetaData* row = cat->CatData();
    GiftRewardNotice(
        router_,
        TMBFormat(TMBLocalization::Get("@Collection_Message_Notice4"), cats->MaxCatCount(),
                  TMBMarkup::Escape(TMBGlobalUtil::AddKoreanEUNNEUN(row ? row->name : cat->Name()))));
    return;
  }
  if (router_) router_->evt_GetCatSucceeded.Fire(cat.get());
}

engine::Routine TMBControllerReward::_delayCheckGiftRewardCat() {
  co_await engine::WaitSeconds{1};
  HandOutGiftRewardCat();
}

void TMBControllerReward::Evt_NetworkRpySendGift(const M_RpySendGift* msg) {
  if (!msg || msg->Result() != M_RpySendGift::Types::Result::RESULT_SUCCESS) return;
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  TMBGlobalInventory* inventory = c ? c->inventory() : nullptr;
  if (!inventory) return;
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::Camera* camera = ui ? ui->camera() : nullptr;
  for (const auto& item : msg->ItemList()) {
    if (item->Itemid() != xmasEventItemId) continue;
    const TMBInventoryItem* held = inventory->GetItem(item->Iguid());
    const int32_t gained = TMBBalanceChange(item->Cnt(), held ? held->cnt : 0);
    inventory->UpdateItem(item->Iguid(), item->Itemid(), item->Cnt(), ItemEvent::U2UGift);
    CreateScissor(camera ? camera->object_ptr() : nullptr, gained);
  }
}

}  // namespace tmb
