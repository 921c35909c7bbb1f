/*
 * Gives both update flows their questions, measurements and notifications. AskAsync shows a screen
 * and polls the view until an allowed answer or a changed condition ends the wait. DownloadGate
 * asks through it before a transfer, then is polled during the transfer; both steps share the
 * consent to a connection and the wish to wait for Wi-Fi. The wrapped view sends what it shows to
 * the options' listeners, whose errors do not reach the flow.
 */
#include "update/ui/update_options.h"

#include "engine/application.h"
#include "update/android/platform.h"
#include "update/support/clock.h"
#include "update/support/crypto.h"
#include "update/support/errors.h"

namespace tmb::upd {

// The need is cache plus install plus reserve: 50, 80 and 20 make 150, so 120 available leaves 30
// missing and 200 leaves 0. With available absent or negative, MissingBytes is not set.
UpdateSpace::UpdateSpace(int64_t cache, int64_t install, std::optional<int64_t> available, int64_t reserve)
    : CacheBytes(cache), InstallBytes(install) {
  if (cache < 0 || install < 0 || reserve < 0) throw ArgumentOutOfRangeError("bytes");
  int64_t need = 0;
  // The checked additions turn an overflow into an error; a wrapped sum could pass for a small
  // need.
  if (__builtin_add_overflow(cache, install, &need) || __builtin_add_overflow(need, reserve, &need))
    throw OverflowError("Arithmetic operation resulted in an overflow.");
  if (available && *available >= 0) MissingBytes = std::max<int64_t>(0, need - *available);
}

// Gives a report only for a non-blank package, a positive version code and a step that ends an
// update; Blocked and Failed both count as failed.
std::optional<UpdateReport> UpdateReport::From(const std::string& package, const UpdateScreen& screen) {
  if (package.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  if (screen.Offer->VersionCode <= 0) return std::nullopt;
  std::string outcome;
  switch (screen.Step) {
    case UpdateStep::Applied:
      outcome = "applied";
      break;
    case UpdateStep::Deferred:
      outcome = "deferred";
      break;
    case UpdateStep::Aborted:
      outcome = "aborted";
      break;
    case UpdateStep::Blocked:
    case UpdateStep::Failed:
      outcome = "failed";
      break;
    default:
      return std::nullopt;
  }
  // Each call draws a new random id, so reporting the same screen twice gives two distinct
  // reports.
  return UpdateReport{RandomHex128(),
                      package,
                      screen.Offer->VersionCode,
                      screen.Offer->Target == UpdateTarget::Apk ? "apk" : "content",
                      outcome,
                      screen.Failure.Code.value_or("")};
}

std::shared_ptr<UpdateOptions> UpdateOptions::Platform() {
  auto o = std::make_shared<UpdateOptions>();
  o->Network = [] {
    int64_t v = android::UpdateDialogPlugin::Get()->Network();
    // The range is tested before the cast, so a number such as -1 or 6 becomes Unknown instead of
    // a value outside 0 to 5.
    return v >= 0 && v <= 5 ? static_cast<UpdateNetwork>(v) : UpdateNetwork::Unknown;
  };
  o->AvailableBytes = [](UpdateTarget t) -> std::optional<int64_t> {
    // Free space is asked for the folder that belongs to the target, since the two may lie on
    // different storage. A negative answer becomes an empty value.
    auto folder = t == UpdateTarget::Content ? engine::Application::PersistentDataPath()
                                             : engine::Application::TemporaryCachePath();
    int64_t v = android::UpdateDialogPlugin::Get()->Available(folder.string());
    if (v < 0) return std::nullopt;
    return v;
  };
  o->PackageId = android::CurrentPackage().id;
  return o;
}

DownloadObservation UpdateOptions::Measure(UpdateTarget target, int64_t growth, int64_t staging) const {
  // Without a reader the space stays unknown, which the gate turns into a question.
  std::optional<int64_t> available = AvailableBytes ? AvailableBytes(target) : std::nullopt;
  UpdateSpace space(growth, staging, available, ReserveBytes);
  return {Network ? Network() : UpdateNetwork::Unknown, space.MissingBytes};
}

// Each listener has its own try block, so a throwing OnStatus does not keep OnResult from being
// called.
void UpdateOptions::Notify(const ScreenPtr& screen) const {
  if (OnStatus) {
    try {
      OnStatus(screen);
    } catch (...) {
    }
  }
  if (OnResult) {
    try {
      if (auto r = UpdateReport::From(PackageId.value_or(""), *screen)) OnResult(*r);
    } catch (...) {
    }
  }
}

namespace {
class ObservedView : public IUpdateView {
 public:
  ObservedView(std::shared_ptr<IUpdateView> inner, std::shared_ptr<const UpdateOptions> options)
      : inner_(std::move(inner)), options_(std::move(options)) {}
  void Show(const ScreenPtr& s) override {
    inner_->Show(s);
    options_->Notify(s);
  }
  UpdateAction Read(const ScreenPtr& s) override {
    UpdateAction a = inner_->Read(s);
    // Later on a screen with a failure code is passed on without a report; the flow that asked has
    // to report that postponement itself.
    if (a == UpdateAction::Later && s->Allows(UpdateAction::Later) && !s->Failure.Code)
      options_->Notify(s->Offer->At(UpdateStep::Deferred, s->Received));
    return a;
  }
  void Hide() override { inner_->Hide(); }

 private:
  std::shared_ptr<IUpdateView> inner_;
  std::shared_ptr<const UpdateOptions> options_;
};
}  // namespace

std::shared_ptr<IUpdateView> UpdateOptions::Track(std::shared_ptr<IUpdateView> view) {
  // shared_from_this requires the options to be owned by a shared_ptr already. The wrapper then
  // keeps them alive.
  return std::make_shared<ObservedView>(std::move(view), shared_from_this());
}

UpdateAction AskAsync(IUpdateView& view, const ScreenPtr& screen, const engine::CancellationToken& token,
                      const std::function<bool()>& recheck) {
  // A screen without a primary action could leave the loop below waiting for an answer that cannot
  // come.
  if (screen->Primary == UpdateAction::None) throw ArgumentError("No input on this screen.", "screen");
  token.ThrowIfCancellationRequested();
  view.Show(screen);
  while (true) {
    token.ThrowIfCancellationRequested();
    UpdateAction a = view.Read(screen);
    // Answers the screen does not allow are ignored. A button goes before the recheck, so the
    // player's choice wins when both come together.
    if (a != UpdateAction::None && screen->Allows(a)) return a;
    if (recheck && recheck()) return UpdateAction::Recheck;
    UpdateClock::Wait(0.1, token);
  }
}

DownloadGate::DownloadGate(std::function<DownloadObservation()> observe,
                           std::function<UpdateNetwork()> network, bool wifi_only)
    : observe_(std::move(observe)),
      network_(std::move(network)),
      wifi_only_(wifi_only),
      wait_for_wifi_(wifi_only) {}

// Asks one question at a time and measures again after each. On a metered line with enough space,
// an accepted offer and no need for Wi-Fi, the first turn shows MobileData; UseData records the
// consent, and the next turn accepts.
UpdateAction DownloadGate::Confirm(IUpdateView& view, const OfferPtr& offer, bool accepted, int64_t received,
                                   const engine::CancellationToken& token) {
  // Local to the call, so agreeing to unknown space covers this one Confirm.
  bool accept_unknown = false;
  while (true) {
    token.ThrowIfCancellationRequested();
    DownloadObservation state = observe_();
    // Consent belongs to the kind of connection it was given for and lapses when that changes.
    if (consent_ && *consent_ != state.Connection) consent_.reset();
    UpdateStep step;
    const auto k = state.Connection;
    if (state.Missing && *state.Missing >= 1)
      step = UpdateStep::LowSpace;
    else if (!state.Missing && !accept_unknown)
      step = UpdateStep::SpaceUnknown;
    else if (!offer->Bytes || *offer->Bytes <= received) {
      // With no bytes left to fetch, or no known size, the state of the network is not looked at.
      if (accepted) return UpdateAction::Accept;
      step = UpdateStep::Offer;
    } else if (k == UpdateNetwork::Offline)
      step = UpdateStep::Offline;
    else if (!accepted)
      step = UpdateStep::Offer;
    else if (WifiNeeded(k))
      step = UpdateStep::WaitingForWifi;
    else if (k == UpdateNetwork::Wifi || k == UpdateNetwork::Unmetered)
      return UpdateAction::Accept;
    else if (consent_ == k)
      return UpdateAction::Accept;
    else
      step = UpdateStep::MobileData;
    ScreenPtr screen = wifi_only_ && step == UpdateStep::WaitingForWifi
                           ? offer->At(UpdateStep::WifiOnly, received)
                           : offer->At(step, received, state.Missing);
    std::function<bool()> recheck;
    // Low space and mobile data are watched only for content that can pause; otherwise those
    // screens stay until the player answers.
    const bool content_pause = offer->Target == UpdateTarget::Content && offer->CanPause;
    if (step == UpdateStep::WaitingForWifi || step == UpdateStep::Offline) {
      recheck = [this, state] {
        auto now = observe_();
        return now.Connection != state.Connection || now.Missing != state.Missing;
      };
    } else if (step == UpdateStep::LowSpace && content_pause) {
      recheck = [this] {
        auto now = observe_();
        // Unknown space does not end the wait; the measurement must say that nothing is missing.
        return now.Missing && *now.Missing == 0;
      };
    } else if (step == UpdateStep::MobileData && content_pause) {
      recheck = [this, state] { return observe_().Connection != state.Connection; };
    }
    UpdateAction answer = AskAsync(view, screen, token, recheck);
    switch (answer) {
      case UpdateAction::Accept:
        if (step == UpdateStep::SpaceUnknown)
          accept_unknown = true;
        else
          accepted = true;
        break;
      case UpdateAction::Later:
      case UpdateAction::Exit:
        return answer;
      case UpdateAction::UseData:
        // UseData cannot lift a Wi-Fi-only setting. From the waiting screen it just drops the
        // wait, so the mobile data question may still follow.
        if (!wifi_only_) wait_for_wifi_ = false;
        if (step == UpdateStep::MobileData) consent_ = state.Connection;
        break;
      case UpdateAction::WaitForWifi:
        wait_for_wifi_ = true;
        break;
      default:
        break;
    }
  }
}

// Meant for frequent polling: the network is read at most once per half second, and calls in
// between return false. Free space is not looked at.
bool DownloadGate::ShouldSuspend() {
  if (!network_) return false;
  int64_t now = UpdateClock::Get().Ticks();
  if (now < next_check_) return false;
  next_check_ = now + engine::Clock::kTicksPerSecond / 2;
  UpdateNetwork k = network_();
  if (consent_ && *consent_ != k) consent_.reset();
  if (k == UpdateNetwork::Offline) return true;
  if (WifiNeeded(k)) return true;
  if (k == UpdateNetwork::Wifi || k == UpdateNetwork::Unmetered) return false;
  // An empty consent equals no connection, so a switch from an approved Metered to MeteredWifi
  // suspends the transfer until Confirm has asked again.
  return consent_ != k;
}

}  // namespace tmb::upd
