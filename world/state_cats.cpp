// The world's answers to the network front about the cats of the house on screen.

#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "world/cats.h"
#include "world/delay_progress.h"
#include "world/furniture_base.h"
#include "world/state_house.h"

namespace tmb {

namespace {

// Gives null during shutdown or when there is no context, so callers must test the result.
TMBGlobalCatContainer* HouseCatContainer() {
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  return c ? c->catContainer() : nullptr;
}

}  // namespace

// No container, an unknown guid and a cat that is no longer live all come back as null, so the
// caller has one case to test.
TMBCatAI* TMBHouseState::PlacedCat(int64_t cguid) const {
  TMBGlobalCatContainer* cats = HouseCatContainer();
  TMBCatAI* cat = cats ? cats->GetCat(cguid) : nullptr;
  return TMBCatAI::IsLive(cat) ? cat : nullptr;
}

void TMBHouseState::StartCatOrder(TMBCatAI* cat, TMBFurnitureBase* appliance, int32_t orderId,
                                  int32_t buffItemId, double endTime) {
  // If either one is gone, the order is dropped silently.
  if (TMBCatAI::IsLive(cat) && TMBFurnitureBase::IsLive(appliance))
    cat->DoOrder(appliance, orderId, buffItemId, endTime);
}

void TMBHouseState::CancelCatOrder(TMBCatAI* cat) {
  if (TMBCatAI::IsLive(cat)) cat->CancelOrder();
}

void TMBHouseState::DropCatProgress(TMBCatAI* cat) {
  if (!TMBCatAI::IsLive(cat)) return;
  // The finish call is cleared before the handle is let go; afterwards the bar could not be
  // reached through the cat, and its end would still call back.
  engine::SceneObject* bar = cat->progress.get();
  if (TMBUIDelayProgress* d = bar ? bar->GetComponent<TMBUIDelayProgress>() : nullptr)
    d->SetFinishCall(nullptr);
  cat->progress = nullptr;
}

}  // namespace tmb
