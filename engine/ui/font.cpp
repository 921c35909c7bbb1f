/*
 * Converts label text between UTF-8 and code points and supplies the character widths and line
 * metrics that layout scales to a label's size. FreeTypeFont opens a regular face and an optional
 * bold one, measures an advance the first time it is asked for, and keeps it in a cache behind a
 * mutex. The ways to get a FreeType font all pass through FromFiles, which gives null when the
 * regular face does not open. Default and CreateDynamicFontFromOSFont then attach a label
 * material, while a font taken straight from FromFiles has none until set_material is called.
 */
#include "engine/ui/font.h"

#include <ft2build.h>

#include <filesystem>
#include FT_FREETYPE_H

#include "engine/base/text.h"
#include "engine/log.h"

namespace engine::ui {

// ---------------------------------------------------------------- UTF-8

std::u32string Utf8ToUtf32(std::string_view s) {
  std::u32string out;
  // Each pass of the loop consumes at least one byte and appends one code point, so the byte count
  // is an upper bound and the string does not regrow.
  out.reserve(s.size());
  const char* const end = s.data() + s.size();
  for (const char* p = s.data(); p != end;) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      out.push_back(c);
      ++p;
      continue;
    }
    // Only strict sequences read as characters: an overlong form would let bytes that are no '<' read
    // as one, a tag that no escape of the text saw. A bad or cut-short sequence is one bad byte, like
    // any other: the characters after its lead byte are still shown.
    const char* past = base::PastUtf8Sequence(p, end);
    if (past == nullptr) {
      out.push_back(0xFFFD);
      ++p;
      continue;
    }
    // The mask strips the length bits from the lead byte: two bytes keep 0x1F, three 0x0F, four
    // 0x07. For C3 A9 the lead gives 3, and (3 << 6) | 0x29 is U+00E9.
    char32_t cp = static_cast<char32_t>(c & (0x7F >> (past - p)));
    for (const char* q = p + 1; q != past; ++q) cp = (cp << 6) | (static_cast<unsigned char>(*q) & 0x3f);
    out.push_back(cp);
    p = past;
  }
  return out;
}

// Picks the sequence length by magnitude alone, so callers pass valid code points. U+AC00 takes
// the three-byte branch and becomes EA B0 80. Text that held bad bytes does not round-trip: each
// U+FFFD from Utf8ToUtf32 is written as EF BF BD.
std::string Utf32ToUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
    else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }
  return out;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  // Continuation bytes have 10 as their top bits, so counting the others counts lead bytes: C3 A9
  // gives 1. The result matches the length of Utf8ToUtf32 only for well-formed text, since a stray
  // continuation byte counts as nothing here.
  for (unsigned char c : s)
    if ((c >> 6) != 2) ++n;
  return n;
}

// ---------------------------------------------------------------- fixed font

FixedFont::FixedFont(float advance, float line_height, float bold_extra)
    : advance_(advance), bold_extra_(bold_extra) {
  face_.family_name = "Fixed";
  face_.point_size = 10;
  face_.line_height = line_height;
  // Ascent and descent together span exactly one line: a line height of 20 gives 16 above the
  // baseline and 4 below.
  face_.ascent_line = line_height * 0.8f;
  face_.descent_line = -line_height * 0.2f;
}

// ---------------------------------------------------------------- FreeType

namespace {

// Owns the FreeType library and both faces. Once Open has returned, only the cache and FreeType's
// own glyph slot change, and both are touched under the mutex.
class FreeTypeFont : public Font {
 public:
  static std::shared_ptr<FreeTypeFont> Open(const std::string& regular, const std::string& bold,
                                            float point_size) {
    // The constructor is private, so make_shared cannot reach it. Holding the object from the
    // start lets the early returns below release whatever was already opened through the
    // destructor.
    auto f = std::shared_ptr<FreeTypeFont>(new FreeTypeFont());
    if (FT_Init_FreeType(&f->library_) != 0) return nullptr;
    if (FT_New_Face(f->library_, regular.c_str(), 0, &f->regular_) != 0) {
      f->regular_ = nullptr;
      return nullptr;
    }
    // The bold face is optional: if it does not open, the font still works and Measure widens the
    // regular face instead.
    if (!bold.empty() && FT_New_Face(f->library_, bold.c_str(), 0, &f->bold_) != 0) f->bold_ = nullptr;
    FT_Face face = f->regular_;
    // Face metrics come in font units. With 1000 units per em, an ascender of 800 at 90 points
    // becomes 72. Line metrics come from the regular face even for bold text.
    const float units = static_cast<float>(face->units_per_EM);
    f->face_.family_name = face->family_name ? face->family_name : "";
    f->face_.point_size = point_size;
    f->face_.scale = 1.0f;
    f->face_.ascent_line = face->ascender * point_size / units;
    f->face_.descent_line = face->descender * point_size / units;
    f->face_.line_height = face->height * point_size / units;
    return f;
  }
  ~FreeTypeFont() override {
    // Faces go before the library, because FT_Done_FreeType also destroys the faces still open in
    // it, and their handles would then dangle.
    if (bold_) FT_Done_Face(bold_);
    if (regular_) FT_Done_Face(regular_);
    if (library_) FT_Done_FreeType(library_);
  }

  const FaceInfo& face_info() const override { return face_; }

