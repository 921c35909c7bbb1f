/*
 * Turns events from the global router into three results: entries in the passive-skill container,
 * a daily-gift request for a touched cat, and a tooltip that opens and closes. Awake subscribes
 * the handlers, and those that work on skills reach the container through Skills(), which caches
 * it. The tooltip is a single object, made on demand and driven through the seams in TooltipSeams,
 * so those must be set before it can be built or shown. Update watches the window the tooltip was
 * opened over and closes the tooltip along with it.
 */
#include "world/cats/cat_skill.h"

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/cat_enums.h"
#include "data/tables/item_rows.h"
#include "engine/base/text.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "protocol/front/network.h"
#include "world/base/world_services.h"
#include "world/house/cats.h"
#include "world/house/delay_progress.h"
#include "world/house/factory.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

// A table's passive value; text that is not a number counts as 0, logged once per text.
float SkillValue(const std::optional<std::string>& text) {
  // A missing or empty value is an ordinary case and gives 0 without a warning; the warning is
  // kept for text that is there but does not parse.
  if (!text || text->empty()) return 0;
  const std::optional<float> v = base::ParseWhole<float>(*text);
  if (!v) {
    engine::Log::Warning("A passive value \"" + *text + "\" is not a number; counted as 0");
    return 0;
  }
  return *v;
}

}  // namespace

void TMBControllerCatSkill::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  if (!_router) return;
  subscriptions_.On(_router->evt_CatPropertyAdded, this,
                    &TMBControllerCatSkill::Evt_CatPropertyAdded_Handler);
  subscriptions_.On(_router->evt_CatPropertiesCleared, this,
                    &TMBControllerCatSkill::Evt_CatPropertiesCleared_Handler);
  subscriptions_.On(_router->evt_CatLevelChanged, this, &TMBControllerCatSkill::Evt_CatLevelChanged_Handler);
  subscriptions_.On(_router->evt_CatTouched, this, &TMBControllerCatSkill::Evt_CatTouched_Handler);
  subscriptions_.On(_router->evt_CatPassiveSkillTooltipShow, this,
                    &TMBControllerCatSkill::Evt_CatPassiveSkillTooltipShow_Handler);
  // An early attempt whose result may be null: if the interface camera is not there yet, the show
  // handler calls EnsureTooltip again.
  EnsureTooltip();
}

void TMBControllerCatSkill::Start() {
  _skillContainer = Skills();
}

void TMBControllerCatSkill::OnDestroy() {
  if (!_router || !TMBGlobalBinder::Existing()) return;
  subscriptions_.Clear();
  _router = nullptr;
}

// Can return null, so callers check the result. A null is not remembered: the next call asks the
// context again, and once a container is found it is kept.
TMBGlobalCatSkillContainer* TMBControllerCatSkill::Skills() {
  // Records can arrive before the first frame of the scene: the registry is taken when first needed.
  if (!_skillContainer && !TMBGameContextBinder::IsShuttingDown())
    if (TMBGameContextBinder* ctx = TMBGameContextBinder::instance())
      _skillContainer = ctx->catSkillContainer();
  return _skillContainer;
}

// Both the added and the level-changed handler end here, so a cat that arrives at MAX_LEVEL and
// one that grows to it both gain the extra skill. Its entry carries a fixed 1 where the ordinary
// entry carries the cat's level.
void TMBControllerCatSkill::AddMaxLevelSkill(const TMBCatProperty& record) {
  const TMBCatMetaData* kind = record.CatData();
  TMBGlobalCatSkillContainer* skills = Skills();
  if (!kind || !skills || record.Level() != TMBCatProperty::MAX_LEVEL ||
      kind->passiveTypeMaxLevel == PASSIVE_INVALID)
    return;
  skills->AddPassiveSkill(kind->passiveTypeMaxLevel, {kind->passiveTypeMaxLevel, record.cuid, 1,
                                                      SkillValue(kind->passiveValueMaxLevel)});
}

// A record at MAX_LEVEL whose kind has both passive types yields two entries under the same cuid;
// one level lower it yields just the ordinary one.
void TMBControllerCatSkill::Evt_CatPropertyAdded_Handler(TMBCatProperty* record) {
  const TMBCatMetaData* kind = record ? record->CatData() : nullptr;
  TMBGlobalCatSkillContainer* skills = Skills();
  if (!kind || !skills) return;
  if (kind->passiveType != PASSIVE_INVALID)
    skills->AddPassiveSkill(kind->passiveType, {kind->passiveType, record->cuid, record->Level(),
                                                SkillValue(kind->passiveValue)});
  AddMaxLevelSkill(*record);
}

void TMBControllerCatSkill::Evt_CatPropertiesCleared_Handler() {
  if (TMBGlobalCatSkillContainer* skills = Skills()) skills->ClearPassiveSkill();
}

