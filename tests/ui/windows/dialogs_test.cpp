/*
 * Opens the standard dialogs through one helper, closes them by button, by direct call or by a
 * router event, and checks what each reported and whether it went away. Results come back through
 * counting procedures, through small subscribers registered on the router, or through the
 * application's static state, such as the quit request and the opened addresses. A rule shared by
 * several tests is that a dialog answers once, however it is closed and even if it is closed
 * again.
 */
#include <memory>
#include <string>
#include <vector>

#include "engine/resources.h"
#include "engine/settings.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::windows_test {
namespace {

using Types = TMBControllerModalWindow::Types;

class Dialogs : public WindowTest {
 protected:
  // The object is switched off before the component is added, so the window first becomes active
  // with its font size, width and buttons in place. Set comes last, on an active window. The
  // button count must suit the dialog: 1 for a notice, 3 for the review prompt.
  template <typename W>
  W* Open(TMBWindowData data, int buttons = 2) {
    engine::SceneObject* o = rt.CreateObject("Dialog");
    o->SetActive(false);
    auto* w = o->AddComponent<W>();
    w->messageFontSize = 24;
    w->messageWidth = 400;
    for (int i = 0; i < buttons; ++i) w->buttons.push_back({"B", "B" + std::to_string(i)});
    o->SetActive(true);
    w->Set(data, nullptr);
    return w;
  }
  // The procedure keeps the bare pointer, so the counter has to live for as long as the procedure
  // may run.
  static std::shared_ptr<TMBUIOKProcedure> Counter(int* n) {
    return std::make_shared<TMBUIOKProcedure>([n] { ++*n; });
  }
};

TEST_F(Dialogs, NotifyRunsItsCallbackOnceHoweverItCloses) {
  enum Way { kButton, kHeader, kCloseAll };
  for (Way way : {kButton, kHeader, kCloseAll}) {
    SCOPED_TRACE(way);
    int runs = 0;
    auto* w = Open<TMBUIWindowNotify>({std::string("T"), std::string("M"), Counter(&runs), true}, 1);
    if (way == kButton) w->ConfirmControl()->Press();
    if (way == kHeader) w->CloseControl()->Press();
    if (way == kCloseAll) router().evt_AllWindowsClose.Fire();
    // Closes again after every way of closing, so a window that ran its callback a second time
    // would bring the count to 2.
    router().evt_AllWindowsClose.Fire();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(w->object().active_self());
    EXPECT_EQ(w->Identifier(), "Notify");
  }
}

TEST_F(Dialogs, EmptyTitlesShowTheLocalisedDefaults) {
  // The two dialogs look up different keys, so the distinct texts show that each took its own
  // default. A title that is given wins over the table.
  TMBLocalization::SetTable({{"@GlobalPopupTitle", "알림"}, {"@GlobalOKCancelTitle", "확인"}});
  auto* n = Open<TMBUIWindowNotify>({std::string(), std::string("M"), nullptr, true}, 1);
  EXPECT_EQ(n->Heading()->text(), "알림");
  auto* o = Open<TMBUIWindowOKCancel>({std::string(), std::string("M"), nullptr});
  EXPECT_EQ(o->Heading()->text(), "확인");
  auto* given = Open<TMBUIWindowOKCancel>({std::string("제목"), std::string("M"), nullptr});
  EXPECT_EQ(given->Heading()->text(), "제목");
}

TEST_F(Dialogs, OkCancelConfirmRunsTheProcedureOtherClosesDropIt) {
  struct Case {
    const char* name;
    bool confirm;
    int expectedRuns;
  };
  for (const Case& c : {Case{"confirm", true, 1}, Case{"cancel", false, 0}}) {
    SCOPED_TRACE(c.name);
    int runs = 0;
    auto* w = Open<TMBUIWindowOKCancel>({std::string("T"), std::string("M"), Counter(&runs)});
    (c.confirm ? w->ConfirmControl() : w->CancelControl())->Press();
    EXPECT_EQ(runs, c.expectedRuns);
    // This tells most in the cancel case: the procedure was dropped, so a late confirm still
    // leaves the count at 0.
    w->Confirm();  // after the close began: ignored
    EXPECT_EQ(runs, c.expectedRuns);
  }
}

TEST_F(Dialogs, OkCancelClosesWhenItsWatchedFarmFinishes) {
  // Made-up addresses that serve as identities only. They may be compared but never read through,
  // since no object lies behind them.
  auto* farm = reinterpret_cast<TMBFurnitureBase*>(0x1000);
  auto* other = reinterpret_cast<TMBFurnitureBase*>(0x2000);
  int runs = 0;
  auto* w = Open<TMBUIWindowOKCancel>({std::string("T"), std::string("M"), Counter(&runs),
                                       TMBUIWindowOKCancel_AutoCloseTag::FarmProductDone, farm});
  router().evt_RewardWorkDone.Fire(other);
  EXPECT_TRUE(w->object().active_self());
  // The farm is the watched one, but the window waits for FarmProductDone, so both the kind of
  // event and the farm have to match.
  router().evt_CatWorkingCompleted.Fire(reinterpret_cast<TMBCatAI*>(0x1000), farm);  // wrong tag
  EXPECT_TRUE(w->object().active_self());
  router().evt_RewardWorkDone.Fire(farm);
  EXPECT_FALSE(w->object().active_self());
  // Closing by itself counts as dropping the request, not as confirming it.
  EXPECT_EQ(runs, 0);
}

TEST_F(Dialogs, FinishNowFollowsThePriceOncePerSecondAndRunsItsProcessOnce) {
  TMBLocalization::SetTable({{"@QuestPopUpFinishNowDesc", "{0}캐시"}});
  int price = 30, processed = 0;
  // Both delegates capture by reference, so the test can lower the price while the window is open
  // and the window sees it when it next asks.
  TMBUIWindowFinishNow::RequiredCashDelegate cash = [&] { return price; };
  TMBUIWindowFinishNow::ProcessDelegate process = [&] { ++processed; };
  auto* w = Open<TMBUIWindowFinishNow>({cash, process});
  EXPECT_NE(w->Body()->text().find("30캐시"), std::string::npos);
  price = 20;
  Step(15);  // half a second
  EXPECT_NE(w->Body()->text().find("30캐시"), std::string::npos);
  // 15 steps are half a second, so 30 make a whole one. With these 18 the total is 33 steps, or
  // 1.1 s, just past the refresh that brings in the new price.
  Step(18);
  EXPECT_NE(w->Body()->text().find("20캐시"), std::string::npos);
  EXPECT_TRUE(w->CanConfirm());
  w->Confirm();
  w->Confirm();
  EXPECT_EQ(processed, 1);
  EXPECT_FALSE(w->CanConfirm());
}

TEST_F(Dialogs, ReconnectRetriesOrQuits) {
  int retries = 0;
  struct Sink : TMBSubscriber {
    int* n;
    void On() { ++*n; }
  } sink;
  sink.n = &retries;
  router().evt_RetryConnect.Register({&sink, &Sink::On});
  auto* w = Open<TMBUIWindowReconnect>({});
  EXPECT_EQ(w->Identifier(), "Reconnect");
  w->ConfirmControl()->Press();
  EXPECT_EQ(retries, 1);
  // Checked before the second dialog opens, because the request belongs to the application and
  // would not tell which dialog made it.
  EXPECT_FALSE(engine::Application::QuitRequested());
  auto* again = Open<TMBUIWindowReconnect>({});
  again->CancelControl()->Press();
  EXPECT_TRUE(engine::Application::QuitRequested());
  // Quitting must not also ask for a retry, so the count stays at the first dialog's 1.
  EXPECT_EQ(retries, 1);
}

// The exit confirmation's content: its background, the character and the talk bubble, each cut from
// its atlas texture at its place, drawn under the message.
TEST_F(Dialogs, TheExitConfirmationDrawsItsBackgroundCharacterAndTalkBubble) {
  auto* w = Open<TMBUIWindowExitConfirm>({});
  struct Cut {
    const char* image;
    const char* texture;
    engine::Rect rect;  // x, y from the texture's top, width, height
  };
  const Cut cuts[] = {{"ExitBackground", "UI/Atlas/TMB_GlobalTop2", {333, 690, 88, 88}},
                      {"Popoki", "UI/Atlas/QuestNPC/TMB_NPC_Popoki01", {2, 2, 358, 433}},
                      {"TalkBubble", "UI/Atlas/TMB_GlobalTop2", {554, 2, 320, 266}}};
  engine::SceneObject* content = w->Card()->object().FindChild("ExitContent");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->sibling_index(), 0) << "under the card's other parts";
  for (const Cut& c : cuts) {
    engine::SceneObject* o = content->FindChild(c.image);
    ASSERT_NE(o, nullptr) << c.image;
    auto* image = o->GetComponent<engine::ui::Image>();
    ASSERT_NE(image, nullptr) << c.image;
    const auto texture = engine::Resources::Load<engine::Texture>(c.texture);
    ASSERT_NE(texture, nullptr) << c.texture;
    ASSERT_NE(image->sprite(), nullptr) << c.image;
    EXPECT_TRUE(image->enabled() && o->active_in_hierarchy()) << c.image;
    // Compares the texture objects and not their pixels, so both sides have to come from the same
    // loaded resource.
    EXPECT_EQ(image->sprite()->texture(), texture) << c.image;
    // The cuts are listed from the texture's top, while a sprite's rect counts from the bottom. In
    // a texture 1024 high, the background's cut would start at 1024 - 690 - 88 = 246.
    const float bottom = static_cast<float>(texture->height()) - c.rect.y - c.rect.height;
    EXPECT_EQ(image->sprite()->rect(), (engine::Rect{c.rect.x, bottom, c.rect.width, c.rect.height}))
        << c.image;
  }
  EXPECT_NE(content->FindChild("ExitMessage"), nullptr);
}

