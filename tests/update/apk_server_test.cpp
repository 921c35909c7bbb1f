/*
 * Drives the Android package download, its verification and the whole update flow against a local
 * TLS server that can be told to misbehave. A test publishes a package with its metadata and chunk
 * index, queues faults where it needs them, and then compares the file on disk and the server's
 * request log with what it expects. The flow tests put a view in the player's place that answers
 * screens from a script. The server's origin and certificate reach the code under test through the
 * shared CbtConfig, so they have to be set before the first request. The last test continues from
 * the package stage into the music content of the same start.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "tests/update/fixture.h"
#include "tests/update/releases.h"
#include "tools/update_server/update_server.h"
#include "update/android/direct_installer.h"
#include "update/android/local_installer.h"
#include "update/boot/forest_content.h"
#include "update/boot/forest_view.h"
#include "update/support/files.h"
#include "update/ui/apk_update_flow.h"

namespace tmb::upd {
namespace {

using updserver::Fault;
using updserver::UpdateServer;

// The signer the local installer is set up with and the one published packages carry unless a test
// passes another. A package signed with 64 times 'b' instead ends as SignerMismatch.
const std::string kSigner = std::string(64, 'a');

// Declared early because the fixture's EnterWithin names it in its signature. The body of
// EnterWithin has to come after the full class, since it turns the view into an IUpdateView.
class ScriptedView;

// Fixture that joins the server, the configuration and the installer plugin. GoogleTest builds a
// new one for each test, so queued faults and request counts never carry over.
class ApkServerTest : public testing::UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    // Copy, change and set back: the fields the base class filled in survive, and only the origin
    // and the trusted certificate become those of this test's server.
    auto s = CbtConfig::Get();
    s.updates = server_.Origin();
    s.caPem = server_.CertificatePem();
    CbtConfig::Set(s);
    // The same object goes to the static plugin slot and to the member, so a test can script the
    // decision and read the submits while the installer code finds it through the slot.
    installer_plugin_ = std::make_shared<android::LocalInstaller>(dir_ / "session", kSigner);
    android::InstallerPlugin::Set(installer_plugin_);
  }
  // Publishes version 60 of `size` payload bytes; returns the package bytes.
  std::string Publish(size_t payload, const std::string& package_id = "com.tamblet.zurove.cbt",
                      const std::string& signer = kSigner, bool with_index = true) {
    // The bytes follow a pattern that starts 7, 138, 18 and repeats after 251 bytes. A piece
    // written at a wrong offset therefore differs from the package unless the shift is a multiple
    // of 251, which blocks of equal bytes would not show.
    std::string payload_bytes(payload, '\0');
    for (size_t i = 0; i < payload; ++i) payload_bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    // The id and signer given by the caller go into the package itself. The metadata below keeps
    // the expected id, so a foreign package passes the size and digest checks and is told apart
    // only by its contents.
    std::string pkg = android::MakePackage({package_id, 60, signer}, payload_bytes);
    const std::string base = "/downloads/zurove/zurove-60.apk";
    server_.Put(base, pkg);
    nlohmann::json chunks = nlohmann::json::array();
    // One digest per chunk, with the last one over whatever remains, because substr stops at the
    // end. A package of 2 * kChunk + 100 bytes gives three digests, the third over 100 bytes.
    for (size_t off = 0; off < pkg.size(); off += DirectApkInstaller::kChunk)
      chunks.push_back(updserver::Sha256Hex(pkg.substr(off, DirectApkInstaller::kChunk)));
    std::string index = nlohmann::json{
        {"sha256", updserver::Sha256Hex(pkg)},
        {"size_bytes", pkg.size()},
        {"chunk_bytes", DirectApkInstaller::kChunk},
        {"chunks", chunks}}.dump();
    // The index is put on the server even when with_index is false. Only the metadata then lacks
    // its digest, so a test can prove that an index nobody vouched for is not requested.
    server_.Put(base + ".chunks.json", index);
    nlohmann::json meta{{"package_id", "com.tamblet.zurove.cbt"},
                        {"version_code", 60},
                        {"size_bytes", pkg.size()},
                        {"sha256", updserver::Sha256Hex(pkg)}};
    // Taken over the exact text served, not over the parsed values: dumping the index again with
    // other spacing would break the match.
    if (with_index) meta["chunks_sha256"] = updserver::Sha256Hex(index);
    server_.Put(base + ".json", meta.dump());
    return pkg;
  }
  // The minimum decides whether the player may postpone: 50 is not above 57 and gives an optional
  // update, 58 is above it and gives a required one.
  void Release(int min) {
    server_.Put("/v1/app/android-release",
                nlohmann::json{{"package_id", "com.tamblet.zurove.cbt"},
                               {"version_code", 57},
                               {"min_supported_version_code", min},
                               {"latest_version_code", 60},
                               {"version_name", "1.6.0"},
                               {"download_path", "/downloads/zurove"},
                               {"status", min > 57 ? "UPDATE_REQUIRED" : "UPDATE_OPTIONAL"}}
                    .dump());
  }
  // Built by hand, so the installer can be tested without a release check. Its version, 60, has to
  // agree with what Publish puts into the package and the metadata.
  NoticePtr Notice() {
    return AndroidUpdateNotice::Make(AndroidUpdateStatus::Optional, "1.6.0",
                                     server_.Origin() + "/downloads/zurove", 60);
  }
  std::string Apk() { return server_.Origin() + "/downloads/zurove/zurove-60.apk"; }
  std::optional<bool> EnterWithin(const std::shared_ptr<ScriptedView>& view);
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  UpdateServer server_;
  std::shared_ptr<android::LocalInstaller> installer_plugin_;
};

// The file grows to 1, then 12346, then 13123 bytes over three cut transfers that all throw. The
// fourth call asks for "bytes=13123-" and completes the package, which shows that the kept bytes
// were right as well as counted.
TEST_F(ApkServerTest, ResumesAfterCutsAtArbitraryBytes) {
  const std::string pkg = Publish(50'000);
  DirectApkInstaller installer;
  auto artifact = installer.ReadArtifact(Notice(), Apk(), {});
  files::CreateDirectories(DirectApkInstaller::CacheFolder());
  auto file = DirectApkInstaller::CachePath(Apk(), artifact);
  std::vector<DirectDownloadPlan> plans;
  BeforeTransfer before = [&](const DirectDownloadPlan& p) { plans.push_back(p); };
  // A cut is counted from the start of its own reply, not of the file, hence had + cut. The single
  // byte first and the smaller third cut keep the offsets away from round block sizes.
  for (int64_t cut : {1, 12'345, 777}) {
    server_.AddFault("/downloads/zurove/zurove-60.apk", Fault{.cut_after = cut});
    int64_t had = files::Length(file).value_or(0);
    EXPECT_THROW(installer.Download(Apk(), file, artifact, before, {}, {}), DirectTransferException);
    EXPECT_EQ(files::Length(file).value_or(0), had + cut) << "kept bytes of a correct reply stay";
  }
  installer.Download(Apk(), file, artifact, before, {}, {});
  EXPECT_EQ(Read(file), pkg);
  EXPECT_EQ(plans.back().CachedBytes, 1 + 12'345 + 777);
  auto reqs = server_.Requests();
  EXPECT_EQ(reqs.back().range, "bytes=" + std::to_string(1 + 12'345 + 777) + "-");
}

// Two ways a server can answer a resumed request wrongly, both starting from 1000 correct bytes on
// disk. A reply for the wrong range must leave those bytes alone; a reply that ignores the range
// must replace them.
TEST_F(ApkServerTest, WrongRangeIsCutBackAndIgnoredRangeRestarts) {
  const std::string pkg = Publish(9'000);
  DirectApkInstaller installer;
  auto artifact = installer.ReadArtifact(Notice(), Apk(), {});
  files::CreateDirectories(DirectApkInstaller::CacheFolder());
  auto file = DirectApkInstaller::CachePath(Apk(), artifact);
  files::WriteAll(file, std::span(reinterpret_cast<const uint8_t*>(pkg.data()), 1000));
  // The start is the one asked for, but the total of 99999 does not fit the package. Appending
  // such a reply would mix bytes of another file into the cached part, so the length has to be
  // 1000 afterwards.
  server_.AddFault("/downloads/zurove/zurove-60.apk", Fault{.content_range = "bytes 1000-9999/99999"});
  try {
    installer.Download(Apk(), file, artifact, {}, {}, {});
    FAIL();
  } catch (const DirectTransferException& e) {
    EXPECT_TRUE(e.InvalidRange());
  }
  EXPECT_EQ(*files::Length(file), 1000);
  std::vector<int64_t> cached;
  server_.AddFault("/downloads/zurove/zurove-60.apk", Fault{.ignore_range = true});
  installer.Download(Apk(), file, artifact,
                     [&](const DirectDownloadPlan& p) { cached.push_back(p.CachedBytes); }, {}, {});
  // The callback runs twice within one Download call: the first plan counts the 1000 bytes held,
  // the second starts at 0 because the server sent the whole file. Appending without that restart
  // would store the first 1000 bytes twice.
  EXPECT_EQ(cached, (std::vector<int64_t>{1000, 0}));
  EXPECT_EQ(Read(file), pkg);
}

// Sizes, offsets and digests all refer to the plain package, so an encoded body could be neither
// resumed nor verified. The request asks for "identity", and a reply labelled otherwise is refused
// while the file is still empty.
TEST_F(ApkServerTest, EncodedAnswerIsRefusedBeforeAnyByteIsStored) {
  const std::string pkg = Publish(9'000);
  DirectApkInstaller installer;
  auto artifact = installer.ReadArtifact(Notice(), Apk(), {});
  files::CreateDirectories(DirectApkInstaller::CacheFolder());
  auto file = DirectApkInstaller::CachePath(Apk(), artifact);
  server_.AddFault("/downloads/zurove/zurove-60.apk", Fault{.headers = {{"Content-Encoding", "gzip"}}});
  EXPECT_THROW(installer.Download(Apk(), file, artifact, {}, {}, {}), DirectTransferException);
  EXPECT_EQ(files::Length(file).value_or(0), 0) << "no encoded byte is kept as package bytes";
  auto reqs = server_.Requests();
  // Has to be an ASSERT: back() on an empty vector is undefined, so the test must stop here if no
  // request was logged.
  ASSERT_FALSE(reqs.empty());
  EXPECT_EQ(reqs.back().path, "/downloads/zurove/zurove-60.apk");
  EXPECT_EQ(reqs.back().accept_encoding, "identity");
  // The next answer is plain again and the package arrives whole.
  installer.Download(Apk(), file, artifact, {}, {}, {});
  EXPECT_EQ(Read(file), pkg);
}

// With an index, one bad chunk costs one chunk of traffic rather than a new download. The repair
// fetches that range, puts it into the existing file and leaves no ".repair" file behind.
TEST_F(ApkServerTest, DamagedChunkIsRepairedInPlace) {
  const std::string pkg = Publish(2 * DirectApkInstaller::kChunk + 100);
  DirectApkInstaller installer;
  auto artifact = installer.ReadArtifact(Notice(), Apk(), {});
  files::CreateDirectories(DirectApkInstaller::CacheFolder());
  auto file = DirectApkInstaller::CachePath(Apk(), artifact);
  std::string damaged = pkg;
  // Flips one bit of the sixth byte in the second chunk. The length stays right, so only the
  // digests can reveal it, and the expected request runs from kChunk to 2 * kChunk - 1, both ends
  // included.
  damaged[DirectApkInstaller::kChunk + 5] ^= 0x40;
  files::WriteAll(file, std::span(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size()));
  std::vector<DirectDownloadPlan> plans;
  installer.VerifyOrRepair(Apk(), file, artifact, [&](const DirectDownloadPlan& p) { plans.push_back(p); },
                           {}, {});
  EXPECT_EQ(Read(file), pkg);
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_TRUE(plans[0].Repair);
  EXPECT_EQ(plans[0].CacheSpaceBytes, DirectApkInstaller::kChunk);
  EXPECT_EQ(server_.Requests().back().range, "bytes=" + std::to_string(DirectApkInstaller::kChunk) + "-" +
                                                 std::to_string(2 * DirectApkInstaller::kChunk - 1));
  EXPECT_FALSE(files::Exists(file.string() + ".repair"));
}

// Without a chunk digest in the metadata there is no telling which part is bad, so the whole file
// goes and the caller gets a FormatError. The count of 0 shows that the index lying on the server
// was not even asked for.
TEST_F(ApkServerTest, WrongFileWithoutIndexIsDeleted) {
  const std::string pkg = Publish(3000, "com.tamblet.zurove.cbt", kSigner, false);
  DirectApkInstaller installer;
  auto artifact = installer.ReadArtifact(Notice(), Apk(), {});
  files::CreateDirectories(DirectApkInstaller::CacheFolder());
  auto file = DirectApkInstaller::CachePath(Apk(), artifact);
  // As long as the real package, so a length check lets it through and the digest has to catch it.
  std::string bad(pkg.size(), 'x');
  files::WriteAll(file, std::span(reinterpret_cast<const uint8_t*>(bad.data()), bad.size()));
  EXPECT_THROW(installer.VerifyOrRepair(Apk(), file, artifact, {}, {}, {}), FormatError);
  EXPECT_FALSE(files::Exists(file));
  EXPECT_EQ(server_.Count("/downloads/zurove/zurove-60.apk.chunks.json"), 0);
}

// Both packages arrive intact as far as the metadata goes, so the refusal comes from comparing
// identity, not from a failed download. The second Publish replaces the files of the first under
// the same paths.
TEST_F(ApkServerTest, InstallerStandInRefusesForeignPackageOrSigner) {
  DirectApkInstaller installer;
  Publish(2000, "com.other.game");
  EXPECT_EQ(installer.InstallChecked(Notice(), {}, {}, {}), DirectInstallResult::PackageMismatch);
  Publish(2000, "com.tamblet.zurove.cbt", std::string(64, 'b'));
  EXPECT_EQ(installer.InstallChecked(Notice(), {}, {}, {}), DirectInstallResult::SignerMismatch);
  EXPECT_FALSE(installer_plugin_->LastInstalled().has_value());
}

// Answers each screen from a script of (step, answer) pairs; records what was shown.
class ScriptedView : public IUpdateView {
 public:
  // Each queue is used up from the front, so {Retry, Later} answers the first reading with Retry
  // and the second with Later, whether or not the same screen is still up.
  std::map<UpdateStep, std::vector<UpdateAction>> answers;
  std::vector<UpdateStep> shown;
  // Held by Show and Read alone. The tests fill answers before a run and look at shown after it
  // without locking, so neither may be touched while a flow is running.
  std::mutex m;
  void Show(const ScreenPtr& s) override {
    std::lock_guard l(m);
    shown.push_back(s->Step);
  }
  // None means no answer yet, and the flow goes on waiting. A screen the script forgot therefore
  // hangs the flow, which is why EnterWithin puts a time limit on it.
  UpdateAction Read(const ScreenPtr& s) override {
    std::lock_guard l(m);
    auto& q = answers[s->Step];
    if (q.empty()) return UpdateAction::None;
    auto a = q.front();
    q.erase(q.begin());
    return a;
  }
  void Hide() override {}
};

// Whether the flow against the test server lets the game in, or none when it has not ended within ten
// seconds (it is cancelled then).
std::optional<bool> ApkServerTest::EnterWithin(const std::shared_ptr<ScriptedView>& view) {
  ApkUpdateFlow flow(
      view, std::make_shared<AndroidReleaseCheck>(server_.Origin()), std::make_shared<DirectApkInstaller>(),
      [] { return true; }, nullptr);
  engine::CancellationTokenSource stop;
  auto entered = flow.CanEnterAsync(stop.Token());
  // Stored before the cancel: the task ends after a cancel too, and a flow that hung could no
  // longer be told from one that finished.
  const bool finished = deadline::Finishes(entered, std::chrono::seconds(10));
  // Cancels even after a normal end, where it has no effect. The second wait then lets a cancelled
  // flow unwind, since flow and stop are locals that its work may still be using.
  stop.Cancel();
  if (!deadline::Finishes(entered) || !finished) return std::nullopt;
  return entered.Result();
}

// The installer plugin still remembers an installed session when the flow starts. That must not
// pass for the answer to the current release: the offer has to appear once, and Later lets the
// game in because a minimum of 50 keeps the update optional.
TEST_F(ApkServerTest, EarlierInstallRecordDoesNotHideTheNextOffer) {
  Publish(2000);
  DirectApkInstaller installer;
  // A session of an earlier update ended as installed; the record stays while a newer one is out.
  ASSERT_EQ(installer.InstallChecked(Notice(), {}, {}, {}), DirectInstallResult::Installed);
  Release(50);
  auto view = std::make_shared<ScriptedView>();
  view->answers[UpdateStep::Offer] = {UpdateAction::Later};
  EXPECT_EQ(EnterWithin(view), std::optional(true)) << "the flow kept checking without asking";
  EXPECT_EQ(std::count(view->shown.begin(), view->shown.end(), UpdateStep::Offer), 1);
}

// Accept leads to the first submit and a decline, Retry to the second submit and another decline,
// and Later enters the game. Offer has a single answer, so a retry that went back to the offer
// would wait until the time limit and return nothing.
TEST_F(ApkServerTest, RetryAfterADeclinedInstallInstallsAgain) {
  Publish(2000);
  Release(50);
  installer_plugin_->SetDecision(android::LocalInstaller::Decision::Decline);
  auto view = std::make_shared<ScriptedView>();
  view->answers[UpdateStep::Offer] = {UpdateAction::Accept};
  view->answers[UpdateStep::Aborted] = {UpdateAction::Retry, UpdateAction::Later};
  EXPECT_EQ(EnterWithin(view), std::optional(true))
      << "the flow waited on a screen the script does not answer";
  EXPECT_EQ(installer_plugin_->Submits(), 2) << "the retry hands the package to the installer again";
  EXPECT_EQ(std::count(view->shown.begin(), view->shown.end(), UpdateStep::Aborted), 2);
}

// The update server's certificate refused on the package's own requests (its metadata, the package,
// its chunk index): the release check had passed, so the certificate changed since, and trying again
// cannot mend it. The step ends at once with the trust failure and only the way out, as the release
// check's does, and nothing of the package is fetched or kept.
TEST_F(ApkServerTest, ARefusedCertificateOnThePackagesRequestsEndsWithoutARetry) {
  Publish(2000);
  Release(58);
  // Built under the fixture's settings, while the installer is built after the pin changes. Keep
  // this order, since the case is about a certificate refused after the release check.
  auto check = std::make_shared<AndroidReleaseCheck>(server_.Origin());
  auto s = CbtConfig::Get();
  s.pin = std::string(64, '0');
  CbtConfig::Set(s);
  auto installer = std::make_shared<DirectApkInstaller>();

  const std::string apk = Apk();
  // The requests below need an artifact, but reading one is refused under the changed pin. The pin
  // is cleared for this single read and put back at once, and a temporary installer does the
  // reading so that the one under test has not yet reached the server.
  const DirectApkInstaller::Artifact artifact = [&] {
    auto trusted = CbtConfig::Get();
    trusted.pin.clear();
    CbtConfig::Set(trusted);
    DirectApkInstaller::Artifact a = DirectApkInstaller().ReadArtifact(Notice(), apk, {});
    CbtConfig::Set(s);
    return a;
  }();
  const std::filesystem::path file = dir_ / "package.partial.apk";
  // Calls each request directly, without the flow around it. The flow stops at the first refusal
  // and would leave the later requests untested.
  const struct {
    const char* name;
    std::function<void()> request;
  } requests[] = {
      {"the metadata", [&] { installer->ReadArtifact(Notice(), apk, {}); }},
      {"the package", [&] { installer->Transfer(apk, file, 0, artifact.size_bytes, {}, {}, std::nullopt); }},
      {"a chunk", [&] { installer->Transfer(apk, file, 0, artifact.size_bytes, {}, {}, 99); }},
      {"the chunk index", [&] { installer->ReadIndex(apk, artifact, {}); }},
  };
  for (const auto& r : requests) {
    SCOPED_TRACE(r.name);
    // ADD_FAILURE does not leave the loop, so the remaining requests still run when one gets
    // through. Everything is caught because Failure sorts the exception itself, and
    // current_exception is valid only inside the handler.
    try {
      r.request();
      ADD_FAILURE() << "the server was reached";
    } catch (...) {
      const UpdateFailure f = ApkUpdateFlow::Failure(std::current_exception(), false);
      EXPECT_EQ(f.Code, "TLS-01");
      EXPECT_FALSE(f.CanRetry);
    }
    EXPECT_EQ(files::Length(file).value_or(0), 0) << "no byte of the refused server is kept";
  }

  auto view = std::make_shared<ScriptedView>();
  // Retry comes first although this screen does not offer it. The flow has to pass over it and
  // take Exit; if it obeyed, CheckFailed would be shown twice and the comparison of shown steps
  // below would fail.
  view->answers[UpdateStep::CheckFailed] = {UpdateAction::Retry, UpdateAction::Exit};
  ApkUpdateFlow flow(
      view, check, installer, [] { return true; }, nullptr);
  engine::CancellationTokenSource stop;
  auto entered = flow.CanEnterAsync(stop.Token());
  const bool finished = deadline::Finishes(entered, std::chrono::seconds(10));
  stop.Cancel();
  ASSERT_TRUE(deadline::Finishes(entered));
  ASSERT_TRUE(finished) << "the failure screen waited for an answer it does not offer";
  EXPECT_FALSE(entered.Result()) << "a required update the device cannot fetch quits";
  EXPECT_EQ(view->shown, std::vector<UpdateStep>{UpdateStep::CheckFailed})
      << "no offer of a package that cannot be fetched, and no second try";
  EXPECT_EQ(server_.Count("/downloads/zurove/zurove-60.apk"), 0);
}

// One flow object is run twice, first with an optional update the player postpones and then with a
// required one that is cut, retried and installed. The content stage follows on the same server
// and configuration.
TEST_F(ApkServerTest, EndToEndOptionalDeclinedRequiredInstalledThenMusicReady) {
  Publish(20'000);
  Release(50);
  auto options = std::make_shared<UpdateOptions>();
  options->Network = [] { return UpdateNetwork::Wifi; };
  // Reports 2^40 bytes free and a Wi-Fi connection, so neither a space nor a mobile data screen
  // can come between the scripted ones.
  options->AvailableBytes = [](UpdateTarget) { return std::optional<int64_t>(int64_t{1} << 40); };
  options->PackageId = "com.tamblet.zurove.cbt";
  std::vector<UpdateReport> reports;
  options->OnResult = [&](const UpdateReport& r) { reports.push_back(r); };
  auto view = std::make_shared<ScriptedView>();
  view->answers[UpdateStep::Offer] = {UpdateAction::Later};
  auto flow = std::make_shared<ApkUpdateFlow>(
      view, std::make_shared<AndroidReleaseCheck>(server_.Origin()), std::make_shared<DirectApkInstaller>(),
      [] { return true; }, options);
  EXPECT_TRUE(flow->CanEnter({}));
  EXPECT_EQ(server_.Count("/downloads/zurove/zurove-60.apk"), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].outcome, "deferred");

  Release(58);
  // The first run also showed an offer. Without clearing, the count of one offer below would
  // include it and come out as 2.
  view->shown.clear();
  server_.AddFault("/downloads/zurove/zurove-60.apk", Fault{.cut_after = 7000});
  view->answers[UpdateStep::Offer] = {UpdateAction::Accept};
  // The cut after 7000 bytes brings up Failed, and this Retry continues the accepted update. Offer
  // has one answer again, so asking a second time would leave this run waiting.
  view->answers[UpdateStep::Failed] = {UpdateAction::Retry};
  EXPECT_FALSE(flow->CanEnter({})) << "a fresh install stops the running app";
  auto installed = installer_plugin_->LastInstalled();
  ASSERT_TRUE(installed.has_value());
  EXPECT_EQ(installed->version, 60);
  EXPECT_EQ(reports.back().outcome, "applied");
  EXPECT_EQ(std::count(view->shown.begin(), view->shown.end(), UpdateStep::Offer), 1)
      << "no second offer on retry";
  EXPECT_NE(std::find(view->shown.begin(), view->shown.end(), UpdateStep::Verifying), view->shown.end());

  // The content stage of the same boot road: the music pack made ready from the same server.
  auto& signer = testing::SharedSigner();
  // Starts from the current settings, so the server's origin and certificate stay in force and
  // only the package name and the signing key change. All of it has to be set before RequiredAsync
  // checks the signed manifest.
  auto s = CbtConfig::Get();
  s.package = "com.tamblet.zurove.stage";  // the loopback content origin needs a staging build
  s.modulus = signer.ModulusBase64();
  s.exponent = signer.ExponentBase64();
  CbtConfig::Set(s);
  auto music = testing::MakeRelease("music", true, ForestIndex::Music(), "audio", 1, "e2e");
  server_.Put("/content/tamblet-zurove/music.manifest", signer.Envelope(music.json));
  for (const auto& [path, bytes] : music.files) server_.Put("/content/tamblet-zurove/" + path, bytes);
  // Runs on a failed ASSERT too, which returns early, so the static content state does not leak
  // into the next test. Being declared before the dialog, view, task and track, it is destroyed
  // after them.
  struct Shutdown {
    ~Shutdown() { ForestContent::Shutdown(); }
  } shutdown;
  auto dialog = std::make_shared<HeadlessForestDialog>();
  auto forest = std::make_shared<ForestView>(dialog);
  auto required = ForestContent::RequiredAsync(forest, (dir_ / "data").string(), {});
  ASSERT_TRUE(deadline::Finishes(required));
  ASSERT_TRUE(required.Result());
  // The track's bytes must be those published as b3.bundle, which proves that the key leads to its
  // own file. A key the pack does not hold gives null rather than an error.
  auto track = ForestContent::Music("Sounds/bgm/TMB_BGM3");
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->data,
            Bytes(music.files.at("music-r1/b3.bundle").begin(), music.files.at("music-r1/b3.bundle").end()));
  EXPECT_EQ(ForestContent::Music("Sounds/bgm/TMB_BGM9"), nullptr);
}

}  // namespace
}  // namespace tmb::upd
