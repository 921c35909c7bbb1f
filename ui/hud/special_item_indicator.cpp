/*
 * Shows the special-item buffs of the player's cats and farms as small icon rows that follow them,
 * with one shared tooltip. The controller polls: Refresh walks the cats and farms, Place creates
 * or updates an indicator for each target that has buffs, and indicators whose target was not seen
 * in that pass are destroyed. A touch on an icon travels through the global event router back to
 * the controller, which opens the tooltip or closes it if it is already open. The event carries
 * pointers into the indicator's own list, so a handler has to use them at once and not keep them.
 */
#include "ui/hud/special_item_indicator.h"

#include <algorithm>

#include "core/asset_sources.h"
#include "core/atlas_container.h"
#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/house_records.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/base_menu.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/furniture/farm.h"
#include "world/house/cats.h"
#include "world/house/factory.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

// Gives nullptr for other types; callers then leave the graphic's sprite name as it is.
const char* SpecialItemIconName(int32_t type) {
  if (type == TMBSpecialItemBuffContainer::SPECIAL_CAT_EXP_PER) return "Icon_CatCan";
  if (type == TMBSpecialItemBuffContainer::SPECIAL_FARM_COOLTIME_PER) return "Icon_MagicGear";
  return nullptr;
}

}  // namespace

// Measured against server time and never negative: a buff that expired 30 seconds ago gives 0, not
// -30.
double TMBSpecialItemSecondsLeft(const TMBSpecialItemBuffInfo& buff) {
  const double left = buff.expireTime - TMBClock::GetServerTime();
  return left > 0 ? left : 0;
}

void TMBUISpecialItemIndicator::Awake() {
  // Slots assigned beforehand are kept; otherwise each child becomes a slot, in child order, and
  // gets a graphic if it has none.
  if (sprites.empty())
    for (engine::SceneObject* child : object().children()) {
      auto* g = child->GetComponent<TMBKilnUIHudGraphic>();
      sprites.emplace_back(g ? g : child->AddComponent<TMBKilnUIHudGraphic>());
    }
  for (size_t i = 0; i < sprites.size(); ++i)
    if (TMBKilnUIHudGraphic* g = sprites[i].get()) {
      engine::Vector3 p = g->transform().local_position();
      // The row grows to the left from the first slot, which stays put: with a spacing of 40 the
      // shifts would be 0, -40 and -80. The shift is relative to the present position, so running
      // this twice would spread the slots further.
      p.x -= slotSpacing * static_cast<float>(i);
      g->transform().set_local_position(p);
    }
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  TMBGlobalAtlasContainer* atlases = ctx ? ctx->atlasContainer() : nullptr;
  if (!atlases) return;
  engine::ObjectRef<TMBUISpecialItemIndicator> self(this);
  // The icon source may arrive after the indicator is gone, so the callback holds a reference it
  // can test rather than a bare pointer.
  atlases->GetNativeIconSource(iconAtlas, [self](const TMBGlobalAtlasContainer::IconSource& source) {
    TMBUISpecialItemIndicator* me = self.get();
    if (!me || !source) return;
    for (auto& slot : me->sprites)
      if (TMBKilnUIHudGraphic* g = slot.get()) g->BindIconSource(source);
  });
}

// The whole list is kept even when there are more buffs than slots. With three buffs and two slots
// two icons show, yet Buffs() still returns three, which lets Place see that nothing has changed.
void TMBUISpecialItemIndicator::Set(const std::vector<TMBSpecialItemBuffInfo>& buffs) {
  _buffs = buffs;
  // Hiding all slots first clears those left over when the new list is shorter than the old one.
  for (auto& slot : sprites)
    if (TMBKilnUIHudGraphic* g = slot.get()) g->object().SetActive(false);
  for (size_t i = 0; i < _buffs.size() && i < sprites.size(); ++i) {
    TMBKilnUIHudGraphic* g = sprites[i].get();
    if (!g) continue;
    if (const char* name = SpecialItemIconName(_buffs[i].type)) g->SetSpriteName(name);
    g->object().SetActive(true);
  }
}

void TMBUISpecialItemIndicator::OnIconClick() {
  if (_buffs.empty()) return;
  TMBGlobalEventRouter* router = GlobalRouter();
  if (!router) return;
  TMBUIBinder* binder = TMBUIBinder::Existing();
  const float k = binder ? binder->transform().local_scale().x : 1.0f;
  std::vector<TMBSpecialItemBuffInfo*> shown;
  // The pointers lead into _buffs and hold until Set next replaces the list. All buffs are sent,
  // including those without a slot; the tooltip picks the one it shows.
  for (TMBSpecialItemBuffInfo& b : _buffs) shown.push_back(&b);
  // The offset is scaled with the interface, so the tooltip keeps the same place relative to the
  // icon at other UI sizes.
  router->evt_SpecialItemTooltipShow.Fire(transform().position() + engine::Vector3(-10, -20, 0) * k, shown);
}

