#pragma once

// Fonts as the text labels measure them. Metrics are kept at the face's point size and scale linearly
// with the label's size, so layout is exact and the same on every machine. The default font is
// FreeType over NanumGothic from Debian's fonts-nanum (NanumGothicBold for bold).

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/resources.h"

namespace engine::ui {

// The face information a label font asset carries, at `point_size`.
struct FaceInfo {
  std::string family_name;
  float point_size = 90;
  float scale = 1.0f;
  float line_height = 0;  // baseline to baseline
  float ascent_line = 0;
  float descent_line = 0;  // negative, below the baseline
};

class Font {
 public:
  virtual ~Font() = default;
  virtual const FaceInfo& face_info() const = 0;
  // Horizontal advance of a character at point size; bold uses the bold face (or a widened regular).
  virtual float Advance(char32_t c, bool bold) const = 0;
  virtual bool HasCharacter(char32_t c) const = 0;

  // At a label size.
  float AdvanceAt(char32_t c, float size, bool bold) const {
    return Advance(c, bold) * size / face_info().point_size;
  }
  float LineHeightAt(float size) const {
    return face_info().line_height * face_info().scale * size / face_info().point_size;
  }
  float AscentAt(float size) const {
    return face_info().ascent_line * face_info().scale * size / face_info().point_size;
  }
  float DescentAt(float size) const {
    return face_info().descent_line * face_info().scale * size / face_info().point_size;
  }

  // Readies the glyphs of `utf8` before a label first draws them, as a dynamic font's atlas takes them
  // in ahead; returns how many characters were new to the font.
  size_t TryAddCharacters(std::string_view utf8);
  bool IsCharacterPrepared(char32_t c) const { return prepared_.count(c) != 0; }

  // Label fonts keep a material (outline, underlay); a dynamic font asset starts with its own copy.
  const std::shared_ptr<Material>& material() const { return material_; }
  void set_material(std::shared_ptr<Material> m) { material_ = std::move(m); }

  // Material properties and keywords of label fonts.
  static constexpr const char* kOutlineWidth = "_OutlineWidth";
  static constexpr const char* kOutlineColor = "_OutlineColor";
  static constexpr const char* kFaceDilate = "_FaceDilate";
  static constexpr const char* kUnderlayColor = "_UnderlayColor";
  static constexpr const char* kUnderlayOffsetX = "_UnderlayOffsetX";
  static constexpr const char* kUnderlayOffsetY = "_UnderlayOffsetY";
  static constexpr const char* kOutlineOn = "OUTLINE_ON";
  static constexpr const char* kUnderlayOn = "UNDERLAY_ON";
  static std::shared_ptr<Material> CreateLabelMaterial();

  // The built-in default (NanumGothic); null only when the font files are missing.
  static std::shared_ptr<Font> Default();
  // A FreeType font from files; null when the regular file cannot be read. `bold_path` may be empty.
  static std::shared_ptr<Font> FromFiles(const std::string& regular_path, const std::string& bold_path = {},
                                         float point_size = 90);
  // An operating-system font by family names, first found wins ("NanumGothic", "Nanum Gothic", ...);
  // null when none is installed.
  static std::shared_ptr<Font> CreateDynamicFontFromOSFont(const std::vector<std::string>& names, float size);

 private:
  std::shared_ptr<Material> material_;
  std::set<char32_t> prepared_;
};

// A font with fixed advances, for tests that want arithmetic they can do by hand: every character
// advances `advance` (space too); line height `line_height`, at point size 10.
class FixedFont : public Font {
 public:
  FixedFont(float advance, float line_height, float bold_extra = 0);
  const FaceInfo& face_info() const override { return face_; }
  float Advance(char32_t, bool bold) const override { return advance_ + (bold ? bold_extra_ : 0); }
  bool HasCharacter(char32_t) const override { return true; }

 private:
  FaceInfo face_;
  float advance_, bold_extra_;
};

// UTF-8 helpers the text code shares.
std::u32string Utf8ToUtf32(std::string_view s);
std::string Utf32ToUtf8(std::u32string_view s);
size_t Utf8Length(std::string_view s);

}  // namespace engine::ui