TEST_F(Dialogs, PatchPromptAnswersNoToEveryCloseButConfirm) {
  struct Sink : TMBSubscriber {
    // Keeps every answer and not just the last, so a dialog that answered twice would fail the
    // comparison with a list of one.
    std::vector<bool> answers;
    void On(bool b) { answers.push_back(b); }
  } sink;
  router().evt_ResponseAskPatch.Register({&sink, &Sink::On});
  enum Way { kConfirm, kCancel, kHeader, kCloseAll };
  const std::vector<std::pair<Way, bool>> cases = {
      {kConfirm, true}, {kCancel, false}, {kHeader, false}, {kCloseAll, false}};
  for (auto [way, expected] : cases) {
    SCOPED_TRACE(way);
    // One sink stays registered through all four dialogs, so the earlier answers have to go before
    // the next opens.
    sink.answers.clear();
    auto* w = Open<TMBUIWindowAskPatch>({});
    if (way == kConfirm) w->ConfirmControl()->Press();
    if (way == kCancel) w->CancelControl()->Press();
    if (way == kHeader) w->CloseControl()->Press();
    if (way == kCloseAll) router().evt_AllWindowsClose.Fire();
    EXPECT_EQ(sink.answers, std::vector<bool>{expected});
    EXPECT_FALSE(w->object().active_self());
  }
}

