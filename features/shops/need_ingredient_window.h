#pragma once

// What a farm product lacks when the player picks it: the money and each missing ingredient, listed in
// a window whose shortcuts lead to a farm that makes the ingredient (or say on which floor such a farm
// is found) or to the money page of the exchange center.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TMBFurnitureFarm;
class TMBProductMetaData;

class TMBNeedIngredient {
 public:
  enum class Type : int32_t { Product = 0, Money = 1 };

  TMBNeedIngredient() = default;
  explicit TMBNeedIngredient(const TMBProductMetaData* product) : _type(Type::Product), _product(product) {}
  explicit TMBNeedIngredient(int32_t money) : _type(Type::Money), _Money(money) {}

  Type getType() const { return _type; }
  const TMBProductMetaData* product() const { return _type == Type::Product ? _product : nullptr; }
  int32_t Money() const { return _type == Type::Money ? _Money : -1; }

 private:
  Type _type = Type::Product;
  const TMBProductMetaData* _product = nullptr;
  int32_t _Money = 0;
};

class TMBUIWindowNeedIngredient
    : public engine::ComponentOf<TMBUIWindowNeedIngredient, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/NeedIngredient";
  static constexpr size_t kCells = 3;
  // A single entry stands this far right of its cell, nearer the middle.
  static constexpr float kSingleShift = 70;

  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::NeedIngredient;
  }
  void Confirm() override { OnClickClose(); }

  void ShortCutProc(int index);
  // The lowest floor whose room row names the farm kind, or -1.
  static int32_t FindFloor(int32_t farmId);
  // Of the player's farms of the kind, the one the shortcut leads to: one with the product done, else
  // one making it, else one with an idle slot, else the first; none without such a farm.
  static TMBFurnitureFarm* ChooseFarm(const TMBProductMetaData& product);

  // What the player sees.
  engine::ui::RectTransform* Cell(size_t i) const { return i < kCells ? cells[i].get() : nullptr; }
  engine::ui::Text* Name(size_t i) const { return i < kCells ? names[i].get() : nullptr; }
  engine::ui::Button* Shortcut(size_t i) const { return i < kCells ? shortcuts[i].get() : nullptr; }
  size_t EntryCount() const { return needIngredients.size(); }

 private:
  std::array<engine::ObjectRef<engine::ui::RectTransform>, kCells> cells;
  std::array<engine::ObjectRef<engine::ui::Image>, kCells> icons;
  std::array<engine::ObjectRef<engine::ui::Text>, kCells> names;
  std::array<engine::ObjectRef<engine::ui::Button>, kCells> shortcuts;
  engine::ObjectRef<engine::ui::Text> description;
  std::array<engine::Vector2, kCells> cellPositions{};
  std::vector<std::shared_ptr<TMBNeedIngredient>> needIngredients;
  engine::ObjectRef<TMBFurnitureFarm> recipeFarm;
  bool choiceAll = false;
};

}  // namespace tmb
