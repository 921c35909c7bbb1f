#pragma once

// The options dialog: the player's user id, one switch per stored option (written at once), and the
// buttons for logging out or managing the account, mailing the support desk and deleting the account.

#include <string>
#include <vector>

#include "core/forward.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBGlobalOptions;

class TMBUIWindowOption : public engine::ComponentOf<TMBUIWindowOption, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/Option";
  static constexpr const char* ManageLabel = "계정 관리";
  // Where the support button addresses its mail; a setting of the build.
  static std::string& SupportAddress();

  void Awake() override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::Option;
  }
  void Confirm() override { OnClickClose(); }

  void OnClickLogout();
  void Logout();
  void OnClickDeleteAccount();
  void SendDeleteAccount();

  engine::ObjectRef<engine::ui::Text> userId;
  std::vector<engine::ObjectRef<engine::ui::Toggle>> switches;
  engine::ObjectRef<engine::ui::Button> logoutButton, customerCenterButton, deleteAccountButton;

 private:
  TMBGlobalEventRouter* _router = nullptr;
  TMBGlobalOptions* options = nullptr;
};

}  // namespace tmb
