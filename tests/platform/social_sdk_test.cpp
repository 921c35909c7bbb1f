/*
 * Checks how the friend lists are read from JSON and how a link message is answered. ReadFriends
 * replaces the held lists only when the whole text fits; SendLinkMessage queues an answer that
 * arrives through one of two callbacks once the runtime steps. Which callback runs depends on the
 * friend entry found for the receiver, so the lists have to be set before sending.
 */
#include "platform/social_sdk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/runtime.h"

namespace platform {
namespace {

class SocialSdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    SocialSdk::ForgetInstanceForTesting();
  }
  void TearDown() override {
    SocialSdk::ForgetInstanceForTesting();
    engine::Application::Reset();
  }
  engine::Runtime runtime_;
};

TEST_F(SocialSdkTest, TheFriendsAreReadAndABrokenListKeepsWhatIsHeld) {
  SocialSdk* sdk = SocialSdk::Instance();
  ASSERT_NE(sdk, nullptr);
  EXPECT_TRUE(sdk->ReadFriends(R"({"app": [{"id": "a", "nickname": "에이", "url": "https://p/a"}],
                                   "others": [{"id": "b", "supported": false}, {"id": "c", "blocked": true}]})"));
  ASSERT_EQ(sdk->AppFriends().size(), 1u);
  EXPECT_EQ(sdk->AppFriends()[0].nickname, "에이");
  ASSERT_EQ(sdk->OtherFriends().size(), 2u);
  EXPECT_FALSE(sdk->OtherFriends()[0].supportedDevice);
  EXPECT_TRUE(sdk->OtherFriends()[1].messageBlocked);
  // The four texts fail in different ways: an array at the root, an entry without its id, a list
  // that is a string, and JSON that is cut off.
  for (const char* broken : {"[1, 2]", R"({"app": [{"nickname": "no id"}]})", R"({"others": "x"})", "{"})
    EXPECT_FALSE(sdk->ReadFriends(broken)) << broken;
  EXPECT_EQ(sdk->AppFriends().size(), 1u);
  EXPECT_EQ(sdk->OtherFriends().size(), 2u);
}

TEST_F(SocialSdkTest, ALinkMessageIsAnsweredOnALaterFrameByWhoItWentTo) {
  SocialSdk* sdk = SocialSdk::Instance();
  SocialSdk::Friend ok, unsupported, blocked;
  ok.userId = "ok";
  unsupported.userId = "old-phone";
  unsupported.supportedDevice = false;
  blocked.userId = "blocked";
  blocked.messageBlocked = true;
  sdk->SetFriends({ok}, {unsupported, blocked});
  std::vector<std::string> answers;
  // The callbacks run after this loop has ended, so they copy the pointer, which names a literal
  // that stays valid, and hold only the answers by reference.
  for (const char* to : {"ok", "old-phone", "blocked", "stranger"})
    sdk->SendLinkMessage(
        "2098", to, "", "itemid=01&count=1", {},
        [&answers, to] { answers.push_back(std::string(to) + " sent"); },
        [&answers, to](const std::string& status, const std::string&) {
          answers.push_back(std::string(to) + " " + status);
        });
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(sdk->Unanswered(), 4u);
  runtime_.Step();
  runtime_.Step();
  EXPECT_EQ(answers, (std::vector<std::string>{"ok sent", "old-phone -31", "blocked -451", "stranger -14"}));
  EXPECT_EQ(sdk->Sent()[1].status, SocialSdk::ErrorUnsupported);
  EXPECT_EQ(sdk->Unanswered(), 0u);
}

}  // namespace
}  // namespace platform
