#pragma once

// The two windows of the special items, the timed boosts of a cat's experience or a farm's work: the
// purchase confirmation that shows what a shop row's boost does, for how long and at what price and
// buys it; and the target selection that lists the cats or the farms a held boost can go on, shows
// the boost each already carries and applies, replaces or extends it after the player confirms.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/tables/shop_tables.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TMBItemMetaDataBase;
class TMBSpecialItemBuffInfo;
class TMBSpecialItemMetaData;

class TMBUIWindowSpecialItemPurchaseConfirm
    : public engine::ComponentOf<TMBUIWindowSpecialItemPurchaseConfirm, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/SpecialItemPurchaseConfirm";

  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  bool CanConfirm() const override { return canBuy; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::SpecialItemPurchaseConfirm;
  }
  void Confirm() override;

  // What the player sees.
  engine::ui::Text* NameLabel() const { return itemName.get(); }
  engine::ui::Text* AbilityLabel() const { return ability.get(); }
  engine::ui::Text* PeriodLabel() const { return period.get(); }
  engine::ui::Text* CostLabel() const { return cost.get(); }
  engine::ui::Image* AbilityIcon() const { return abilityIcon.get(); }
  engine::ui::Image* CostIcon() const { return costIcon.get(); }
  const std::string& AbilitySpriteName() const { return abilitySprite; }
  const std::string& CostSpriteName() const { return costSprite; }
  bool CanBuy() const { return canBuy; }

 private:
  engine::ObjectRef<engine::ui::Text> itemName, ability, period, cost;
  engine::ObjectRef<engine::ui::Image> itemIcon, abilityIcon, costIcon;
  std::optional<TMBShopData> buyingItem;
  std::string abilitySprite, costSprite;
  bool canBuy = false;
};

class TMBUIWindowSpecialItemTargetSelect
    : public engine::ComponentOf<TMBUIWindowSpecialItemTargetSelect, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/SpecialItemTargetSelect";
  static constexpr float kRowHeight = 96;
  // The item id last given to the window.
  static inline int32_t SelectedSpecialItemId = 0;

  // What a row offers for its target.
  enum class Action { Use, Extend, Replace };
  struct Row {
    engine::ObjectRef<engine::SceneObject> object;
    engine::ObjectRef<engine::ui::Image> icon;
    engine::ObjectRef<engine::ui::Button> select;
    engine::ObjectRef<engine::ui::Text> name, effect, remainTime, selectLabel;
    int64_t guid = 0;
    bool cat = false;
    Action action = Action::Use;
    int32_t existingItemId = 0;
  };

  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::SpecialItemTargetSelect;
  }
  void Confirm() override { OnClickClose(); }

  // The choice a target's buffs lead to, by the first buff of the selected item or of its kind.
  static std::pair<Action, const TMBSpecialItemMetaData*> ChooseAction(
      const TMBSpecialItemMetaData& selected, std::vector<TMBSpecialItemBuffInfo>& buffs, double* expireTime);
  // The question asked before a row's target takes the boost.
  static std::string ConfirmText(const TMBSpecialItemMetaData& selected, const Row& row);

  // What the player sees.
  const std::vector<Row>& Rows() const { return rows; }
  engine::ui::Text* Notice() const { return notice.get(); }
  bool CatListShown() const;
  bool FarmListShown() const;
  void Select(size_t row);

 private:
  void ClearRows();
  void AddRow(const std::string& name, const TMBItemMetaDataBase* tableRow,
              std::vector<TMBSpecialItemBuffInfo>& buffs, int64_t guid, bool cat);
  void UseOn(int64_t guid, bool cat);

  engine::ObjectRef<engine::ui::ScrollRect> catList, farmList;
  engine::ObjectRef<engine::ui::Image> selectedIcon;
  engine::ObjectRef<engine::ui::Text> notice;
  engine::ObjectRef<engine::ui::RectTransform> targetContent;
  std::vector<Row> rows;
  const TMBSpecialItemMetaData* item = nullptr;
};

}  // namespace tmb
