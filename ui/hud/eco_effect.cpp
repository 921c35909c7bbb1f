/*
 * Shows a gain of eco points as a plus sign and a row of digit sprites that rise and fade. Create
 * takes the authored template, or builds the same parts in code, and stores the start point and
 * the number. Start reads both once, picks a sprite for each digit and records where every visible
 * graphic begins. Update then derives position and opacity from the time elapsed since Start, so
 * the two setters have to be called before Start runs.
 */
#include "ui/hud/eco_effect.h"

#include <cmath>
#include <numbers>

#include "core/asset_sources.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"

namespace tmb {

namespace {

using engine::SceneObject;

constexpr const char* kEcoAtlas = "UI/Atlas/TMB_Bot2";

// Each graphic starts inactive; Start activates those the number needs, so unused digits stay
// hidden.
TMBKilnUIHudGraphic* EcoGraphic(SceneObject* parent, const std::string& name, float x,
                                const std::string& sprite) {
  auto* g = TMBKilnUIHudGraphic::AddSprite(parent, name, x, 0, 24, 32, kEcoAtlas, sprite, 60);
  g->object().set_layer(parent->layer());
  g->object().SetActive(false);
  return g;
}

}  // namespace

TMBUIEcoPlusEffect* TMBUIEcoPlusEffect::Build() {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return nullptr;
  SceneObject* o = rt->CreateObject("TMBUIEcoPlusEffect");
  o->set_layer(engine::LayerMask::kUI);
  auto* panel = o->AddComponent<TMBKilnUIWorldPanel>();
  panel->useUiCamera = true;
  auto* e = o->AddComponent<TMBUIEcoPlusEffect>();
  e->plus = EcoGraphic(o, "Plus", -24, "Money_Plus");
  panel->AddGraphic(e->plus.get());
  for (int i = 0; i < 2; ++i) {
    TMBKilnUIHudGraphic* d = EcoGraphic(o, TMBFormat("Num{0:D2}", i), 24.0f * static_cast<float>(i), "");
    panel->AddGraphic(d);
    e->digits.push_back(d);
  }
  return e;
}

// Falls back to Build when the template cannot be made or lacks this component, and returns null
// when that fails too.
TMBUIEcoPlusEffect* TMBUIEcoPlusEffect::Create(engine::Vector3 source, int32_t ecoPoint) {
  SceneObject* made = TMBAssetSources::CreateUIPrefab(TemplatePath);
  TMBUIEcoPlusEffect* e = made ? made->GetComponent<TMBUIEcoPlusEffect>() : nullptr;
  if (!e) e = Build();
  if (!e) return nullptr;
  e->SetSourcePosition(source);
  e->set_ecoPoint(ecoPoint);
  return e;
}

// The viewport point is what the two cameras share, so it carries the position from one camera's
// world to the other's. If either camera is missing, the earlier position is kept.
void TMBUIEcoPlusEffect::SetSourcePosition(engine::Vector3 world) {
  engine::Camera* main = engine::Camera::Main();
  TMBUIBinder* binder = TMBUIBinder::Existing();
  engine::Camera* ui = binder ? binder->camera() : nullptr;
  if (!main || !ui) return;
  const engine::Vector3 p = ui->ViewportToWorldPoint(main->WorldToViewportPoint(world));
  position = {p.x, p.y};
}

void TMBUIEcoPlusEffect::Start() {
  TMBUIBinder* binder = TMBUIBinder::Existing();
  if (engine::Camera* ui = binder ? binder->camera() : nullptr) transform().SetParent(&ui->transform(), true);
  transform().set_position({position.x, position.y, 0});
  transform().set_local_scale({1, 1, 1});
  // Scheduled before the check below, so an effect with no points to show is still removed.
  object().Destroy(kLifeSeconds);
  if (ecoPoint_ < 1) return;
  const std::string text = std::to_string(ecoPoint_);
  visible.clear();
  if (TMBKilnUIHudGraphic* p = plus.get()) {
    p->object().SetActive(true);
    visible.push_back(p);
  }
  auto* panel = GetComponent<TMBKilnUIWorldPanel>();
  const size_t authored = digits.size();
  TMBKilnUIHudGraphic* last = authored ? digits.back().get() : nullptr;
  const engine::Vector3 step =
      authored >= 2 && digits[authored - 2]
          ? last->transform().local_position() - digits[authored - 2]->transform().local_position()
          : engine::Vector3(24, 0, 0);
  // Digits are filled from the left: 7 uses the first graphic and leaves the second inactive.
  for (size_t i = 0; i < text.size(); ++i) {
    TMBKilnUIHudGraphic* g = i < authored ? digits[i].get() : nullptr;
    if (!g && last) {
      // Digits beyond the template's continue its row, one step apart.
      const float k = static_cast<float>(static_cast<int>(i) - static_cast<int>(authored) + 1);
      // With two digits at x 0 and 24 the step is 24, so for 1234 the third digit (i = 2, k = 1)
      // lands at 48 and the fourth (k = 2) at 72.
      const engine::Vector3 at = last->transform().local_position() + step * k;
      g = TMBKilnUIHudGraphic::AddSprite(
          last->transform().parent() ? &last->transform().parent()->object() : object_ptr(),
          TMBFormat("Num{0:D2}", static_cast<int>(i)), 0, 0, last->size.x, last->size.y, last->atlas, "",
          last->depth);
      g->object().set_layer(last->object().layer());
      g->transform().set_local_position(at);
      if (panel) panel->AddGraphic(g);
    }
    if (!g) continue;
    g->SetSpriteName(std::string("Money_Num") + text[i]);
    g->UseNativeSize();
    g->object().SetActive(true);
    visible.push_back(g);
  }
  // Taken once every digit is in place. Entry i belongs to visible[i], so the two lists must stay
  // the same length and order.
  origins.clear();
  for (const auto& g : visible) origins.push_back(g ? g->transform().local_position() : engine::Vector3{});
  startedAt = engine::Time::Current().unscaled_time();
  animating_ = true;
}

void TMBUIEcoPlusEffect::Update() {
  if (!animating_) return;
  const float t =
      std::clamp((engine::Time::Current().unscaled_time() - startedAt) / kRiseSeconds, 0.0f, 1.0f);
  // A quarter sine that fades slowly at first: 1 at t = 0, about 0.71 at t = 0.5 and 0 at t = 1.
  const float alpha = std::sin((1 - t) * std::numbers::pi_v<float> / 2);
  for (size_t i = 0; i < visible.size() && i < origins.size(); ++i)
    if (TMBKilnUIHudGraphic* g = visible[i].get()) {
      // Offset from the recorded origin rather than the current position, so the rise totals 30
      // units at any frame rate.
      g->transform().set_local_position(origins[i] + engine::Vector3(0, 30 * t, 0));
      g->SetTint({1, 1, 1, alpha});
    }
  // Tested after the loop, so the last frame is still drawn at full height and zero opacity.
  if (t >= 1) animating_ = false;
}

}  // namespace tmb
