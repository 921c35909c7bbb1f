// A cat's level-up window as its popup event opens it: the rows the new level brings, revealed one after
// another, the window closable only once they have shown; the top-level alert, naming the cat as
// the player wrote the name, markup in it shown as written, its OK closing it; and both finding the
// cat's record as they show, none once it has gone.

#include "features/cat_screens/cat_level_windows.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "core/popup_event_type.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/meta_data_binder.h"
#include "engine/component_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/window_components.h"

namespace tmb {
namespace {

// Fires popup events and checks the windows they open. SetUp starts from a fresh game context,
// registers both window components and builds one controller for both, so one window can wait
// behind the other. Hold() puts a cat record in the container, an event carries that cat's id, and
// after some frames LevelUp() or Alert() returns the window in front, or null if it is of another
// kind or not active. Each case clears the container at its end, since the next one uses the same
// ids again.
class CatLevelWindows : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&tables.itemMetaData(), &tables.passiveSkillMetaData(),
                               &tables.catHobbyMetaData(), &tables.bistroMenuMetaData()});
    auto& registry = engine::ComponentRegistry::Default();
    if (!registry.Has<TMBUIWindowCatLevelUp>())
      registry.Register<TMBUIWindowCatLevelUp>(SetMessageWindowField);
    if (!registry.Has<TMBUIWindowCatMaxLevelAlert>())
      registry.Register<TMBUIWindowCatMaxLevelAlert>(SetMessageWindowField);
    // The particles come in pairs, one for a name ending in a consonant and one for a vowel: 을 and
    // 를 in the alert, 이 and 가 in the level-up window.
    TMBLocalization::SetTable({{"Concert_MaxLevelAlert", "{0} 최고 레벨이 되었어요!"},
                               {"KrSubjectParticle_EUL", "을"},
                               {"KrSubjectParticle_REUL", "를"},
                               {"BtnText_OK", "확인"},
                               {"CatHobbyLevelUp", "[ff7f00]{0}[-] 실력이 {1}레벨이 되었어요!"},
                               {"PassiveSkill_EffectChangeFormat", "{0}{1}{2}"},
                               {"CatHobbyNewOrder", "새 주문이 열렸어요"},
                               {"KrSubjectParticle_I", "이"},
                               {"KrSubjectParticle_KA", "가"}});
    windows_ = MakeModalController(
        {{TMBControllerModalWindow::Types::CatMaxLevel, TMBControllerModalWindow::InstantiateTypes::Dynamic,
          "UI/Windows/CatMaxLevel", false},
         {TMBControllerModalWindow::Types::CatLevelUp, TMBControllerModalWindow::InstantiateTypes::Dynamic,
          "UI/Windows/CatLevelUp", false}});
  }
  void TearDown() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    WindowTest::TearDown();
  }
  // A cat the player holds; the container keeps its record.
  TMBCatProperty& Hold(int64_t cuid, int32_t kind, const std::string& name, int32_t level) {
    auto cat = std::make_shared<TMBCatProperty>();
    cat->cuid = cuid;
    cat->catId = kind;
    cat->SetName(name);
    // The level is set before the record joins the container, so holding a cat raises no level-up
    // request, while a SetLevel on the returned reference does. Nothing here keeps the record once
    // the container lets it go, so the reference must not be used after ClearCatProperty().
    cat->SetLevel(level);
    Cats().AddCatProperty(cat);
    return *cat;
  }
  static TMBGlobalCatContainer& Cats() { return *TMBGameContextBinder::instance()->catContainer(); }
  TMBUIWindowCatLevelUp* LevelUp() const {
    engine::SceneObject* w = windows_->ActiveWindow();
    return w && w->active_in_hierarchy() ? w->GetComponent<TMBUIWindowCatLevelUp>() : nullptr;
  }
  static std::string Shown(const TMBUIWindowCatLevelUp::RewardRow& row) {
    engine::ui::RectTransform* r = row.Root.get();
    // A hidden row reads as an empty string, so an empty text in the cases means the row must not
    // show.
    if (!r || !r->object().active_self() || !row.Highlight.get()) return "";
    return engine::ui::StripRichText(row.Highlight->text());
  }
  TMBUIWindowCatMaxLevelAlert* Alert() const {
    engine::SceneObject* w = windows_->ActiveWindow();
    return w && w->active_in_hierarchy() ? w->GetComponent<TMBUIWindowCatMaxLevelAlert>() : nullptr;
  }
  TMBControllerModalWindow* windows_ = nullptr;
};

