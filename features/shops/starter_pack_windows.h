#pragma once

// The starter pack, a one-time store offer for new players of gems, a cat and a bistro menu: the
// window that shows what the pack holds and its price, and the question that starts the store
// purchase. Both close once the player holds the pack's flag, which is how a finished purchase ends
// them.

#include <string>

#include "core/subscriptions.h"
#include "data/tables/shop_tables.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/compose_templates.h"

namespace tmb {

// The pack's cash shop row for the running platform's store, none without one.
const TMBCashShopData* TMBStarterPackOffer();
// The pack's price as the platform's store shows it: dollars on an iPhone, won elsewhere.
std::string TMBStarterPackPrice(double price, bool iPhone);

class TMBUIWindowStarterPack
    : public engine::ComponentOf<TMBUIWindowStarterPack, TMBKilnUIPurchaseOfferWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/StarterPack";

  void Awake() override;
  void OnDestroy() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool CanConfirm() const override { return offer != nullptr; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::StarterPack;
  }
  void Confirm() override;
  void FlagSet(int32_t code);

  // What the player sees.
  engine::ui::Text* PriceLabel() const { return price.get(); }
  engine::ui::Text* CatNameLabel() const { return catName.get(); }
  engine::ui::Text* BistroNameLabel() const { return bistroName.get(); }
  engine::ui::Image* CatIcon() const { return catIcon.get(); }
  engine::ui::Image* BistroIcon() const { return bistroIcon.get(); }

 private:
  engine::ObjectRef<engine::ui::Text> price, catName, bistroName;
  engine::ObjectRef<engine::ui::Image> catIcon, bistroIcon;
  const TMBCashShopData* offer = nullptr;
  TMBSubscriptions flagSubscription_;
};

class TMBUIWindowStarterPackAskPurchase
    : public engine::ComponentOf<TMBUIWindowStarterPackAskPurchase, TMBKilnUIPurchaseOfferWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/StarterPackAskPurchase";

  void Awake() override;
  void OnDestroy() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool CanConfirm() const override { return offer != nullptr; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::StarterPackAskPurchase;
  }
  void Confirm() override;
  void FlagSet(int32_t code);

  engine::ui::Text* PriceLabel() const { return price.get(); }
  engine::ui::Text* DescriptionLabel() const { return description.get(); }

 private:
  engine::ObjectRef<engine::ui::Text> price, description;
  const TMBCashShopData* offer = nullptr;
  TMBSubscriptions flagSubscription_;
};

}  // namespace tmb
