#pragma once

// The confirmation of an exchange-center offer: the pack, what it brings (gems with their bonuses)
// and its price. Money and hearts are paid with gems through the server, after checking that the
// player holds the price; a player short of gems is asked to go to the gem page instead. Gems are
// bought at the store.

#include <optional>
#include <string>

#include "data/tables/shop_tables.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TMBUIWindowConfirmPurchase
    : public engine::ComponentOf<TMBUIWindowConfirmPurchase, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/ExchangePurchaseConfirm";

  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::ExchangePurchaseConfirm;
  }
  void Confirm() override;

  // What the player sees.
  engine::ui::Text* NameLabel() const { return nameLabel.get(); }
  engine::ui::Text* AmountLabel() const { return amountLabel.get(); }
  engine::ui::Text* DescriptionLabel() const { return descriptionLabel.get(); }
  engine::ui::Text* PriceLabel() const { return priceLabel.get(); }
  engine::ui::Text* GemPriceLabel() const { return gemPriceLabel.get(); }
  engine::ui::Image* GemPriceSprite() const { return gemPriceSprite.get(); }
  const std::optional<TMBCashShopData>& Data() const { return data; }

 private:
  engine::ObjectRef<engine::ui::Image> bigIconSprite, smallIconSprite, gemPriceSprite;
  engine::ObjectRef<engine::ui::Text> nameLabel, amountLabel, descriptionLabel, priceLabel, gemPriceLabel;
  std::optional<TMBCashShopData> data;
};

}  // namespace tmb