TEST_F(CatLevelWindows, TheTopLevelAlertNamesTheCatAsWritten) {
  // The particle follows the last visible letter, not the last character: 까망이 ends in a vowel and
  // takes 를, while [ff0000]빨강[-] is judged by 강, which ends in a consonant, and takes 을.
  struct Case {
    std::string given, shown;
  };
  // A name the player gave is shown with its particle; markup in it stays text.
  const std::vector<Case> cases{{"까망이", "까망이를 최고 레벨이 되었어요!"},
                                {"<b>별</b>", "<b>별</b>을 최고 레벨이 되었어요!"},
                                {"[ff0000]빨강[-]", "[ff0000]빨강[-]을 최고 레벨이 되었어요!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    Hold(902, 2, c.given, 10);
    // std::any gives its value back only as the exact type stored, so the id is wrapped as
    // int64_t; a bare 902 would be stored as int.
    router().evt_PopupEventStarted.Fire(TMBPopupEvent_Type::CatMaxLevelWindow,
                                        std::vector<std::any>{int64_t{902}});
    Step(2);
    TMBUIWindowCatMaxLevelAlert* alert = Alert();
    ASSERT_NE(alert, nullptr);
    ASSERT_NE(alert->Description(), nullptr);
    // Stripping removes live tags, so a name whose markup had taken effect would lose it here and
    // fail the comparison.
    EXPECT_EQ(engine::ui::StripRichText(alert->Description()->text()), c.shown);
    ASSERT_NE(alert->ConfirmControl(), nullptr);
    alert->ConfirmControl()->Press();
    Step(10);
    EXPECT_EQ(Alert(), nullptr) << "its OK closes it";
    Cats().ClearCatProperty();
  }
}

TEST_F(CatLevelWindows, ALevelUpRevealsWhatTheLevelBroughtAndClosesOnlyOnceShown) {
  struct Case {
    const char* name;
    int32_t kind, level;
    std::string skill, maxSkill, newOrder;
    bool single;
    float readyAfter;  // seconds: 0.6 after the skill row, 0.8 more for the rows revealed together
  };
  // The skill row shows in each case, the other two only where their text is given. The ready
  // times come to 1.4 seconds for the lone skill row and 2.2 seconds when more rows follow.
  const std::vector<Case> cases{
      {"a skill change alone", 2, 3, "+6↑", "", "", true, 0.8f + 0.6f},
      {"a new order beside it", 2, 2, "+4↑", "", "주문107", false, 0.8f + 0.6f + 0.8f},
      {"the top level's bistro menu names its product", 7, 10, "+10↑", "+딸기↑", "", false,
       0.8f + 0.6f + 0.8f},
      {"the top level's ranger skill shows no value", 8, 10, "+10↑", "+↑", "", false, 0.8f + 0.6f + 0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hold(902, c.kind, "<i>별</i>", c.level);
    router().evt_PopupEventStarted.Fire(TMBPopupEvent_Type::CatLevelUpWindow,
                                        std::vector<std::any>{int64_t{902}});
    Step(1);
    TMBUIWindowCatLevelUp* window = LevelUp();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(engine::ui::StripRichText(window->NameLabel()->text()), "<i>별</i>이");
    EXPECT_NE(window->DescriptionLabel()->text().find(std::to_string(c.level) + "레벨"), std::string::npos);
    // Held until the reveal ends: its OK and its header close do nothing.
    Step(static_cast<int>((c.readyAfter - 0.2f) * 30));
    // At 30 frames to a second, a case ready at 1.4 seconds is looked at after about 37 frames,
    // some 1.2 seconds in. The two frames after the header close and the twelve after those bring
    // it to about 51 frames, or 1.7 seconds, past the end of the reveal.
    EXPECT_FALSE(window->Ready());
    ASSERT_NE(window->ConfirmControl(), nullptr);
    EXPECT_FALSE(window->ConfirmControl()->interactable());
    window->CloseFromHeader();
    Step(2);
    ASSERT_EQ(LevelUp(), window);
    Step(12);
    EXPECT_TRUE(window->Ready());
    EXPECT_TRUE(window->ConfirmControl()->interactable());
    EXPECT_EQ(Shown(window->SkillRow()), c.skill);
    EXPECT_EQ(Shown(window->MaxSkillRow()), c.maxSkill);
    EXPECT_EQ(Shown(window->NewOrderRow()), c.newOrder);
    // The skill row has a position of its own for when it is the sole row shown; with another row
    // beside it, it must stand elsewhere.
    const engine::Vector2 at = window->SkillRow().Root->anchored_position();
    EXPECT_EQ(at == window->SingleSkillPosition(), c.single);
    // The effects were drawn into the window by its own camera, gone with the window.
    EXPECT_TRUE(window->HasEffectLayer());
    window->ConfirmControl()->Press();
    Step(10);
    EXPECT_EQ(LevelUp(), nullptr) << "its OK closes it once ready";
    Cats().ClearCatProperty();
  }
}

// The windows wait their turn (behind other popup events, behind another window) while the cat's
// record may go: stored, the house rebuilt. They carry the cat's id and find the record as they show;
// a cat gone shows nothing, its level-up closable at once.
TEST_F(CatLevelWindows, ALevelUpShownAfterItsCatWentShowsNothingOfIt) {
  // Stands in for the popup queue: the request is kept and later fired as started with the same
  // data, so the test decides when the window's turn comes.
  struct Requested : TMBSubscriber {
    std::vector<std::pair<TMBPopupEvent_Type, std::vector<std::any>>> popups;
    void On(TMBPopupEvent_Type t, const std::vector<std::any>& d, float) { popups.emplace_back(t, d); }
  } requested;
  router().evt_PopupEventRequested.Register({&requested, &Requested::On});
  std::vector<TMBPopupEvent_Type> ended;
  // A local struct cannot use the test's local variables, so it is handed a pointer to the list.
  struct Ended : TMBSubscriber {
    std::vector<TMBPopupEvent_Type>* ended;
    void On(TMBPopupEvent_Type t) { ended->push_back(t); }
  } sink;
  sink.ended = &ended;
  router().evt_PopupEventClose.Register({&sink, &Ended::On});
  // The record goes either before the started event fires, or after it while the window still
  // waits behind the alert. The first must open no window; the second must open one with nothing
  // in it.
  enum class Gone { Never, BeforeItsTurn, BehindAnotherWindow };
  struct Case {
    const char* name;
    Gone gone;
  };
  const std::vector<Case> cases{{"still held", Gone::Never},
                                {"gone before its turn", Gone::BeforeItsTurn},
                                {"gone behind another window", Gone::BehindAnotherWindow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    requested.popups.clear();
    ended.clear();
    Hold(903, 2, "나비", 10);
    // Raising the level from 2 to 3 on a record already held makes the one request expected below;
    // the two Hold() calls make none.
    Hold(902, 2, "까망이", 2).SetLevel(3);
    ASSERT_EQ(requested.popups.size(), 1u);
    ASSERT_EQ(requested.popups[0].first, TMBPopupEvent_Type::CatLevelUpWindow);
    // The alert for cat 903 is started first, so the level-up for 902 has to wait behind it.
    if (c.gone == Gone::BehindAnotherWindow)
      router().evt_PopupEventStarted.Fire(TMBPopupEvent_Type::CatMaxLevelWindow,
                                          std::vector<std::any>{int64_t{903}});
    // The records go, the new house's come in other places.
    if (c.gone == Gone::BeforeItsTurn) {
      Cats().ClearCatProperty();
      Hold(903, 2, "나비", 10);
    }
    router().evt_PopupEventStarted.Fire(requested.popups[0].first, requested.popups[0].second);
    if (c.gone == Gone::BehindAnotherWindow) {
      // Both started events have fired, but no frame has been stepped since. 903 is put back
      // before the step because the alert looks up its cat as it shows; 902 stays gone.
      Cats().ClearCatProperty();
      Hold(903, 2, "나비", 10);
      Step(2);
      ASSERT_NE(Alert(), nullptr);
      Alert()->ConfirmControl()->Press();
      Step(10);
    }
    Step(2);
    TMBUIWindowCatLevelUp* window = LevelUp();
    if (c.gone == Gone::BeforeItsTurn) {
      EXPECT_EQ(window, nullptr);
      EXPECT_EQ(ended, std::vector<TMBPopupEvent_Type>{TMBPopupEvent_Type::CatLevelUpWindow})
          << "its event ends at once";
    } else {
      ASSERT_NE(window, nullptr);
      const bool held = c.gone == Gone::Never;
      EXPECT_EQ(engine::ui::StripRichText(window->NameLabel()->text()), held ? "까망이가" : "");
      EXPECT_EQ(window->ShownLevel(), held ? 3 : 0);
      if (!held) {
        EXPECT_TRUE(window->Ready()) << "nothing to reveal";
        EXPECT_EQ(Shown(window->SkillRow()), "");
      }
      // Ninety frames are three seconds, enough for the held cat's reveal, which takes 1.4.
      Step(90);
      ASSERT_TRUE(window->Ready());
      window->ConfirmControl()->Press();
      Step(10);
      EXPECT_EQ(LevelUp(), nullptr);
    }
    Cats().ClearCatProperty();
  }
  router().evt_PopupEventRequested.UnRegister({&requested, &Requested::On});
  router().evt_PopupEventClose.UnRegister({&sink, &Ended::On});
}

TEST_F(CatLevelWindows, TheDescriptionsTagColoursTakeTheLabelsTint) {
  // Half of ff is 127.5, which rounds up to 128, or 80 in hex, so ff0000 under a half tint becomes
  // 800000. A text with no tags comes back unchanged.
  const std::string tinted =
      TMBUIWindowCatLevelUp::ApplyDescriptionTint("[ff0000]빨강[-] 나머지", {0.5f, 0.5f, 0.5f, 1});
  EXPECT_NE(tinted.find("<color=#800000>빨강"), std::string::npos) << tinted;
  EXPECT_NE(tinted.find(" 나머지"), std::string::npos) << tinted;
  EXPECT_EQ(TMBUIWindowCatLevelUp::ApplyDescriptionTint("평범한 글", {0.5f, 0.5f, 0.5f, 1}), "평범한 글");
}

}  // namespace
}  // namespace tmb
