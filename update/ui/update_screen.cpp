/*
 * Builds the const screens that an update flow shows. Make creates an offer, and its At, Progress
 * and Problem all end in Build, which checks the input and derives the phase, the two button
 * actions, the percentage and the failure. UpdateFailure supplies the failure codes, either from
 * the step or from a caught exception, and its retry flag helps Build choose the buttons.
 * Remaining and EstimatedSeconds are worked out on demand from the finished screen.
 */
#include "update/ui/update_screen.h"

#include <limits>

#include "update/support/errors.h"

namespace tmb::upd {

// Gives the failure a step implies when the caller has none of its own. Steps not listed,
// RetryFile and PermissionReturn among them, get an empty Code, which Build treats as retryable
// although CanRetry is false.
UpdateFailure UpdateFailure::For(UpdateStep step) {
  switch (step) {
    case UpdateStep::Offline:
      return {"NET-01", true};
    case UpdateStep::LowSpace:
      return {"DISK-01", true};
    case UpdateStep::CheckFailed:
      return {"POLICY-01", true};
    case UpdateStep::Permission:
      return {"PERM-01", true};
    case UpdateStep::Aborted:
      return {"USER-01", true};
    case UpdateStep::Blocked:
      return {"BLOCK-01", false};
    case UpdateStep::Failed:
      return {"INSTALL-01", true};
    default:
      return {};
  }
}

UpdateFailure UpdateFailure::Classify(std::exception_ptr error, UpdateTarget target, bool metadata) {
  // Rethrowing a null exception_ptr is undefined behaviour, so a missing error is answered before
  // the try.
  if (!error) return {"UNKNOWN-01", true};
  try {
    // Rethrowing lets the handlers sort the error by type. The first match wins, so a handler for
    // a derived type has to stand before one for its base.
    std::rethrow_exception(error);
  } catch (const engine::OperationCanceledError&) {
    return {"USER-01", true};
  } catch (const AccessDeniedError&) {
    return {"PERM-02", false};
  } catch (const TimeoutError&) {
    return {"NET-01", true};
  } catch (const UntrustedServerError&) {
    return {"TLS-01", false};
  } catch (const IoError& e) {
    if (IsDiskFullCode(e.Code())) return {"DISK-01", true};
    return {"IO-01", true};
  } catch (const InvalidDataError&) {
  } catch (const ArgumentError&) {
  } catch (const FormatError&) {
  } catch (...) {
    return {"UNKNOWN-01", true};
  }
  // Reached only through the three empty handlers above. The same error counts as a policy problem
  // while metadata was being read, and otherwise as a bad file of the given target.
  if (metadata) return {"POLICY-01", true};
  return {target == UpdateTarget::Content ? "CONTENT-01" : "APK-01", true};
}

OfferPtr UpdateOffer::Make(UpdateTarget target, bool required, std::string name, std::optional<int64_t> bytes,
                           bool can_pause, int32_t version) {
  // nullopt stands for an unknown size and is accepted, as is 0.
  if (bytes && *bytes < 0) throw ArgumentOutOfRangeError("bytes");
  // make_shared cannot reach the private constructor, hence the plain new. Build calls
  // shared_from_this, so an offer has to be owned by a shared_ptr.
  auto o = std::shared_ptr<UpdateOffer>(new UpdateOffer());
  o->Target = target;
  o->Required = required;
  o->Name = std::move(name);
  o->Bytes = bytes;
  o->CanPause = can_pause;
  o->VersionCode = version;
  return o;
}

std::optional<int64_t> UpdateScreen::Remaining() const {
  if (!Offer->Bytes) return std::nullopt;
  // Not negative on a screen from Build, which caps Received at the offer's size.
  return *Offer->Bytes - Received;
}

std::optional<double> UpdateScreen::EstimatedSeconds() const {
  auto r = Remaining();
  if (!r || !BytesPerSecond) return std::nullopt;
  return static_cast<double>(*r) / *BytesPerSecond;
}

ScreenPtr UpdateOffer::At(UpdateStep step, int64_t received, std::optional<int64_t> extra) const {
  return Build(step, received, extra, std::nullopt, std::nullopt);
}

ScreenPtr UpdateOffer::Progress(int64_t received, int64_t start, double elapsed) const {
  std::optional<double> rate;
  // The rate covers only the bytes of this run, and needs at least a second of it. With Bytes
  // 1000, start 100, received 600 and 2.0 s the rate is 250 B/s, so EstimatedSeconds gives 400 /
  // 250 = 1.6.
  if (start >= 0 && received > start && elapsed >= 1.0 && Bytes && *Bytes > received)
    rate = static_cast<double>(received - start) / elapsed;
  return Build(UpdateStep::Downloading, received, std::nullopt, std::nullopt, rate);
}

ScreenPtr UpdateOffer::Problem(UpdateStep step, UpdateFailure failure, int64_t received) const {
  return Build(step, received, std::nullopt, failure, std::nullopt);
}

ScreenPtr UpdateOffer::Build(UpdateStep step, int64_t received, std::optional<int64_t> extra,
                             std::optional<UpdateFailure> failure, std::optional<double> rate) const {
  if (received < 0 || (extra && *extra < 0))
    throw ArgumentOutOfRangeError(received < 0 ? "received" : "extraBytes");
  auto s = std::make_shared<UpdateScreen>();
  s->Offer = shared_from_this();
  s->Step = step;
  // A failure passed to Problem wins over the one the step implies.
  s->Failure = failure ? *failure : UpdateFailure::For(step);
  s->ExtraBytes = extra;
  s->BytesPerSecond = rate;
  // Caps the count at the offer's size; an unknown size sets no cap. 1200 received of 1000 is
  // stored as 1000.
  s->Received = std::min(received, Bytes.value_or(std::numeric_limits<int64_t>::max()));
  int v = static_cast<int>(step);
  // The numbers are the enum positions from Permission (14) to Blocked (18), so this test depends
  // on the order of UpdateStep.
  if (v >= 14 && v <= 18 && Target != UpdateTarget::Apk)
    throw ArgumentError("An install dialog requires an APK.", "step");
  const UpdateAction back = Required ? UpdateAction::Exit : UpdateAction::Later;
  auto percent = [&] {
    // Stops at 99 because 100 is kept for Verifying. An unknown or zero size leaves Percent empty,
    // which also avoids dividing by zero.
    if (Bytes && *Bytes > 0)
      s->Percent = static_cast<int32_t>(std::min<int64_t>(99, s->Received * 100 / *Bytes));
  };
  auto problem = [&](UpdateStep st) {
    s->Phase = UpdatePhase::Problem;
    // With no way to retry, as for Blocked, the way out becomes the only button.
    if (!s->Failure.Code || s->Failure.CanRetry) {
      s->Primary = st == UpdateStep::LowSpace ? UpdateAction::Recheck : UpdateAction::Retry;
      s->Secondary = back;
    } else {
      s->Primary = back;
      s->Secondary = UpdateAction::None;
    }
  };
  auto set = [&](UpdatePhase p, UpdateAction a, UpdateAction b) {
    s->Phase = p;
    s->Primary = a;
    s->Secondary = b;
  };
  switch (step) {
    case UpdateStep::Checking:
      set(UpdatePhase::Check, UpdateAction::None, UpdateAction::None);
      break;
    case UpdateStep::Offer:
    case UpdateStep::SpaceUnknown:
      set(UpdatePhase::Choice, UpdateAction::Accept, back);
      break;
    case UpdateStep::MobileData:
      set(UpdatePhase::Choice, UpdateAction::UseData, UpdateAction::WaitForWifi);
      break;
    case UpdateStep::WaitingForWifi:
      set(UpdatePhase::Waiting, UpdateAction::UseData, back);
      break;
    case UpdateStep::WifiOnly:
      set(UpdatePhase::Waiting, UpdateAction::Recheck, back);
      break;
    case UpdateStep::Preparing:
      set(UpdatePhase::Transfer, UpdateAction::None, UpdateAction::None);
      break;
    case UpdateStep::Downloading:
      set(UpdatePhase::Transfer, CanPause ? UpdateAction::Pause : UpdateAction::None, UpdateAction::None);
      percent();
      break;
    case UpdateStep::Paused:
      if (!CanPause) throw ArgumentError("The transfer does not support pausing.", "step");
      set(UpdatePhase::Waiting, UpdateAction::Resume, back);
      percent();
      break;
    case UpdateStep::Offline:
      problem(step);
      percent();
      break;
    case UpdateStep::LowSpace:
    case UpdateStep::RetryFile:
    case UpdateStep::CheckFailed:
    case UpdateStep::PermissionReturn:
    case UpdateStep::Aborted:
    case UpdateStep::Blocked:
    case UpdateStep::Failed:
      problem(step);
      break;
    case UpdateStep::Verifying:
      set(UpdatePhase::Verify, UpdateAction::None, UpdateAction::None);
      s->Percent = 100;
      break;
    case UpdateStep::Applied:
      set(UpdatePhase::Finished, UpdateAction::None, UpdateAction::None);
      break;
    case UpdateStep::Deferred:
      if (Required) throw ArgumentError("A required update cannot be deferred.", "step");
      set(UpdatePhase::Finished, UpdateAction::None, UpdateAction::None);
      break;
    case UpdateStep::Permission:
      set(UpdatePhase::Choice, UpdateAction::Settings, back);
      break;
    case UpdateStep::InstallPending:
      set(UpdatePhase::Waiting, UpdateAction::Recheck, back);
      break;
    default:
      throw ArgumentOutOfRangeError("step");
  }
  return s;
}

}  // namespace tmb::upd
