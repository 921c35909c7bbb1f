#pragma once

// The reading and writing windows of a letter. The reading window shows one letter (sender,
// portrait, time, text) and offers a reply to a mutual friend or the letter's deletion; the writing
// window takes a recipient (given, or chosen in the friend selection window) and a text of at most
// 120 characters, checks the text against the chat filter and the recipient's mutual follow, and
// closes only once the letter has gone out to the server.

#include <memory>
#include <optional>
#include <string>

#include "core/subscriptions.h"
#include "data/state/mail_container.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/compose_templates.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TMBUIWindowMailRead : public engine::ComponentOf<TMBUIWindowMailRead, TMBKilnUIMessageWindow> {
 public:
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

// A gift of the box: its sender, message, what it brings and until when. It keeps itself current
// while shown: an opening answered, or an expiry passing, changes its buttons and status within a
// second. Opening stays in the window (the reply refreshes it); deleting an unopened gift asks first.
class TMBUIWindowGiftMailRead : public engine::ComponentOf<TMBUIWindowGiftMailRead, TMBKilnUIMessageWindow> {
 public:
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::GiftMailRead;
  }
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  // The gift (a TMBGiftProperty).
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  // Opens an available gift and stays; closes otherwise.
  void Confirm() override;
  // Deletes the gift, asking first while it can still be opened.
  void Dismiss() override;
  void CloseFromHeader() override { OnClickClose(); }
  void OpenProfile();
  // Availability, buttons, status, time and the reward, from the gift as the box holds it now.
  void RefreshReward();

  // How large an item's icon shows, by its kind.
  static float IconScale(int32_t itemId);

  const std::optional<TMBGiftProperty>& gift() const { return gift_; }
  bool wasAvailable() const { return wasAvailable_; }
  engine::ui::Text* SenderLabel() const { return sender_.get(); }
  engine::ui::Text* MessageLabel() const { return message_.get(); }
  engine::ui::Text* TimeLabel() const { return time_.get(); }
  engine::ui::Text* RewardLabel() const { return reward_.get(); }
  engine::ui::Text* CountLabel() const { return rewardCount_.get(); }
  engine::ui::Text* StatusLabel() const { return status_.get(); }
  engine::ui::Image* RewardIcon() const { return rewardIcon_.get(); }
  engine::ui::Button* ProfileButton() const { return profile_.get(); }

 private:
  void RefreshTime();
  void Delete();

  std::optional<TMBGiftProperty> gift_;
  bool wasAvailable_ = false;
  double nextUpdate_ = 0;
  engine::ObjectRef<engine::ui::RawImage> portrait_;
  engine::ObjectRef<engine::ui::Button> profile_;
  engine::ObjectRef<engine::ui::Image> rewardIcon_;
  engine::ObjectRef<engine::ui::Text> sender_, time_, message_, reward_, rewardCount_, status_;
  TMBSubscriptions subscriptions_;
};

class TMBUIWindowMailWrite : public engine::ComponentOf<TMBUIWindowMailWrite, TMBKilnUIComposeWindow> {
 public:
  static constexpr int32_t Limit = 120;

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
