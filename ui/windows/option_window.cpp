/*
 * Builds the options dialog once in Awake: the user id, a grid of switches that write straight to
 * the stored options, and a row of three buttons. Logging out and deleting the account both close
 * the dialog and then ask for confirmation through the event router. What follows the answer lives
 * in free functions that look up the binder afresh, so it does not depend on the dialog still
 * existing.
 */
#include "ui/windows/option_window.h"

#include <memory>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/options.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "engine/application.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/picture_marks.h"
#include "ui/windows/framework/window_services.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb {

namespace {

namespace ui = engine::ui;
using OptionType = TMBGlobalOptions::Types;

ui::Text* OptionLabel(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                      engine::Vector2 size, const std::shared_ptr<ui::Font>& font, ui::TextAnchor anchor) {
  ui::RectTransform* rect = TMBKilnUI::Rect(parent, name, at, size);
  return TMBKilnUI::Text(rect, font, "", 22, {0.306f, 0.047f, 0.047f, 1}, anchor);
}

// A switch named after its option, with its caption and check mark.
ui::Toggle* OptionSwitch(engine::SceneObject* parent, OptionType type, engine::Vector2 at,
                         const std::shared_ptr<ui::Font>& font) {
  // The option's type name becomes the object's name, so each switch can be found by it in the
  // scene.
  const std::string name = TMBGlobalOptions::TypeName(type);
  ui::RectTransform* rect = TMBKilnUI::Rect(parent, name, at, {220, 44});
  // The switch and its check mark are plain colours.
  TMBKilnUI::Image(rect, nullptr, {1, 1, 1, 0.2f}, true);
  // Both images have no sprite on purpose; the mark declares each a colour fill.
  TMBPictureMark::ColorFill(&rect->object());
  auto* toggle = rect->object().AddComponent<ui::Toggle>();
  ui::RectTransform* box = TMBKilnUI::Rect(&rect->object(), "Checkmark", {-90, 0}, {32, 32});
  // The check mark is handed to the toggle as its graphic, so the toggle shows and hides it with
  // its state.
  toggle->set_graphic(TMBKilnUI::Image(box, nullptr, {1.0f, 0.45f, 0.45f, 1}, false));
  TMBPictureMark::ColorFill(&box->object());
  ui::Text* caption =
      OptionLabel(&rect->object(), "Label", {20, 0}, {170, 44}, font, ui::TextAnchor::kMiddleLeft);
  // Each switch's caption key, in the options' order.
  static const char* const kCaptions[TMBGlobalOptions::kCount] = {
      "@OptionUseBGM",          "@OptionUseEffectSound", "@OptionUseNotiEvent",       "@OptionUseNotiFarming",
      "@OptionUseNotiMaxHeart", "@OptionUseNotiPigcat",  "@OptionUseGlobalUiAutoHide"};
  // The type indexes the caption table directly, so a new option needs its key at the same
  // position. A type outside the table leaves the caption empty.
  const int index = static_cast<int>(type);
  if (index >= 0 && index < TMBGlobalOptions::kCount)
    caption->set_text(TMBLocalization::Get(kCaptions[index]));
  return toggle;
}

// Looked up at each use rather than kept, and null when no binder exists. Callers test the result.
TMBGlobalEventRouter* OptionRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

// Logging out ends the run: a member logs out of the account service first, a guest is told that
// the game will close (the guest's record stays on the device for the next start).
void LogoutAndQuit() {
  // For a member, quitting is handed to the account service as a callback instead of being called
  // here, so the logout is not cut short by the game closing. For a guest, quitting is tied to the
  // notice's OK procedure.
  if (TMBWindowServices::accountMember()) {
    TMBWindowServices::logOutAccount([] { engine::Application::Quit(); });
    return;
  }
  if (TMBGlobalEventRouter* r = OptionRouter())
    r->evt_NotifyPopupShow.Fire(
        TMBLocalization::Get("@GlobalPopupTitle"), TMBLocalization::Get("@LogoutDoneMessage"),
        std::make_shared<TMBUIOKProcedure>([] { engine::Application::Quit(); }), true);
}

// A free function that captures nothing from the dialog, since the dialog is closed by the time
// the player answers.
void AskLogout() {
  if (TMBGlobalEventRouter* r = OptionRouter())
    r->evt_OKCancelPopupShow.Fire(TMBLocalization::Get("@GlobalOKCancelTitle"),
                                  TMBLocalization::Get("@AskReallyWantToLogout"),
                                  std::make_shared<TMBUIOKProcedure>([] { LogoutAndQuit(); }),
                                  TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), true);
}

// The request alone: the device forgets the account once the server has confirmed the deletion, so
// a refused or lost request leaves the player's settings and record in place.
void DeleteAccountOnServer() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  // Without a binder or a network object no request is sent.
  if (TMBNetwork* front = b ? b->Network() : nullptr) front->ReqDeleteMe();
}

}  // namespace

