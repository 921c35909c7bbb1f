/*
 * Drives the boot-time content flow, which sits behind static functions, with served releases and
 * a headless dialog. A test publishes a release, calls Required for the music or
 * PreparePortraitsAsync for the portraits, and plays the user by waiting for a content id and
 * pressing a button. The music has to be prepared first, since portraits asked for before that
 * give false. Packs and transport outlive a single call, which is why TearDown shuts the flow
 * down.
 */
#include "update/boot/forest_content.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/wait.h"
#include "tests/update/releases.h"
#include "update/boot/forest_view.h"

namespace tmb::upd {
namespace {

using updserver::Fault;

class ForestContentTest : public testing::ServedContentTest {
 protected:
  void SetUp() override {
    ServedContentTest::SetUp();
    auto s = CbtConfig::Get();
    s.package = "com.tamblet.zurove.stage";  // a loopback content origin needs a staging build
    CbtConfig::Set(s);
    dialog_ = std::make_shared<HeadlessForestDialog>();
    view_ = std::make_shared<ForestView>(dialog_);
  }
  void TearDown() override {
    // The flow's state is static and would carry over into the next test. It is shut down before
    // the base class takes away what the packs and the transport were using.
    ForestContent::Shutdown();
    ForestDialog::SetFactory({});
    ServedContentTest::TearDown();
  }
  void PublishMusic(int revision, const std::string& tag = "a") {
    Publish(testing::MakeRelease("music", true, ForestIndex::Music(), "audio", revision, tag));
  }
  std::string Root() const { return (dir_ / "data").string(); }
  std::shared_ptr<HeadlessForestDialog> dialog_;
  std::shared_ptr<ForestView> view_;
};

// The match is on the ending ".stage", dot included and case-sensitive: ".stage" alone passes,
// while "stage" and a capital S don't.
TEST_F(ForestContentTest, StagingBuildIsTheIdSuffix) {
  struct Case {
    std::string package;
    bool stage;
  };
  for (const auto& c :
       {Case{"com.tamblet.zurove.cbt", false}, Case{"com.tamblet.zurove.stage", true},
        Case{"com.tamblet.zurove.Stage", false}, Case{"stage", false}, Case{".stage", true}}) {
    auto s = CbtConfig::Get();
    s.package = c.package;
    CbtConfig::Set(s);
    EXPECT_EQ(ForestContent::Stage(), c.stage) << c.package;
  }
}

TEST_F(ForestContentTest, ContentOriginMustMatchTheBuild) {
  // A good release is on the server, so a missing manifest can't be what makes the calls below
  // fail.
  PublishMusic(3);
  struct Case {
    std::string package, content;
  };
  for (const auto& c :
       {Case{"com.tamblet.zurove.cbt", ""},  // the loopback server in a release build
        Case{"com.tamblet.zurove.stage", "https://cdn.tamblet.co.kr/content/tamblet-zurove/"}}) {
    auto s = CbtConfig::Get();
    s.package = c.package;
    s.content = c.content;
    CbtConfig::Set(s);
    try {
      ForestContent::Required(view_, Root(), {});
      FAIL() << c.package;
    } catch (const InvalidDataError& e) {
      EXPECT_STREQ(e.what(), "Content origin mismatch.");
    }
    // The refusal comes before a transport exists, so a rejected origin leaves nothing behind for
    // a later call to reuse.
    EXPECT_EQ(ForestContent::Transport(), nullptr);
  }
  EXPECT_TRUE(server_.Requests().empty()) << "refused before any network access";
}

TEST_F(ForestContentTest, MusicPackReadyThroughTheFlowAndTrackFoundByKey) {
  EXPECT_EQ(ForestContent::Music("Sounds/bgm/TMB_BGM2"), nullptr) << "nothing before the content stage";
  EXPECT_FALSE(ForestContent::HasPortraits());
  PublishMusic(3);
  // The first file is cut once: the flow retries it silently.
  server_.AddFault(Url("music-r3/b1.bundle"), Fault{.cut_after = 777});
  ASSERT_TRUE(ForestContent::Required(view_, Root(), {}));
  auto clip = ForestContent::Music("Sounds/bgm/TMB_BGM2");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(std::string(clip->data.begin(), clip->data.begin() + 25), "asset Sounds/bgm/TMB_BGM2");
  EXPECT_EQ(ForestContent::Music("Sounds/bgm/TMB_BGM4"), nullptr) << "a fourth track is not in the list";
  EXPECT_EQ(ForestContent::Portrait("Sounds/bgm/TMB_BGM2"), nullptr) << "the portraits pack is only made";
  EXPECT_FALSE(ForestContent::HasPortraits());
  std::vector<std::string> ids;
  for (const auto& c : dialog_->Shown()) ids.push_back(c.id);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), "P01");
  EXPECT_NE(std::find(ids.begin(), ids.end(), "P09"), ids.end());
  EXPECT_FALSE(dialog_->Visible()) << "the flow hides the dialog at the end";

  // A boot retry reuses the packs and the transport and only checks the music again.
  auto music = ForestContent::MusicPack();
  auto portraits = ForestContent::PortraitsPack();
  // Holding a copy keeps the object alive past Shutdown, so the test can still ask it whether it
  // was disposed.
  auto transport = ForestContent::Transport();
  auto retry = ForestContent::RequiredAsync(view_, Root(), {});
  ASSERT_TRUE(deadline::Finishes(retry));
  EXPECT_TRUE(retry.Result());
  EXPECT_EQ(ForestContent::MusicPack(), music);
  EXPECT_EQ(ForestContent::PortraitsPack(), portraits);
  EXPECT_EQ(ForestContent::Transport(), transport);

