/*
 * Runs passes until one gives an answer: true enters the game, false stops, and an empty result
 * starts the next pass. A pass checks the release, looks at the installer's record of an earlier
 * session, gets the player's approval, then downloads and installs. The notice, the approval and
 * outcome_shown_ live in the flow between passes, so a resumed download need not ask for the same
 * offer again. During the install the installer calls back into the pass, first to let the
 * download gate ask its questions, then with progress that becomes screens. Pausing and suspending
 * end the install through a linked cancellation source, which the handlers tell apart from the
 * caller's own cancellation.
 */
#include "update/ui/apk_update_flow.h"

#include <cmath>

#include "update/support/clock.h"

namespace tmb::upd {

namespace {

// Turns the installer's progress into screens; pausing and suspending cancel the attempt.
class Transfer {
 public:
  Transfer(IUpdateView& view, OfferPtr offer, engine::CancellationTokenSource attempt)
      : view_(view), offer_(std::move(offer)), attempt_(std::move(attempt)) {}
  // Called from the pre-transfer check once the gate has accepted. Dropping current_ also lifts
  // the Verifying latch in Report, so a transfer begun after it is drawn again.
  void Begin(DownloadGate* gate, int64_t received) {
    gate_ = gate;
    current_.reset();
    received_ = received;
    timer_.Reset();
    view_.Show(offer_->At(UpdateStep::Preparing, received));
  }
  // Takes the progress as a fraction. Negative and NaN values are dropped, and so are reports that
  // arrive after the attempt was cancelled or after the Verifying screen went up.
  void Report(float value) {
    if (attempt_.IsCancellationRequested() || (current_ && current_->Step == UpdateStep::Verifying) ||
        value < 0 || std::isnan(value))
      return;
    // A finished download can no longer be paused or suspended: a value of 1 goes straight to
    // Verifying.
    if (value < 1) {
      if (current_ && view_.Read(current_) == UpdateAction::Pause) {
        attempt_.Cancel();
        return;
      }
      // The flag is set before the cancel, so the handler in Pass finds the reason: without it, a
      // cancelled attempt counts as paused by the player.
      if (gate_ && gate_->ShouldSuspend()) {
        suspended_ = true;
        attempt_.Cancel();
        return;
      }
    }
    const int64_t size = offer_->Bytes.value_or(0);
    received_ = static_cast<int64_t>(std::floor(std::min(1.0, static_cast<double>(value)) * size));
    // The clock starts with the first report instead of in Begin, and that report's position is
    // the baseline, so cached bytes are kept apart from those fetched in this run.
    if (!timer_.Running()) {
      start_bytes_ = received_;
      timer_.Start();
    }
    // With a size of 2000, a value of 0.5 gives 1000 bytes and 50 percent; an unknown size counts
    // as 0 and stays at 0 percent until the value reaches 1.
    int percent =
        value >= 1 ? 100 : static_cast<int>(std::min<int64_t>(99, size ? received_ * 100 / size : 0));
    // An unchanged percentage draws nothing new. The pause button and the gate were already looked
    // at above, so they still react between two percent steps.
    if (current_ && current_->Percent && *current_->Percent == percent) return;
    current_ = value >= 1 ? offer_->At(UpdateStep::Verifying, received_)
                          : offer_->Progress(received_, start_bytes_, timer_.Elapsed());
    view_.Show(current_);
  }
  bool Suspended() const { return suspended_; }
  int64_t Received() const { return received_; }

