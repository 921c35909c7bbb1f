#pragma once

// The small windows around a purchase: the notice that a special item was bought, which leads to the
// inventory's special page; the notice that a piece is too large for the free room space; the gem fruit
// offer with its switch that hides the fruit's icon; and the question before a decoration or a room
// theme is bought again, showing its eco points and its price after the cats' skills.

#include <optional>
#include <string>

#include "data/tables/shop_tables.h"
#include "engine/math.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/compose_templates.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TMBUIWindowBuySucceeded : public engine::ComponentOf<TMBUIWindowBuySucceeded, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/ItemBuySucceeded";
  static constexpr int kSpecialTab = 3;

  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ReuseAfterClose() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::ItemBuySucceeded;
  }
  void Confirm() override;
};

class TMBUIWindowDeployConstraint
    : public engine::ComponentOf<TMBUIWindowDeployConstraint, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/DeployConstraint";

  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::DeployConstraint;
  }
  void Confirm() override { OnClickClose(); }

  // What the player sees.
  engine::ui::Text* NameLabel() const { return itemName.get(); }
  engine::ui::Text* RequirementLabel() const { return requirement.get(); }
  engine::ui::Text* AvailableLabel() const { return available.get(); }

 private:
  engine::ObjectRef<engine::ui::Text> itemName, requirement, available;
  engine::ObjectRef<engine::ui::Image> icon;
};

class TMBUIWindowGemFruitAlert
    : public engine::ComponentOf<TMBUIWindowGemFruitAlert, TMBKilnUIPurchaseOfferWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/GemFruitAlert";

  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::GemFruitAlert;
  }
  void Confirm() override;

  // The store product the offer buys: the gem fruit's row of the cash shop table for this platform,
  // none without it. Only that product: the table's order is the server's, and its other period
  // products (the monthly pass) are no gem fruit.
  static const TMBCashShopData* Offer();
  static const TMBCashShopData* Offer(const TMBGlobalCashShopMetaData& table);

  engine::ui::Toggle* HideIconToggle() const { return hideIcon.get(); }

 private:
  engine::ObjectRef<engine::ui::Toggle> hideIcon;
};

class TMBUIWindowRePurchase : public engine::ComponentOf<TMBUIWindowRePurchase, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/RePurchase";
  static constexpr engine::Color Ink{70.0f / 255.0f, 30.0f / 255.0f, 0.0f, 1.0f};

  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  bool CanConfirm() const override { return canBuy; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::RePurchase;
  }
  void Confirm() override;
  void Dismiss() override;

  // What the player sees.
  engine::ui::Text* NameLabel() const { return itemName.get(); }
  engine::ui::Text* EcoLabel() const { return eco.get(); }
  engine::ui::Text* CostLabel() const { return cost.get(); }
  engine::ui::Image* CostIcon() const { return costIcon.get(); }
  bool CostInGems() const { return gems; }
  bool CanBuy() const { return canBuy; }

 private:
  engine::ObjectRef<engine::ui::Text> itemName, eco, cost, prompt;
  engine::ObjectRef<engine::ui::Image> decorationIcon, themeIcon, costIcon;
  std::optional<TMBShopData> buyingItem;
  // The shop table's own row, which the shop controller is handed on confirm.
  TMBShopData* buyingRow = nullptr;
  bool canBuy = false;
  bool gems = false;
};

}  // namespace tmb
