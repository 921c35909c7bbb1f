#pragma once

// Which bonuses apply beside a reward, a price or a farm: a short row of icons, one per special-item
// buff and one per kind of cat whose passive skills are listed, and the tooltip that a touch on it
// opens, one row per bonus with its summed value.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/buffs.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/forward.h"
#include "enums/common.tmb.h"

namespace engine {
class Sprite;
}
namespace tmb {

class TMBGlobalCatSkillContainer;
class TMBKilnUIHudGraphic;
class TMBKilnUINavigation;

class TMBUICatPassiveSkillIndicator : public engine::ComponentOf<TMBUICatPassiveSkillIndicator> {
 public:
  static constexpr int32_t MaximumIcons = 10;
  static constexpr const char* iconAtlas = "TMB_Specialty";
  static constexpr float iconSpacing = 36;
  // The image slots an indicator on a window's canvas shows its icons in.
  static constexpr const char* slotsTemplate = "Prefabs/UI/KilnUI/PassiveSkillIconSlots";

  engine::ObjectRef<TMBKilnUINavigation> navigation;
  std::vector<engine::ObjectRef<TMBKilnUIHudGraphic>> icons;
  std::vector<engine::ObjectRef<engine::ui::Image>> canvasIcons;
  std::set<int32_t> catIds;
  std::optional<std::vector<TMBSpecialItemBuffInfo>> buffs;
  std::optional<std::vector<PassiveType>> passiveTypes;
  std::optional<std::vector<std::string>> additionalInfos;
  int32_t generation = 0;

  TMBUICatPassiveSkillIndicator();
  TMBUICatPassiveSkillIndicator(const TMBUICatPassiveSkillIndicator& o);
  // Without a navigation of its own the indicator sits on a window's canvas: it takes its slots.
  void Awake() override;
  void OnDestroy() override;

  // The overlay form on a made object: its own navigation, `MaximumIcons` icons in a row and a touch
  // on each asking for the tooltip. An object that has the indicator already keeps it.
  static TMBUICatPassiveSkillIndicator* Build(engine::SceneObject* o);
  // The form for a slot on a window's canvas: the window's own image slots, which sort with the window
  // and take touches while it is open (an overlay's would do neither). A slot that has one keeps it.
  static TMBUICatPassiveSkillIndicator* OnCanvas(engine::SceneObject* slot);

  // The tooltip's lines for `types`: each skill's own line with what it adds to `exp` and `money`,
  // whole; an empty line for a kind the house's cats do not have.
  static std::vector<std::string> SkillLines(const TMBGlobalCatSkillContainer& skills,
                                             const std::vector<PassiveType>& types, float exp, float money);

  void Set(const std::vector<TMBSpecialItemBuffInfo>* buffList, const std::vector<PassiveType>* types,
           const std::vector<std::string>* infos);
  void Set(const std::vector<PassiveType>* types, const std::vector<std::string>* infos) {
    Set(nullptr, types, infos);
  }
  // Up to `MaximumIcons` sprite names: the buffs' first, then one per new cat kind among the owners
  // of the player's skills of the listed types.
  std::vector<std::string> CollectIcons();
  void OnClick();
  // The answer to "ShowPassiveSkills", by which a window's frame names the skills of its header.
  void ShowPassiveSkills(std::vector<PassiveType> types) { Set(&types, nullptr); }

 private:
  void TakeCanvasSlots();
  void ClearCanvasSlots();
  // The sprites made for the slots, released with them.
  std::vector<std::shared_ptr<engine::Sprite>> slotSprites_;
};

class TMBUICatPassveSkillTooltipItem : public engine::ComponentOf<TMBUICatPassveSkillTooltipItem> {
 public:
  static constexpr float baseHeight = 164;
  static constexpr float extraLineHeight = 49;
  static constexpr float secondIconLineHeight = 60;

  int32_t firstLineIconCnt_Max = 4;
  int32_t secondLineIconCnt_Max = 3;
  int32_t spritePosOffset_X = -40;
  std::vector<engine::ObjectRef<TMBKilnUIHudGraphic>> sprites;
  engine::ObjectRef<TMBKilnUIHudGraphic> descLabel, remainTimeLabel, additionalDescBg, additionalDescLabel;
  bool isSetInfo = false;
  int32_t _itemHeightOffset = 0;
  engine::Vector3 descLabelPosition, additionalDescBgPosition, additionalDescLabelPosition;
  std::vector<int32_t> _catIds;

  float Height() const { return isSetInfo ? static_cast<float>(_itemHeightOffset) + baseHeight : 0; }

  // Binds the icon atlas to the icons once it is loaded and takes the texts' first places.
  void Prepare();
  void Set(const TMBSpecialItemBuffInfo& buff);
  void Set(PassiveType type, const std::string& additionalInfo);
  void Reset();
  void RepositionIcons();

 private:
  int32_t ShownIcons() const;
  void PlaceTexts(float down);
};

class TMBUICatPassiveSkillTooltip : public engine::ComponentOf<TMBUICatPassiveSkillTooltip> {
 public:
  static constexpr float rowOffset = 55, separatorOffset = 10, backgroundMargin = 20;
  // Its canvas's place among the interface's; over a message window it is drawn above the window.
  static constexpr int sortingOrder = 30;

  std::vector<engine::ObjectRef<TMBUICatPassveSkillTooltipItem>> tooltipItems;
  std::vector<engine::ObjectRef<TMBKilnUIHudGraphic>> seperators;
  engine::ObjectRef<TMBKilnUIHudGraphic> bg;
  engine::ObjectRef<TMBKilnUINavigation> navigation;

  // The tooltip's rows, separators and background in code, as its template lays them out, on a made
  // object; an object that has the tooltip already keeps it.
  static TMBUICatPassiveSkillTooltip* Build(engine::SceneObject* o);

  void Show(const std::vector<TMBSpecialItemBuffInfo*>* buffList, const std::vector<PassiveType>* types,
            const std::vector<std::string>* infos);
  void Show(const std::vector<PassiveType>* types, const std::vector<std::string>* infos) {
    Show(nullptr, types, infos);
  }
  void Close();
  // The background's height as laid out by the last Show.
  float BackgroundHeight() const { return backgroundHeight_; }

 private:
  float backgroundHeight_ = backgroundMargin;
};

// Gives the object factory its passive-skill indicator and the cat-skill controller its tooltip.
void InstallPassiveSkillWidgets();

}  // namespace tmb
