#include "ui/hud/special_item_indicator.h"

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/navigation.h"

namespace tmb {

void TMBUISpecialItemIndicator::Awake() {
  if (sprites.empty())
    for (engine::SceneObject* child : object().children()) {
      auto* g = child->GetComponent<TMBKilnUIHudGraphic>();
      sprites.emplace_back(g ? g : child->AddComponent<TMBKilnUIHudGraphic>());
    }
  for (size_t i = 0; i < sprites.size(); ++i)
    if (TMBKilnUIHudGraphic* g = sprites[i].get()) {
      engine::Vector3 p = g->transform().local_position();
      p.x -= slotSpacing * static_cast<float>(i);
      g->transform().set_local_position(p);
    }
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  TMBGlobalAtlasContainer* atlases = ctx ? ctx->atlasContainer() : nullptr;
  if (!atlases) return;
  engine::ObjectRef<TMBUISpecialItemIndicator> self(this);
  atlases->GetNativeIconSource(iconAtlas, [self](const TMBGlobalAtlasContainer::IconSource& source) {
    TMBUISpecialItemIndicator* me = self.get();
    if (!me || !source) return;
    for (auto& slot : me->sprites)
      if (TMBKilnUIHudGraphic* g = slot.get()) g->BindIconSource(source);
  });
}

void TMBUISpecialItemIndicator::Set(const std::vector<TMBSpecialItemBuffInfo>& buffs) {
  _buffs = buffs;
  for (auto& slot : sprites)
    if (TMBKilnUIHudGraphic* g = slot.get()) g->object().SetActive(false);
  for (size_t i = 0; i < _buffs.size() && i < sprites.size(); ++i) {
    TMBKilnUIHudGraphic* g = sprites[i].get();
    if (!g) continue;
    if (_buffs[i].type == TMBSpecialItemBuffContainer::SPECIAL_CAT_EXP_PER) g->SetSpriteName("Icon_CatCan");
    if (_buffs[i].type == TMBSpecialItemBuffContainer::SPECIAL_FARM_COOLTIME_PER)
      g->SetSpriteName("Icon_MagicGear");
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
  for (TMBSpecialItemBuffInfo& b : _buffs) shown.push_back(&b);
  router->evt_SpecialItemTooltipShow.Fire(transform().position() + engine::Vector3(-10, -20, 0) * k, shown);
}

}  // namespace tmb
