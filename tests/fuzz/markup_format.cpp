// Texts from the text table and from other players: the colour markup of both user interface kits
// and the composite format of localised texts. The format text comes before the first NUL.
#include <stdexcept>

#include "core/text.h"
#include "engine/ui/text.h"
#include "tests/fuzz/fuzz.h"
#include "ui/windows/framework/kiln_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [format, text] = tmb::fuzz::Split(data, size);
  try {
    tmb::TMBMarkup::ToPlain(text);
    // Escaped player text shows exactly as it was written.
    if (tmb::TMBMarkup::ToPlain(tmb::TMBMarkup::Escape(text)) != text)
      tmb::fuzz::Broken("escaped text does not read back as written");
    // ... and a label given it, through the colour conversion, shows it as written, unstyled.
    const auto shown =
        engine::ui::ParseRichText(tmb::TMBKilnUI::ConvertColorMarkup(tmb::TMBMarkup::Escape(text)), true);
    const auto written = engine::ui::ParseRichText(text, false);
    bool same = shown.size() == written.size();
    for (size_t i = 0; same && i < shown.size(); ++i)
      same = shown[i].ch == written[i].ch && !shown[i].bold && !shown[i].has_color && shown[i].size < 0;
    if (!same) tmb::fuzz::Broken("escaped text is not shown as written");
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
