#pragma once

// The bistro's full-screen windows: their common base (the bistro atlas's sprites cached per window,
// product icons, the order-state icons), and the menu window, the list of a bistro's menus. In the own
// house it lists every menu that can be open, with its stock for the day, reward, remaining opening
// or sale period, lock and gem price; a tap on an open menu shows its orders, on a menu for sale buys
// it. In a friend's house it lists the friend's open menus, each with whether the player can order it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "data/state/bistro_container.h"
#include "engine/handle.h"
#include "engine/resources.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/kiln_full_screen_window.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class TMBProductMetaData;

class TMBKilnUIBistroFullScreenWindow : public TMBKilnUIFullScreenWindow {
 public:
  static constexpr const char* BistroAtlas = "UI/Atlas/TMB_Bistro";
  static constexpr const char* CommonAtlas = "UI/Atlas/TMB_Common";

  TMBKilnUIBistroFullScreenWindow() = default;
  TMBKilnUIBistroFullScreenWindow(const TMBKilnUIBistroFullScreenWindow& o) : TMBKilnUIFullScreenWindow(o) {}

  std::string TitleAtlas() const override { return "TMB_Bistro"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }
  void OnDestroy() override;

  static TMBGlobalBistroContainer* Bistro();
  static TMBGlobalEventRouter* Router();
  static std::string Local(const std::string& key);
  // The sprite name of the player's order state in a friend's bistro: `menu` for the menu window's
  // icons, else the order window's; empty for none.
  static std::string StatusIcon(MyOrderState state, bool menu);
  // Deactivates and destroys every child of `rows`.
  static void ResetRows(engine::ui::RectTransform* rows);

  std::shared_ptr<engine::Sprite> BistroSprite(const std::string& name, bool sliced = false);
  // Fetched once per window: "Sliced/" for sliced sprites, then the atlas path, "/" and the name.
  std::shared_ptr<engine::Sprite> CachedSprite(const std::string& atlas, const std::string& name,
                                               bool sliced);
  // The parent's child image of that name (made as a square of `size` at (x, y) when there is none)
  // showing the sprite, enabled only when there is one.
  engine::ui::Image* Icon(engine::SceneObject* parent, const std::string& name,
                          const std::shared_ptr<engine::Sprite>& sprite, float x, float y, float size);
  // A product's icon from its item atlas; from the atlas's icon source when the built-in atlases lack it.
  void ShowProduct(engine::ui::Image* image, const TMBProductMetaData& product, bool useOriginalSize,
                   float originalSizeScale);
  // The sale bonus's sprite: bells, gems or experience.
  std::shared_ptr<engine::Sprite> SellBonusSprite(const TMBProductMetaData& product);
  size_t CachedSpriteCount() const { return sprites.size(); }

 protected:
  std::map<std::string, std::shared_ptr<engine::Sprite>> sprites;

 private:
  void ApplyProduct(engine::ui::Image* image, const std::string& atlas, const std::string& icon,
                    const std::shared_ptr<engine::Sprite>& sprite, bool useOriginalSize, float scale,
                    engine::Vector2 authored);
};

class TMBUIFSWindowBistroMenu
    : public engine::ComponentOf<TMBUIFSWindowBistroMenu, TMBKilnUIBistroFullScreenWindow> {
 public:
  static constexpr int kTabCount = 4;
  static constexpr float MenuRowHeight = 124;
  static const std::array<const char*, kTabCount>& TabCaptions();
  // The tab the window was on when last closed with its close button, for as long as the game runs.
  static int& lastTab();
  // Whether a menu's row shows under a tab.
  static bool ShowsUnderTab(const TMBBistroMenuMetaData& menu, int tab);

  TMBUIFSWindowBistroMenu();
  TMBUIFSWindowBistroMenu(const TMBUIFSWindowBistroMenu& o);

  std::shared_ptr<engine::ui::Font> menuStatusFont;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnClickClose() override;

  void OnOpen();
  void SelectTab(int index);
  void Refresh();
  void UpdateClock();
  void BuyMenu(const TMBBistroMenuPtr& entry);
  // The requirement of a locked menu, colour markup unconverted.
  static std::string LockedText(const TMBBistroMenuEntry& entry);
  // The menu entries listed under the selected tab, in row order.
  std::vector<TMBBistroMenuPtr> ListedMenus() const;

  // ---- what the player sees ----
  int SelectedTabIndex = 0;
  engine::ui::Button* TabButton(int tab) const;
  engine::ui::Text* Countdown() const { return reopenTime.get(); }
  // The rows, top first ("Menu" followed by the menu id).
  std::vector<engine::SceneObject*> Rows() const;
  engine::SceneObject* Row(int32_t menuId) const;

 private:
  void Build();
  void OnDialogClosed(engine::SceneObject* owner);
  void AddMenu(const TMBBistroMenuPtr& entry, const TMBProductMetaData& product, bool own,
               const std::string& friendId, int32_t level, int index);

  std::array<engine::ObjectRef<engine::ui::Button>, kTabCount> tabs;
  engine::ObjectRef<engine::ui::RectTransform> rows;
  engine::ObjectRef<engine::ui::ScrollRect> list;
  engine::ObjectRef<engine::ui::Text> reopenTime;
  float nextTick = 0;
  bool built_ = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
