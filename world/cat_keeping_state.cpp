// The house's answers to the cat replies of the network front: renaming, dressing, the daily gift,
// finishing an order now, and taking a cat out of the house into storage and back.

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/mini_game_context.h"
#include "data/state/user_info.h"
#include "data/tables/cat_tables.h"
#include "data/tables/meta_data_binder.h"
#include "engine/log.h"
#include "world/cats.h"
#include "world/delay_progress.h"
#include "world/factory.h"
#include "world/house_state.h"
#include "world/state_house.h"
#include "world/touch.h"
#include "world/tree.h"

namespace tmb {

namespace {

// Null during shutdown or without a context; the functions below treat that like an unknown cat.
TMBGlobalCatContainer* KeptCats() {
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

// Finds the figure, not the record. It is null for a cat with a record but no live figure, such as
// one in storage, so answers that need a figure start here and those that need only the record ask
// KeptCats.
TMBCatAI* PlacedCatOf(int64_t cguid) {
  TMBGlobalCatContainer* cats = KeptCats();
  TMBCatAI* cat = cats ? cats->GetCat(cguid) : nullptr;
  return TMBCatAI::IsLive(cat) ? cat : nullptr;
}

TMBGlobalEventRouter* KeepingRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

}  // namespace

// Works on the record alone, so a cat without a figure in the house can be renamed as well. False
// means that no such record exists.
bool TMBHouseState::RenameCat(int64_t cguid, const std::string& name) {
  TMBGlobalCatContainer* cats = KeptCats();
  TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cguid) : nullptr;
  if (!record) return false;
  record->SetName(name);
  return true;
}

// Only sets the flag, which keeps the cat out of the controller's next creation pass. The figure
// is taken away by RemoveCatFromHouse and made by DeployCatToHouse.
bool TMBHouseState::MarkCatStored(int64_t cguid, bool stored) {
  TMBGlobalCatContainer* cats = KeptCats();
  TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cguid) : nullptr;
  if (!record) return false;
  record->isStored = stored;
  return true;
}

bool TMBHouseState::IsCatPlaced(int64_t cguid) const {
  return PlacedCatOf(cguid) != nullptr;
}

bool TMBHouseState::DressPlacedCat(int64_t cguid, const std::array<std::optional<int32_t>, 4>& parts) {
  TMBCatAI* cat = PlacedCatOf(cguid);
  if (!cat) return false;
  TMBCatView* view = cat->catView.get();
  // The record the figure shows is the one dressed (it is the cat's own record).
  TMBCatProperty* record = view && view->property ? view->property.get() : cat->property.get();
  if (!record) return false;
  // An empty entry leaves its part as it is, while a given value is written even if it is 0. So
  // {12, none, 0, none} changes parts 0 and 2 only. The array holds four entries, which
  // DECO_PART_COUNT must not exceed.
  for (int32_t part = 0; part < TMBCatProperty::DECO_PART_COUNT; ++part)
    if (parts[static_cast<size_t>(part)]) record->SetDecoItemId(part, *parts[static_cast<size_t>(part)]);
  // The record has to be changed first, as this refreshes the figure's attached items. Without a
  // view only the record changes, and the answer is still true.
  if (view) view->UpdateAttachedItems(true);
  return true;
}

bool TMBHouseState::FinishCatOrder(int64_t cguid, double coolTime) {
  TMBCatAI* cat = PlacedCatOf(cguid);
  if (!cat) return false;
  cat->FinishOrder(coolTime);
  return true;
}

bool TMBHouseState::GiveCatDailyGift(int64_t cguid, std::optional<double> giftExpireTime,
                                     const CatGift& gift) {
  TMBCatAI* cat = PlacedCatOf(cguid);
  if (!cat || !cat->property) return false;
  // A reply without an expiry time leaves the old one standing.
  if (giftExpireTime) cat->property->giftExpireTime = *giftExpireTime;
  auto info = std::make_shared<TMBCatRewardInfo>();
  info->type = TMBCatRewardInfo::RewardType::DailyGift;
  info->cash = gift.cash;
  info->deltaCash = gift.deltaCash;
  info->bell = gift.bell;
  info->deltaBell = gift.deltaBell;
  info->items = gift.items;
  if (TMBGlobalEventRouter* r = KeepingRouter()) {
    // The emotion is hidden before the reward is announced. Without a router neither event goes
    // out, yet the expiry time is kept and the answer is still true.
    r->evt_CatEmotionHide.Fire(cat);
    r->evt_CatRewarded.Fire(cat, info);
  }
  return true;
}

