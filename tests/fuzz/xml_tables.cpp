// The data tables: an XML document whose rows are read with the tables' own value readers. The rows
// read straight from the text must be the rows the document gives, and be refused where it refuses.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/tables/table_common.h"
#include "tests/fuzz/fuzz.h"

namespace {

using FuzzRows = std::vector<std::vector<std::pair<std::string, std::string>>>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tmb::TMBFixedTimeZone zone(9 * 3600);
  std::string text = tmb::fuzz::Text(data, size);
  std::string same = text;
  FuzzRows fromDocument, fromText;
  const tmb::TMBTableLoadResult document = tmb::TMBParseTableRows(
      "fuzz.xml", text, "Element", tmb::TMBKeyColumn::None(), [&](const pugi::xml_node& row) {
        auto& columns = fromDocument.emplace_back();
        for (const pugi::xml_attribute& a : row.attributes()) {
          columns.emplace_back(a.name(), a.value());
          // A refused value is caught here, so that both walks see every row.
          try {
            tmb::TMBXmlValueGetter::GetInt32(a);
          } catch (const std::exception&) {
          }
          try {
            tmb::TMBXmlValueGetter::GetLong(a);
          } catch (const std::exception&) {
          }
          try {
            tmb::TMBXmlValueGetter::GetDouble(a);
          } catch (const std::exception&) {
          }
          try {
            tmb::TMBXmlValueGetter::GetBoolean(a);
          } catch (const std::exception&) {
          }
          tmb::TMBXmlValueGetter::GetString(a);
          try {
            tmb::TMBTableDateTime::Parse(a.value(), zone);
          } catch (const std::exception&) {
          }
        }
      });
  const tmb::TMBTableLoadResult plain = tmb::TMBParseAttributeRows(
      "fuzz.xml", same, "Element", tmb::TMBKeyColumn::None(), [&](const tmb::TMBTableRow& row) {
        auto& columns = fromText.emplace_back();
        for (tmb::TMBTableAttribute a = row.first_attribute(); a; a = a.next_attribute())
          columns.emplace_back(a.name(), a.value());
      });
  if (plain.complete != document.complete || plain.rows != document.rows || fromText != fromDocument)
    tmb::fuzz::Broken("the rows read from the text differ from the document's");
  // Keyed, both walks leave out the same rows without their key.
  std::string keyedText = tmb::fuzz::Text(data, size), keyedSame = keyedText;
  const tmb::TMBTableLoadResult keyedDocument = tmb::TMBParseTableRows(
      "fuzz.xml", keyedText, "Element", tmb::TMBKeyColumn("ID"), [](const pugi::xml_node&) {});
  const tmb::TMBTableLoadResult keyedPlain = tmb::TMBParseAttributeRows(
      "fuzz.xml", keyedSame, "Element", tmb::TMBKeyColumn("ID"), [](const tmb::TMBTableRow&) {});
  if (keyedPlain.complete != keyedDocument.complete || keyedPlain.rows != keyedDocument.rows ||
      keyedPlain.refused != keyedDocument.refused)
    tmb::fuzz::Broken("the keyed walks refuse different rows");
  return 0;
}
