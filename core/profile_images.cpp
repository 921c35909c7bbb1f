// Profile pictures: the built-in portraits, and other players' pictures fetched from their records'
// addresses and cached for the run, within a bound.

#include <arpa/inet.h>

#include <cctype>
#include <cstring>

#include "core/global_util.h"
#include "core/picture_cache.h"
#include "core/text.h"
#include "engine/base/text.h"
#include "engine/log.h"
#include "engine/media/image.h"
#include "engine/resources.h"
#include "engine/web_request.h"

namespace tmb {

namespace {

TMBProfilePictureCache& Cache() {
  static TMBProfilePictureCache cache(TMBGlobalUtil::MaxCachedProfileImages,
                                      TMBGlobalUtil::MaxCachedProfileImageBytes);
  return cache;
}

std::shared_ptr<engine::Texture> Portrait(const std::string& path) {
  return engine::Resources::Load<engine::Texture>(path);
}

bool PrivateV4(const in_addr& a) {
  const uint32_t ip = ntohl(a.s_addr);
  const auto in = [ip](uint32_t net, int bits) { return (ip >> (32 - bits)) == (net >> (32 - bits)); };
  return in(0x00000000, 8) || in(0x0A000000, 8) || in(0x7F000000, 8) || in(0xA9FE0000, 16) ||
         in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0x64400000, 10) || ip == 0xFFFFFFFF;
}

bool PrivateV6(const in6_addr& a) {
  const uint8_t* b = a.s6_addr;
  static const uint8_t zero[16] = {};
  if (std::memcmp(b, zero, 15) == 0 && (b[15] == 0 || b[15] == 1)) return true;  // :: and ::1
  if ((b[0] & 0xFE) == 0xFC) return true;                                        // unique local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;                        // link-local
  static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(b, mapped, 12) == 0) {
    in_addr v4;
    std::memcpy(&v4.s_addr, b + 12, 4);
    return PrivateV4(v4);
  }
  return false;
}

// The host of an absolute https address, lower case; empty when the address is not one, names a user,
// or has no host.
std::string HttpsHost(std::string_view url) {
  const std::string lower = base::Lower(url.substr(0, 8));
  if (!lower.starts_with("https://")) return {};
  std::string_view rest = url.substr(8);
  const size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos) return {};
  if (authority.starts_with("[")) {
    const size_t close = authority.find(']');
    return close == std::string_view::npos ? std::string() : base::Lower(authority.substr(0, close + 1));
  }
  return base::Lower(authority.substr(0, authority.find(':')));
}

// A host that reaches this machine or its network: loopback and local names, and addresses of the
// loopback, link-local and private ranges. Hosts written as numbers in a form other than the dotted
// four count as local, since resolvers read "2130706433" or "0x7f.1" as loopback.
bool LocalHost(const std::string& host) {
  if (host.empty()) return true;
  std::string name = host;
  while (!name.empty() && name.back() == '.') name.pop_back();
  // Dots alone name no host, and the tests below read the name's first character.
  if (name.empty()) return true;
  if (name == "localhost" || name.ends_with(".localhost") || name.ends_with(".local") ||
      name.ends_with(".internal"))
    return true;
  if (name.starts_with("[")) {
    in6_addr a6;
    const std::string inner = name.substr(1, name.size() - 2);
    return inet_pton(AF_INET6, inner.c_str(), &a6) != 1 || PrivateV6(a6);
  }
  const bool numeric = name.find_first_not_of("0123456789abcdefx.") == std::string::npos &&
                       std::isdigit(static_cast<unsigned char>(name.front()));
  if (!numeric) return false;
  in_addr a4;
  return inet_pton(AF_INET, name.c_str(), &a4) != 1 || PrivateV4(a4);
}

}  // namespace

TMBGlobalUtil::ProfileImageFetchPolicy& TMBGlobalUtil::profileImageFetchPolicy() {
  static ProfileImageFetchPolicy policy;
  return policy;
}

