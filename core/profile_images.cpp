// Profile pictures: the built-in portraits, and other players' pictures fetched from their records'
// addresses and cached for the run.

#include <map>

#include "core/global_util.h"
#include "core/text.h"
#include "engine/base/text.h"
#include "engine/log.h"
#include "engine/media/image.h"
#include "engine/resources.h"
#include "engine/web_request.h"

namespace tmb {

namespace {

// Keyed by the whole address: two pictures never share an entry.
std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>> cache;
  return cache;
}

std::shared_ptr<engine::Texture> Portrait(const std::string& path) {
  return engine::Resources::Load<engine::Texture>(path);
}

bool IsWebAddress(std::string_view url) {
  const std::string lower = base::Lower(url.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://");
}

}  // namespace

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
  if (auto it = Cache().find(url); it != Cache().end()) {
    give(it->second);
    report(true);
    co_return;
  }
  // The address comes from another player's record: only the web, never a file of the device.
  if (!IsWebAddress(url)) {
    engine::Log::Warning("Profile picture address refused: not http(s)");
    report(false);
    co_return;
  }
  auto request = engine::WebRequest::Create(url, "GET");
  request->SetTimeoutSeconds(ProfileImageTimeoutSeconds);
  request->SetMaxResponseBytes(MaxProfileImageBytes);
  request->Send();
  co_await engine::WaitFor(request);
  if (!request->succeeded()) {
    report(false);
    co_return;
  }
  std::shared_ptr<engine::Texture> texture;
  if (auto it = Cache().find(url); it != Cache().end()) {
    texture = it->second;  // another load of the same address finished first
  } else {
    std::string error;
    texture = engine::TextureFromRequest(*request, &error);
    if (!texture) {
      // Bytes that are no picture are not cached: the next load tries again.
      engine::Log::Warning("Profile picture not decoded: " + error);
      report(false);
      co_return;
    }
    Cache().emplace(url, texture);
  }
  if (wanted()) give(texture);
  report(true);
}

void TMBGlobalUtil::RemoveCachedProfileImage(const std::string& url) {
  Cache().erase(url);
}

void TMBGlobalUtil::ClearCachedProfileImage() {
  Cache().clear();
}

size_t TMBGlobalUtil::CachedProfileImageCount() {
  return Cache().size();
}

std::string TMBGlobalUtil::ShortenName(std::string_view name, int maxLength) {
  const std::u16string units = TMBToUtf16(name);
  if (static_cast<int>(units.size()) <= maxLength) return std::string(name);
  return TMBToUtf8(std::u16string_view(units).substr(0, static_cast<size_t>(std::max(0, maxLength)))) + "..";
}

std::string TMBGlobalUtil::GetKakaoDisplayNickName(std::string_view name) {
  return ShortenName(name, KAKAO_NICKNAME_MAX_LENGTH);
}

}  // namespace tmb
