#pragma once

// The dress-up screen: a turnable preview of one of the player's cats, its name, four scrolling lists
// of the decorations the player owns (head, face, front, back) and a balloon with one of the cat's
// lines. Items are tried on the preview; the apply button dresses the real cat with one request and
// the reset button takes the preview back to what the cat wears.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "data/state/inventory.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"

namespace engine {
class SceneObject;
class Sprite;
}  // namespace engine

namespace tmb {

class TMBCatMakeupHandler;
class TMBCatProperty;
class TMBGlobalEventRouter;
class TMBUICatDragRotator;
class TMBUICatRotator;

class TMBUIMakeupItem : public engine::ComponentOf<TMBUIMakeupItem> {
 public:
  static constexpr int DigitCount = 2;

  void Build(float height);
  void Set(const TMBInventoryViewData& entry, bool marked);
  void Clear();
  void SetMarked(bool marked);
  int32_t ItemId() const { return hasData ? data.itemId : 0; }
  bool Marked() const;
  // The number shown, empty when the count group is hidden.
  std::string CountShown() const;
  engine::ui::Button* Control() const { return button.get(); }

 private:
  void ShowCount(int32_t n);
  engine::ObjectRef<engine::ui::Image> icon;
  engine::ObjectRef<engine::SceneObject> selection, count;
  engine::ObjectRef<engine::ui::Button> button;
  engine::ObjectRef<engine::ui::Text> countDigits;
  std::shared_ptr<engine::Sprite> itemSprite;
  int32_t binding = 0;
  TMBInventoryViewData data;
  bool hasData = false;
};

class TMBUIMakeupItemList : public engine::ComponentOf<TMBUIMakeupItemList> {
 public:
  int32_t decoPartType = 0;
  float itemSpacing = 120;
  int32_t visiblePoolSize = 6;

  void Build(engine::ui::ScrollRect* scroll);
  void UpdateList(const std::vector<TMBInventoryViewData>& entries, int32_t wornItem);
  void Select(int32_t itemId, bool equip);
  void BindVisibleRows();

  const std::vector<TMBInventoryViewData>& Entries() const { return data; }
  int32_t EquippedItem() const { return equippedItem; }
  // The bound row of an item, or none.
  TMBUIMakeupItem* RowOf(int32_t itemId) const;
  engine::ui::ScrollRect* Scroll() const { return scroll.get(); }

 private:
  engine::ObjectRef<engine::ui::ScrollRect> scroll;
  std::vector<TMBInventoryViewData> data;
  std::vector<engine::ObjectRef<TMBUIMakeupItem>> rows;
  int32_t equippedItem = 0;
  int32_t firstVisible = -1;
};

class TMBUIMakeup : public engine::ComponentOf<TMBUIMakeup> {
 public:
  // The screen made in code on its own modal canvas; Open shows it on the house's cats.
  static TMBUIMakeup* Create();
  static TMBUIMakeup* Current() { return current_.get(); }

  static constexpr const char* kIdleRoutine = "IdleMotion";
  // The balloon's entrance as a line shows.
  static constexpr const char* BalloonClip = "bottomleft-textbubble-delay";
  static constexpr const char* BalloonClipPath = "UI/anims/TextBubbleDelay";

  void Awake() override;
  void OnDestroy() override;
  void OnEnable() override;
  void OnDisable() override;

  void Open();
  void SelectLeftCat();
  void SelectRightCat();
  void OnApply();
  void OnReset();
  void OnClickClose();
  void OnClose();

  const std::shared_ptr<TMBCatProperty>& SelectedCat() const { return selectedCatProperty; }
  // The preview's record: what the player tries on.
  const TMBCatProperty* PreviewRecord() const;
  bool PreviewDiffers() const;
  TMBUIMakeupItemList* List(int32_t part) const;
  engine::ui::Button* ApplyControl() const { return applyBtn.get(); }
  engine::ui::Button* ResetControl() const { return rollbackBtn.get(); }
  engine::ui::Button* LeftControl() const { return leftBtn.get(); }
  engine::ui::Button* RightControl() const { return rightBtn.get(); }
  engine::ui::Button* CloseControl() const { return closeBtn.get(); }
  engine::ui::Text* NameLabel() const { return nameLabel.get(); }
  engine::ui::Text* Balloon() const { return balloonText.get(); }
  engine::SceneObject* BalloonObject() const { return balloon.get(); }
  engine::ui::RawImage* CatTexture() const { return catTexture.get(); }
  TMBUICatDragRotator* Rotator() const { return rotator.get(); }
  // The buttons that turn the preview while held: 0 to the left, 1 to the right.
  TMBUICatRotator* RotateButton(int side) const {
    return side == 0 || side == 1 ? rotateButtons[static_cast<size_t>(side)].get() : nullptr;
  }

 private:
  void ChangeCat();
  void Refresh();
  void UpdateButtons();
  void ShowLine();
  void HideBalloons();
  engine::SceneObject* PreviewObject() const;
  TMBCatMakeupHandler* Makeup() const;
  engine::Routine HideBalloonsLater();
  // Now and then the preview shows off what it wears: at once when the screen shows, then every 10 to
  // 30 s.
  engine::Routine IdleMotion(float wait);
  void Evt_InventoryUpdated();
  void Evt_EquipPreviewItem(int32_t itemId);
  void Evt_UnequipPreviewItem(int32_t itemId);
  void Evt_CatDecoChanged(int64_t cuid);

  engine::ObjectRef<engine::ui::Text> nameLabel, balloonText;
  engine::ObjectRef<engine::ui::RawImage> catTexture;
  std::array<engine::ObjectRef<TMBUIMakeupItemList>, 4> lists;
  engine::ObjectRef<TMBUICatDragRotator> rotator;
  std::array<engine::ObjectRef<TMBUICatRotator>, 2> rotateButtons;
  float idleDelay = 0;
  engine::ObjectRef<engine::SceneObject> balloon;
  engine::ObjectRef<engine::ui::Button> applyBtn, rollbackBtn, leftBtn, rightBtn, closeBtn;
  TMBGlobalEventRouter* router = nullptr;
  std::shared_ptr<TMBCatProperty> selectedCatProperty;
  int32_t selectedCatIndex = 0;
  std::vector<TMBInventoryViewData> inventoryViewDatas;
  bool opened = false;
  TMBSubscriptions subscriptions_;
  static inline engine::ObjectRef<TMBUIMakeup> current_;
};

}  // namespace tmb