 private:
  IUpdateView& view_;
  OfferPtr offer_;
  engine::CancellationTokenSource attempt_;
  ScreenPtr current_;
  DownloadGate* gate_ = nullptr;
  bool suspended_ = false;
  int64_t received_ = 0;
  Stopwatch timer_;
  int64_t start_bytes_ = 0;
};

}  // namespace

ApkUpdateFlow::ApkUpdateFlow(std::shared_ptr<IUpdateView> view, std::shared_ptr<AndroidReleaseCheck> policy,
                             std::shared_ptr<DirectApkInstaller> installer,
                             std::function<bool()> permission_granted, std::shared_ptr<UpdateOptions> options)
    : policy_(std::move(policy)),
      installer_(std::move(installer)),
      permission_(std::move(permission_granted)),
      options_(std::move(options)) {
  if (!view) throw ArgumentMissingError("view");
  if (!policy_) throw ArgumentMissingError("policy");
  if (!installer_) throw ArgumentMissingError("installer");
  // Options may be null, so they are not checked above; with them, the wrapped view also passes
  // what it shows to the options' listeners.
  view_ = options_ ? options_->Track(view) : view;
  if (!view_) view_ = view;
}

// Rethrows the error to get its type back. Only transfer errors are decided here; a null pointer
// and other types fall through to the general classifier.
UpdateFailure ApkUpdateFlow::Failure(std::exception_ptr error, bool metadata) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const DirectTransferException& e) {
    if (e.InvalidRange()) return {"NET-02", true};
    int64_t s = e.HttpStatus();
    // Client errors are final except 408 (timeout) and 429 (too many requests): 404 yields false
    // in the second field, while 429 and 503 yield true.
    bool final = s >= 400 && s <= 499 && s != 408 && s != 429;
    return {"NET-01", !final};
  } catch (...) {
  }
  return UpdateFailure::Classify(error, UpdateTarget::Apk, metadata);
}

// Pass deals with Installed before it calls this, so the default branch is left for results
// without a screen of their own. The three package faults carry a code.
ScreenPtr ApkUpdateFlow::Outcome(const OfferPtr& offer, DirectInstallResult result) {
  switch (result) {
    case DirectInstallResult::PermissionRequired:
      return offer->At(UpdateStep::Permission, 0);
    case DirectInstallResult::InstallationBlocked:
      return offer->At(UpdateStep::Blocked, 0);
    case DirectInstallResult::InstallationAborted:
      return offer->At(UpdateStep::Aborted, 0);
    case DirectInstallResult::InstallationPending:
      return offer->At(UpdateStep::InstallPending, 0);
    case DirectInstallResult::StorageFull:
      return offer->At(UpdateStep::LowSpace, 0);
    case DirectInstallResult::PackageMismatch:
      return offer->Problem(UpdateStep::Failed, {"POLICY-01", false}, 0);
    case DirectInstallResult::SignerMismatch:
      return offer->Problem(UpdateStep::Failed, {"SIGN-01", false}, 0);
    case DirectInstallResult::InvalidApk:
      return offer->Problem(UpdateStep::Failed, {"APK-01", false}, 0);
    default:
      return offer->At(UpdateStep::Failed, 0);
  }
}

UpdateAction ApkUpdateFlow::Ask(const ScreenPtr& screen, const engine::CancellationToken& token,
                                std::function<bool()> recheck) {
  return AskAsync(*view_, screen, token, recheck);
}

bool ApkUpdateFlow::Offline() const {
  return options_ && options_->Network && options_->Network() == UpdateNetwork::Offline;
}

// When offline, the failure is left out and the screen closes by itself with Recheck once the
// connection is back. Otherwise the given failure is shown, or the default one for CheckFailed.
UpdateAction ApkUpdateFlow::WaitForRetry(const OfferPtr& offer, int64_t received,
                                         std::optional<UpdateFailure> failure,
                                         const engine::CancellationToken& token) {
  if (Offline()) return Ask(offer->At(UpdateStep::Offline, received), token, [this] { return !Offline(); });
  return Ask(offer->Problem(UpdateStep::CheckFailed,
                            failure.value_or(UpdateFailure::For(UpdateStep::CheckFailed)), received),
             token);
}

void ApkUpdateFlow::ReportInstalled() const {
  int64_t code = AndroidReleaseCheck::InstalledVersionCode();
  // The offer takes a 32-bit version code, so a value outside 1 to 2147483647 is not reported
  // instead of being cut down by the cast.
  if (code >= 1 && code <= 2147483647 && options_)
    options_->Notify(
        UpdateOffer::Make(UpdateTarget::Apk, false, "", std::nullopt, false, static_cast<int32_t>(code))
            ->At(UpdateStep::Applied, 0));
}

bool ApkUpdateFlow::CanEnter(const engine::CancellationToken& token) {
  // This throws before the guard below exists, so a refused second call neither clears the flag
  // nor hides the view of the call in progress.
  if (running_.exchange(true)) throw InvalidOperationError("An update is already in progress.");
  // Runs on each way out, exceptions included. Errors from Hide are swallowed because an exception
  // leaving a destructor would terminate the process.
  struct End {
    ApkUpdateFlow* f;
    ~End() {
      f->running_ = false;
      try {
        f->view_->Hide();
      } catch (...) {
      }
    }
  } end{this};
  // An approval holds for one CanEnter call and its passes; notice_ and outcome_shown_ are kept
  // across calls.
  accepted_.reset();
  accepted_bytes_.reset();
  while (true) {
    if (auto r = Pass(token)) return *r;
  }
}

