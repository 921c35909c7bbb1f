#pragma once

// Message texts for logs. Credentials never reach a log: any field whose name speaks of a token, a
// receipt, an order id or a signature (at any depth) shows as "<redacted>".

#include <string>
#include <string_view>

#include "net/message.h"

namespace tmb {

bool TMBIsSecretFieldName(std::string_view name);
std::string TMBRedactedText(const Message& msg);
// The same rule over a message's printed text form.
std::string TMBRedactPrinted(std::string_view printed);

}  // namespace tmb
