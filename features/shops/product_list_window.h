#pragma once

// The farm's products to choose from when the player fills a farm slot (or all of them): production
// cards with the work time, the price, the ingredients, the count held and the level lock. A product
// whose needs are covered goes to the farm; otherwise the need-ingredient window says what is missing.
// The window is made once and kept; each touch of a farm slot shows that farm's products.

#include <memory>
#include <optional>
#include <string>

#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/kiln_full_screen_window.h"

namespace tmb {

class TMBCatalogSpotlight;
class TMBFurnitureFarm;
class TMBKilnUIShopFloor;
class TMBProductMetaData;

class TMBUIFSWindowProductList
    : public engine::ComponentOf<TMBUIFSWindowProductList, TMBKilnUIFullScreenWindow> {
 public:
  static constexpr const char* Identifier = "TMBUIFSWindowProductList";
  // The name the tutorial knows the first card's choice by.
  static constexpr const char* TutorialChoiceName = "TMBUIProductListItem_New(Clone)0";

  // What the window asks of the tutorial, which fills these when it exists.
  static inline TMBSeam<bool()> tutorialExists{"TMBUIFSWindowProductList.tutorialExists"};
  static inline TMBSeam<bool()> isProductionSelectionStep{
      "TMBUIFSWindowProductList.isProductionSelectionStep"};
  static inline TMBSeam<void(engine::SceneObject* window, const std::string& name)> onUIButtonClick{
      "TMBUIFSWindowProductList.onUIButtonClick"};
  static inline TMBSeam<void(engine::ui::RectTransform* target)> presentProductionTutorial{
      "TMBUIFSWindowProductList.presentProductionTutorial"};

  TMBUIFSWindowProductList();
  TMBUIFSWindowProductList(const TMBUIFSWindowProductList& o);
  ~TMBUIFSWindowProductList() override;
  std::string TitleAtlas() const override { return "TMB_Product"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }
  bool DestroyOnClose() const override { return false; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

  void Evt_FarmSlotTouched_Handler(TMBFurnitureFarm* farm, bool all);
  void SelectProduct(const TMBProductMetaData* product);
  void UpdateTutorialInput();

  // What the player sees.
  TMBKilnUIShopFloor* Catalog() const { return catalog.get(); }
  TMBFurnitureFarm* Farm() const { return farm.get(); }
  bool ChoiceAll() const { return choiceAll; }

 private:
  void Build();

  engine::ObjectRef<TMBFurnitureFarm> farm;
  engine::ObjectRef<engine::ui::RectTransform> catalogHost;
  TMBGlobalEventRouter* router = nullptr;
  bool choiceAll = false;
  engine::ObjectRef<TMBKilnUIShopFloor> catalog;
  engine::ObjectRef<engine::ui::Button> headerClose, footerClose;
  std::unique_ptr<TMBCatalogSpotlight> shade;
  TMBSubscriptions subscriptions_;
  bool built_ = false;
};

}  // namespace tmb