void TMBControllerCatSkill::Evt_CatLevelChanged_Handler(TMBCatProperty* record) {
  const TMBCatMetaData* kind = record ? record->CatData() : nullptr;
  TMBGlobalCatSkillContainer* skills = Skills();
  if (!kind || !skills) return;
  // The entry is changed in place, so its value stays as it was added and just the level moves. A
  // kind without an ordinary passive has no entry from the added handler, hence the null check.
  if (TMBCatSkillInfo* own = skills->GetPassiveSkill(kind->passiveType, record->cuid))
    own->level = record->Level();
  AddMaxLevelSkill(*record);
}

void TMBControllerCatSkill::Evt_CatTouched_Handler(TMBCatAI* cat) {
  if (!TMBCatAI::IsLive(cat) || !cat->property || !house::IsMyScene()) return;
  const TMBCatProperty& record = *cat->property;
  // A bar still attached to the cat blocks further touches, so one gift is not asked for twice
  // while the first bar runs.
  if (record.IsBusyWithQuest() || record.IsReadyToReward() || cat->progress.get() || !record.IsDailyGift())
    return;
  TMBWorldSound::Play(giftTouchSound);
  TMBNetwork* network = house::Network();
  // A request held back (an earlier update still on its way) puts up no bar to wait for it.
  if (!network ||
      !network->ReqUpdateCat(record.cuid, static_cast<int32_t>(TMBCat::UpdateType::DailyGift), "", 0, 1))
    return;
  // The request has already gone out here, so failing to make a bar costs the player just the
  // display.
  engine::SceneObject* bar = TMBGlobalFactory::CreateDelayProgress(cat->object_ptr());
  if (!bar) return;
  cat->progress = bar;
  if (auto* progress = bar->GetComponent<TMBUIDelayProgress>()) {
    // The bar may finish after the cat is gone, so the callback holds a reference that can turn
    // null instead of the bare pointer. Clearing progress lets the cat take touches again.
    engine::ObjectRef<TMBCatAI> ref(cat);
    progress->SetFinishCall([ref] {
      if (TMBCatAI* c = ref.get()) c->progress = nullptr;
    });
  }
}

engine::SceneObject* TMBControllerCatSkill::EnsureTooltip() {
  if (_tooltip.get()) return _tooltip.get();
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::Camera* camera = ui ? ui->camera() : nullptr;
  if (!camera) return nullptr;
  engine::SceneObject* made = TMBAssetSources::CreateUIPrefab(skillTooltipPrefabPath);
  if (!made) return nullptr;
  // A tooltip that cannot be finished is destroyed and not stored, so the next call starts again
  // from the prefab.
  if (!TooltipSeams::build(made)) {
    made->Destroy();
    return nullptr;
  }
  TMBGlobalUtil::AttachToParent(made, &camera->transform(), true);
  made->SetActive(false);
  _tooltip = made;
  return made;
}

bool TMBControllerCatSkill::TooltipShown() const {
  const engine::SceneObject* t = _tooltip.get();
  return t && t->active_self();
}

void TMBControllerCatSkill::CloseTooltip() {
  if (engine::SceneObject* t = _tooltip.get()) TooltipSeams::close(t);
  _tooltipWindow = nullptr;
  _tooltipHasWindow = false;
}

void TMBControllerCatSkill::Evt_CatPassiveSkillTooltipShow_Handler(
    const engine::Vector3& at, const std::vector<TMBSpecialItemBuffInfo*>& buffs,
    const std::vector<int32_t>& passiveTypes, const std::vector<std::string>& additionalInfos) {
  engine::SceneObject* tooltip = EnsureTooltip();
  if (!tooltip) return;
  // The owner may be null. Two nulls compare equal below, so a second request without a window
  // closes the tooltip too, while a request from a different window moves it there.
  engine::SceneObject* owner = TooltipSeams::ownerWindow();
  // A second touch in the same window takes the tooltip away.
  if (TooltipShown() && _tooltipWindow.get() == owner) {
    CloseTooltip();
    return;
  }
  _tooltipWindow = owner;
  // Tells a tooltip opened over no window from one whose window has since been destroyed, as
  // _tooltipWindow reads null in both cases. Update leaves the first open and closes the second.
  _tooltipHasWindow = owner != nullptr;
  TooltipSeams::show(tooltip, owner, at, buffs, passiveTypes, additionalInfos);
}

void TMBControllerCatSkill::Update() {
  if (!_tooltipHasWindow) return;
  engine::SceneObject* window = _tooltipWindow.get();
  if (!window || !window->active_in_hierarchy()) CloseTooltip();
}

}  // namespace tmb
