#pragma once
// What a URL names: its host and path, and whether the host is this machine's loopback.

#include <string>
#include <string_view>

namespace base {

// Whether `host` (a URL's host; brackets allowed for IPv6) is this machine's loopback: "localhost",
// an IPv6 loopback address, or 127.0.0.0/8 written as a plain dotted quad. Other spellings of a
// number ("0127.0.0.1", "127.1", "0x7f.0.0.1", "2130706433") are not taken: libcurl reads some of them as
// other addresses (a leading zero is octal), and a pin or a proxy exemption must never reach those.
bool IsLoopbackHost(std::string_view host);
// The host part of an absolute URL, lower-cased; IPv6 keeps its brackets; "" when it has none.
std::string UrlHost(std::string_view url);
// The path part of an absolute URL, "/" when empty, without the query.
std::string UrlPath(std::string_view url);

}  // namespace base
