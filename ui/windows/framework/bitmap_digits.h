#pragma once

// Counters and prices drawn with the glyphs of a bitmap font (an atlas texture and a glyph
// definition in the char-line format of bitmap font tools), and the components that fit layouts
// authored for the 640 x 960 portrait reference to any screen.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/global_util.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/ui/graphic.h"

namespace tmb {

class TMBKilnUIBitmapDigits : public engine::ComponentOf<TMBKilnUIBitmapDigits, engine::ui::Graphic> {
 public:
  struct Glyph {
    engine::Rect rect;  // atlas pixels, y from the top
    engine::Vector2 offset;
    float advance = 0;
  };
  using GlyphMap = std::map<char16_t, Glyph>;

  void Bind(std::shared_ptr<engine::Texture> texture, const std::shared_ptr<engine::TextAsset>& definition,
            int32_t height);
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  const std::shared_ptr<engine::Texture>& atlas() const { return atlas_; }

  // The glyphs a definition gives: each "char id=… x=… y=… width=… height=… xoffset=… yoffset=…
  // xadvance=…" line, in this field order; other lines are ignored.
  static GlyphMap ParseGlyphs(std::string_view definition);

 protected:
  void OnPopulateMesh(engine::ui::VertexHelper& vh) override;

 private:
  std::shared_ptr<engine::Texture> atlas_;
  std::shared_ptr<const GlyphMap> glyphs_;
  int32_t lineHeight_ = 0;
  std::string text_;
  static std::map<const engine::TextAsset*, std::shared_ptr<const GlyphMap>>& glyphCache();
};

// The screen in reference units: the 640 x 960 area always fits, the longer side extends it.
class TMBUIRootScale : public engine::ComponentOf<TMBUIRootScale> {
 public:
  static constexpr float ReferenceWidth = TMBGlobalUtil::UIReferenceWidth,
                         ReferenceHeight = TMBGlobalUtil::UIReferenceHeight;
  static engine::Vector2 ScreenSize();

  void OnEnable() override { Apply(); }
  void Update() override { Apply(); }

 private:
  void Apply();
};

class TMBKilnUIRootScale : public engine::ComponentOf<TMBKilnUIRootScale> {
 public:
  engine::Vector2 referenceSize{640, 960};

  void OnEnable() override { Apply(); }
  void LateUpdate() override { Apply(); }
  static float ScaleFor(engine::Vector2 reference, engine::Vector2 screen);

 private:
  void Apply();
};

// Sizes a rectangle to the whole reference screen, less margins.
class TMBUIFullScreenScale : public engine::ComponentOf<TMBUIFullScreenScale> {
 public:
  engine::ObjectRef<engine::SceneObject> target;
  bool width = false, height = false;
  float marginWidth = 0, marginHeight = 0;

  void Awake() override { Apply(); }
  void Start() override { Apply(); }
  void OnEnable() override { Apply(); }
  void Apply();
};

}  // namespace tmb
