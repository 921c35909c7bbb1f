#include "tests/app/support/boot_fixture.h"

namespace tmb::app::testing {
namespace {

TEST_F(BootTest, FirstStartAsAGuestReachesTheIntro) {
  BootToIntro();
  // The path was fixed before the first stage and every stage ran once, in order.
  EXPECT_EQ(upd::ZuroveCbtGate::ResumePath(), Record().string());
  EXPECT_EQ(content_root_, dir_ / "nobackup");
  EXPECT_EQ(content_runs_, 1);
  EXPECT_EQ(updates_.Count("/v1/app/android-release"), 1);
  EXPECT_EQ(service_->Count("relay:options"), 1);
  EXPECT_TRUE(dialog_->Prompts().empty());
  EXPECT_GE(dialog_->Hides(), 1);
  // A guest plays on: the bootstrap lives on for the options window, nobody was asked to sign in.
  EXPECT_TRUE(CbtAccount::Available());
  EXPECT_FALSE(CbtAccount::Member());
  EXPECT_FALSE(CbtAccount::Showing());
  EXPECT_EQ(choosers_, 0);
  EXPECT_EQ(reveals_, 0);
  EXPECT_NE(rt_->Find("Tamblet account"), nullptr) << "the bootstrap survives the scene change";
  EXPECT_FALSE(engine::Application::QuitRequested());
  // The session asks the bootstrap for nothing while a guest plays.
  std::string identity, credential;
  EXPECT_FALSE(SessionAccount::Current().Read(Record().string(), identity, credential));
  EXPECT_FALSE(SessionAccount::Current().Member());
  EXPECT_EQ(SessionAccount::Current().ResumePath(), Record().string());
}

TEST_F(BootTest, WithoutTheAccountServiceAGuestStillStarts) {
  service_->FailNext("relay:options", 503, "{}");
  BootToIntro();
  EXPECT_FALSE(CbtAccount::Available());
  EXPECT_EQ(rt_->Find("Tamblet account"), nullptr);
  EXPECT_TRUE(dialog_->Prompts().empty());
}

}  // namespace
}  // namespace tmb::app::testing
