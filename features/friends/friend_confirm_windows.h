#pragma once

// The questions before a follow and an unfollow: the other player's portrait and nickname; the
// confirming button hands the id back to the friends controller that asked, which sends the request.

#include <string>

#include "ui/windows/framework/compose_templates.h"

namespace tmb {

class TMBUIWindowFriendAddConfirm
    : public engine::ComponentOf<TMBUIWindowFriendAddConfirm, TMBKilnUIFriendConfirm> {
 public:
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::FriendAddConfirm;
  }
  int ConfirmButtonIndex() const override { return 1; }
  // Kakao id, display nickname, portrait address, the friends controller.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Submit(engine::Component* owner, const std::string& id) override;
};

class TMBUIWindowFriendRemoveConfirm
    : public engine::ComponentOf<TMBUIWindowFriendRemoveConfirm, TMBKilnUIFriendConfirm> {
 public:
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::FriendRemoveConfirm;
  }
  int ConfirmButtonIndex() const override { return 0; }
  // Kakao id, display nickname, the friends controller; the portrait is the followed player's.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Submit(engine::Component* owner, const std::string& id) override;
};

}  // namespace tmb
