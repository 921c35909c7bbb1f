#pragma once

// Three small components beside the card catalogue, which the shop templates carry: a quantity label
// that starts from what it is authored with and steps by whole pieces, the art an authored layout
// draws from the atlases (sprites, fonts and button states), and a set of tabs that shows one page
// and fits its parts to the screen. The parts they work on are named by their paths below the
// component's own object.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/forward.h"

namespace engine {
class SceneObject;
class Sprite;
}  // namespace engine

namespace tmb {

class TMBKilnUIShopQuantityPreview : public engine::ComponentOf<TMBKilnUIShopQuantityPreview> {
 public:
  std::string label;  // the quantity's text, "" for this object's own
  int quantity = 1;

  static bool SetField(TMBKilnUIShopQuantityPreview& c, std::string_view field, const nlohmann::json& v);
  void OnEnable() override;
  // One piece at the least.
  void Adjust(int delta);

 private:
  void Write();
  engine::ui::Text* Label() const;
};

class TMBKilnUIPreviewArt : public engine::ComponentOf<TMBKilnUIPreviewArt> {
 public:
  struct Graphic {
    std::string image, atlas, region;
    bool sliced = false;
  };
  struct ButtonStates {
    std::string button, atlas, highlighted, pressed, disabled;
  };
  std::vector<Graphic> graphics;
  std::vector<std::string> captions;  // labels that take the kit's font
  std::vector<ButtonStates> buttonStates;

  static bool SetField(TMBKilnUIPreviewArt& c, std::string_view field, const nlohmann::json& v);
  void OnEnable() override;
  void OnDisable() override;
  void Close();
  size_t OwnedSprites() const { return owned.size(); }

 private:
  std::shared_ptr<engine::Sprite> Make(const std::string& atlas, const std::string& region, bool sliced);
  std::set<std::shared_ptr<engine::Sprite>> owned;
};

class TMBKilnUIPreviewTabs : public engine::ComponentOf<TMBKilnUIPreviewTabs> {
 public:
  struct Tab {
    std::string page, normal, selected;
    std::vector<std::string> extras;
  };
  struct ViewportFit {
    std::string target;
    bool width = false, height = false;
    engine::Vector2 margin;
  };
  std::vector<Tab> tabs;
  int defaultTab = 0;
  std::vector<ViewportFit> fits;

  static bool SetField(TMBKilnUIPreviewTabs& c, std::string_view field, const nlohmann::json& v);
  void OnEnable() override;
  void Update() override { Fit(); }
  void Select(int index);
  int Selected() const { return selected_; }

 private:
  void Fit();
  engine::SceneObject* Part(const std::string& path) const;
  engine::Vector2 fittedSize{-1, -1};
  int selected_ = -1;
};

}  // namespace tmb