void TMBHouseState::FlyCatHearts(int64_t cguid, int32_t delta, std::optional<int32_t> heart,
                                 std::optional<double> heartCoolTime) {
  TMBCatAI* cat = PlacedCatOf(cguid);
  if (!cat || delta < 1) return;
  TMBGlobalFactory::RewardOptions options;
  // Only values that are known enter the options, so a missing heart count or cool time is left
  // out instead of being passed on as 0.
  if (heart) options["heart"] = *heart;
  if (const TMBGlobalUserInfo* u = GlobalUserInfo()) options["maxHeart"] = u->MyInfo.MaxHeart();
  if (heartCoolTime) options["heartCoolTime"] = *heartCoolTime;
  options["noSound"] = true;
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::SceneObject* target = ui ? ui->rewardHeartTarget.get() : nullptr;
  // Without a target the end point is the zero vector; the call below still decides whether an
  // effect can be made.
  const engine::Vector3 to = target ? target->transform().position() : engine::Vector3{};
  // Without an interface to fly through, the hearts arrive at once.
  if (!TMBGlobalFactory::CreateRewardEffect(RewardEffectType::Heart, cat->transform().position(), false, to,
                                            true, delta, &options))
    TMBGlobalFactory::ApplyRewardState(options);
}

void TMBHouseState::ShowCatLine(int64_t cguid, const std::string& kind, float seconds) {
  TMBCatAI* cat = PlacedCatOf(cguid);
  if (!cat || !cat->property) return;
  const std::string line =
      TMBMetaDataBinder::instance().catLinesMetaData().GetLines(cat->property->catId, kind);
  if (line.empty()) return;
  if (TMBGlobalEventRouter* r = KeepingRouter()) r->evt_CatDialogShow.Fire(cat, line, seconds);
}

// Cancels the order, resets the actions and only then removes the cat, because both earlier steps
// still use the figure. The result tells the caller whether an order was lost.
TMBNetworkState::CatRemoval TMBHouseState::RemoveCatFromHouse(int64_t cguid) {
  TMBCatAI* cat = PlacedCatOf(cguid);
  TMBGlobalCatContainer* cats = KeptCats();
  if (!cat || !cats) return CatRemoval::NotPlaced;
  // Read before the cancelling, so the result does not depend on what CancelOrder leaves in
  // orderId.
  const bool hadOrder = cat->property && cat->property->orderId != 0;
  if (hadOrder) cat->CancelOrder();
  cat->ResetActionChain();
  cats->RemoveCat(cat);
  return hadOrder ? CatRemoval::RemovedWithOrder : CatRemoval::Removed;
}

void TMBHouseState::DeployCatToHouse(int64_t cguid) {
  TMBGlobalCatContainer* cats = KeptCats();
  TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cguid) : nullptr;
  if (!record) return;
  // A second figure for the same record is refused here, before the factory is asked.
  if (PlacedCatOf(cguid)) {
    engine::Log::Warning("The cat " + std::to_string(cguid) + " stands in the house already");
    return;
  }
  TMBGlobalFactory::CreateCat(
      record,
      [cguid] {
        // The cat is looked up again by its id, because the answer may come later and the cat may
        // not have been made. Without a cat or a first room, nothing is placed and evt_CatDeployed
        // is not fired.
        TMBCatAI* cat = PlacedCatOf(cguid);
        TMBTree* tree = house::CurrentTree();
        TMBTreeRoom* room = tree && !tree->rooms.empty() ? tree->rooms.front() : nullptr;
        if (!cat || !room) return;
        cat->currentRoom = room;
        auto* wp = dynamic_cast<TMBWayPoints*>(room->wayPoints);
        cat->SetRoom(room, wp ? wp->GetRandomPointIndex(true) : -1);
        if (TMBGlobalEventRouter* r = KeepingRouter()) r->evt_CatDeployed.Fire(cat);
      },
      nullptr);
}

}  // namespace tmb