TEST_F(Dialogs, ReviewPromptButtons) {
  auto file = std::filesystem::temp_directory_path() / ("tmb_review_" + std::to_string(::getpid()) + ".json");
  engine::Settings::InstallGame(std::make_unique<engine::Settings>(file));
  // The store address depends on the platform, so it is fixed before any button can open it.
  engine::Application::SetPlatform(engine::Platform::kAndroid);
  struct Case {
    const char* name;
    int button;  // 0 first, 1 middle, 2 confirm, 3 header close
    bool keyKept;
    bool storeOpened;
  };
  // The key goes when the first button or confirm is pressed, and only confirm opens the store.
  // The middle button and the header leave the key in place.
  for (const Case& c : {Case{"first", 0, false, false}, Case{"middle", 1, true, false},
                        Case{"confirm", 2, false, true}, Case{"header", 3, true, false}}) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, since two of the four remove it.
    engine::Settings::Game().SetString(TMBUIWindowAskReview::ReviewKey, "NEXT");
    // The list of opened addresses is static and grows, so a case compares against its length
    // beforehand and not against zero.
    size_t urls = engine::Application::OpenedUrls().size();
    auto* w = Open<TMBUIWindowAskReview>({}, 3);
    ASSERT_NE(w->Invitation(), nullptr);
    engine::ui::Button* b = c.button == 0   ? w->CancelControl()
                            : c.button == 1 ? w->AlternateControl()
                            : c.button == 2 ? w->ConfirmControl()
                                            : w->CloseControl();
    ASSERT_NE(b, nullptr);
    b->Press();
    EXPECT_EQ(engine::Settings::Game().HasKey(TMBUIWindowAskReview::ReviewKey), c.keyKept);
    EXPECT_EQ(engine::Application::OpenedUrls().size() > urls, c.storeOpened);
    if (c.storeOpened) {
      EXPECT_EQ(engine::Application::OpenedUrls().back(), "market://details?id=com.keld.tambletkr");
    }
  }
  // The settings are uninstalled before their file is deleted, so the installed object does not
  // outlast the file it was given.
  engine::Settings::InstallGame(nullptr);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace tmb::windows_test
