#include <functional>
#include <string>
#include <utility>

#include "account/game/cbt_account.h"
#include "account/game/cbt_terms.h"
#include "app/road/joins.h"
#include "app/road/startup_driver.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/window_services.h"
#include "world/scene/input_controller.h"

namespace tmb::app {

namespace {

// The game server's token: the member ticket while a member plays, else the guest record's.
std::string AccessToken() {
  if (auto ticket = CbtAccount::CurrentTicket(); ticket && !ticket->token.empty()) return ticket->token;
  if (auto guest = CbtAccount::Guest()) return guest->token;
  return {};
}

}  // namespace

void InstallAccount() {
  // The front's ties to the sign-in: the game server's token, and what an account deletion wipes
  // from the device.
  TMBNetwork::accessToken.Fill(AccessToken);
  TMBNetwork::clearAccountCredentials.Fill([] { CbtAccount::ForgetDevice(); });
  TMBControllerDeviceInput::accountShowing.Fill([] { return CbtAccount::Showing(); });
  TMBWindowServices::accountAvailable.Fill([] { return CbtAccount::Available(); });
  TMBWindowServices::accountMember.Fill([] { return CbtAccount::Member(); });
  TMBWindowServices::manageAccount.Fill(
      [](std::function<void()> onLogout) { CbtAccount::Manage(std::move(onLogout)); });
  TMBWindowServices::logOutAccount.Fill(
      [](std::function<void()> done) { CbtAccount::LogOut(std::move(done)); });
  // The boot's terms window goes before the intro: the log-in screen hears of it as it starts.
  CbtTerms::windowGone = [] { StartupDriver::TermsWindowGone(); };
}

}  // namespace tmb::app
