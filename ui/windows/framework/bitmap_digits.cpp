/*
 * Draws text as textured quads cut from a glyph atlas, and fits UI roots and rectangles to the
 * screen. For the text, Bind supplies the atlas and the parsed glyph map, SetText supplies the
 * string, and both mark the vertices dirty so that OnPopulateMesh lays the quads out again. Parsed
 * maps are kept in one cache keyed by definition asset, so components bound to the same definition
 * share a map. The scale classes each compute their value from the current screen size in Apply
 * and hold no copy of that size.
 */
#include "ui/windows/framework/bitmap_digits.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/global_util.h"
#include "engine/application.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"

namespace tmb {

namespace {

// UTF-8 to 16-bit code units (what the glyph ids name); bad bytes are skipped.
std::u16string Utf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0;
    size_t n = 1;
    // The lead byte gives the length, and the bounds tests keep a sequence cut off at the end from
    // being read past it. The bytes E2 82 AC give 0x20AC and advance by 3. A four-byte sequence is
    // passed over whole with cp left at 0, since its character does not fit one 16-bit unit.
    if (c < 0x80)
      cp = c;
    else if ((c >> 5) == 6 && i + 1 < s.size())
      cp = (c & 0x1F) << 6 | (s[i + 1] & 0x3F), n = 2;
    else if ((c >> 4) == 14 && i + 2 < s.size())
      cp = (c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F), n = 3;
    else
      n = (c >> 3) == 30 ? 4 : 1;
    if (cp && cp <= 0xFFFF) out.push_back(static_cast<char16_t>(cp));
    i += n;
  }
  return out;
}

engine::Vector2 Screen() {
  return {static_cast<float>(engine::Application::ScreenWidth()),
          static_cast<float>(engine::Application::ScreenHeight())};
}

}  // namespace

std::map<const engine::TextAsset*, std::shared_ptr<const TMBKilnUIBitmapDigits::GlyphMap>>&
TMBKilnUIBitmapDigits::glyphCache() {
  static std::map<const engine::TextAsset*, std::shared_ptr<const GlyphMap>> cache;
  return cache;
}

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The fields of a "char" line at `at`, each as written, and where the line's last field ends; false
// when the text there is no such line. Read by hand: a regular expression recursed once a character of
// a run of digits or blanks, and a long run in a definition from a bundle ran out of stack.
bool ReadGlyphLine(std::string_view s, size_t at, std::string (&fields)[8], size_t* end) {
  static constexpr std::string_view kLabels[8] = {
      "char id=", "x=", "y=", "width=", "height=", "xoffset=", "yoffset=", "xadvance="};
  size_t p = at;
  for (size_t i = 0; i < 8; ++i) {
    // The first label must stand exactly at `at`; each later one needs at least one blank before
    // it.
    if (i > 0) {
      const size_t blanks = p;
      while (p < s.size() && IsBlank(s[p])) ++p;
      if (p == blanks) return false;
    }
    // p never passes s.size(), so substr cannot throw; at the end of the text it gives a shorter
    // piece that fails the comparison.
    if (s.substr(p, kLabels[i].size()) != kLabels[i]) return false;
    p += kLabels[i].size();
    const size_t from = p;
    // Only xoffset and yoffset may be negative. The sign stays in the stored field, but a lone "-"
    // fails the digit test below.
    if ((i == 5 || i == 6) && p < s.size() && s[p] == '-') ++p;
    const size_t digits = p;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
    if (p == digits) return false;
    fields[i].assign(s.substr(from, p - from));
  }
  *end = p;
  return true;
}

}  // namespace

TMBKilnUIBitmapDigits::GlyphMap TMBKilnUIBitmapDigits::ParseGlyphs(std::string_view definition) {
  GlyphMap glyphs;
  std::string m[8];
  size_t at = 0;
  while (at < definition.size()) {
    // A glyph line starts a line; the next is looked for past its last field.
    const bool lineStart = at == 0 || definition[at - 1] == '\n' || definition[at - 1] == '\r';
    size_t end = 0;
    // After a failed read the scan moves one character on, so whatever follows xadvance on a glyph
    // line is stepped over until the next line start.
    if (!lineStart || !ReadGlyphLine(definition, at, m, &end)) {
      ++at;
      continue;
    }
    // Moved on before the conversions, so a rejected id or a thrown exception still leaves the
    // loop advancing.
    at = end;
    try {
      const long id = std::stol(m[0]);
      // Checked before the cast to char16_t, which would wrap: id 65584 would become 48 and
      // replace the glyph of "0".
      if (id < 0 || id > 0xFFFF) continue;
      Glyph g;
      g.rect = {std::stof(m[1]), std::stof(m[2]), std::stof(m[3]), std::stof(m[4])};
      g.offset = {std::stof(m[5]), std::stof(m[6])};
      g.advance = std::stof(m[7]);
      // When an id occurs twice, the later line wins.
      glyphs[static_cast<char16_t>(id)] = g;
    } catch (const std::exception&) {
      // A number too long for its field is no glyph.
    }
  }
  return glyphs;
}