// The task holds a bare pointer to the flow, which must outlive it. The test for a second run
// happens inside the task, not at this call.
engine::Task<bool> ApkUpdateFlow::CanEnterAsync(engine::CancellationToken token) {
  return engine::RunTask([this, token] { return CanEnter(token); });
}

std::optional<bool> ApkUpdateFlow::Pass(const engine::CancellationToken& token) {
  token.ThrowIfCancellationRequested();
  NoticePtr n = policy_->CheckInstalled(token);
  token.ThrowIfCancellationRequested();
  // The status comes from the notice merged with the earlier one, while the certificate test below
  // reads n, the answer of this very check.
  notice_ = notice_ ? AndroidUpdateNotice::AfterRetry(notice_, n) : n;
  const auto status = notice_->Status();
  if (status == AndroidUpdateStatus::Unavailable) {
    // A server whose certificate is not trusted stays so however often the check is tried again.
    std::optional<UpdateFailure> failure;
    if (n->Untrusted()) failure = UpdateFailure{"TLS-01", false};
    auto a =
        WaitForRetry(UpdateOffer::Make(UpdateTarget::Apk, true, "", std::nullopt, false), 0, failure, token);
    // Without a usable notice only Exit leaves the loop; any other answer checks again.
    if (a == UpdateAction::Exit) return false;
    return std::nullopt;
  }
  if (status == AndroidUpdateStatus::Current) {
    // Nothing newer is on offer, but an install that has finished since is still reported before
    // the game goes on.
    if (installer_->Recover() == DirectInstallResult::Installed) ReportInstalled();
    return true;
  }
  const bool required = !notice_->CanContinue();
  const std::string name = notice_->VersionName().value_or("");
  OfferPtr offer =
      UpdateOffer::Make(UpdateTarget::Apk, required, name, std::nullopt, false, notice_->LatestVersionCode());
  if (auto r = installer_->Recover()) {
    // Installed while a newer package is still on offer: the record is an earlier install's, and
    // checking again would find the same offer without end, so the offer goes on.
    if (*r == DirectInstallResult::Installed) {
      ReportInstalled();
    } else if (*r == DirectInstallResult::InstallationPending || !outcome_shown_) {
      // The record keeps a session's end until the next one: once put to the player, a retry must
      // reach the installer instead of showing the same end again.
      if (*r != DirectInstallResult::InstallationPending) outcome_shown_ = true;
      auto a =
          Ask(Outcome(UpdateOffer::Make(UpdateTarget::Apk, required, name, std::nullopt, false), *r), token);
      if (a == UpdateAction::Later) return true;
      if (a == UpdateAction::Exit) return false;
      return std::nullopt;
    }
  }
  int64_t bytes = 0, cached = 0;
  try {
    auto plan = installer_->GetDownloadPlan(notice_, token);
    bytes = plan.SizeBytes;
    cached = plan.CachedBytes;
  } catch (const engine::OperationCanceledError&) {
    // Cancellation must pass through here, or the next handler would show it as a failed check.
    throw;
  } catch (...) {
    auto a = WaitForRetry(offer, 0, Failure(std::current_exception(), true), token);
    if (a == UpdateAction::Retry || a == UpdateAction::Recheck) return std::nullopt;
    return a == UpdateAction::Later;
  }
  token.ThrowIfCancellationRequested();
  offer = UpdateOffer::Make(UpdateTarget::Apk, required, name, bytes, true, notice_->LatestVersionCode());
  // An earlier approval counts only while version, status, name, page and size all match: one byte
  // more brings the Offer screen back.
  bool same = accepted_ && accepted_->LatestVersionCode() == notice_->LatestVersionCode() &&
              accepted_->Status() == notice_->Status() &&
              accepted_->VersionName() == notice_->VersionName() &&
              accepted_->DownloadPage() == notice_->DownloadPage() && accepted_bytes_ == bytes;
  if (!same) {
    auto a = Ask(offer->At(UpdateStep::Offer, cached), token);
    if (a != UpdateAction::Accept) return a == UpdateAction::Later;
    accepted_ = notice_;
    accepted_bytes_ = bytes;
  }
  auto attempt = engine::CancellationTokenSource::CreateLinked({token});
  Transfer progress(*view_, offer, attempt);
  // Lives outside the callback because progress keeps a bare pointer to it for the rest of the
  // install.
  std::unique_ptr<DownloadGate> gate;
  view_->Show(offer->At(UpdateStep::Preparing, 0));
  DirectInstallResult result;
  try {
    // Runs inside InstallChecked. An exception thrown here is how a changed size or a refusal
    // stops the install before the transfer.
    BeforeTransfer check = [&](const DirectDownloadPlan& plan) {
      if (plan.SizeBytes != bytes) throw InvalidDataError("The approved APK size changed.");
      if (!options_) return;
      auto opts = options_;
      // A repair adds no cache growth. With CacheSpaceBytes 50 and SizeBytes 80, the need is 130
      // plus the reserve, but 80 plus the reserve for a repair.
      int64_t growth = plan.Repair ? 0 : plan.CacheSpaceBytes;
      int64_t staging = plan.SizeBytes;
      gate = std::make_unique<DownloadGate>(
          [opts, growth, staging] { return opts->Measure(UpdateTarget::Apk, growth, staging); },
          opts->Network, opts->WifiOnly);
      auto a = gate->Confirm(*view_, offer, true, plan.CachedBytes, attempt.Token());
      if (a != UpdateAction::Accept) throw Declined(a);
      progress.Begin(gate.get(), plan.CachedBytes);
    };
    result = installer_->InstallChecked(
        notice_, check, [&](float v) { progress.Report(v); }, attempt.Token());
  } catch (const Declined& d) {
    return d.Choice == UpdateAction::Later;
  } catch (const engine::OperationCanceledError&) {
    // The cancellation is this flow's own only if the attempt was cancelled and the caller's token
    // was not; otherwise it belongs to the caller.
    if (!(attempt.IsCancellationRequested() && !token.IsCancellationRequested())) throw;
    if (!progress.Suspended()) {
      auto a = Ask(offer->At(UpdateStep::Paused, progress.Received()), token);
      if (a == UpdateAction::Resume) return std::nullopt;
      return a == UpdateAction::Later;
    }
    // After a suspension a connection that is merely different needs no question here: the next
    // pass reaches the gate, which asks about it.
    if (Offline()) {
      auto a = WaitForRetry(offer, progress.Received(), std::nullopt, token);
      if (a == UpdateAction::Later) return true;
      if (a == UpdateAction::Exit) return false;
    }
    return std::nullopt;
  } catch (...) {
    // If the caller cancelled meanwhile, that wins over whatever error came out, and no failure
    // screen appears.
    token.ThrowIfCancellationRequested();
    UpdateFailure f = Failure(std::current_exception(), false);
    UpdateAction a;
    if (options_ && options_->Network && Offline()) {
      a = WaitForRetry(offer, progress.Received(), f, token);
    } else {
      a = Ask(offer->Problem(f.Code == "DISK-01" ? UpdateStep::LowSpace : UpdateStep::Failed, f,
                             progress.Received()),
              token);
    }
    if (a == UpdateAction::Later) return true;
    if (a == UpdateAction::Exit) return false;
    return std::nullopt;
  }
  token.ThrowIfCancellationRequested();
  // Any end but a pending one is about to be dealt with here, so the next pass must not repeat it
  // from the record. A pending session leaves the flag false, so its later end is still shown.
  outcome_shown_ = result != DirectInstallResult::InstallationPending;
  if (result == DirectInstallResult::Installed) {
    if (options_) options_->Notify(offer->At(UpdateStep::Applied, bytes));
    return false;
  }
  auto a = Ask(Outcome(offer, result), token);
  if (a == UpdateAction::Settings) {
    installer_->OpenInstallSettings();
    // While this screen waits, permission_ is polled; once it returns true the answer is Recheck,
    // which falls through to a new pass and a new install attempt.
    a = Ask(offer->At(UpdateStep::PermissionReturn, 0), token, permission_);
  }
  if (a == UpdateAction::Later) return true;
  if (a == UpdateAction::Exit) return false;
  return std::nullopt;
}

}  // namespace tmb::upd
