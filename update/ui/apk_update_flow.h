#pragma once
// Decides once per boot pass whether the game may be entered with the installed package: asks,
// downloads, verifies and installs a newer one with the player's answers.

#include <atomic>
#include <functional>
#include <memory>

#include "update/android/direct_installer.h"
#include "update/android/release_check.h"
#include "update/ui/update_options.h"

namespace tmb::upd {

class ApkUpdateFlow {
 public:
  class Declined : public Error {
   public:
    explicit Declined(UpdateAction choice) : Error("The download was declined."), Choice(choice) {}
    UpdateAction Choice;
  };

  ApkUpdateFlow(std::shared_ptr<IUpdateView> view, std::shared_ptr<AndroidReleaseCheck> policy,
                std::shared_ptr<DirectApkInstaller> installer, std::function<bool()> permission_granted,
                std::shared_ptr<UpdateOptions> options);

  // Blocks the calling (flow) thread; true: the game may continue; false: stop the application.
  bool CanEnter(const engine::CancellationToken& token);
  engine::Task<bool> CanEnterAsync(engine::CancellationToken token);

  static UpdateFailure Failure(std::exception_ptr error, bool metadata);
  static ScreenPtr Outcome(const OfferPtr& offer, DirectInstallResult result);

 private:
  std::optional<bool> Pass(const engine::CancellationToken& token);
  UpdateAction Ask(const ScreenPtr& screen, const engine::CancellationToken& token,
                   std::function<bool()> recheck = {});
  UpdateAction WaitForRetry(const OfferPtr& offer, int64_t received, std::optional<UpdateFailure> failure,
                            const engine::CancellationToken& token);
  bool Offline() const;
  void ReportInstalled() const;

  std::shared_ptr<IUpdateView> view_;
  std::shared_ptr<AndroidReleaseCheck> policy_;
  std::shared_ptr<DirectApkInstaller> installer_;
  std::function<bool()> permission_;
  std::shared_ptr<UpdateOptions> options_;
  std::atomic<bool> running_{false};
  NoticePtr notice_;
  NoticePtr accepted_;
  std::optional<int64_t> accepted_bytes_;
  // The end of the installer's latest session is on record and has been shown.
  bool outcome_shown_ = false;
};

}  // namespace tmb::upd
