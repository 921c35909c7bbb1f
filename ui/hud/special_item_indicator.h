#pragma once

// The short row of icons beside a cat or a farm, one per special-item buff it carries (a cat can or a
// magic gear); a touch asks for the buffs' tooltip, which tells the first buff's effect and time left.

#include <cstdint>
#include <string>
#include <vector>

#include "core/buffs.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBKilnUIHudGraphic;
class TMBKilnUINavigation;

// Seconds until a buff ends on the server's clock (as the log-in measured it); 0 once it has.
double TMBSpecialItemSecondsLeft(const TMBSpecialItemBuffInfo& buff);

class TMBUISpecialItemIndicator : public engine::ComponentOf<TMBUISpecialItemIndicator> {
 public:
  static constexpr const char* iconAtlas = "TMB_Specialty";
  static constexpr float slotSpacing = 20;
  static constexpr float slotSize = 20;

  // The icon slots in order: the template's children unless set.
  std::vector<engine::ObjectRef<TMBKilnUIHudGraphic>> sprites;

  void Awake() override;

  void Set(const std::vector<TMBSpecialItemBuffInfo>& buffs);
  void OnIconClick();
  const std::vector<TMBSpecialItemBuffInfo>& Buffs() const { return _buffs; }
  // Draws the slots on the overlay and makes each a button asking for the tooltip; once.
  TMBKilnUINavigation* EnableTouch();

 private:
  std::vector<TMBSpecialItemBuffInfo> _buffs;
};

class TMBUISpecialItemTooltip : public engine::ComponentOf<TMBUISpecialItemTooltip> {
 public:
  static constexpr const char* prefabPath = "Prefabs/UI/Inventory/TMBUISpecialItemTooltip";

  engine::ObjectRef<TMBKilnUIHudGraphic> bg, iconSprite, descLabel, remainTimeLabel;
  engine::ObjectRef<TMBKilnUINavigation> navigation;

  // The tooltip's background, icon and two lines on a made object, as its template lays them out; a
  // touch on it closes it. An object that has the tooltip already keeps it.
  static TMBUISpecialItemTooltip* Build(engine::SceneObject* o);

  void Show(const std::vector<TMBSpecialItemBuffInfo*>& buffs);
  void Close();
};

// Puts an indicator beside every cat and farm of the own house that carries buffs, keeps it in step
// with their buffs (gone once they expire) and opens the tooltip its touch asks for; a second touch
// closes it.
class TMBControllerSpecialItemIndicators : public engine::ComponentOf<TMBControllerSpecialItemIndicators> {
 public:
  // Frames between two looks at the buffs.
  static constexpr int refreshFrames = 15;
  // Where an indicator stands from its target's base, in world units: above its right side.
  static constexpr float catOffsetX = 0.45f, catOffsetY = 1.1f;
  static constexpr float farmAboveTop = 0.15f;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void Evt_SpecialItemTooltipShow_Handler(const engine::Vector3& at,
                                          const std::vector<TMBSpecialItemBuffInfo*>& buffs);
  // The indicator beside a cat's or a farm's object; none while it shows no buffs.
  TMBUISpecialItemIndicator* IndicatorOf(const engine::SceneObject* target) const;
  TMBUISpecialItemTooltip* Tooltip() const { return _tooltip.get(); }
  bool TooltipShown() const;
  // Looks at every cat's and farm's buffs now.
  void Refresh();

 private:
  struct Shown {
    engine::ObjectRef<engine::SceneObject> target;
    engine::ObjectRef<TMBUISpecialItemIndicator> indicator;
  };
  void Place(engine::SceneObject* target, std::vector<TMBSpecialItemBuffInfo>& buffs, engine::Vector2 offset,
             std::vector<const engine::SceneObject*>& seen);
  TMBUISpecialItemTooltip* EnsureTooltip();
  std::vector<Shown> _shown;
  engine::ObjectRef<TMBUISpecialItemTooltip> _tooltip;
  TMBGlobalEventRouter* _router = nullptr;
  int _framesToRefresh = 0;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
