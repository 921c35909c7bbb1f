// The data tables: an XML document whose rows are read with the tables' own value readers.
#include <stdexcept>

#include "data/tables/table_common.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tmb::TMBFixedTimeZone zone(9 * 3600);
  std::string text = tmb::fuzz::Text(data, size);
  tmb::TMBParseTableRows("fuzz.xml", text, "Element", [](const pugi::xml_node& row) {
    for (const pugi::xml_attribute& a : row.attributes()) {
      tmb::TMBXmlValueGetter::GetInt32(a);
      tmb::TMBXmlValueGetter::GetLong(a);
      tmb::TMBXmlValueGetter::GetDouble(a);
      tmb::TMBXmlValueGetter::GetBoolean(a);
      tmb::TMBXmlValueGetter::GetString(a);
      try {
        tmb::TMBTableDateTime::Parse(a.value(), zone);
      } catch (const std::exception&) {
      }
    }
  });
  return 0;
}
