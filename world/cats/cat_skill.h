#pragma once

// The cats' passive skills and daily gifts: keeps the game context's passive-skill registry in step
// with the player's cat records, and collects a cat's daily gift when the player touches it in the
// own house, and opens or closes the passive-skill tooltip the bonus indicators ask for.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace tmb {

class TMBCatAI;
class TMBCatProperty;
class TMBGlobalCatSkillContainer;
class TMBGlobalEventRouter;
class TMBSpecialItemBuffInfo;

class TMBControllerCatSkill : public engine::ComponentOf<TMBControllerCatSkill> {
 public:
  static constexpr const char* skillTooltipPrefabPath = "Prefabs/UI/Cat/TMBUICatPassiveSkillTooltip";
  static constexpr const char* giftTouchSound = "Sounds/sfx/SFX_BtnClick_P4";

  // The tooltip is drawn by the interface above the house: start-up gives the controller the means
  // to finish a made tooltip, find the window it opens over, show it there and close it.
  struct TooltipSeams {
    static inline TMBSeam<bool(engine::SceneObject* made)> build{"TMBControllerCatSkill.tooltip.build"};
    static inline TMBSeam<engine::SceneObject*()> ownerWindow{"TMBControllerCatSkill.tooltip.ownerWindow"};
    static inline TMBSeam<void(engine::SceneObject* tooltip, engine::SceneObject* owner, engine::Vector3 at,
                               const std::vector<TMBSpecialItemBuffInfo*>&, const std::vector<int32_t>&,
                               const std::vector<std::string>&)>
        show{"TMBControllerCatSkill.tooltip.show"};
    static inline TMBSeam<void(engine::SceneObject* tooltip)> close{"TMBControllerCatSkill.tooltip.close"};
  };

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void Evt_CatPropertyAdded_Handler(TMBCatProperty* record);
  void Evt_CatPropertiesCleared_Handler();
  void Evt_CatLevelChanged_Handler(TMBCatProperty* record);
  void Evt_CatTouched_Handler(TMBCatAI* cat);
  void Evt_CatPassiveSkillTooltipShow_Handler(const engine::Vector3& at,
                                              const std::vector<TMBSpecialItemBuffInfo*>& buffs,
                                              const std::vector<int32_t>& passiveTypes,
                                              const std::vector<std::string>& additionalInfos);
  engine::SceneObject* Tooltip() const { return _tooltip.get(); }
  bool TooltipShown() const;

 private:
  TMBGlobalCatSkillContainer* Skills();
  void AddMaxLevelSkill(const TMBCatProperty& record);
  // Made once, under the interface camera, hidden; none until the interface is there.
  engine::SceneObject* EnsureTooltip();
  void CloseTooltip();
  engine::ObjectRef<engine::SceneObject> _tooltip, _tooltipWindow;
  bool _tooltipHasWindow = false;
  TMBGlobalCatSkillContainer* _skillContainer = nullptr;
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