// Safe to call again, since an existing navigation is returned as it is. The slots are read here,
// so Awake has to have gathered them first.
TMBKilnUINavigation* TMBUISpecialItemIndicator::EnableTouch() {
  if (auto* made = GetComponent<TMBKilnUINavigation>()) return made;
  auto* nav = object().AddComponent<TMBKilnUINavigation>();
  // Under the menus over world objects, which take the touches where they meet.
  nav->sortingOrder = 11;
  engine::ObjectRef<TMBUISpecialItemIndicator> self(this);
  for (auto& slot : sprites) {
    TMBKilnUIHudGraphic* g = slot.get();
    if (!g) continue;
    // Size and atlas are filled in just where the template left them unset.
    if (g->size.x <= 0 || g->size.y <= 0) g->size = {slotSize, slotSize};
    if (g->atlas.empty()) g->atlas = iconAtlas;
    nav->graphics.push_back(g);
    // Each touch area is as wide as the distance between slots, so neighbouring areas meet without
    // a gap or an overlap.
    nav->AddHitControl(&g->object(), slotSpacing, slotSpacing, [self] {
      if (TMBUISpecialItemIndicator* me = self.get()) me->OnIconClick();
    });
  }
  return nav;
}

// ---- tooltip ------------------------------------------------------------------------------------

TMBUISpecialItemTooltip* TMBUISpecialItemTooltip::Build(engine::SceneObject* o) {
  if (!o) return nullptr;
  // An object that already carries a tooltip is returned unchanged, which avoids a second set of
  // graphics and touch areas.
  if (auto* made = o->GetComponent<TMBUISpecialItemTooltip>()) return made;
  auto* nav = o->GetComponent<TMBKilnUINavigation>();
  if (!nav) nav = o->AddComponent<TMBKilnUINavigation>();
  nav->sortingOrder = 30;
  auto* tip = o->AddComponent<TMBUISpecialItemTooltip>();
  tip->navigation = nav;
  // Each part has to be on the owner's layer and in the navigation's list, so both are done in one
  // place.
  auto add = [&](TMBKilnUIHudGraphic* g) {
    g->object().set_layer(o->layer());
    nav->graphics.push_back(g);
    return g;
  };
  tip->bg = add(
      TMBKilnUIHudGraphic::AddSprite(o, "Bg", 0, -40, 300, 90, "UI/Atlas/TMB_Bot2", "Bot_InfoPanel", 50, 1));
  tip->iconSprite = add(TMBKilnUIHudGraphic::AddSprite(o, "Icon", -115, -40, 40, 40,
                                                       TMBUISpecialItemIndicator::iconAtlas, "", 52));
  tip->descLabel = add(TMBKilnUIHudGraphic::AddText(o, "Desc", 25, -25, 220, 30, 20, "", 52));
  tip->remainTimeLabel = add(TMBKilnUIHudGraphic::AddText(o, "RemainTime", 25, -57, 220, 30, 18, "", 52));
  // The template's button: a touch anywhere on the tooltip puts it away.
  engine::ObjectRef<TMBUISpecialItemTooltip> self(tip);
  // The touch area repeats the 300 by 90 of the background above; the two sizes have to change
  // together.
  nav->AddHitControl(&tip->bg->object(), 300, 90, [self] {
    if (TMBUISpecialItemTooltip* me = self.get()) me->Close();
  });
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  if (TMBGlobalAtlasContainer* atlases = ctx ? ctx->atlasContainer() : nullptr)
    atlases->GetNativeIconSource(TMBUISpecialItemIndicator::iconAtlas,
                                 [self](const TMBGlobalAtlasContainer::IconSource& source) {
                                   TMBUISpecialItemTooltip* me = self.get();
                                   if (me && source && me->iconSprite.get())
                                     me->iconSprite->BindIconSource(source);
                                 });
  return tip;
}