// Returns a reference to one shared string, so a build can assign its own address. The support
// button reads it at click time, and a later change still takes effect.
std::string& TMBUIWindowOption::SupportAddress() {
  static std::string address = "help@tamblet.example";
  return address;
}

void TMBUIWindowOption::Awake() {
  TMBKilnUIMessageWindow::Awake();
  _router = OptionRouter();
  TMBGlobalBinder* binder = TMBGlobalBinder::Existing();
  options = binder ? binder->Options() : nullptr;
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  const auto font = MessageFont();
  ui::RectTransform* contentRect = TMBKilnUI::Rect(&cardRect->object(), "OptionContent", {0, 0}, dimension);
  engine::SceneObject* content = &contentRect->object();

  userId = OptionLabel(content, "UserId", {0, dimension.y * 0.5f - 90}, {dimension.x - 80, 34}, font,
                       ui::TextAnchor::kMiddleCenter);
  TMBGlobalUserInfo* info = binder ? binder->UserInfo() : nullptr;
  // A missing user record leaves the line blank rather than stopping the dialog from being built.
  userId->set_text(info ? info->MyInfo.KakaoId() : std::string());

  engine::ObjectRef<TMBUIWindowOption> self(this);
  for (int i = 0; i < TMBGlobalOptions::kCount; ++i) {
    const auto type = static_cast<OptionType>(i);
    // Two columns, filled row by row with 56 units between rows. Index 3 has remainder 1 and
    // quotient 1, so it sits in the right column at x 120, one row below the first.
    const engine::Vector2 at{i % 2 == 0 ? -120.f : 120.f,
                             dimension.y * 0.5f - 150 - 56.f * static_cast<float>(i / 2)};
    ui::Toggle* toggle = OptionSwitch(content, type, at, font);
    // The stored value is shown without notifying, so opening the dialog does not write options
    // back. Without an options store the switches show as on.
    toggle->SetIsOnWithoutNotify(options ? options->IsOn(type) : true);
    // The listener captures the type by value, since the loop moves on, and reaches the options
    // through the window reference. A change made after the window is gone is ignored.
    toggle->on_value_changed().AddListener([self, type](bool on) {
      if (TMBUIWindowOption* w = self.get(); w && w->options) w->options->SetItem(type, on);
    });
    switches.emplace_back(toggle);
  }

  const bool accountService = TMBWindowServices::accountAvailable();
  const float row = -dimension.y * 0.5f + 120;
  // With an account service this button opens account management, and logging out is reached from
  // there. Without one it goes straight to the logout question.
  logoutButton =
      CreateMessageButton(content, "Logout", -170, row, accountService ? "" : "@OptionLogout", [self] {
        TMBUIWindowOption* w = self.get();
        if (!w) return;
        if (TMBWindowServices::accountAvailable()) {
          // The account screen may call back after this window has gone. The reference is tested
          // again then: a living window is closed first, otherwise the question is asked directly.
          TMBWindowServices::manageAccount([self] {
            if (TMBUIWindowOption* still = self.get())
              still->OnClickLogout();
            else
              AskLogout();
          });
        } else {
          w->OnClickLogout();
        }
      });
  // ManageLabel is finished text rather than a localization key, so the button is created with an
  // empty caption and the label is written here.
  if (accountService)
    if (auto* label = logoutButton->object().FindChild("Label")->GetComponent<ui::Text>())
      label->set_text(ManageLabel);
  customerCenterButton = CreateMessageButton(content, "CustomerCenter", 0, row, "@OptionCustomerCenter", [] {
    engine::Application::OpenUrl("mailto:" + SupportAddress());
  });
  deleteAccountButton =
      CreateMessageButton(content, "DeleteAccount", 170, row, "@OptionDeleteAccount", [self] {
        if (TMBUIWindowOption* w = self.get()) w->OnClickDeleteAccount();
      });
  // Runs last so that it also reaches the labels inside the buttons created above.
  for (ui::Text* label : content->GetComponentsInChildren<ui::Text>()) TMBKilnUI::ApplyFont(label, font);
}

void TMBUIWindowOption::OnClickLogout() {
  // The dialog closes before the question is raised, so the two are not open together.
  OnClickClose();
  AskLogout();
}

// Goes ahead without the question; OnClickLogout is the route that asks first.
void TMBUIWindowOption::Logout() {
  LogoutAndQuit();
}

// Follows the same order as the logout: close, then ask. The request goes out only from the OK
// procedure, which captures nothing from this window.
void TMBUIWindowOption::OnClickDeleteAccount() {
  OnClickClose();
  if (TMBGlobalEventRouter* r = OptionRouter())
    r->evt_OKCancelPopupShow.Fire(TMBLocalization::Get("@GlobalOKCancelTitle"),
                                  TMBLocalization::Get("@AskReallyWantToDeleteAccount"),
                                  std::make_shared<TMBUIOKProcedure>([] { DeleteAccountOnServer(); }),
                                  TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), true);
}

// Sends the request at once, with no confirmation.
void TMBUIWindowOption::SendDeleteAccount() {
  DeleteAccountOnServer();
}

}  // namespace tmb
