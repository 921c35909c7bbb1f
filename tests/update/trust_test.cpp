// How the update server is trusted: the release check and the content download take the same trust
// options the same way (the build's roots, its pin, which stands in for the chain on a loopback
// server, or both). A certificate the trust refuses ends the step at once with its reason, said at the
// log's default level, and the screen offers no retry, which could not mend it.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tests/support/wait.h"
#include "tests/update/releases.h"
#include "update/android/direct_installer.h"
#include "update/android/release_check.h"
#include "update/ui/apk_update_flow.h"
#include "update/ui/content_update_flow.h"

namespace tmb::upd {
namespace {

const std::vector<std::string> kMusicKeys = {"Sounds/bgm/TMB_BGM1", "Sounds/bgm/TMB_BGM2",
                                             "Sounds/bgm/TMB_BGM3"};

// Records every screen shown and answers Exit on a failure screen that offers it.
class QuittingView : public IUpdateView {
 public:
  void Show(const ScreenPtr& s) override {
    std::lock_guard l(m_);
    shown_.push_back(s);
  }
  UpdateAction Read(const ScreenPtr& s) override {
    std::lock_guard l(m_);
    // A screen left waiting fails the test instead of hanging it.
    auto first = first_read_.try_emplace(s.get(), std::chrono::steady_clock::now()).first->second;
    if (std::chrono::steady_clock::now() - first > deadline::kPatience)
      throw std::runtime_error("no answer for the screen");
    return s->Phase == UpdatePhase::Problem && s->Allows(UpdateAction::Exit) ? UpdateAction::Exit
                                                                             : UpdateAction::None;
  }
  void Hide() override {}
  std::vector<ScreenPtr> Problems() {
    std::lock_guard l(m_);
    std::vector<ScreenPtr> v;
    for (const auto& s : shown_)
      if (s->Phase == UpdatePhase::Problem) v.push_back(s);
    return v;
  }

 private:
  std::mutex m_;
  std::vector<ScreenPtr> shown_;
  std::map<const UpdateScreen*, std::chrono::steady_clock::time_point> first_read_;
};

class UpdateTrust : public testing::ServedContentTest {
 protected:
  void Trust(const std::string& ca, const std::string& pin) {
    auto s = CbtConfig::Get();
    s.caPem = ca;
    s.pin = pin;
    CbtConfig::Set(s);
  }
  void PublishUpToDate() {
    server_.Put("/v1/app/android-release", nlohmann::json{{"package_id", "com.tamblet.zurove.cbt"},
                                                          {"version_code", 57},
                                                          {"min_supported_version_code", 50},
                                                          {"latest_version_code", 57},
                                                          {"version_name", "1.5.7"},
                                                          {"download_path", "/downloads/zurove"},
                                                          {"status", "UP_TO_DATE"}}
                                               .dump());
    Publish(testing::MakeRelease("music", true, kMusicKeys, "audio", 3, "a"));
  }
  std::shared_ptr<FilePack> Music(const std::string& pin) {
    return MakePack("music", true, kMusicKeys, "audio", std::make_shared<ContentTransport>(origin_, pin, 15));
  }
};

// Each way of trusting the server, asked of the release check and the content download alike: both
// reach the server or neither does, and a refusal says why.
TEST_F(UpdateTrust, TheReleaseCheckAndTheContentDownloadTrustTheServerAlike) {
  PublishUpToDate();
  const std::string otherPin(64, '0');
  const struct {
    const char* name;
    std::string ca, pin;
    bool trusted;
  } cases[] = {
      {"the build's roots", server_.CertificatePem(), "", true},
      {"the pin alone", "", server_.CertificateSha256(), true},
      {"the roots and the pin", server_.CertificatePem(), server_.CertificateSha256(), true},
      {"the roots and another pin", server_.CertificatePem(), otherPin, false},
      {"the pin alone, another one", "", otherPin, false},
      {"the system's roots", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Trust(c.ca, c.pin);
    engine::ScopedLogCapture log;
    const NoticePtr notice =
        AndroidReleaseCheck(server_.Origin()).Check("com.tamblet.zurove.cbt", 57, 5.0, {});
    ContentTransport content(origin_, c.pin, 15);
    if (c.trusted) {
      EXPECT_EQ(notice->Status(), AndroidUpdateStatus::Current);
      EXPECT_FALSE(notice->Untrusted());
      EXPECT_FALSE(content.Manifest("music", {}).empty());
      EXPECT_EQ(log.Count(engine::LogLevel::kError), 0u);
      continue;
    }
    EXPECT_EQ(notice->Status(), AndroidUpdateStatus::Unavailable);
    ASSERT_TRUE(notice->Untrusted()) << "a refused certificate is told from a server that did not answer";
    EXPECT_FALSE(notice->Untrusted()->empty());
    try {
      content.Manifest("music", {});
      ADD_FAILURE() << "the content server was reached";
    } catch (const UntrustedServerError& e) {
      EXPECT_NE(std::string(e.what()).find("The content server's certificate is not trusted ("),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(log.Count(engine::LogLevel::kError, "The update server's certificate is not trusted (" +
                                                      *notice->Untrusted() + "): the release check ends"),
              1u);
    EXPECT_EQ(log.Count(engine::LogLevel::kError, "The content server's certificate is not trusted ("), 1u);
  }
}

// A refused certificate ends the package check's step: its screen has the failure of its own and only
// the way out, and the check was made once.
TEST_F(UpdateTrust, AnUntrustedReleaseCheckEndsWithoutARetry) {
  PublishUpToDate();
  Trust(server_.CertificatePem(), std::string(64, '0'));
  const int checks = server_.Count("/v1/app/android-release");
  auto view = std::make_shared<QuittingView>();
  ApkUpdateFlow flow(
      view, std::make_shared<AndroidReleaseCheck>(server_.Origin()), std::make_shared<DirectApkInstaller>(),
      [] { return true; }, nullptr);
  EXPECT_FALSE(flow.CanEnter({}));
  const auto problems = view->Problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0]->Step, UpdateStep::CheckFailed);
  EXPECT_EQ(problems[0]->Failure.Code, "TLS-01");
  EXPECT_FALSE(problems[0]->Failure.CanRetry);
  EXPECT_EQ(problems[0]->Primary, UpdateAction::Exit);
  EXPECT_EQ(problems[0]->Secondary, UpdateAction::None);
  EXPECT_EQ(server_.Count("/v1/app/android-release"), checks) << "no request got through the handshake";
}

// The same for the required content: its failure screen offers no retry, and the pack stays as it was.
TEST_F(UpdateTrust, AnUntrustedContentDownloadEndsWithoutARetry) {
  PublishUpToDate();
  Trust(server_.CertificatePem(), "");
  auto view = std::make_shared<QuittingView>();
  ContentUpdateFlow flow(view, nullptr, nullptr);
  auto pack = Music(std::string(64, '0'));
  EXPECT_EQ(flow.RefreshFiles(pack, {}), ContentResult::Exit);
  const auto problems = view->Problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0]->Step, UpdateStep::Failed);
  EXPECT_EQ(problems[0]->Failure.Code, "TLS-01");
  EXPECT_EQ(problems[0]->Primary, UpdateAction::Exit);
  EXPECT_EQ(problems[0]->Secondary, UpdateAction::None);
  EXPECT_EQ(pack->Active(), nullptr);
}

}  // namespace
}  // namespace tmb::upd
