/*
 * Declares the data that passes between an update flow and its dialog. A flow makes one
 * UpdateOffer, asks it for an UpdateScreen at each step and hands that to an IUpdateView, which
 * reports the player's choice as an UpdateAction. Offers and screens are shared as pointers to
 * const, so a holder can keep one without seeing it change.
 */
#pragma once
// The update dialog's model: offers, screens with their buttons and progress, failure codes.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/tasks.h"

namespace tmb::upd {

enum class UpdateTarget : int32_t { Apk = 0, Content = 1 };
enum class UpdatePhase : int32_t { Check, Choice, Transfer, Waiting, Problem, Verify, Finished };
// The order matters: Build tests the range 14 to 18 (Permission to Blocked) by number and
// UpdateText::Message accepts 0 to 21. A step inserted in the middle shifts both.
enum class UpdateStep : int32_t {
  Checking,
  Offer,
  MobileData,
  WaitingForWifi,
  Preparing,
  Downloading,
  Paused,
  Offline,
  LowSpace,
  Verifying,
  RetryFile,
  Applied,
  Deferred,
  CheckFailed,
  Permission,
  PermissionReturn,
  InstallPending,
  Aborted,
  Blocked,
  Failed,
  SpaceUnknown,
  WifiOnly
};
enum class UpdateAction : int32_t {
  None,
  Accept,
  Later,
  Exit,
  UseData,
  WaitForWifi,
  Pause,
  Resume,
  Settings,
  Retry,
  Recheck
};

// An empty Code means that no failure is known; CanRetry then carries no meaning.
struct UpdateFailure {
  std::optional<std::string> Code;
  bool CanRetry = false;
  static UpdateFailure For(UpdateStep step);
  // `error` may be null (no error object).
  static UpdateFailure Classify(std::exception_ptr error, UpdateTarget target, bool metadata);
};

// Needed ahead of UpdateOffer, whose methods return screens, while a screen in turn holds its
// offer.
class UpdateScreen;

// Created only through Make. It keeps no pointer to the screens it builds, so the two form no
// ownership cycle.
class UpdateOffer : public std::enable_shared_from_this<UpdateOffer> {
 public:
  static std::shared_ptr<const UpdateOffer> Make(UpdateTarget target, bool required, std::string name,
                                                 std::optional<int64_t> bytes, bool can_pause,
                                                 int32_t version = 0);
  UpdateTarget Target;
  bool Required;
  std::string Name;
  std::optional<int64_t> Bytes;
  bool CanPause;
  int32_t VersionCode;

  std::shared_ptr<const UpdateScreen> At(UpdateStep step, int64_t received,
                                         std::optional<int64_t> extra = {}) const;
  std::shared_ptr<const UpdateScreen> Progress(int64_t received, int64_t start_bytes,
                                               double elapsed_seconds) const;
  std::shared_ptr<const UpdateScreen> Problem(UpdateStep step, UpdateFailure failure, int64_t received) const;

 private:
  UpdateOffer() = default;
  std::shared_ptr<const UpdateScreen> Build(UpdateStep step, int64_t received, std::optional<int64_t> extra,
                                            std::optional<UpdateFailure> failure,
                                            std::optional<double> rate) const;
};
using OfferPtr = std::shared_ptr<const UpdateOffer>;

// The defaults leave both buttons at None; Build sets Step, Phase and Offer, which have no default
// value of their own except the null Offer.
class UpdateScreen {
 public:
  OfferPtr Offer;
  UpdateStep Step;
  UpdatePhase Phase;
  UpdateAction Primary = UpdateAction::None;
  UpdateAction Secondary = UpdateAction::None;
  int64_t Received = 0;
  std::optional<double> BytesPerSecond;
  std::optional<int64_t> ExtraBytes;
  std::optional<int32_t> Percent;
  UpdateFailure Failure;
  std::optional<int64_t> Remaining() const;
  std::optional<double> EstimatedSeconds() const;
  // None is refused explicitly: on a screen without buttons, such as Checking, it would otherwise
  // equal both slots and pass as an answer.
  bool Allows(UpdateAction a) const { return a != UpdateAction::None && (a == Primary || a == Secondary); }
};
using ScreenPtr = std::shared_ptr<const UpdateScreen>;

class IUpdateView {
 public:
  virtual ~IUpdateView() = default;
  virtual void Show(const ScreenPtr& screen) = 0;
  virtual UpdateAction Read(const ScreenPtr& screen) = 0;
  virtual void Hide() = 0;
};

}  // namespace tmb::upd
