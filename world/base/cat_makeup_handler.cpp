/*
 * Changes the figure's decoration through its view and the view's record together, and runs a
 * repeating show-off motion. Equip and Unequip look the item up in the item table to find its
 * part. OnEnable starts the idle routine, which plays the wear clips after a random wait and
 * starts its successor, until OnDisable stops it by name.
 */
#include "world/base/cat_makeup_handler.h"

#include "data/state/cat_containers.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/media/animation.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "world/base/cat_view.h"

namespace tmb {

namespace {

const TMBCatDecoMetaData* MakeupDecoRow(int32_t itemId) {
  // The cast gives null for a row of any other kind, and the callers then change nothing.
  return dynamic_cast<const TMBCatDecoMetaData*>(
      TMBMetaDataBinder::instance().itemMetaData().GetData(itemId));
}

}  // namespace

void TMBCatMakeupHandler::Awake() {
  if (!catView.get()) catView = object().GetComponentInChildren<TMBCatView>(true);
}

void TMBCatMakeupHandler::OnEnable() {
  StartRoutine(kIdleRoutine, PlayIdleMotion());
}

void TMBCatMakeupHandler::OnDisable() {
  StopRoutine(kIdleRoutine);
}

void TMBCatMakeupHandler::Equip(int32_t itemId) {
  const TMBCatDecoMetaData* row = MakeupDecoRow(itemId);
  TMBCatView* view = catView.get();
  if (!row || !view) return;
  view->AttachItem(row->decoPart, itemId, nullptr);
  if (view->property) view->property->SetDecoItemId(row->decoPart, itemId);
}

void TMBCatMakeupHandler::Unequip(int32_t itemId) {
  const TMBCatDecoMetaData* row = MakeupDecoRow(itemId);
  TMBCatView* view = catView.get();
  if (!row || !view) return;
  view->DetachItem(row->decoPart);
  // Item id 0 records that nothing is worn on the part.
  if (view->property) view->property->SetDecoItemId(row->decoPart, 0);
}

bool TMBCatMakeupHandler::IsChanged(const TMBCatProperty& property) const {
  const TMBCatView* view = catView.get();
  const TMBCatProperty* own = view ? view->property.get() : nullptr;
  // Without a record to compare with, the answer is that something changed.
  if (!own) return true;
  // The loop relies on the part constants being consecutive from head to back.
  for (int32_t part = CATDECO_PARTTYPE_HEAD; part <= CATDECO_PARTTYPE_BACK; ++part)
    if (property.GetDecoItemId(part) != own->GetDecoItemId(part)) return true;
  return false;
}

bool TMBCatMakeupHandler::PlayWearMotion() {
  auto* anim = object().GetComponent<engine::Animation>();
  if (!anim) return false;
  anim->CrossFade("I_Wear", kCrossFade);
  // Queued, so the stand clip follows when the wear clip is done instead of cutting it off.
  anim->CrossFadeQueued("S_Stand", kCrossFade);
  ++_idleMotionCount;
  return true;
}

// The routine starts its next run and returns; clang takes the coroutine's call to itself for endless
// recursion.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winfinite-recursion"
#endif
engine::Routine TMBCatMakeupHandler::PlayIdleMotion() {
  co_await engine::WaitSeconds{engine::Random::Range(kMinIdleWait, kMaxIdleWait)};
  PlayWearMotion();
  // A fresh run, so that stopping the routine by its name stops whichever run waits.
  StartRoutine(kIdleRoutine, PlayIdleMotion());
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // namespace tmb
