/*
 * Checks the decisions behind the update screens: which buttons and percentages a step gets, which
 * code a failure maps to, when a download may go ahead and how many bytes of space are missing.
 * The gate tests run DownloadGate against a scripted view and against lambdas that read local
 * variables, so changing a variable changes what the gate observes next. Confirm shows screens and
 * reads answers until it can return an action.
 */
#include <gtest/gtest.h>

#include "tests/update/fixture.h"
#include "update/support/errors.h"
#include "update/ui/update_options.h"

namespace tmb::upd {
namespace {

struct StepCase {
  UpdateStep step;
  bool required;
  UpdateAction primary, secondary;
};

TEST(UpdateScreenTable, ButtonsByStep) {
  auto make = [](bool required) {
    return UpdateOffer::Make(UpdateTarget::Apk, required, "1.6", 1000, true, 60);
  };
  // Required changes the way out: the optional Offer has Later where the required one has Exit.
  // None means that the button is absent, so Checking offers nothing to press.
  for (auto c : {StepCase{UpdateStep::Offer, false, UpdateAction::Accept, UpdateAction::Later},
                 StepCase{UpdateStep::Offer, true, UpdateAction::Accept, UpdateAction::Exit},
                 StepCase{UpdateStep::MobileData, false, UpdateAction::UseData, UpdateAction::WaitForWifi},
                 StepCase{UpdateStep::LowSpace, false, UpdateAction::Recheck, UpdateAction::Later},
                 StepCase{UpdateStep::Failed, true, UpdateAction::Retry, UpdateAction::Exit},
                 StepCase{UpdateStep::Blocked, false, UpdateAction::Later, UpdateAction::None},
                 StepCase{UpdateStep::Downloading, false, UpdateAction::Pause, UpdateAction::None},
                 StepCase{UpdateStep::Checking, false, UpdateAction::None, UpdateAction::None}}) {
    auto s = make(c.required)->At(c.step, 0);
    EXPECT_EQ(s->Primary, c.primary) << static_cast<int>(c.step);
    EXPECT_EQ(s->Secondary, c.secondary) << static_cast<int>(c.step);
  }
  auto offer = make(false);
  // 999 of 1000 bytes is 99.9 percent and is rounded down.
  EXPECT_EQ(*offer->At(UpdateStep::Downloading, 999)->Percent, 99);
  // Received is clamped to the total of 1000, which would make 100 percent, yet Downloading stops
  // at 99. Only the Verifying step below reaches 100.
  EXPECT_EQ(*offer->At(UpdateStep::Downloading, 5000)->Percent, 99);
  EXPECT_EQ(offer->At(UpdateStep::Downloading, 5000)->Received, 1000);
  EXPECT_EQ(*offer->At(UpdateStep::Verifying, 1000)->Percent, 100);
  // Some steps do not exist for some offers: a required update cannot be deferred, a content
  // update has no permission step, and an offer made with false as its fifth argument cannot be
  // paused.
  EXPECT_THROW(make(true)->At(UpdateStep::Deferred, 0), ArgumentError);
  EXPECT_THROW(UpdateOffer::Make(UpdateTarget::Content, false, "", 1, true)->At(UpdateStep::Permission, 0),
               ArgumentError);
  EXPECT_THROW(UpdateOffer::Make(UpdateTarget::Apk, false, "", 1, false)->At(UpdateStep::Paused, 0),
               ArgumentError);
}

TEST(UpdateFailureTable, ClassifiesByKind) {
  auto code = [](std::exception_ptr e, UpdateTarget t, bool m) {
    return *UpdateFailure::Classify(e, t, m).Code;
  };
  using T = UpdateTarget;
  // A null exception pointer still gets a code, so callers need not test for it first.
  EXPECT_EQ(code(nullptr, T::Apk, false), "UNKNOWN-01");
  EXPECT_EQ(code(std::make_exception_ptr(engine::OperationCanceledError()), T::Apk, false), "USER-01");
  EXPECT_EQ(code(std::make_exception_ptr(AccessDeniedError("x", EACCES)), T::Apk, false), "PERM-02");
  EXPECT_EQ(code(std::make_exception_ptr(TimeoutError("x")), T::Content, false), "NET-01");
  // For I/O errors the errno decides: a full disk and an exhausted quota share one code, and EIO
  // gets the general one.
  EXPECT_EQ(code(std::make_exception_ptr(IoError("x", ENOSPC)), T::Content, false), "DISK-01");
  EXPECT_EQ(code(std::make_exception_ptr(IoError("x", EDQUOT)), T::Content, false), "DISK-01");
  EXPECT_EQ(code(std::make_exception_ptr(IoError("x", EIO)), T::Content, false), "IO-01");
  EXPECT_EQ(code(std::make_exception_ptr(InvalidDataError("x")), T::Content, false), "CONTENT-01");
  // The same exception and target as the line above; only the flag moves it from CONTENT-01 to
  // POLICY-01.
  EXPECT_EQ(code(std::make_exception_ptr(InvalidDataError("x")), T::Content, true), "POLICY-01");
  EXPECT_EQ(code(std::make_exception_ptr(FormatError("x")), T::Apk, false), "APK-01");
}

class FakeView : public IUpdateView {
 public:
  std::vector<std::pair<UpdateStep, UpdateAction>> script;
  std::vector<UpdateStep> shown;
  void Show(const ScreenPtr& s) override { shown.push_back(s->Step); }
  UpdateAction Read(const ScreenPtr& s) override {
    // Only the front entry is considered, and it stays queued until its step is on screen. Entries
    // must therefore be listed in the order the screens appear, or the first mismatch holds back
    // the rest.
    if (!script.empty() && script.front().first == s->Step) {
      auto a = script.front().second;
      script.erase(script.begin());
      return a;
    }
    return UpdateAction::None;
  }
  void Hide() override {}
};

class GateTest : public testing::UpdateTest {};

TEST_F(GateTest, ConsentIsBoundToTheConnectionKind) {
  UpdateNetwork net = UpdateNetwork::Metered;
  // Both lambdas capture net by reference, so the later assignment reaches the gate without
  // building a new one.
  DownloadGate gate([&] { return DownloadObservation{net, 0}; }, [&] { return net; }, false);
  auto offer = UpdateOffer::Make(UpdateTarget::Apk, false, "x", 1000, true, 60);
  FakeView view;
  view.script = {{UpdateStep::MobileData, UpdateAction::UseData}};
  EXPECT_EQ(gate.Confirm(view, offer, true, 0, {}), UpdateAction::Accept);
  EXPECT_FALSE(gate.ShouldSuspend());
  clock_->Advance(1);
  // Both kinds are metered, yet the earlier consent must not carry over to the new one.
  net = UpdateNetwork::MeteredWifi;
  EXPECT_TRUE(gate.ShouldSuspend()) << "consent given on Metered does not hold for MeteredWifi";
  // The gate asks again, and choosing to wait leads to a second screen, where Later ends the wait.
  view.script = {{UpdateStep::MobileData, UpdateAction::WaitForWifi},
                 {UpdateStep::WaitingForWifi, UpdateAction::Later}};
  EXPECT_EQ(gate.Confirm(view, offer, true, 0, {}), UpdateAction::Later);
}

TEST_F(GateTest, WifiOnlyWaitsAndUnknownSpaceAsks) {
  UpdateNetwork net = UpdateNetwork::Metered;
  std::optional<int64_t> missing = 0;
  DownloadGate gate([&] { return DownloadObservation{net, missing}; }, [&] { return net; }, true);
  auto offer = UpdateOffer::Make(UpdateTarget::Content, false, "x", 1000, true, 3);
  FakeView view;
  int reads = 0;
  // The hook must be set before the first Read, since calling an empty std::function throws.
  struct Switching : FakeView {
    std::function<void()> on_read;
    UpdateAction Read(const ScreenPtr& s) override {
      on_read();
      return FakeView::Read(s);
    }
  } sv;
  sv.on_read = [&] {
    // This view has no script and answers None each time, so the gate can finish only by noticing
    // the switch to Wi-Fi itself.
    if (++reads == 3) net = UpdateNetwork::Wifi;
  };
  EXPECT_EQ(gate.Confirm(sv, offer, true, 0, {}), UpdateAction::Accept);
  EXPECT_EQ(sv.shown.front(), UpdateStep::WifiOnly);
  // An empty value means the space could not be determined, unlike 0, which means nothing is
  // missing. The network is still Wi-Fi from the step above, so the space question is the one to
  // answer.
  missing.reset();
  view.script = {{UpdateStep::SpaceUnknown, UpdateAction::Accept}};
  EXPECT_EQ(gate.Confirm(view, offer, true, 0, {}), UpdateAction::Accept);
  // Checking has no buttons, so asking on it could never get an answer and is refused.
  EXPECT_THROW(AskAsync(view, offer->At(UpdateStep::Checking, 0), {}), ArgumentError);
}

TEST(UpdateSpaceTable, MissingBytesAndOverflow) {
  // The third argument is the space available. 30 and 10 fit into 100, and the result stays at 0
  // instead of going negative; 250 against 100 leaves 150 missing.
  EXPECT_EQ(UpdateSpace(30, 0, 100, 10).MissingBytes, 0);
  EXPECT_EQ(UpdateSpace(250, 0, 100, 0).MissingBytes, 150);
  EXPECT_FALSE(UpdateSpace(1, 0, std::nullopt, 0).MissingBytes.has_value());
  // A negative amount of available space counts as unknown, just like nullopt.
  EXPECT_FALSE(UpdateSpace(1, 0, -1, 0).MissingBytes.has_value());
  // Two of these terms already add up to 2^63, one more than int64_t can hold. A wrapped negative
  // sum would look like enough space, so overflow has to throw.
  EXPECT_THROW(UpdateSpace(int64_t{1} << 62, int64_t{1} << 62, 0, int64_t{1} << 62), OverflowError);
}

}  // namespace
}  // namespace tmb::upd
