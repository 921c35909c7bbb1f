#pragma once

// The window that raises a farm by one level: the farm's name and level, its slots now and after,
// the player level needed, and the two ways to pay (money or gems). A paid upgrade sends one
// request, hangs a short bar over the farm, which takes no touches until the bar ends, and closes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/seam.h"
#include "core/subscriptions.h"
#include "data/state/reckonings.h"
#include "engine/ui/forward.h"
#include "enums/common.tmb.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TMBFurnitureBase;
class TMBGlobalEventRouter;
class TMBGlobalCatSkillContainer;

class TMBUIWindowUpgrade : public engine::ComponentOf<TMBUIWindowUpgrade, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/Upgrade";
  // The skill that lowers an upgrade's money price; the price is reckoned as the server charges it
  // (reckon::UpgradeMoneyPrice, data/state/reckonings.h).
  static constexpr PassiveType kUpgradeSkill = reckon::kUpgradeSkill;

  struct Seams {
    // Shows the cats' passive skill indicator on `slot` with one line for each skill, or hides it when
    // there are none; the indicator lives with the head-up display's widgets.
    static inline TMBSeam<void(engine::SceneObject* slot, const std::vector<PassiveType>& skills,
                               const std::vector<std::string>& lines)>
        showSkillIndicator{"TMBUIWindowUpgrade.showSkillIndicator"};
  };

  engine::ObjectRef<engine::ui::Image> icon;
  engine::ObjectRef<engine::SceneObject> skillIndicator;
  engine::ObjectRef<engine::ui::Text> nameLabel, currentLevel, nextLevel, levelCaption, requiredLevelLabel,
      gemCost, moneyCost;
  engine::ObjectRef<engine::ui::Button> gemButton, moneyButton;
  engine::ObjectRef<TMBFurnitureBase> furniture;
  int32_t requiredMoney = 0, requiredCash = 0;

  void Awake() override;
  void OnDestroy() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::Upgrade;
  }
  void Confirm() override { OnClickClose(); }

  void UpdateInfo(int32_t);
  void OnClickMoneyOpen();
  void OnClickGemOpen();
  void OnUpgradeHandler(int32_t useCash);

  // What the skill indicator shows: whether it is on, and its line.
  bool SkillShown() const { return skillShown_; }
  const std::string& SkillLine() const { return skillLine_; }

 private:
  void ShowSkill(int32_t fullPrice);

  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
  bool skillShown_ = false;
  std::string skillLine_;
};

}  // namespace tmb