bool TMBGlobalUtil::IsFetchableProfileImageUrl(std::string_view url) {
  const std::string host = HttpsHost(url);
  if (host.empty()) return false;
  return profileImageFetchPolicy().allowLocalHosts || !LocalHost(host);
}

engine::Routine TMBGlobalUtil::LoadProfileImage(std::string url, ProfileSink sink,
                                                std::function<void(bool)> finished, OnVerifyURL verify,
                                                bool usePandaPortrait) {
  auto give = [&sink](std::shared_ptr<engine::Texture> t) {
    if (sink) sink(std::move(t));
  };
  auto report = [&finished](bool ok) {
    if (finished) finished(ok);
  };
  auto wanted = [&verify, &url] { return !verify || verify(url); };

  give(Portrait(defaultProfileUrl));
  if (url.empty()) {
    give(Portrait(defaultProfileUrl));
    report(true);
    co_return;
  }
  if (url == adminKakaoId) {
    give(Portrait(popokiProfileUrl));
    report(true);
    co_return;
  }
  if (url == mailManKakaoId) {
    give(Portrait(mailManProfileUrl));
    report(true);
    co_return;
  }
  if (url == pandaProfileUrl || url == pandaPlaceholderUrl) {
    std::shared_ptr<engine::Texture> panda = usePandaPortrait ? Portrait(pandaProfileUrl) : nullptr;
    if (panda && wanted()) give(panda);
    report(panda != nullptr);
    co_return;
  }
  if (std::shared_ptr<engine::Texture> held = Cache().Find(url)) {
    give(std::move(held));
    report(true);
    co_return;
  }
  // The address comes from another player's record: only the web over TLS, never a file of the
  // device nor a host of its own network.
  if (!IsFetchableProfileImageUrl(url)) {
    engine::Log::Warning("Profile picture address refused: not https, or a local host");
    report(false);
    co_return;
  }
  auto request = engine::WebRequest::Create(url, "GET");
  request->SetTimeoutSeconds(ProfileImageTimeoutSeconds);
  request->SetMaxResponseBytes(MaxProfileImageBytes);
  request->SetRedirectLimit(0);
  if (profileImageFetchPolicy().trust) request->SetCertificateHandler(profileImageFetchPolicy().trust);
  request->Send();
  co_await engine::WaitFor(request);
  if (!request->succeeded()) {
    report(false);
    co_return;
  }
  std::shared_ptr<engine::Texture> texture = Cache().Find(url);  // another load may have finished first
  if (!texture) {
    std::string error;
    texture = engine::TextureFromRequest(*request, &error);
    if (!texture) {
      // Bytes that are no picture are not cached: the next load tries again.
      engine::Log::Warning("Profile picture not decoded: " + error);
      report(false);
      co_return;
    }
    Cache().Put(url, texture);
  }
  if (wanted()) give(texture);
  report(true);
}

void TMBGlobalUtil::RemoveCachedProfileImage(const std::string& url) {
  Cache().Remove(url);
}

void TMBGlobalUtil::ClearCachedProfileImage() {
  Cache().Clear();
}

size_t TMBGlobalUtil::CachedProfileImageCount() {
  return Cache().Count();
}

size_t TMBGlobalUtil::CachedProfileImageBytes() {
  return Cache().Bytes();
}

std::string TMBGlobalUtil::ShortenName(std::string_view name, int maxLength) {
  // Cut on code points: a pair of 16-bit units that makes one character is kept whole or dropped.
  const std::u16string units = TMBToUtf16(name);
  if (static_cast<int>(units.size()) <= maxLength) return std::string(name);
  size_t cut = static_cast<size_t>(std::max(0, maxLength));
  if (cut > 0 && cut < units.size() && units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) --cut;
  return TMBToUtf8(std::u16string_view(units).substr(0, cut)) + "..";
}

std::string TMBGlobalUtil::GetKakaoDisplayNickName(std::string_view name) {
  return ShortenName(name, KAKAO_NICKNAME_MAX_LENGTH);
}

}  // namespace tmb
