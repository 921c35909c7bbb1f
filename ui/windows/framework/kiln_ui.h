#pragma once

// Builders and shared state of the screens: modal canvases and their bookkeeping (sorting order, world
// input blocking), rectangles, images, buttons and labels made in code, colour markup of localised
// texts, and the preprocessor that keeps Korean words whole when a label wraps.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/resources.h"
#include "engine/ui/font.h"
#include "engine/ui/forward.h"
#include "engine/ui/text.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace tmb {

class TMBKilnUI {
 public:
  static constexpr const char* ShopCurrencyAtlas = "TMB_Shop";
  static constexpr engine::Vector2 HeaderCloseSize{60, 60};

  // ---- canvases, modals and input ----
  static engine::ui::RectTransform* CreateModal(const std::string& name);
  static void BeginModal(engine::SceneObject* owner, engine::ui::Canvas* canvas);
  static void EndModal(engine::SceneObject* owner);
  // True while a modal is open, and through the whole frame in which the last one closed.
  static bool BlocksZuroveInput();
  static void EnsureEventSystem();
  static int OpenModalCount() { return static_cast<int>(blockingModals().size()); }

  // ---- rectangles, images and buttons ----
  static engine::ui::RectTransform* Rect(engine::SceneObject* parent, const std::string& name,
                                         engine::Vector2 position, engine::Vector2 size);
  static void Stretch(engine::ui::RectTransform* rect);
  static engine::ui::Image* Image(engine::ui::RectTransform* rect, std::shared_ptr<engine::Sprite> sprite,
                                  engine::Color color, bool raycast);
  // y counts from the top of the texture; nothing when the rectangle leaves the texture.
  static std::shared_ptr<engine::Sprite> Slice(const std::shared_ptr<engine::Texture>& texture, int x, int y,
                                               int width, int height, engine::Vector4 border = {});
  static engine::ui::Button* Button(engine::ui::Graphic* graphic, std::function<void()> onClick,
                                    std::shared_ptr<engine::Sprite> pressed,
                                    std::shared_ptr<engine::Sprite> disabled);
  static void ApplyButtonSprites(engine::ui::Button* button, std::shared_ptr<engine::Sprite> normal,
                                 std::shared_ptr<engine::Sprite> pressed,
                                 std::shared_ptr<engine::Sprite> disabled);
  static std::shared_ptr<engine::Sprite> HeaderCloseSprite(bool pressed);
  static engine::ui::Button* CreateHeaderClose(engine::SceneObject* parent, engine::Vector2 position,
                                               engine::Vector2 size, std::function<void()> onClick,
                                               bool highlightOnHover);
  static void StyleHeaderClose(engine::ui::Button* button, bool highlightOnHover);

  // ---- labels ----
  static engine::ui::Text* Text(engine::ui::RectTransform* rect, std::shared_ptr<engine::ui::Font> font,
                                const std::string& value, float size, engine::Color color,
                                engine::ui::TextAnchor alignment);
  static void ApplyFont(engine::ui::Text* label, const std::shared_ptr<engine::ui::Font>& font);
  static std::shared_ptr<engine::ui::Font> ResolveFont(const std::shared_ptr<engine::ui::Font>& font);
  static void WrapLocalizedWords(engine::ui::Text* label, float lineHeight);
  static std::string ConvertColorMarkup(std::string_view message);
  // Outline from the label font's material, underlay on top of the label's current one; each style is
  // made once per (material, colour, width or offset) and shared by every label that asks for it.
  static void ApplyTextOutline(engine::ui::Text* label, engine::Color color, float width);
  static void ApplyTextUnderlay(engine::ui::Text* label, engine::Color color, engine::Vector2 offset);
  static size_t StyledMaterialCount();
  // The label preprocessor: every run of non-white-space wrapped in <nobr>.
  static std::string PreprocessText(std::string_view text);

  // ---- lists ----
  static engine::ui::ScrollRect* HorizontalList(engine::ui::RectTransform* canvas, float width, float height);
  // A vertical list on an authored rectangle, which becomes its masked viewport; its content (the child
  // "Content", made when missing) spans the viewport's width and grows downwards from the top. The
  // rectangle's list when it has one already; none without a rectangle.
  static engine::ui::ScrollRect* VerticalList(engine::ui::RectTransform* viewport);
  // The edge fades of a list ("ListScrollFades" under its viewport); the returned step is run again
  // whenever the content changes. None without the fades object.
  static std::function<void()> BindListFades(engine::ui::ScrollRect* list);

  static std::string ShopCurrencyRegion(bool gems) { return gems ? "Shop_Gem" : "Inte_Money"; }

  // For tests that start a new world in the same process.
  static void ResetForTesting();

 private:
  static std::set<int64_t>& blockingModals();  // owners by instance id
  static int lastModalCloseFrame;
  static int nextModalSortOrder;
};

}  // namespace tmb
