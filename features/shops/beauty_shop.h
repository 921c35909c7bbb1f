#pragma once

// The beauty shop: one of the player's cats on a turnable preview, four tabs of body parts, the
// decorations of the chosen part on sale, and a basket of what the preview wears beyond the cat's own
// with its totals. Buy sends one request that buys and puts on the whole basket; Reset puts the
// preview back to what the cat wears.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/subscriptions.h"
#include "data/tables/shop_tables.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"
#include "enums/common.tmb.h"
#include "features/quests/shortcut.h"
#include "features/shops/shop_icons.h"
#include "ui/windows/framework/kiln_full_screen_window.h"

namespace engine {
class SceneObject;
class Sprite;
}  // namespace engine

namespace tmb {

class TMBCatProperty;
class TMBGlobalEventRouter;
class TMBUICatDragRotator;

// Whether a body part has new decorations on sale, for the tab badges.
class TMBBeautyShopNewItemFinder {
 public:
  static bool Find(CatDecoPartType part);
  static bool FindHead() { return Find(CATDECO_PARTTYPE_HEAD); }
  static bool FindFace() { return Find(CATDECO_PARTTYPE_FACE); }
  static bool FindFront() { return Find(CATDECO_PARTTYPE_FRONT); }
  static bool FindBack() { return Find(CATDECO_PARTTYPE_BACK); }
};

class TMBUIFSWindowBeautyShop
    : public engine::ComponentOf<TMBUIFSWindowBeautyShop, TMBKilnUIFullScreenWindow>,
      public TMBShortCutWindow {
 public:
  static constexpr int kTabCount = 4;
  static constexpr float RowHeight = 120;
  static constexpr const char* Identifier = "TMBUIFSWindowBeautyShop";
  static const std::array<CatDecoPartType, kTabCount>& tabOrders();
  static const std::vector<PassiveType>& HeaderSkills();

  TMBUIFSWindowBeautyShop();
  TMBUIFSWindowBeautyShop(const TMBUIFSWindowBeautyShop& o);
  std::string TitleAtlas() const override { return "TMB_Beauty"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  void OnOpen();
  void ChangeCat(int step);
  void SelectCatById(int32_t catId);
  void SelectTab(int index);
  engine::ui::RectTransform* LocateItem(int32_t itemId);
  void Refresh();
  void OnBuy();
  void OnRollBack();

  // What the shortcuts use.
  bool SelectShortcutTab(int tab, int subTab) override;
  void SelectShortcutCat(int32_t catId) override { SelectCatById(catId); }
  engine::SceneObject* LocateShortcutItem(int32_t id, bool highlight) override;

  // What the player sees.
  int SelectedTabIndex = 0;
  CatDecoPartType currentCatDecoPartType() const;
  const std::shared_ptr<TMBCatProperty>& SelectedCat() const { return _selectedCatProperty; }
  const TMBCatProperty* PreviewRecord() const;
  const std::vector<TMBShopData>& WishList() const { return _wishList; }
  engine::ui::Button* TabButton(int tab) const;
  // The tab's badge as it shows: "Selected/New" on the selected tab, "New" on the others.
  bool TabBadge(int tab) const;
  // The list's rows and the basket's rows, in order.
  std::vector<engine::SceneObject*> Rows() const;
  std::vector<engine::SceneObject*> BasketRows() const;
  engine::SceneObject* Row(int32_t itemId) const;
  engine::ui::Text* NameLabel() const { return nameLabel.get(); }
  engine::ui::Text* TotalMoneyLabel() const { return totalMoney.get(); }
  engine::ui::Text* TotalCashLabel() const { return totalCash.get(); }
  engine::ui::Button* BuyControl() const { return buyBtn.get(); }
  engine::ui::Button* ResetControl() const { return rollbackBtn.get(); }
  engine::ui::Button* CloseControl() const { return closeBtn.get(); }
  engine::ui::Button* NextCatControl() const { return nextCatBtn.get(); }
  engine::ui::RawImage* CatTexture() const { return catTexture.get(); }
  TMBUICatDragRotator* Rotator() const { return rotator.get(); }
  int32_t TotalGameMoney() const { return _totalGameMoney; }
  int32_t TotalCash() const { return _totalCash; }

 private:
  void Build();
  void AddOffer(const TMBShopData& row, int index, bool worn);
  void UpdateWishList(const TMBCatProperty& preview);
  void UpdateTotalLabels();
  void ShowIcon(engine::SceneObject* row, int32_t itemId);
  void Equip(int32_t itemId);
  void Unequip(int32_t itemId);
  void OnCatDecoChanged(int64_t cuid);
  void OnPacketReceived(int32_t id);
  void TurnPreview(bool back);
  bool PreviewDiffers() const;
  engine::SceneObject* PreviewObject() const;
  engine::Routine IdleMotion(float wait);

  std::array<engine::ObjectRef<engine::ui::Button>, kTabCount> tabs;
  std::array<engine::ObjectRef<engine::SceneObject>, kTabCount> tabBadges, selectedTabBadges;
  TMBShopIconCache icons;
  std::vector<TMBShopData> _wishList;
  TMBGlobalEventRouter* _router = nullptr;
  std::shared_ptr<TMBCatProperty> _selectedCatProperty;
  int32_t _selectedCatIndex = 0;
  int32_t _totalGameMoney = 0, _totalCash = 0;
  engine::ObjectRef<engine::ui::RawImage> catTexture;
  engine::ObjectRef<TMBUICatDragRotator> rotator;
  engine::ObjectRef<engine::ui::Text> nameLabel, totalMoney, totalCash;
  engine::ObjectRef<engine::ui::Button> buyBtn, rollbackBtn, closeBtn, prevCatBtn, nextCatBtn;
  engine::ObjectRef<engine::ui::RectTransform> rows, wishlist;
  engine::ObjectRef<engine::ui::ScrollRect> list;
  TMBSubscriptions subscriptions_;
  bool built_ = false;
};

}  // namespace tmb
