// The reward hub's cat flows: a touch on a cat whose order has ended asks for the reward under a
// short bar, and a cat's reward is shown once that bar has run (at once when none runs).

#include <memory>
#include <tuple>

#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/mini_game_context.h"
#include "data/state/user_info.h"
#include "engine/scene_object.h"
#include "features/rewards/reward_controller.h"
#include "protocol/front/network.h"
#include "world/house/cats.h"
#include "world/house/delay_progress.h"
#include "world/house/factory.h"

namespace tmb {

namespace {

TMBUIDelayProgress* CatDelayBar(TMBCatAI* cat) {
  engine::SceneObject* bar = cat ? cat->progress.get() : nullptr;
  return bar ? bar->GetComponent<TMBUIDelayProgress>() : nullptr;
}

}  // namespace

void TMBControllerReward::Evt_CatTouched(TMBCatAI* cat) {
  if (!TMBCatAI::IsLive(cat) || !cat->property) return;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* user = b ? b->UserInfo() : nullptr;
  TMBNetwork* network = b ? b->Network() : nullptr;
  if (!network || (user && !user->IsMyScene())) return;
  const TMBCatProperty& p = *cat->property;
  if (p.IsBusyWithQuest() || cat->progress.get() || !p.IsReadyToReward()) return;
  if (!network->ReqRewardCat(p.cuid)) return;
  engine::SceneObject* bar = TMBGlobalFactory::CreateDelayProgress(cat->object_ptr());
  cat->progress = bar;
  if (TMBUIDelayProgress* d = bar ? bar->GetComponent<TMBUIDelayProgress>() : nullptr) {
    engine::ObjectRef<TMBCatAI> held(cat);
    d->SetFinishCall([held] {
      if (TMBCatAI* c = held.get()) c->progress = nullptr;
    });
  }
}

void TMBControllerReward::Evt_CatRewarded(TMBCatAI* cat, const std::shared_ptr<TMBCatRewardInfo>& info) {
  if (!info) return;
  if (!TMBCatAI::IsLive(cat)) {
    TMBGameContextBinder* context = TMBGameContextBinder::Existing();
    TMBGlobalCatContainer* cats = context ? context->catContainer() : nullptr;
    LandCatReward(cats && info->cguid != 0 ? cats->GetCatProperty(info->cguid) : nullptr, *info);
    return;
  }
  if (TMBUIDelayProgress* d = CatDelayBar(cat)) {
    engine::ObjectRef<TMBCatAI> held(cat);
    engine::ObjectRef<TMBControllerReward> self(this);
    // The totals are this reply's, shown once the bar has run: later replies' stay over them.
    d->SetFinishCall([held, self, info, record = cat->property, takenAt = TakeBalanceStamp()] {
      TMBCatAI* c = held.get();
      TMBControllerReward* r = self.get();
      if (c) c->progress = nullptr;
      if (!r) return;
      // The cat gone under its bar (stored, or the house left): its reward lands all the same.
      if (c)
        r->ShowCatReward(c, *info, takenAt);
      else
        r->LandCatReward(record, *info, takenAt);
    });
    return;
  }
  ShowCatReward(cat, *info);
}

void TMBControllerReward::LandCatReward(const std::shared_ptr<TMBCatProperty>& record,
                                        const TMBCatRewardInfo& info, std::optional<uint64_t> takenAt) {
  // What the icons would have written on landing: a total whose gain is none flies no icon.
  TMBGlobalFactory::RewardOptions landing;
  if (takenAt) landing[TMBGlobalFactory::kBalanceStampKey] = *takenAt;
  for (const auto& [key, total, delta] :
       {std::tuple{"exp", info.exp, info.deltaExp}, std::tuple{"money", info.money, info.deltaMoney},
        std::tuple{"cash", info.cash, info.deltaCash}, std::tuple{"bell", info.bell, info.deltaBell}})
    if (total && delta != 0) landing[key] = *total;
  if (record && info.deltaCatExp != 0) {
    landing["catProperty"] = record;
    landing["catLevel"] = info.catLevel;
    landing["catExp"] = info.catExp;
  }
  TMBGlobalFactory::ApplyRewardState(landing);
  TMBGameContextBinder* context = TMBGameContextBinder::Existing();
  if (TMBGlobalInventory* inventory = context ? context->inventory() : nullptr)
    for (const TMBItemRecord& item : info.items)
      inventory->UpdateItem(item.iguid, item.itemid, item.cnt, ItemEvent::DailyGift);
  FileCatRewardGoods(info);
}

}  // namespace tmb
