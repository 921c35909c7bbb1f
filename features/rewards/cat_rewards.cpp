// The reward hub's cat flows: a touch on a cat whose order has ended asks for the reward under a
// short bar, and a cat's reward is shown once that bar has run (at once when none runs).

#include <memory>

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
  if (!TMBCatAI::IsLive(cat) || !info) return;
  if (TMBUIDelayProgress* d = CatDelayBar(cat)) {
    engine::ObjectRef<TMBCatAI> held(cat);
    engine::ObjectRef<TMBControllerReward> self(this);
    d->SetFinishCall([held, self, info] {
      TMBCatAI* c = held.get();
      if (!c) return;
      c->progress = nullptr;
      if (TMBControllerReward* r = self.get()) r->ShowCatReward(c, *info);
    });
    return;
  }
  ShowCatReward(cat, *info);
}

}  // namespace tmb