  ForestContent::Shutdown();
  EXPECT_EQ(ForestContent::Music("Sounds/bgm/TMB_BGM2"), nullptr);
  EXPECT_FALSE(ForestContent::HasPortraits());
  EXPECT_TRUE(transport->Disposed());
}

TEST_F(ForestContentTest, QuittingTheMusicScreenGivesFalse) {
  PublishMusic(3);
  server_.AddFault(Url("music.manifest"), Fault{.status = 404});
  // Required blocks the test's thread until the user answers, so the button has to be pressed from
  // another one.
  std::thread player([this] {
    // Quit on the failure screen ("P10"), pressing its second button.
    EXPECT_TRUE(deadline::WaitUntil([&] { return dialog_->Content().id == "P10"; })) << "no failure screen";
    EXPECT_EQ(dialog_->Content().secondary, "종료");
    dialog_->Press(2);
  });
  // Quitting is an ordinary answer: it gives false and throws nothing, unlike the origin mismatch.
  EXPECT_FALSE(ForestContent::Required(view_, Root(), {}));
  player.join();
  EXPECT_EQ(ForestContent::Music("Sounds/bgm/TMB_BGM1"), nullptr);
}

TEST_F(ForestContentTest, PortraitsArePreparedOnceAtATime) {
  auto early = ForestContent::PreparePortraitsAsync({});
  ASSERT_TRUE(deadline::Finishes(early));
  EXPECT_FALSE(early.Result()) << "no packs before the boot";
  PublishMusic(3);
  ASSERT_TRUE(ForestContent::Required(view_, Root(), {}));
  Publish(testing::MakeRelease("portraits", false, ForestIndex::Portraits(), "texture", 2, "p", 100));
  auto dialog = std::make_shared<HeadlessForestDialog>();
  // The portraits don't use the boot view's dialog but get one from this factory. It has to be set
  // before the request that calls it.
  ForestDialog::SetFactory([dialog] { return dialog; });
  // The first request stays open at its offer until a button is pressed, so the second is sure to
  // meet it in progress. The second finishing before any press shows that it doesn't queue behind
  // the first.
  auto first = ForestContent::PreparePortraitsAsync({});
  auto second = ForestContent::PreparePortraitsAsync({});
  ASSERT_TRUE(deadline::Finishes(second));
  EXPECT_FALSE(second.Result()) << "the second request gets false at once";
  // Accept the offer ("P03") in the portraits' own dialog.
  ASSERT_TRUE(deadline::WaitUntil([&] { return dialog->Content().id == "P03"; })) << "no offer";
  EXPECT_EQ(dialog->Content().title, "고양이 배경이 도착했어요");
  dialog->Press(1);
  ASSERT_TRUE(deadline::Finishes(first));
  EXPECT_TRUE(first.Result());
  EXPECT_TRUE(dialog->Released()) << "the portraits' dialog is disposed";
  EXPECT_TRUE(ForestContent::HasPortraits());
  auto texture = ForestContent::Portrait("Cat/Collection/Cat_R0027");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->type, "texture");
  EXPECT_EQ(ForestContent::Portrait("Cat/Collection/Cat_R0002"), nullptr);
  EXPECT_EQ(ForestContent::Music("Cat/Collection/Cat_R0027"), nullptr) << "each pack answers its own keys";
  // Nobody presses a button this time, so finishing with true shows that a ready pack is answered
  // without a new offer.
  auto ready = ForestContent::PreparePortraitsAsync({});
  ASSERT_TRUE(deadline::Finishes(ready));
  EXPECT_TRUE(ready.Result());
}

TEST_F(ForestContentTest, FailedPortraitsGiveFalseAndTheNextRequestTriesAgain) {
  PublishMusic(3);
  ASSERT_TRUE(ForestContent::Required(view_, Root(), {}));
  auto dialog = std::make_shared<HeadlessForestDialog>();
  dialog->CloseActivity();  // every read fails: the preparation ends with an error
  ForestDialog::SetFactory([dialog] { return dialog; });
  // The release itself is good and published, which leaves the closed dialog as the cause of the
  // failure.
  Publish(testing::MakeRelease("portraits", false, ForestIndex::Portraits(), "texture", 2, "p", 100));
  auto failed = ForestContent::PreparePortraitsAsync({});
  ASSERT_TRUE(deadline::Finishes(failed));
  // The error ends inside the flow. The caller sees plain false, the same answer as for a request
  // that came too early or while another was running.
  EXPECT_FALSE(failed.Result());
  EXPECT_FALSE(ForestContent::HasPortraits());
  auto working = std::make_shared<HeadlessForestDialog>();
  ForestDialog::SetFactory([working] { return working; });
  // Reaching the offer shows two things: the failed attempt no longer counts as in progress, and
  // the factory is asked again, since the first dialog could not have answered.
  auto again = ForestContent::PreparePortraitsAsync({});
  ASSERT_TRUE(deadline::WaitUntil([&] { return working->Content().id == "P03"; })) << "no offer";
  working->Press(1);
  ASSERT_TRUE(deadline::Finishes(again));
  EXPECT_TRUE(again.Result());
}

}  // namespace
}  // namespace tmb::upd
