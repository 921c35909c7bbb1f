/*
 * Declares eight dialogs on one message-window base, which they shape by overriding its virtual
 * methods. Set receives the opener's values as a loosely typed array read by position, and Confirm
 * carries the positive answer. Small constant overrides tell the base the window type, the
 * confirming button, whether the stock message body is shown and whether the window may be used
 * again after closing. Notify, OK/cancel and finish now keep the action tied to them as a shared
 * procedure or a function object instead of naming their opener's type.
 */
#pragma once

// The small dialogs that serve the whole game: notify, OK/cancel (which can close itself when a
// watched task ends), exit confirmation, reconnect, not enough cash and finish now; and the
// two yes-or-no prompts of patching over mobile data and of rating the game in the store.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/subscriptions.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

// None is zero and also the default of autoCloseTag, so a dialog that was given no tag stands for
// no watched task.
enum class TMBUIWindowOKCancel_AutoCloseTag : int32_t {
  None = 0,
  FarmProductDone = 1,
  CatWorkingCompleted = 2
};

// Reads of the values handed over in a data array; a missing or differently typed value gives the
// fallback.
std::string TMBWindowDataText(const TMBWindowData& data, size_t index);
// The result shares ownership, so a dialog that stores it keeps the procedure alive after the data
// array is gone.
std::shared_ptr<TMBUIOKProcedure> TMBWindowDataProcedure(const TMBWindowData& data, size_t index);

class TMBUIWindowNotify : public engine::ComponentOf<TMBUIWindowNotify, TMBKilnUIMessageWindow> {
 public:
  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::Notify;
  }
  // OK goes through OnClickClose, so both ways out share one path and a change to closing also
  // changes what OK does.
  void Confirm() override { OnClickClose(); }
  void OnClickClose() override;

  std::shared_ptr<TMBUIOKProcedure> procedure;
};

class TMBUIWindowOKCancel : public engine::ComponentOf<TMBUIWindowOKCancel, TMBKilnUIMessageWindow> {
 public:
  using AutoCloseTag = TMBUIWindowOKCancel_AutoCloseTag;
  void Awake() override;
  void OnDestroy() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::OkCancel;
  }
  void Confirm() override;
  void OnClickClose() override;

  void OnRewardWorkDone(TMBFurnitureBase* farm);
  void OnCatWorkingCompleted(TMBCatAI* cat, TMBFurnitureBase* furniture);

  std::shared_ptr<TMBUIOKProcedure> procedure;
  AutoCloseTag autoCloseTag = AutoCloseTag::None;
  // What it holds depends on the tag. Reading it back needs an any_cast to exactly the stored
  // type: a pointer stored as a derived class is not found when asked for as its base.
  std::any autoCloseTagData;

 private:
  // Not owned. It starts as null, so a use has to test it first.
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBUIWindowExitConfirm : public engine::ComponentOf<TMBUIWindowExitConfirm, TMBKilnUIMessageWindow> {
 public:
  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  // The stock body is left out because the dialog keeps a text of its own in message.
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  bool FollowTutorial() const override { return false; }
  int ConfirmButtonIndex() const override { return 0; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::ExitConfirm;
  }
  void Confirm() override;
  engine::ui::Text* Message() const { return message.get(); }

 private:
  engine::ObjectRef<engine::ui::Text> message;
};

class TMBUIWindowReconnect : public engine::ComponentOf<TMBUIWindowReconnect, TMBKilnUIMessageWindow> {
 public:
  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool FollowTutorial() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::Reconnect;
  }
  void Confirm() override;
  // Declining is overridden as well as confirming, so a change to one answer does not reach the
  // other.
  void Dismiss() override;
};

class TMBUIWindowNotEnoughCash
    : public engine::ComponentOf<TMBUIWindowNotEnoughCash, TMBKilnUIMessageWindow> {
 public:
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ReuseAfterClose() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::NotEnoughCash;
  }
  void Confirm() override;
};

class TMBUIWindowFinishNow : public engine::ComponentOf<TMBUIWindowFinishNow, TMBKilnUIMessageWindow> {
 public:
  using RequiredCashDelegate = std::function<int32_t()>;
  using ProcessDelegate = std::function<void()>;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ReuseAfterClose() const override { return false; }
  // A std::function converts to true only while it holds a callable. The dialog therefore reports
  // that it can be confirmed only once process is set; calling an empty one would throw
  // std::bad_function_call.
  bool CanConfirm() const override { return static_cast<bool>(process); }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::FinishNow;
  }
  void Update() override;
  void Confirm() override;

  // The price comes from a function and not from a stored number, so a cost that changes while the
  // dialog is open can be asked for again.
  RequiredCashDelegate requiredCash;
  ProcessDelegate process;

 private:
  void RefreshCost();
  float nextRefresh = 0;
};

class TMBUIWindowAskPatch : public engine::ComponentOf<TMBUIWindowAskPatch, TMBKilnUIMessageWindow> {
 public:
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool FollowTutorial() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::AskPatch;
  }
  // Both answers lead to Reply: true to go on, false to decline.
  void Confirm() override { Reply(true); }
  void Dismiss() override { Reply(false); }
  // Closing by any other way than confirming answers no as well.
  void OnClickClose() override;
  void Reply(bool proceed);

 private:
  // Kept because an answer can arrive by three routes: Confirm, Dismiss and OnClickClose.
  bool replied = false;
};

class TMBUIWindowAskReview : public engine::ComponentOf<TMBUIWindowAskReview, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* ReviewKey = "REVIEW";
  static constexpr const char* PackageId = "com.keld.tambletkr";
  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  // The confirming button is index 2 here but index 0 in the exit dialog, so adding or reordering
  // buttons means checking this number.
  int ConfirmButtonIndex() const override { return 2; }
  bool ShowMessageBody() const override { return false; }
  bool FollowTutorial() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::AskReview;
  }
  void Dismiss() override;
  // The header's close control goes to OnClickClose and not to the Dismiss override above.
  void CloseFromHeader() override { OnClickClose(); }
  void Confirm() override;
  // Both accessors return whatever the handle yields at that moment, so callers must be ready for
  // null.
  engine::ui::Text* Invitation() const { return invitation.get(); }
  engine::ui::Text* Explanation() const { return explanation.get(); }

 private:
  engine::ObjectRef<engine::ui::Text> invitation, explanation;
};

}  // namespace tmb
