#pragma once
// The game's native update dialog as the view calls it ("show", "progress", "hide", "read",
// "canRequestInstall"). The headless stand-in keeps what is on display as plain texts and buttons, so
// tests and desktop builds can read the dialog and press its buttons.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tmb::upd {

struct ForestDialogContent {
  std::string id, notice, title, info, message, amount;
  int32_t meter = -2;
  std::string eta, primary, secondary, icon;
};

class ForestDialog {
 public:
  virtual ~ForestDialog() = default;
  virtual void Show(const ForestDialogContent& content) = 0;
  virtual void Progress(const std::string& amount, int32_t meter, const std::string& eta) = 0;
  virtual void Hide() = 0;
  // 0: no press yet; 1: primary; 2: secondary; -1: the activity is gone.
  virtual int32_t Read() = 0;
  virtual bool CanRequestInstall() = 0;
  // The dialog object is released by its view.
  virtual void Release() {}

  // What ForestView makes its dialog with; empty restores the headless stand-in.
  using Factory = std::function<std::shared_ptr<ForestDialog>()>;
  static std::shared_ptr<ForestDialog> Create();
  static void SetFactory(Factory factory);
};

class HeadlessForestDialog : public ForestDialog {
 public:
  void Show(const ForestDialogContent& content) override;
  void Progress(const std::string& amount, int32_t meter, const std::string& eta) override;
  void Hide() override;
  int32_t Read() override;
  bool CanRequestInstall() override;
  void Release() override;

  // A press counts only for the content on display and is read once.
  void Press(int32_t button);
  void CloseActivity();
  void SetCanRequestInstall(bool allowed);

  ForestDialogContent Content() const;
  bool Visible() const;
  bool Released() const;
  // "show", "progress", "hide" in call order.
  std::vector<std::string> Calls() const;
  std::vector<ForestDialogContent> Shown() const;

 private:
  mutable std::mutex mutex_;
  ForestDialogContent content_;
  std::vector<ForestDialogContent> shown_;
  std::vector<std::string> calls_;
  bool visible_ = false;
  bool closed_ = false;
  bool released_ = false;
  bool can_install_ = false;
  int32_t pressed_ = 0;
};

}  // namespace tmb::upd
