#pragma once

// The coin and gem prices of a window that takes either currency: how they read, how they are
// coloured against the player's balances, and the question that leads to the exchange booth when a
// balance falls short.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/state/user_info.h"
#include "engine/math.h"
#include "engine/ui/forward.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;

struct TMBUIPriceRows {
  static constexpr int32_t kGameMoney = 1, kCash = 2;  // the exchange booth's pages

  // A centred label of the windows' text size, dark red until coloured otherwise.
  static engine::ui::Text* Label(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                                 engine::Vector2 size, const std::shared_ptr<engine::ui::Font>& font);
  // "1,500 골드" and "20 보석": the amounts with thousands separators and their currency's name.
  static void SetPrices(engine::ui::Text* money, engine::ui::Text* gem, int32_t requiredMoney,
                        int32_t requiredCash);
  // Red for a price above the player's balance; nothing without a player.
  static void Recolour(engine::ui::Text* money, engine::ui::Text* gem, int32_t requiredMoney,
                       int32_t requiredCash);
  static TMBGlobalUserInfo::MyInfoProperty* Player();
  // An OK/Cancel question whose OK opens the exchange booth on the page of `moneyType`.
  static void AskExchange(TMBGlobalEventRouter* router, const char* key, int32_t moneyType);
  // An OK/Cancel question whose OK pays: `pay` runs while the game still runs.
  static void AskToPay(TMBGlobalEventRouter* router, const char* key, std::function<void()> pay);
};

}  // namespace tmb
