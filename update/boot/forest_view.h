#pragma once
// The game's update view: every update screen of the boot, and its retry prompt, in the game's own
// native dialog, with the game's Korean wording.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "update/boot/forest_dialog.h"
#include "update/ui/update_text.h"

namespace tmb::upd {

// The dialog reported that its activity is gone.
class ActivityClosedError : public engine::OperationCanceledError {
 public:
  const char* what() const noexcept override { return "Activity closed"; }
};

class ForestView : public IUpdateView {
 public:
  class TambletText : public UpdateText {
   public:
    std::string Title(const UpdateScreen& screen) const override;
    std::string Message(const UpdateScreen& screen) const override;
  };

  ForestView();  // makes its dialog for the current activity
  explicit ForestView(std::shared_ptr<ForestDialog> dialog);
  ~ForestView() override;

  void Show(const ScreenPtr& screen) override;
  UpdateAction Read(const ScreenPtr& screen) override;
  void Hide() override;

  void Prompt(const std::string& id, const std::string& title, const std::string& body,
              const std::string& primary, const std::string& secondary);
  int32_t ReadPrompt();
  bool CanRequestInstall();
  void Dispose();
  bool Disposed() const;

  static std::string Id(const UpdateScreen& screen);
  // One decimal, rounded, " MiB"; "" for unknown.
  static std::string Size(std::optional<int64_t> bytes);

 private:
  int32_t ReadButton();

  mutable std::mutex mutex_;
  std::shared_ptr<ForestDialog> dialog_;
  TambletText text_;
  ScreenPtr current_;
  bool disposed_ = false;
};

}  // namespace tmb::upd
