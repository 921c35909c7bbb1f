// Texts from the text table and from other players: the colour markup of both user interface kits
// and the composite format of localised texts. The format text comes before the first NUL.
#include <stdexcept>

#include "core/text.h"
#include "engine/ui/text.h"
#include "tests/fuzz/fuzz.h"
#include "ui/windows/kiln_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [format, text] = tmb::fuzz::Split(data, size);
  try {
    tmb::TMBMarkup::ToPlain(text);
    // Escaped player text shows exactly as it was written.
    if (tmb::TMBMarkup::ToPlain(tmb::TMBMarkup::Escape(text)) != text)
      tmb::fuzz::Broken("escaped text does not read back as written");
    tmb::TMBKilnUI::ConvertColorMarkup(text);
    engine::ui::ParseRichText(text, true);
    engine::ui::StripRichText(text);
    tmb::TMBToUtf8(tmb::TMBToUtf16(text));
    tmb::TMBHasKoreanFinalConsonant(text);
    tmb::TMBFormat(format, 12345, -7.25, std::string_view(text), true);
    tmb::TMBFormatInteger(-9876543210, format);
    tmb::TMBFormatNumber(3.5, format);
  } catch (const std::exception&) {
  }
  return 0;
}
