#pragma once

// Three templates between the message window and families of concrete windows: the compose window
// (a multi-line text input with its letter counter, for mail, gifts and visitor-book entries), the
// question about one friend (portrait and name; confirming submits an action for that friend), and
// the base of the purchase offers.

#include <cstdint>
#include <string>

#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TMBKilnUIComposeWindow : public TMBKilnUIMessageWindow {
 public:
  static constexpr const char* ContentName = "ComposeWindowContent";

  void Awake() override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  bool CanConfirm() const override { return HasText(); }

  virtual int32_t CharacterLimit() const = 0;
  // Space kept free above the input.
  virtual float HeaderHeight() const { return 0; }

  std::string Draft() const;
  // Letters still being composed (as in Korean) count as text.
  bool HasText() const;
  void OnTextChanged(const std::string& value);
  // Ends the edit, which takes in the composed letters, and gives the text.
  std::string CommitDraft();

  engine::ObjectRef<engine::ui::InputField> input;
  engine::ObjectRef<engine::ui::Text> letterCount;
};

class TMBKilnUIFriendConfirm : public TMBKilnUIMessageWindow {
 public:
  static constexpr const char* ContentName = "FriendConfirmContent";

  void Awake() override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  void Confirm() override;
  // What confirming does for the friend, through the friends controller that asked.
  virtual void Submit(engine::Component* owner, const std::string& id) = 0;

  void SetFriend(const std::string& id, const std::string& nickname, const std::string& url,
                 engine::Component* owner);

  engine::ObjectRef<engine::ui::RawImage> portrait;
  engine::ObjectRef<engine::ui::Text> friendName;
  engine::ObjectRef<engine::Component> controller;
  std::string friendId;
};

class TMBKilnUIPurchaseOfferWindow : public TMBKilnUIMessageWindow {
 public:
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
};

}  // namespace tmb
