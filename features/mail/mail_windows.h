#pragma once

// The reading and writing windows of a letter. The reading window shows one letter (sender,
// portrait, time, text) and offers a reply to a mutual friend or the letter's deletion; the writing
// window takes a recipient (given, or chosen in the friend selection window) and a text of at most
// 120 characters, checks the text against the chat filter and the recipient's mutual follow, and
// closes only once the letter has gone out to the server.

#include <memory>
#include <string>

#include "core/subscriptions.h"
#include "data/state/mail_container.h"
#include "engine/handle.h"
#include "ui/windows/compose_templates.h"
#include "ui/windows/message_window.h"

namespace engine::ui {
class Button;
class RawImage;
class Text;
}  // namespace engine::ui

namespace tmb {

class TMBUIWindowMailRead : public engine::ComponentOf<TMBUIWindowMailRead, TMBKilnUIMessageWindow> {
 public:
  std::string TypeName() const override { return "TMBUIWindowMailRead"; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::MailRead;
  }
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }

  void Awake() override;
  // The letter (a TMBMailProperty).
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  // Reply when the letter allows one, then close.
  void Confirm() override;
  // Delete the letter, then close.
  void Dismiss() override;
  void CloseFromHeader() override { OnClickClose(); }
  void OpenProfile();

  const TMBMailProperty& mail() const { return mail_; }
  bool canReply() const { return canReply_; }
  engine::ui::Text* SenderLabel() const { return sender_.get(); }
  engine::ui::Text* LetterLabel() const { return letter_.get(); }
  engine::ui::Text* TimeLabel() const { return timestamp_.get(); }

 private:
  TMBMailProperty mail_;
  bool canReply_ = false;
  engine::ObjectRef<engine::ui::RawImage> portrait_;
  engine::ObjectRef<engine::ui::Button> profile_;
  engine::ObjectRef<engine::ui::Text> sender_, timestamp_, letter_;
};

class TMBUIWindowMailWrite : public engine::ComponentOf<TMBUIWindowMailWrite, TMBKilnUIComposeWindow> {
 public:
  static constexpr int32_t Limit = 120;

  std::string TypeName() const override { return "TMBUIWindowMailWrite"; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::MailWrite;
  }
  int32_t CharacterLimit() const override { return Limit; }
  float HeaderHeight() const override { return 80; }
  bool CanConfirm() const override { return !kakaoId.empty() && HasText(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Kakao id and nickname of the recipient; either may be empty or absent.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Confirm() override;
  void ChooseFriend();
  void RefreshRecipient();

  std::string kakaoId, nickName;
  std::string recipientPrompt;
  engine::ui::Text* RecipientLabel() const { return recipient_.get(); }
  engine::ui::Button* ChooseButton() const { return choose_.get(); }
  engine::SceneObject* FriendPicker() const { return friendPicker_.get(); }

 private:
  void OnFriendSelected(TMBFriendProperty* f);
  void OnDialogDeactivated(engine::SceneObject* window);
  void Notice(const std::string& text) const;

  engine::ObjectRef<engine::ui::Text> recipient_, chooseLabel_;
  engine::ObjectRef<engine::ui::RawImage> portrait_;
  engine::ObjectRef<engine::ui::Button> choose_;
  engine::ObjectRef<engine::SceneObject> friendPicker_;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
