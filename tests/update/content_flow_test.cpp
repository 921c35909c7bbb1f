/*
 * Runs ContentUpdateFlow over signed packs from a local server and checks which screens appear, in
 * what order, and how the refresh ends. A scripted view plays the player, and its hook can change
 * the connection or the free space at the moment a screen is shown, so the flow meets the change
 * while running. The server's faults cut, refuse or hold single requests; a held request keeps a
 * transfer open until the test releases it. Packs are rebuilt between runs while their files stay
 * on disk, which is how a restart of the game is imitated. The required music pack and the
 * optional portraits pack take different ways out: Exit for one, Deferred for the other.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "tests/support/wait.h"
#include "tests/update/releases.h"
#include "update/support/files.h"
#include "update/ui/content_update_flow.h"
#include "update/ui/update_text.h"

namespace tmb::upd {
namespace {

using updserver::Fault;

// Both packs use these keys. The portraits pack differs in its name, its kind and in being
// optional, which is all the flow's choices depend on here.
const std::vector<std::string> kKeys = {"Sounds/bgm/TMB_BGM1", "Sounds/bgm/TMB_BGM2", "Sounds/bgm/TMB_BGM3"};

// Answers each step from its own queue; records every screen shown.
class ContentScriptedView : public IUpdateView {
 public:
  // Replaces the step's queue instead of adding to it, so answers left over from an earlier call
  // are dropped.
  void Answer(UpdateStep step, std::vector<UpdateAction> answers) {
    std::lock_guard l(m_);
    answers_[step] = std::move(answers);
  }
  // Set it before the flow starts, as it is read without the lock. Tests use it to change
  // conditions or cancel exactly when a given screen appears.
  std::function<void(const ScreenPtr&)> on_show;
  void Show(const ScreenPtr& s) override {
    {
      std::lock_guard l(m_);
      shown_.push_back(s);
    }
    // Called after the lock is released, because the mutex is not recursive: a hook that calls
    // Steps or Answer would deadlock otherwise. The screen is already recorded by then.
    if (on_show) on_show(s);
  }
  UpdateAction Read(const ScreenPtr& s) override {
    std::lock_guard l(m_);
    // A screen left waiting for an answer the script lacks fails the test instead of hanging it. The
    // limit is a time, not a count of reads: a busy machine reads faster than the flow moves on.
    auto first = first_read_.try_emplace(s.get(), std::chrono::steady_clock::now()).first->second;
    // The limit is measured per screen object, so a step shown again as a new screen gets its full
    // time. Reads of progress screens count as well, which bounds a stalled transfer too.
    if (std::chrono::steady_clock::now() - first > deadline::kPatience)
      throw std::runtime_error("no scripted answer");
    auto& q = answers_[s->Step];
    if (q.empty()) return UpdateAction::None;
    auto a = q.front();
    q.erase(q.begin());
    return a;
  }
  void Hide() override { ++hides_; }
  // Returns a copy made under the lock, so the result stays valid while the flow goes on showing
  // screens.
  std::vector<UpdateStep> Steps() {
    std::lock_guard l(m_);
    std::vector<UpdateStep> v;
    for (const auto& s : shown_) v.push_back(s->Step);
    return v;
  }
  std::vector<ScreenPtr> Shown(UpdateStep step) {
    std::lock_guard l(m_);
    std::vector<ScreenPtr> v;
    for (const auto& s : shown_)
      if (s->Step == step) v.push_back(s);
    return v;
  }
  // Needs no lock, since the counter is atomic and Hide does nothing but raise it.
  int Hides() const { return hides_; }

 private:
  std::mutex m_;
  std::map<UpdateStep, std::vector<UpdateAction>> answers_;
  std::vector<ScreenPtr> shown_;
  // Keyed by address, which works because shown_ keeps the shown screens alive. If one were freed,
  // a new screen at the same address would inherit an old start time and fail too early.
  std::map<const UpdateScreen*, std::chrono::steady_clock::time_point> first_read_;
  std::atomic<int> hides_{0};
};

int Count(const std::vector<UpdateStep>& steps, UpdateStep step) {
  return static_cast<int>(std::count(steps.begin(), steps.end(), step));
}

// Adds to the served content a transport that accepts this server's certificate, a view, and
// conditions that a test can change during a run.
class ContentFlowTest : public testing::ServedContentTest {
 protected:
  void SetUp() override {
    ServedContentTest::SetUp();
    transport_ = std::make_shared<ContentTransport>(origin_, server_.CertificateSha256(), 15);
    view_ = std::make_shared<ContentScriptedView>();
  }
  // Every call builds a new pack object. Whatever a second call knows, such as the active
  // revision, it has read from disk, so calling it again acts like a restart.
  std::shared_ptr<FilePack> Music() { return MakePack("music", true, kKeys, "audio", transport_); }
  std::shared_ptr<FilePack> Portraits() { return MakePack("portraits", false, kKeys, "texture", transport_); }
  // Chooses the kind and the required flag from the name, so it has to agree with Music and
  // Portraits above. A different tag gives the files new bytes, which forces a later revision to
  // be downloaded rather than reused.
  testing::TestRelease Release(const std::string& pack, int revision, const std::string& tag = "a") {
    return testing::MakeRelease(pack, pack == "music", kKeys, pack == "music" ? "audio" : "texture", revision,
                                tag);
  }
  // A condition reader the test can change while the flow runs.
  ContentUpdateFlow::Observe Conditions() {
    // Ignores the size the flow passes in and reports missing_ as it stands, so the test alone
    // decides when space is short. It captures the fixture, which therefore has to outlive the
    // flow.
    return [this](int64_t) { return ContentConditions{connection_.load(), missing_.load()}; };
  }
  std::shared_ptr<ContentTransport> transport_;
  std::shared_ptr<ContentScriptedView> view_;
  // Atomic because a hook or the test writes these while the flow reads them. With the defaults,
  // Wi-Fi and nothing missing, neither the data nor the space screen comes up.
  std::atomic<ContentConnection> connection_{ContentConnection::Wifi};
  std::atomic<int64_t> missing_{0};
};

// The plain run of a required pack: no offer, one verification, then Applied. A second run with a
// new pack object finds the files in place and must end without showing a single screen, though it
// still hides the view.
TEST_F(ContentFlowTest, RequiredPackDownloadsAndActivatesWithProgress) {
  auto r = Release("music", 3);
  Publish(r);
  auto pack = Music();
  ContentUpdateFlow flow(view_, Conditions(), nullptr);
  EXPECT_EQ(flow.RefreshFiles(pack, {}), ContentResult::Applied);
  auto steps = view_->Steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), UpdateStep::Checking) << "a required pack announces instead of offering";
  EXPECT_EQ(Count(steps, UpdateStep::Offer), 0);
  EXPECT_EQ(Count(steps, UpdateStep::Verifying), 1);
  // Strictly less: once all bytes are in, the flow has to move on to Verifying instead of showing
  // a full Downloading screen.
  for (const auto& s : view_->Shown(UpdateStep::Downloading)) EXPECT_LT(s->Received, *s->Offer->Bytes);
  EXPECT_EQ(pack->Revision(), 3);
  EXPECT_GE(view_->Hides(), 1) << "the view is hidden at the end";
  EXPECT_FALSE(flow.Running());

  // Everything present now: nothing is shown, the result is Unchanged.
  auto again = std::make_shared<ContentScriptedView>();
  ContentUpdateFlow second(again, Conditions(), nullptr);
  EXPECT_EQ(second.RefreshFiles(Music(), {}), ContentResult::Unchanged);
  EXPECT_TRUE(again->Steps().empty());
  EXPECT_EQ(again->Hides(), 1);
}

TEST_F(ContentFlowTest, SecondRefreshWhileOneRunsIsRefused) {
  Publish(Release("music", 3));
  // Holding the manifest keeps the first refresh running for certain when the second one is tried.
  // Without it the first could finish early and the second would be allowed.
  server_.AddFault(Url("music.manifest"), Fault{.hold = true});
  ContentUpdateFlow flow(view_, Conditions(), nullptr);
  auto pack = Music();
  // The next call must already be refused, so the flow has to count as running before this one
  // returns, not when its work gets going.
  auto first = flow.RefreshFilesAsync(pack, {});
  try {
    flow.RefreshFiles(pack, {});
    FAIL() << "a second refresh ran";
  } catch (const InvalidOperationError& e) {
    EXPECT_STREQ(e.what(), "A content check is already in progress.");
  }
  // The first refresh is still running here, so this also fixes the order of checks: a missing
  // pack is reported before the refusal of a second run.
  EXPECT_THROW(flow.RefreshFiles(nullptr, {}), ArgumentMissingError);
  // Has to come before the wait below, since the first refresh cannot end while its manifest is
  // held.
  server_.Release();
  ASSERT_TRUE(deadline::Finishes(first));
  EXPECT_EQ(first.Result(), ContentResult::Applied) << "the first refresh is not disturbed";
  EXPECT_THROW(ContentUpdateFlow(nullptr, nullptr, nullptr), ArgumentMissingError);
}

// The pause is kept with the pack's cache, not in the flow, so it outlasts the first flow and
// greets the second one before anything is downloaded.
TEST_F(ContentFlowTest, PauseSurvivesAndResumeContinuesFromPartialFiles) {
  auto r = Release("music", 4);
  Publish(r);
  auto pack = Music();
  // Checked by hand first to learn which file the flow will fetch first and where its partial data
  // lives.
  auto candidate = pack->Check({});
  auto first = (*candidate.Cache->Release()->files)[0];
  const std::string bytes = r.files.at(first->path);
  // These are the file's true first 100 bytes. The resumed file is verified at the end, so made-up
  // bytes would fail there instead of showing a continued transfer.
  files::WriteAll(candidate.Cache->Part(*first),
                  std::span(reinterpret_cast<const uint8_t*>(bytes.data()), 100));

  // The transfer is held at the server, so the player's pause is read while it runs.
  server_.AddFault(Url(first->path), Fault{.hold = true});
  view_->Answer(UpdateStep::Downloading, {UpdateAction::Pause});
  view_->Answer(UpdateStep::Paused, {UpdateAction::Exit});
  ContentUpdateFlow flow(view_, Conditions(), nullptr);
  EXPECT_EQ(flow.RefreshFiles(pack, {}), ContentResult::Exit);
  server_.Release();
  EXPECT_TRUE(candidate.Cache->Paused());

  // A new run (a restart of the game) shows the pause first, with the bytes already held.
  auto view = std::make_shared<ContentScriptedView>();
  view->Answer(UpdateStep::Paused, {UpdateAction::Resume});
  ContentUpdateFlow next(view, Conditions(), nullptr);
  EXPECT_EQ(next.RefreshFiles(Music(), {}), ContentResult::Applied);
  auto steps = view->Steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), UpdateStep::Paused);
  // The 100 bytes written above. The amount comes from the partial file, as this flow has
  // transferred nothing itself yet.
  EXPECT_EQ(view->Shown(UpdateStep::Paused).front()->Received, 100);
  bool resumed = false;
  for (const auto& seen : server_.Requests())
    resumed = resumed || (seen.path == Url(first->path) && seen.range == "bytes=100-");
  EXPECT_TRUE(resumed) << "the transfer continued from the partial file";
  EXPECT_FALSE(candidate.Cache->Paused());
}

// Three cuts in a row: the first is retried silently, the second asks, and after the player's
// Retry the third is silent again because the count starts over. The fourth request succeeds,
// hence one prompt and four requests.
TEST_F(ContentFlowTest, SecondFailureOfAFileAsksAndRetryMakesTheNextSilent) {
  auto r = Release("music", 5);
  Publish(r);
  const std::string path = Music()->Check({}).Cache->Release()->files->at(0)->path;
  // Queued after the path was looked up. Each cut leaves up to 10 more bytes, so the file is still
  // far from complete when the faults run out.
  server_.AddFault(Url(path), Fault{.cut_after = 10, .times = 3});
  view_->Answer(UpdateStep::RetryFile, {UpdateAction::Retry});
  ContentUpdateFlow flow(view_, Conditions(), nullptr);
  EXPECT_EQ(flow.RefreshFiles(Music(), {}), ContentResult::Applied);
  auto prompts = view_->Shown(UpdateStep::RetryFile);
  ASSERT_EQ(prompts.size(), 1u) << "the first failure and the one after Retry are silent";
  UpdateText text;
  EXPECT_EQ(text.Title(*prompts[0]), "파일 복구");
  EXPECT_EQ(text.Button(*prompts[0], prompts[0]->Primary), "다시 받기");
  EXPECT_EQ(prompts[0]->Offer->Name, "b1.bundle");
  EXPECT_EQ(server_.Count(Url(path)), 4);
}

// Two failures are just enough to bring up the prompt. Declining it ends a required pack with Exit
// and an optional one with Deferred, and in neither case may a half-fetched release become active.
TEST_F(ContentFlowTest, RetryPromptDeclinedEndsByPackKind) {
  struct Case {
    std::string pack;
    UpdateAction answer;
    ContentResult result;
  };
  for (const auto& c : {Case{"music", UpdateAction::Exit, ContentResult::Exit},
                        Case{"portraits", UpdateAction::Later, ContentResult::Deferred}}) {
    auto r = Release(c.pack, 2);
    Publish(r);
    auto pack = c.pack == "music" ? Music() : Portraits();
    const std::string path = pack->Check({}).Cache->Release()->files->at(0)->path;
    server_.AddFault(Url(path), Fault{.status = 500, .times = 2});
    auto view = std::make_shared<ContentScriptedView>();
    // Matters for portraits only. Music is required and shows no offer, so for it this answer
    // stays unused.
    view->Answer(UpdateStep::Offer, {UpdateAction::Accept});
    view->Answer(UpdateStep::RetryFile, {c.answer});
    ContentUpdateFlow flow(view, Conditions(), nullptr);
    EXPECT_EQ(flow.RefreshFiles(pack, {}), c.result) << c.pack;
    EXPECT_EQ(pack->Active(), nullptr) << c.pack;
  }
}

TEST_F(ContentFlowTest, RangeErrorsRestartTheRoundOnceThenRestore) {
  Publish(Release("music", 3));
  // Puts revision 3 in place, so that the failing update to revision 4 has something to fall back
  // on. Without it the run would end in a Failed screen.
  ContentUpdateFlow(view_, Conditions(), nullptr).RefreshFiles(Music(), {});
  auto r4 = Release("music", 4, "new");
  Publish(r4);
  const std::string path = r4.pack + "-r4/b1.bundle";
  // A 416 answer, then a wrong range in the new round: the second is handled like any failure.
  server_.AddFault(Url(path), Fault{.status = 416});
  // Faults on one path are used in the order they were added, so the 416 meets the first round and
  // this wrong range the second.
  server_.AddFault(Url(path), Fault{.content_range = "bytes 0-10/11"});
  auto view = std::make_shared<ContentScriptedView>();
  auto pack = Music();
  ContentUpdateFlow flow(view, Conditions(), nullptr);
  EXPECT_EQ(flow.RefreshFiles(pack, {}), ContentResult::Unchanged);
  EXPECT_EQ(pack->Revision(), 3) << "the previous content stands in";
  // One manifest request belongs to the refresh that installed revision 3. The other two are the
  // start of the second run and its one restart; a further restart would make the total 4.
  EXPECT_EQ(server_.Count(Url("music.manifest")), 1 + 2) << "one restart without asking";
  EXPECT_TRUE(view->Shown(UpdateStep::Failed).empty());
}

// With no earlier content to stand in, a failed check has to ask. The fault is used up by the
// first request, so Retry finds the manifest, and the other button is Exit because the pack is
// required.
TEST_F(ContentFlowTest, FailureWithNothingToRestoreAsksAndRetries) {
  Publish(Release("music", 3));
  server_.AddFault(Url("music.manifest"), Fault{.status = 503});
  view_->Answer(UpdateStep::Failed, {UpdateAction::Retry});
  ContentUpdateFlow flow(view_, Conditions(), nullptr);
  EXPECT_EQ(flow.RefreshFiles(Music(), {}), ContentResult::Applied);
  auto failed = view_->Shown(UpdateStep::Failed);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0]->Failure.Code, "IO-01");
  EXPECT_EQ(failed[0]->Secondary, UpdateAction::Exit);
}

// The same 503 as above, but offline, so the flow blames the connection and shows Offline instead
// of Failed. No answer is scripted: the flow must notice by itself that the connection is back.
TEST_F(ContentFlowTest, OfflineFailureRechecksWhenTheConnectionReturns) {
  Publish(Release("music", 3));
  server_.AddFault(Url("music.manifest"), Fault{.status = 503});
  connection_ = ContentConnection::Offline;
  view_->on_show = [this](const ScreenPtr& s) {
    if (s->Step == UpdateStep::Offline) connection_ = ContentConnection::Unmetered;
  };
  ContentUpdateFlow flow(view_, Conditions(), nullptr);
  EXPECT_EQ(flow.RefreshFiles(Music(), {}), ContentResult::Applied);
  auto steps = view_->Steps();
  EXPECT_EQ(Count(steps, UpdateStep::Offline), 1);
  EXPECT_EQ(Count(steps, UpdateStep::Failed), 0);
}

// A short download must not flash a closing screen. With no time passed Applied is left out of the
// view, with one second it is shown, and the options' OnStatus receives it in both cases.
TEST_F(ContentFlowTest, AppliedScreenOnlyAfterASecondOfTransfers) {
  struct Case {
    double step_seconds;
    bool shown;
  };
  int revision = 2;
  for (const auto& c : {Case{0.0, false}, Case{1.0, true}}) {
    auto r = Release("portraits", revision, "t" + std::to_string(revision));  // new bytes each time
    ++revision;
    Publish(r);
    // Held at the server until the flow's first poll, so at least one poll passes.
    server_.AddFault(Url(r.pack + "-r" + std::to_string(revision - 1) + "/b1.bundle"), Fault{.hold = true});
    // Time moves once only: more would run into the transport's idle limit.
    auto first = std::make_shared<std::atomic<bool>>(true);
    // Takes the place of the flow's wait between polls, so the test decides how much time passes.
    // The case and the flag are captured by value because the waiter stays installed after this
    // loop pass ends.
    UpdateClock::SetWaiter([this, c, first](double, const engine::CancellationToken&) {
      // exchange returns true on the first call alone, so the clock moves by step_seconds once
      // however many polls follow.
      if (first->exchange(false)) clock_->Advance(c.step_seconds);
      server_.Release();
      // A short real sleep, because the clock is simulated: without it the polling loop would spin
      // and leave the transfer little processor time.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    auto options = std::make_shared<UpdateOptions>();
    options->Network = [] { return UpdateNetwork::Wifi; };
    options->AvailableBytes = [](UpdateTarget) { return std::optional<int64_t>(int64_t{1} << 40); };
    std::vector<UpdateStep> notified;
    options->OnStatus = [&](const ScreenPtr& s) { notified.push_back(s->Step); };
    auto view = std::make_shared<ContentScriptedView>();
    view->Answer(UpdateStep::Offer, {UpdateAction::Accept});
    // Without a conditions reader the flow has to take the network and the free space from the
    // options.
    ContentUpdateFlow flow(view, nullptr, options);
    EXPECT_EQ(flow.RefreshFiles(Portraits(), {}), ContentResult::Applied);
    EXPECT_EQ(Count(view->Steps(), UpdateStep::Applied), c.shown ? 1 : 0) << c.step_seconds;
    EXPECT_EQ(Count(notified, UpdateStep::Applied), 1) << "the options hear of it either way";
    EXPECT_EQ(view->Steps().front(), UpdateStep::Offer);
  }
}

// Later counts as one postponement whether it is given at the offer or after a failed check.
// Leaving a required pack with Exit is not a postponement and reports none.
TEST_F(ContentFlowTest, PostponementsAreNotifiedOnce) {
  struct Case {
    std::string pack;
    bool fail_check;
    UpdateStep where;
    UpdateAction answer;
    ContentResult result;
    int deferred;
  };
  for (const auto& c :
       {Case{"portraits", false, UpdateStep::Offer, UpdateAction::Later, ContentResult::Deferred, 1},
        Case{"portraits", true, UpdateStep::Failed, UpdateAction::Later, ContentResult::Deferred, 1},
        Case{"music", true, UpdateStep::Failed, UpdateAction::Exit, ContentResult::Exit, 0}}) {
    Publish(Release(c.pack, 3));
    // The portraits postponed in the first case were never activated, so in the second there is
    // nothing to restore and the failed check really reaches the Failed screen.
    if (c.fail_check) server_.AddFault(Url(c.pack + ".manifest"), Fault{.status = 503});
    auto options = std::make_shared<UpdateOptions>();
    options->Network = [] { return UpdateNetwork::Wifi; };
    options->AvailableBytes = [](UpdateTarget) { return std::optional<int64_t>(int64_t{1} << 40); };
    int deferred = 0;
    options->OnStatus = [&](const ScreenPtr& s) { deferred += s->Step == UpdateStep::Deferred; };
    auto view = std::make_shared<ContentScriptedView>();
    view->Answer(c.where, {c.answer});
    ContentUpdateFlow flow(view, nullptr, options);
    auto pack = c.pack == "music" ? Music() : Portraits();
    EXPECT_EQ(flow.RefreshFiles(pack, {}), c.result) << c.pack << static_cast<int>(c.where);
    EXPECT_EQ(deferred, c.deferred) << c.pack << static_cast<int>(c.where);
  }
}

// Both obstacles stand at the start. LowSpace has no scripted answer and must clear once a new
// check finds nothing missing, while MobileData has exactly one, so a second question would go
// unanswered and fail the run.
TEST_F(ContentFlowTest, MobileDataNeedsConsentAndLowSpaceIsRechecked) {
  Publish(Release("music", 3));
  connection_ = ContentConnection::Metered;
  missing_ = 4096;
  view_->on_show = [this](const ScreenPtr& s) {
    if (s->Step == UpdateStep::LowSpace) missing_ = 0;  // the player freed space
  };
  view_->Answer(UpdateStep::MobileData, {UpdateAction::UseData});
  ContentUpdateFlow flow(view_, Conditions(), nullptr);
  EXPECT_EQ(flow.RefreshFiles(Music(), {}), ContentResult::Applied);
  auto steps = view_->Steps();
  EXPECT_EQ(Count(steps, UpdateStep::LowSpace), 1);
  EXPECT_EQ(Count(steps, UpdateStep::MobileData), 1) << "the consent holds for the whole run";
  EXPECT_EQ(view_->Shown(UpdateStep::LowSpace)[0]->ExtraBytes, 4096);
}

// A full disk is a matter for the space check, not a fault of the file. If the two failed writes
// were counted like broken transfers, the second would bring up RetryFile.
TEST_F(ContentFlowTest, DiskFullIsLeftToTheGateAndNotCounted) {
  auto r = Release("music", 3);
  Publish(r);
  auto candidate = Music()->Check({});
  auto file = candidate.Cache->Release()->files->at(0);
  // Writes to /dev/full fail with ENOSPC, like a full disk.
  std::filesystem::create_symlink("/dev/full", candidate.Cache->Part(*file));
  int downloads = 0, low = 0;
  view_->on_show = [&](const ScreenPtr& s) {
    // The count rises only for Downloading screens that start at 0, as the earlier conditions are
    // tested first. The first two report 4096 bytes missing, so the space check has a reason to
    // show LowSpace after the failed write.
    if (s->Step == UpdateStep::Downloading && s->Received == 0 && downloads++ < 2) missing_ = 4096;
    if (s->Step == UpdateStep::LowSpace) {
      missing_ = 0;
      // The second LowSpace also removes the link, so the third attempt writes to an ordinary file
      // and the pack can be applied.
      if (++low == 2) std::filesystem::remove(candidate.Cache->Part(*file));
    }
  };
  ContentUpdateFlow flow(view_, Conditions(), nullptr);
  EXPECT_EQ(flow.RefreshFiles(Music(), {}), ContentResult::Applied);
  auto steps = view_->Steps();
  EXPECT_EQ(Count(steps, UpdateStep::LowSpace), 2);
  EXPECT_EQ(Count(steps, UpdateStep::RetryFile), 0) << "two disk-full failures counted no retry";
}

TEST_F(ContentFlowTest, CancellingEndsTheRefreshAndHidesTheView) {
  Publish(Release("music", 3));
  // Keeps the first file's transfer open, so the cancel arrives while a download is truly under
  // way and cannot lose a race against its end.
  server_.AddFault(Url("music-r3/b1.bundle"), Fault{.hold = true});
  engine::CancellationTokenSource source;
  view_->on_show = [&](const ScreenPtr& s) {
    if (s->Step == UpdateStep::Downloading) source.Cancel();
  };
  ContentUpdateFlow flow(view_, Conditions(), nullptr);
  auto pack = Music();
  // Cancelling leaves as an exception, not as a ContentResult. The checks after it make sure the
  // flow still cleaned up: it no longer counts as running, the view is hidden and nothing was
  // activated.
  EXPECT_THROW(flow.RefreshFiles(pack, source.Token()), engine::OperationCanceledError);
  server_.Release();
  EXPECT_FALSE(flow.Running());
  EXPECT_GE(view_->Hides(), 1);
  EXPECT_EQ(pack->Active(), nullptr);
}

}  // namespace
}  // namespace tmb::upd
