#pragma once

// The cats' passive skills and daily gifts: keeps the game context's passive-skill registry in step
// with the player's cat records, and collects a cat's daily gift when the player touches it in the
// own house.

#include <string>

#include "engine/component.h"

namespace tmb {

class TMBCatAI;
class TMBCatProperty;
class TMBGlobalCatSkillContainer;
class TMBGlobalEventRouter;

class TMBControllerCatSkill : public engine::ComponentOf<TMBControllerCatSkill> {
 public:
  static constexpr const char* skillTooltipPrefabPath = "Prefabs/UI/Cat/TMBUICatPassiveSkillTooltip";
  static constexpr const char* giftTouchSound = "Sounds/sfx/SFX_BtnClick_P4";

  std::string TypeName() const override { return "TMBControllerCatSkill"; }
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Evt_CatPropertyAdded_Handler(TMBCatProperty* record);
  void Evt_CatPropertiesCleared_Handler();
  void Evt_CatLevelChanged_Handler(TMBCatProperty* record);
  void Evt_CatTouched_Handler(TMBCatAI* cat);

 private:
  TMBGlobalCatSkillContainer* Skills();
  void AddMaxLevelSkill(const TMBCatProperty& record);
  TMBGlobalCatSkillContainer* _skillContainer = nullptr;
  TMBGlobalEventRouter* _router = nullptr;
};

}  // namespace tmb