void TMBKilnUIBitmapDigits::Bind(std::shared_ptr<engine::Texture> texture,
                                 const std::shared_ptr<engine::TextAsset>& definition, int32_t height) {
  atlas_ = std::move(texture);
  lineHeight_ = height;
  glyphs_ = nullptr;
  if (definition) {
    // A reference to the cache's slot, so the first bind fills it for later ones. A definition
    // without glyph lines leaves an empty but non-null map and is not parsed again.
    auto& cached = glyphCache()[definition.get()];
    if (!cached) cached = std::make_shared<const GlyphMap>(ParseGlyphs(definition->text()));
    glyphs_ = cached;
  }
  SetVerticesDirty();
}

void TMBKilnUIBitmapDigits::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  SetVerticesDirty();
}

void TMBKilnUIBitmapDigits::OnPopulateMesh(engine::ui::VertexHelper& vh) {
  vh.Clear();
  // The mesh is already cleared here, so an emptied text or a missing atlas or map leaves no old
  // quads behind.
  if (!atlas_ || !glyphs_ || text_.empty()) return;
  const std::u16string chars = Utf16(text_);
  // Sums the advances of known characters only. The drawing loop skips the same unknown ones, and
  // the two must agree or the text is no longer centred.
  float total = 0;
  for (char16_t c : chars)
    if (auto it = glyphs_->find(c); it != glyphs_->end()) total += it->second.advance;
  const engine::Rect r = rect_transform().rect();
  // Centres the run in the rectangle: with x -50, width 100 and advances totalling 40, the pen
  // starts at -20.
  float pen = r.x + r.width / 2 - total / 2;
  const float top = r.y + r.height / 2 + static_cast<float>(lineHeight_) / 2;
  const float w = static_cast<float>(std::max(1, atlas_->width()));
  const float h = static_cast<float>(std::max(1, atlas_->height()));
  const engine::Color32 color = engine::Color32::FromColor(vertex_color());
  for (char16_t c : chars) {
    auto it = glyphs_->find(c);
    if (it == glyphs_->end()) continue;
    const Glyph& g = it->second;
    const float left = pen + g.offset.x, right = left + g.rect.width;
    // Offsets in the definition count downward from the line's top while y grows upward here,
    // hence the subtraction.
    const float glyphTop = top - g.offset.y, bottom = glyphTop - g.rect.height;
    const float u0 = g.rect.x / w, u1 = (g.rect.x + g.rect.width) / w;
    // Atlas rows count from the top but v from the bottom. In an atlas 256 high, a glyph at y 0
    // with height 64 gets v1 = 1 and v0 = 0.75.
    const float v0 = 1 - (g.rect.y + g.rect.height) / h, v1 = 1 - g.rect.y / h;
    // Taken before the four vertices are added, because the triangles index from the quad's first
    // vertex.
    const int base = vh.current_vert_count();
    vh.AddVert({left, bottom, 0}, color, {u0, v0});
    vh.AddVert({left, glyphTop, 0}, color, {u0, v1});
    vh.AddVert({right, glyphTop, 0}, color, {u1, v1});
    vh.AddVert({right, bottom, 0}, color, {u1, v0});
    vh.AddTriangle(base, base + 1, base + 2);
    vh.AddTriangle(base + 2, base + 3, base);
    pen += g.advance;
  }
}

engine::Vector2 TMBUIRootScale::ScreenSize() {
  return TMBGlobalUtil::UIScreenSize(nullptr);
}

void TMBUIRootScale::Apply() {
  // Makes the screen's height cover 2 units of the parent's space; a height of 1000 gives a scale
  // of 0.002.
  const float s = 2 / ScreenSize().y;
  const engine::Vector3 scale = transform().local_scale();
  if (scale.x != s || scale.y != s || scale.z != s) transform().set_local_scale({s, s, s});
}

float TMBKilnUIRootScale::ScaleFor(engine::Vector2 reference, engine::Vector2 screen) {
  const engine::Vector2 ref{std::max(1.0f, reference.x), std::max(1.0f, reference.y)};
  float e = (screen.x / std::max(1.0f, screen.y)) / (ref.x / ref.y);
  // A screen narrower than the reference shrinks the UI so its width still fits; a wider one is
  // capped at 1 and fits by height. For reference 1280x720, a 1024x768 screen gives 0.75 * 2 /
  // 720, and a 2400x1080 screen gives 2 / 720.
  e = std::min(e, 1.0f);
  return e * 2 / ref.y;
}

void TMBKilnUIRootScale::Apply() {
  const float s = ScaleFor(referenceSize, Screen());
  const engine::Vector3 d = transform().local_scale() - engine::Vector3{s, s, s};
  // The limit is on the squared length, so differences shorter than about 0.00001 do not touch the
  // transform.
  if (d.SqrMagnitude() >= 1e-10f) transform().set_local_scale({s, s, s});
}

void TMBUIFullScreenScale::Apply() {
  if (!target) target = object_ptr();
  auto* rect = target->GetComponent<engine::ui::RectTransform>();
  if (!rect) return;
  const engine::Vector2 size = TMBUIRootScale::ScreenSize();
  // The margin comes off before rounding up, so a fractional size never leaves the rectangle
  // short: 1279.2 becomes 1280. The two flags let each axis be fitted alone.
  if (width) rect->SetSizeWithCurrentAnchors(engine::ui::Axis::kHorizontal, std::ceil(size.x - marginWidth));
  if (height) rect->SetSizeWithCurrentAnchors(engine::ui::Axis::kVertical, std::ceil(size.y - marginHeight));
}

}  // namespace tmb
