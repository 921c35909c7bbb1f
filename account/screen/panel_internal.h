#pragma once
// What the account screen's source files share and nobody else needs.

#include <string>

#include "account/screen/account_login_panel.h"
#include "account/screen/panel_async.h"
#include "engine/handle.h"

namespace tmb::vyx {

// The plain layout's fixed controls, made once by Build.
struct AccountLoginPanel::Plain {
  engine::ObjectRef<engine::ui::Button> retry, guest, play, manage, change, advanced, methods, google, kakao,
      naver, unlink, devices, nextDevice, revoke, logoutAll, recovery, logout, withdraw, leaveGame, leaveAll,
      confirm, cancel, back;
  engine::ObjectRef<engine::ui::Button>* Provider(const std::string& id) {
    if (id == "google") return &google;
    if (id == "kakao") return &kakao;
    if (id == "naver") return &naver;
    return nullptr;
  }
};

namespace panel {

inline engine::Color Rgb(float r, float g, float b, float a = 255) {
  return engine::Color(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
}

// The panel still exists and no bind (or its destruction) came since `expected`.
inline bool Current(const engine::ObjectRef<AccountLoginPanel>& self, int expected) {
  return self && self->generation() == expected;
}

// Lengths on this screen count 16-bit text units, as the player's keyboard does.
inline size_t Utf16Length(const std::string& text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

// White space off both ends.
inline std::string Trim(std::string text) {
  auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && space(text.back())) text.pop_back();
  size_t start = 0;
  while (start < text.size() && space(text[start])) ++start;
  return text.substr(start);
}

// The provider's plain-layout colour.
engine::Color ProviderColour(const std::string& id);

}  // namespace panel

}  // namespace tmb::vyx
