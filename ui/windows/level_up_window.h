#pragma once

// The congratulation on a new level: the level, its rewards (the heart, money and gems of the level
// table) and the rooms and items the level opens, as a horizontal list of cards.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TMBUILevelUpNewArrivalLoader {
 public:
  enum class Types : int32_t { Room = 0, Item = 2 };
};

using TMBLevelUpArrival = std::pair<TMBUILevelUpNewArrivalLoader::Types, int32_t>;

class TMBUILevelUpPopupNewArrivalListLoader {
 public:
  // Rooms whose limit level is `level` (the scan stops at the first missing room), then the products,
  // free bistro menus on sale, and shop decorations, room themes and cat decorations of that level.
  static std::vector<TMBLevelUpArrival> GetArrivals(int32_t level);
};

class TMBUIWindowLevelUp : public engine::ComponentOf<TMBUIWindowLevelUp, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/LevelUp";
  static constexpr const char* LevelUpSound = "Sounds/sfx/SFX_LevelUp";

  TMBUIWindowLevelUp() { _identifier = "LevelUp"; }
  void Awake() override;
  void OnEnable() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::LevelUp;
  }
  void Confirm() override { OnClickClose(); }

  static std::vector<TMBLevelUpArrival> GetArrivals(int32_t level) {
    return TMBUILevelUpPopupNewArrivalListLoader::GetArrivals(level);
  }
  static float ArrivalScale(TMBUILevelUpNewArrivalLoader::Types kind, int32_t item);

  engine::ObjectRef<engine::ui::Text> levelText, moneyText, gemText;
  // Heart, money, gems.
  std::vector<engine::ObjectRef<engine::ui::RectTransform>> rewards;
  engine::ObjectRef<engine::ui::ScrollRect> arrivalsScroll;
  engine::ObjectRef<engine::ui::RectTransform> arrivals;
  engine::ObjectRef<engine::SceneObject> oneItemInset, twoItemInset;

 private:
  engine::SceneObject* MakeArrivalCard(int index);
};

}  // namespace tmb