// Describes the first buff of the list, however many are passed. The pointers are read during this
// call and not stored.
void TMBUISpecialItemTooltip::Show(const std::vector<TMBSpecialItemBuffInfo*>& buffs) {
  const TMBSpecialItemBuffInfo* first = buffs.empty() ? nullptr : buffs.front();
  if (!first) return;
  if (const TMBSpecialItemMetaData* item =
          TMBMetaDataBinder::instance().itemMetaData().GetSpecialItemData(first->itemId)) {
    if (TMBKilnUIHudGraphic* icon = iconSprite.get()) {
      if (const char* name = SpecialItemIconName(first->type)) icon->SetSpriteName(name);
      icon->UseNativeSize();
    }
    if (TMBKilnUIHudGraphic* d = descLabel.get())
      d->SetText(TMBKilnUI::ConvertColorMarkup(item->GetDescText()));
    // The cap at the largest 32-bit integer comes before the cast, because converting a larger
    // double to int32_t is undefined. The time is worked out once, when the tooltip opens.
    if (TMBKilnUIHudGraphic* t = remainTimeLabel.get())
      t->SetText(TMBLocalizedFormat("@SpecialItem_RemainTime",
                                    TMBGlobalUtil::MakeTimeString(static_cast<int32_t>(
                                        std::min(TMBSpecialItemSecondsLeft(*first), 2147483647.0)))));
  }
  object().SetActive(true);
}

// Hides the tooltip without destroying it, so the controller can show the same object again.
void TMBUISpecialItemTooltip::Close() {
  object().SetActive(false);
}

// ---- placement ----------------------------------------------------------------------------------

void TMBControllerSpecialItemIndicators::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  if (_router)
    subscriptions_.On(_router->evt_SpecialItemTooltipShow, this,
                      &TMBControllerSpecialItemIndicators::Evt_SpecialItemTooltipShow_Handler);
}

void TMBControllerSpecialItemIndicators::OnDestroy() {
  // The router was obtained from the global binder, so it is touched here only while that binder
  // still exists.
  if (_router && TMBGlobalBinder::Existing()) subscriptions_.Clear();
  _router = nullptr;
  // The indicators hang under the interface and not under this controller, so they would outlive
  // it if they were not destroyed here.
  for (Shown& s : _shown)
    if (TMBUISpecialItemIndicator* i = s.indicator.get()) i->object().Destroy();
  _shown.clear();
}

void TMBControllerSpecialItemIndicators::Update() {
  // Counts down once per frame: with refreshFrames at 10, nine updates pass and the tenth
  // refreshes.
  if (--_framesToRefresh > 0) return;
  _framesToRefresh = refreshFrames;
  Refresh();
}

void TMBControllerSpecialItemIndicators::Refresh() {
  // Holds the targets that Place confirmed in this pass. When no context exists or another house
  // is shown it stays empty, and the sweep below removes all indicators.
  std::vector<const engine::SceneObject*> seen;
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
  // Another player's house shows no buffs of its own.
  if (ctx && house::IsMyScene()) {
    if (TMBGlobalCatContainer* cats = ctx->catContainer())
      for (TMBCatAI* cat : cats->Cats())
        if (TMBCatAI::IsLive(cat) && cat->property)
          Place(cat->object_ptr(), cat->property->buffContainer.GetBuffs(), {catOffsetX, catOffsetY}, seen);
    if (TMBGlobalFurnitureContainer* furniture = house::Furnitures())
      for (TMBFurnitureBase* f : furniture->GetFurnitures(FURNITURE_TYPE_FARM)) {
        auto* farm = dynamic_cast<TMBFurnitureFarm*>(f);
        if (!farm || !TMBFurnitureBase::IsLive(farm) || !farm->derivedProperty) continue;
        engine::Vector2 offset{0, 0};
        if (engine::BoxCollider* box = farm->deployCollider()) {
          const engine::Bounds b = box->bounds();
          const engine::Vector3 at = farm->transform().position();
          // The offset is the top right corner of the farm's box relative to its position: a farm
          // at y 1 whose box ends at y 3 gets 2 plus farmAboveTop. Without a box the offset stays
          // zero.
          offset = {b.max().x - at.x - TMBUISpecialItemIndicator::slotSpacing * 0.005f,
                    b.max().y - at.y + farmAboveTop};
        }
        Place(farm->object_ptr(), farm->derivedProperty->buffContainer.GetBuffs(), offset, seen);
      }
  }
  std::erase_if(_shown, [&](Shown& s) {
    // An entry stays just while its target is alive and was seen. A destroyed target reads as null
    // and goes the same way as one whose buffs have run out.
    if (s.target.get() && std::find(seen.begin(), seen.end(), s.target.get()) != seen.end()) return false;
    if (TMBUISpecialItemIndicator* i = s.indicator.get()) i->object().Destroy();
    return true;
  });
  // With no indicator left (the buffs ended, another house shows) nothing is there to tell about.
  if (_shown.empty() && TooltipShown()) _tooltip->Close();
}

