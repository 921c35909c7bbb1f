#pragma once

// The bistro's controller among the game's controllers: it keeps the client's copy of the bistro in
// step with the server and the clock, and is where the bistro's screens start. It asks for the
// bistro list once the own house has loaded, on resume and after a session restore; opens the free
// menus the player's level reaches; ends each bistro day once the server's clock has passed its end
// (the day's orders go, the end moves on a day, time-limited menus that ran out close); judges the
// reply to the player's own order at a friend's bistro; takes over the orders the server accepted or
// refused at the player's word; and opens the menu window and, once the server has sent a menu's
// orders, the order window of the own or the visited friend's bistro.

#include <cstdint>
#include <string>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "protocol/front/bistro_port.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBControllerBistro : public engine::ComponentOf<TMBControllerBistro>, public TMBBistroOrderTaker {
 public:
  // The day's end is handled this long after the server's clock has reached it.
  static constexpr double ExpireDelaySeconds = 10;
  static constexpr double DaySeconds = 86400;
  static constexpr const char* ExpireRoutineName = "ProceedBistroExprireTime";

  TMBControllerBistro();
  TMBControllerBistro(const TMBControllerBistro& o);

  void Awake() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // The menu window, or the notice that a player without a bistro of their own may not order.
  void ShowBistroMenu();
  // Asks the server for a menu's orders; the order window opens when they arrive.
  void ShowBistroOrder(int32_t menuId);
  void AcceptBistroOrder(const TMBBistroOrderRecord& order) override;
  void RefuseBistroOrder(const TMBBistroOrderRecord& order) override;
  // Stops the day routine if it runs and starts it for the day's end held now.
  void ResetBistroExpireTime();
  // The visited friend's bistro takes an order of the player's; never in the own house.
  bool isFriendBistroEnabled() const;
  // The day's end the routine waits for; 0 while none runs.
  double WaitingFor() const { return waitingFor_; }

 private:
  void Subscribe();
  void OnSceneLoadingEnded();
  void OnBistroMenuListLoadingEnded() { ResetBistroExpireTime(); }
  void OnBistroOrderDetailInfoReceived(const std::string& kakaoId, int32_t menuId);
  void OnUIOpenBistroOrder(int32_t menuId) { ShowBistroOrder(menuId); }
  void OnGameInfoLevelChanged(int32_t level) { OpenDefaultMenus(level); }
  void OnSessionRestored();
  void OnBistroOrderSucceed(const std::string& friendId, int32_t menuId);
  void OpenDefaultMenus(int32_t level);
  void RequestBistroList();
  engine::Routine ProceedBistroExprireTime();
  void EndBistroDay(double endTime);

  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
  double waitingFor_ = 0;
};

}  // namespace tmb
