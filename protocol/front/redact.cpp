/*
 * Turns a message into log text line by line, replacing the value of each field whose name
 * contains a listed word, and dropping the whole body of such a record.
 */
#include "protocol/front/redact.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace tmb {

// Matches substrings in any letter case: `LoginToken` is caught by `token`.
bool TMBIsSecretFieldName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* word : {"token", "receipt", "signature", "orderid", "password", "secret"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string TMBRedactPrinted(std::string_view printed) {
  std::string out;
  int secretDepth = 0;  // inside a record field whose name is secret
  size_t pos = 0;
  while (pos < printed.size()) {
    size_t end = printed.find('\n', pos);
    if (end == std::string_view::npos) end = printed.size();
    std::string_view line = printed.substr(pos, end - pos);
    pos = end + 1;
    size_t first = line.find_first_not_of(' ');
    std::string_view body = first == std::string_view::npos ? std::string_view{} : line.substr(first);
    // After `Receipt {` the depth is 1; a nested `Item {` makes it 2, and two `}` lines return it
    // to 0. The closing braces are dropped too.
    if (secretDepth > 0) {
      if (body.ends_with("{")) ++secretDepth;
      if (body == "}") --secretDepth;
      continue;
    }
    size_t colon = body.find(':');
    size_t brace = body.find(" {");
    // A missing mark is npos, the largest value, so min picks the other: `OrderId: 7` gives
    // `OrderId`.
    std::string_view name = body.substr(0, std::min(colon, brace));
    if (!name.empty() && TMBIsSecretFieldName(name)) {
      out.append(line.substr(0, first)).append(name).append(": <redacted>\n");
      if (colon == std::string_view::npos && body.ends_with("{")) secretDepth = 1;
      continue;
    }
    out.append(line).append("\n");
  }
  return out;
}

std::string TMBRedactedText(const Message& msg) {
  std::ostringstream s;
  msg.PrintTo(s);
  return std::string(msg.TypeName()) + " {\n" + TMBRedactPrinted(s.str()) + "}";
}

}  // namespace tmb
