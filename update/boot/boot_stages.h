#pragma once
// The boot's stages as the game ships them: the game's native dialog, the APK update flow against
// the build's update service, and the music pack.

#include <memory>

#include "update/boot/boot_driver.h"
#include "update/boot/forest_view.h"

namespace tmb::upd {

// The game's update dialog as the driver's dialog.
class ForestBootDialog : public IBootDialog {
 public:
  explicit ForestBootDialog(std::shared_ptr<ForestView> view) : view_(std::move(view)) {}
  void Show(const ScreenPtr& screen) override { view_->Show(screen); }
  UpdateAction Read(const ScreenPtr& screen) override { return view_->Read(screen); }
  void Hide() override { view_->Hide(); }
  void Prompt(const std::string& id, const std::string& title, const std::string& message,
              const std::string& yes, const std::string& no) override {
    view_->Prompt(id, title, message, yes, no);
  }
  int ReadPrompt() override { return view_->ReadPrompt(); }
  const std::shared_ptr<ForestView>& view() const { return view_; }

 private:
  std::shared_ptr<ForestView> view_;
};

// `account` is the app's account step; the rest follows the build's settings.
BootStages StandardBootStages(std::shared_ptr<BootAccountStep> account);

}  // namespace tmb::upd
