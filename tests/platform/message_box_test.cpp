/*
 * Checks that closing a message box answers one callback per owner, and that a billing service
 * lives in the persistent scene until the application quits. Close succeeds once Show has put up a
 * box, while a Show under the Linux editor platform leaves nothing to close. Application state and
 * the box instance outlive a test, so the fixture clears both before and after it, and callbacks
 * that hold a test's locals go with them.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/runtime.h"
#include "platform/billing_service.h"

namespace platform {
namespace {

class NativeMessageBox : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    MessageBox::ForgetInstanceForTesting();
  }
  void TearDown() override {
    MessageBox::ForgetInstanceForTesting();
    engine::Application::Reset();
  }
  engine::Runtime runtime_;
};

TEST_F(NativeMessageBox, ClosingRunsEachOwnersCallbackOnce) {
  MessageBox* box = MessageBox::Instance();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->object().name(), "MessageBox");
  int a = 0, b = 0, lastType = -1, lastResult = -1;
  int ownerA, ownerB;
  box->AddMessageCallback(&ownerA, [&](int, int) { ++a; });
  // The first callback would add 1 and this one adds 10, so the later total of 10 shows that only
  // this one ran; both running would give 11.
  box->AddMessageCallback(&ownerA, [&](int t, int r) { a += 10, lastType = t, lastResult = r; });  // replaces
  box->AddMessageCallback(&ownerB, [&](int, int) { ++b; });
  EXPECT_EQ(box->MessageCallbackCount(), 2u);
  EXPECT_FALSE(box->Close(MessageBox::RESULT_OK));  // nothing shown yet
  box->Show(MessageBox::TYPE_OKCANCEL, "text", "title");
  ASSERT_TRUE(box->ShownBox().has_value());
  EXPECT_TRUE(box->Close(MessageBox::RESULT_CANCEL));
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(lastType, MessageBox::TYPE_OKCANCEL);
  EXPECT_EQ(lastResult, MessageBox::RESULT_CANCEL);
  EXPECT_FALSE(box->ShownBox().has_value());
  box->RemoveMessageCallback(&ownerB);
  EXPECT_EQ(box->MessageCallbackCount(), 1u);
}

TEST_F(NativeMessageBox, NothingIsShownOffAndroid) {
  engine::Application::SetPlatform(engine::Platform::kLinuxEditor);
  MessageBox* box = MessageBox::Instance();
  int calls = 0;
  box->AddMessageCallback(this, [&](int, int) { ++calls; });
  box->Show(MessageBox::TYPE_OK, "text", "title");
  EXPECT_FALSE(box->ShownBox().has_value());
  EXPECT_FALSE(box->Close(MessageBox::RESULT_OK));
  EXPECT_EQ(calls, 0);
}

TEST_F(NativeMessageBox, BridgesSurviveSceneLoadsAndForgetOnQuit) {
  // The fixture forgets only the message box, so this test has to forget the billing instance
  // itself, here and at its end.
  BillingService::ForgetInstanceForTesting();
  BillingService* billing = BillingService::Instance();
  ASSERT_NE(billing, nullptr);
  billing->Setup();
  EXPECT_EQ(BillingService::Instance()->SetupCount(), 1);
  EXPECT_EQ(billing->object().scene_handle(), engine::SceneManager::kPersistentScene);
  billing->OnApplicationQuit();
  EXPECT_EQ(BillingService::Existing(), nullptr);
  BillingService::ForgetInstanceForTesting();
}

}  // namespace
}  // namespace platform