void TMBControllerSpecialItemIndicators::Place(engine::SceneObject* target,
                                               std::vector<TMBSpecialItemBuffInfo>& buffs,
                                               engine::Vector2 offset,
                                               std::vector<const engine::SceneObject*>& seen) {
  // Returning before the target is added to seen is what removes an indicator: once the buffs are
  // gone, the sweep in Refresh destroys it.
  if (!target || buffs.empty()) return;
  TMBUIBinder* ui = TMBUIBinder::Existing();
  if (!ui) return;
  auto it = std::find_if(_shown.begin(), _shown.end(),
                         [&](const Shown& s) { return s.target.get() == target && s.indicator.get(); });
  TMBUISpecialItemIndicator* indicator = it == _shown.end() ? nullptr : it->indicator.get();
  // The setup runs once per new indicator: attach it to the interface, set the layer, make it
  // touchable and let it follow its target. Later passes find it in _shown and go straight to the
  // update below.
  if (!indicator) {
    indicator = TMBGlobalFactory::CreateSpecailItemIndicator();
    if (!indicator) return;
    engine::SceneObject* o = &indicator->object();
    TMBGlobalUtil::AttachToParent(o, &ui->transform(), true);
    TMBGlobalUtil::SetLayerRecursively(o, engine::LayerMask::kUI);
    indicator->EnableTouch();
    auto* follow = o->AddComponent<TargetFollowingUI>();
    follow->target = target;
    _shown.push_back({target, indicator});
  }
  // Set on each pass, not just at creation, so that a change in the farm's bounds is picked up.
  if (auto* follow = indicator->GetComponent<TargetFollowingUI>()) follow->posOffset = offset;
  const std::vector<TMBSpecialItemBuffInfo>& held = indicator->Buffs();
  // Set hides and shows the slots again, so it is called only when a buff's item, type or expiry,
  // or the number or order of buffs, differs from what the indicator holds.
  const bool same = held.size() == buffs.size() &&
                    std::equal(held.begin(), held.end(), buffs.begin(), [](const auto& a, const auto& b) {
                      return a.itemId == b.itemId && a.type == b.type && a.expireTime == b.expireTime;
                    });
  if (!same) indicator->Set(buffs);
  seen.push_back(target);
}

TMBUISpecialItemIndicator* TMBControllerSpecialItemIndicators::IndicatorOf(
    const engine::SceneObject* target) const {
  // Without the test for a null target, a null argument would match an entry whose own target has
  // been destroyed.
  for (const Shown& s : _shown)
    if (target && s.target.get() == target) return s.indicator.get();
  return nullptr;
}

// Built at the first touch and then reused. If the camera or the prefab is not available nothing
// is stored, so the next touch tries again.
TMBUISpecialItemTooltip* TMBControllerSpecialItemIndicators::EnsureTooltip() {
  if (TMBUISpecialItemTooltip* t = _tooltip.get()) return t;
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::Camera* camera = ui ? ui->camera() : nullptr;
  if (!camera) return nullptr;
  engine::SceneObject* made = TMBAssetSources::CreateUIPrefab(TMBUISpecialItemTooltip::prefabPath);
  if (!made) return nullptr;
  TMBUISpecialItemTooltip* tip = TMBUISpecialItemTooltip::Build(made);
  TMBGlobalUtil::AttachToParent(made, &camera->transform(), true);
  TMBGlobalUtil::SetLayerRecursively(made, engine::LayerMask::kUI);
  // Starts hidden, so TooltipShown stays false until Show has filled in the contents.
  made->SetActive(false);
  _tooltip = tip;
  return tip;
}

bool TMBControllerSpecialItemIndicators::TooltipShown() const {
  const TMBUISpecialItemTooltip* t = _tooltip.get();
  // Asks for the tooltip's own switch, the one Show and Close set, so a hidden parent does not
  // count as closed.
  return t && t->object().active_self();
}

void TMBControllerSpecialItemIndicators::Evt_SpecialItemTooltipShow_Handler(
    const engine::Vector3& at, const std::vector<TMBSpecialItemBuffInfo*>& buffs) {
  // A second touch takes the tooltip away.
  if (TooltipShown()) {
    _tooltip->Close();
    return;
  }
  TMBUISpecialItemTooltip* tip = EnsureTooltip();
  if (!tip) return;
  // Moved before it is shown, so that it does not appear at the place of the previous touch.
  tip->transform().set_position(at);
  tip->Show(buffs);
}

}  // namespace tmb
