/*
 * Cuts the host and path out of a URL by plain text search and decides whether a host is loopback.
 * UrlHost's result, brackets included, can go straight to IsLoopbackHost. Text without "://" gives
 * an empty host and the path "/".
 */
#include "engine/base/host.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "engine/base/text.h"

namespace base {

namespace {

// Four decimal numbers 0-255 without leading zeros; the first one 127.
bool LoopbackQuad(std::string_view host) {
  int parts = 0;
  size_t i = 0;
  int first = -1;
  while (true) {
    size_t start = i;
    int value = 0;
    while (i < host.size() && host[i] >= '0' && host[i] <= '9') {
      value = value * 10 + (host[i] - '0');
      // Tested after each digit, so `value` peaks at 255 * 10 + 9 = 2559 and a long run of digits
      // cannot overflow.
      if (value > 255) return false;
      ++i;
    }
    size_t digits = i - start;
    // Refuses an empty part, as in "127..0.1", but lets a lone "0" through.
    if (digits == 0 || (digits > 1 && host[start] == '0')) return false;
    if (parts == 0) first = value;
    ++parts;
    if (i == host.size()) break;
    // After four numbers the text must have ended, so "127.0.0.1." fails on its last dot.
    if (host[i] != '.' || parts == 4) return false;
    ++i;
  }
  return parts == 4 && first == 127;
}

}  // namespace

bool IsLoopbackHost(std::string_view host_in) {
  std::string host = Lower(host_in);
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    std::string inner = host.substr(1, host.size() - 2);
    in6_addr addr{};
    return inet_pton(AF_INET6, inner.c_str(), &addr) == 1 && IN6_IS_ADDR_LOOPBACK(&addr);
  }
  if (host.find(':') != std::string::npos) {
    in6_addr addr{};
    return inet_pton(AF_INET6, host.c_str(), &addr) == 1 && IN6_IS_ADDR_LOOPBACK(&addr);
  }
  return LoopbackQuad(host);
}

std::string UrlHost(std::string_view url) {
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return "";
  size_t start = scheme + 3;
  // Ending the authority first keeps an "@" or ":" in the path or query out of the searches below.
  size_t end = url.find_first_of("/?#", start);
  std::string_view authority =
      url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  auto at = authority.rfind('@');
  if (at != std::string_view::npos) authority = authority.substr(at + 1);
  if (!authority.empty() && authority[0] == '[') {
    // Colons inside brackets belong to the address, so the cut is at "]": "[::1]:8080" gives
    // "[::1]".
    auto close = authority.find(']');
    return close == std::string_view::npos ? "" : Lower(authority.substr(0, close + 1));
  }
  auto colon = authority.find(':');
  return Lower(colon == std::string_view::npos ? authority : authority.substr(0, colon));
}

std::string UrlPath(std::string_view url) {
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return "/";
  size_t start = url.find('/', scheme + 3);
  if (start == std::string_view::npos) return "/";
  size_t end = url.find_first_of("?#", start);
  return std::string(url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

}  // namespace base
