#pragma once

// Selling pieces of one inventory row for money: the item, a quantity slider with minus and plus,
// what the sale brings and, for farm products, their bonus. It opens offering every piece; confirming
// sends the sale and closes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/state/inventory.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/forward.h"
#include "enums/common.tmb.h"
#include "ui/windows/framework/message_window.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBUICatPassiveSkillIndicator;

class TMBUIWindowSellItem : public engine::ComponentOf<TMBUIWindowSellItem, TMBKilnUIMessageWindow> {
 public:
  static const std::vector<PassiveType>& PriceSkills();
  // The template's measures: the dialog, and the lower one with the content lifted for products.
  static constexpr engine::Vector2 kDimension{520, 470};
  static constexpr float kProductHeight = 430;
  static constexpr float kProductContentOffset = 20;
  static constexpr float kPriceShiftWithBonus = 74;

  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::SellItem;
  }
  bool ReuseAfterClose() const override { return false; }
  bool ShowMessageBody() const override { return false; }
  bool CanConfirm() const override { return sellCnt > 0; }

  void Awake() override;
  // data[0]: the inventory row (a shared `TMBInventoryViewData`).
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Confirm() override;

  void SetQuantity(int value);
  bool UsesSingleGuid() const;
  int SellCnt() const { return sellCnt; }

  // What the player sees.
  engine::ui::Slider* Slider() const { return slider.get(); }
  engine::ui::Button* Minus() const { return minus.get(); }
  engine::ui::Button* Plus() const { return plus.get(); }
  engine::ui::Text* ItemName() const { return itemName.get(); }
  engine::ui::Text* Quantity() const { return quantity.get(); }
  engine::ui::Text* Price() const { return price.get(); }
  engine::ui::Text* Bonus() const { return bonus.get(); }
  int UnitPrice() const { return unitPrice; }
  TMBUICatPassiveSkillIndicator* SkillIndicator() const { return skillIndicator.get(); }
  int UnitBonus() const { return unitBonus; }

 private:
  void Build();

  engine::ObjectRef<engine::ui::Image> itemImage, bonusImage;
  engine::ObjectRef<engine::ui::Text> itemName, quantity, price, bonus, notice;
  engine::ObjectRef<engine::SceneObject> bonusBackground;
  engine::ObjectRef<engine::ui::Slider> slider;
  engine::ObjectRef<engine::ui::Button> minus, plus;
  engine::ObjectRef<TMBUICatPassiveSkillIndicator> skillIndicator;
  std::shared_ptr<TMBInventoryViewData> sale;
  int unitPrice = 0;
  int unitBonus = 0;
  engine::ObjectRef<engine::ui::RectTransform> saleContent;
  engine::Vector2 contentPosition, pricePosition;
  float fullHeight = kDimension.y;
  int sellCnt = 0;
  bool built_ = false;
};

}  // namespace tmb