  float Advance(char32_t c, bool bold) const override {
    // The lowest bit separates bold from regular: 'A' (65) is stored under 130 and 131.
    const uint64_t key = (static_cast<uint64_t>(c) << 1) | (bold ? 1u : 0u);
    // Held through Measure as well as the lookup, because loading a glyph overwrites the slot
    // shared by all users of the face. The mutex is not recursive, so Measure must not take it.
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    float adv = Measure(c, bold);
    cache_.emplace(key, adv);
    return adv;
  }

  bool HasCharacter(char32_t c) const override {
    std::lock_guard lock(mutex_);
    // Index 0 is FreeType's answer for a character the face lacks. Only the regular face is asked.
    return FT_Get_Char_Index(regular_, c) != 0;
  }

 private:
  FreeTypeFont() = default;

  // Unhinted advance in font units, scaled to the point size: independent of any rasterising.
  float Measure(char32_t c, bool bold) const {
    FT_Face face = bold && bold_ ? bold_ : regular_;
    FT_UInt index = FT_Get_Char_Index(face, c);
    // A tab without a glyph of its own borrows the space. Any other missing character keeps index
    // 0 and is measured as the face's missing-glyph box.
    if (index == 0 && c == U'\t') index = FT_Get_Char_Index(face, U' ');
    float adv = 0;
    // With FT_LOAD_NO_SCALE the advance is in font units: 500 of 1000 at 90 points gives 45, and a
    // tab of that width 180. A glyph that fails to load counts as 0.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
      adv = face->glyph->advance.x * face_.point_size / static_cast<float>(face->units_per_EM);
    if (c == U'\t') adv *= 4;
    // Without a bold face the regular one is widened a little, as a synthetic bold would be.
    if (bold && !bold_) adv += face_.point_size * 0.02f;
    return adv;
  }

  FT_Library library_ = nullptr;
  FT_Face regular_ = nullptr;
  FT_Face bold_ = nullptr;
  FaceInfo face_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<uint64_t, float> cache_;
};

// Whole paths rather than folder + name: GCC 12 reports a false -Warray-bounds on std::string(dir) +
// name when inlined into Default().
constexpr const char* kDefaultRegularFont = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
constexpr const char* kDefaultBoldFont = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";

}  // namespace

std::shared_ptr<Font> Font::FromFiles(const std::string& regular_path, const std::string& bold_path,
                                      float point_size) {
  auto f = FreeTypeFont::Open(regular_path, bold_path, point_size);
  if (!f) Log::Warning("Font: cannot open " + regular_path);
  return f;
}

size_t Font::TryAddCharacters(std::string_view utf8) {
  size_t added = 0;
  for (char32_t c : Utf8ToUtf32(utf8)) {
    // Repeats are skipped within a call and across calls: "aab" returns 2, and the same text again
    // returns 0. Characters without a glyph count too.
    if (!prepared_.insert(c).second) continue;
    // Called for its side effect of filling the advance cache; bold advances are still measured on
    // first use.
    Advance(c, false);
    ++added;
  }
  return added;
}

std::shared_ptr<Material> Font::CreateLabelMaterial() {
  // A label font's material carries the outline and underlay features, switched off.
  auto m = std::make_shared<Material>(Shader::Find("UI/Default"));
  m->SetFloat(kOutlineWidth, 0);
  m->SetColor(kOutlineColor, {0, 0, 0, 1});
  m->SetFloat(kFaceDilate, 0);
  m->SetColor(kUnderlayColor, {0, 0, 0, 0});
  m->SetFloat(kUnderlayOffsetX, 0);
  m->SetFloat(kUnderlayOffsetY, 0);
  return m;
}

std::shared_ptr<Font> Font::Default() {
  // Built once, on the first call, and shared by all callers along with its material. A null
  // result is kept as well, so fonts installed later are not picked up by the running process.
  static std::shared_ptr<Font> font = [] {
    std::shared_ptr<Font> f = FromFiles(kDefaultRegularFont, kDefaultBoldFont, 90);
    if (f) f->set_material(CreateLabelMaterial());
    return f;
  }();
  return font;
}

std::shared_ptr<Font> Font::CreateDynamicFontFromOSFont(const std::vector<std::string>& names,
                                                        float /*size*/) {
  namespace fs = std::filesystem;
  // Makes spellings comparable: "Nanum Gothic", "nanum-gothic" and "NanumGothic" all become
  // "nanumgothic".
  auto squash = [](std::string s) {
    std::string out;
    for (char c : s)
      if (c != ' ' && c != '-' && c != '_')
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
  };
  std::error_code ec;
  for (const std::string& name : names) {
    const std::string want = squash(name);
    if (want.empty()) continue;
    // The error-code forms keep a missing or unreadable folder from throwing; the walk for this
    // name just ends. Each name walks the whole tree, so the order of names outranks the order of
    // files.
    for (fs::recursive_directory_iterator it("/usr/share/fonts", ec), end; !ec && it != end;
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const fs::path& p = it->path();
      if (p.extension() != ".ttf" && p.extension() != ".otf") continue;
      // The name is compared with the file name without its extension, not with the family name
      // stored inside the font.
      if (squash(p.stem().string()) != want) continue;
      // The bold face must lie beside the regular one with "Bold" appended, as NanumGothicBold.ttf
      // does for NanumGothic.ttf. Otherwise an empty path is passed and bold is synthesised.
      fs::path bold = p.parent_path() / (p.stem().string() + "Bold" + p.extension().string());
      auto f = FromFiles(p.string(), fs::exists(bold, ec) ? bold.string() : std::string(), 90);
      if (f) {
        f->set_material(CreateLabelMaterial());
        return f;
      }
    }
  }
  return nullptr;
}

}  // namespace engine::ui
