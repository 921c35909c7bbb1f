// A cat's detail window in the running client against the loopback servers, opened from its card in
// the collection book: two quick taps open one window, whose portraits come from the content pack
// fetched the first time; the owned cat shows its level and skills; names the rule refuses are
// refused before anything is sent, each with its notice, and a valid one reaches the server, the
// window, the card and the cat's record.

#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/forward.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/input.h"
#include "engine/scene_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_collection_card.h"
#include "features/cat_screens/cat_collection_window.h"
#include "features/cat_screens/cat_detail_window.h"
#include "features/quests/shortcut.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_windows.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "update/boot/forest_content.h"

namespace tmb::app::testing {
namespace detail_run {

// The message id under which the test counts the rename requests the server received.
constexpr int32_t kRename = 725;
// This is one cat's cuid, not its catId. The cards and the server are asked by cuid, while the
// shortcut near the end takes the catId, so the two must not be swapped.
constexpr int64_t kNabi = 901;

// Gives null unless the active full-screen window is really showing and is the book, which lets
// the steps treat null as "not yet" and wait.
TMBUIFSWindowCatCollection* Book() {
  TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* o = w ? w->ActiveWindow() : nullptr;
  return o && o->active_in_hierarchy() ? o->GetComponent<TMBUIFSWindowCatCollection>() : nullptr;
}

// Looks only through the slots of the page shown, so a cat on another tab or page gives null. A
// null book also gives null, which is why callers can pass Book() unchecked.
TMBUICatCollectionItem* CardOf(TMBUIFSWindowCatCollection* book, int64_t cuid) {
  for (int s = 0; book && s < TMBUIFSWindowCatCollection::MaxCatCntPerPage; ++s)
    if (TMBUICatCollectionItem* c = book->Card(s); c && c->Cat() && c->Cat()->cuid == cuid) return c;
  return nullptr;
}

// The notice that shows, opened over whatever else shows.
TMBUIWindowNotify* ActiveNotice() {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  engine::SceneObject* notify =
      windows ? windows->StaticInstance(TMBControllerModalWindow::Types::Notify) : nullptr;
  auto* w = notify && notify->active_in_hierarchy() ? notify->GetComponent<TMBUIWindowNotify>() : nullptr;
  // A notice that is already closing is passed over. Otherwise the frames after its button is
  // pressed could record the same refusal twice.
  return w && !w->Closing() && w->ConfirmControl() ? w : nullptr;
}

// Drops rich-text tags so that texts compare by their words: "<b>나비</b>" becomes "나비".
std::string Plain(const std::string& text) {
  return std::regex_replace(text, std::regex("<[^>]*>"), "");
}

// Counts only the modal windows that carry the detail component, so notices opened during the run
// leave the number alone.
struct Opened : TMBSubscriber {
  int details = 0;
  void Window(engine::SceneObject* w) {
    if (w && w->GetComponent<TMBUIWindowCatDetailInfo>()) ++details;
  }
};

TEST_F(RunningClient, ACatsDetailWindowOpensOnceAndRenamesTheCatAsTheRulesAllow) {
  RunningDriver run(60 * kFramesASecond);
  Opened opened;
  TMBGlobalEventRouter* router = nullptr;
  // The starting values here are the opposite of what the checks at the end expect, as are the
  // page of -1 and the count of 99 below, so a value that was never read cannot pass.
  bool portraitsBefore = true, portraitsAfter = false;
  int detailsAtFirst = 0;
  std::string name, level, experience, skill, story;
  int page = -1;
  bool editShown = false, conditionsDone = true;
  struct Case {
    std::string typed, notice;
  };
  // Each name breaks the rule in its own way: the first has six characters, one over the limit;
  // the second is empty; the third is short enough but has a punctuation mark; the fourth is three
  // plain letters, refused for the word itself.
  const std::vector<Case> refused{{"다섯글자넘는", "이름은 다섯 글자까지 쓸 수 있어요."},
                                  {"", "이름을 입력해 주세요."},
                                  {"나비!", "쓸 수 없는 이름이에요."},
                                  {"운영자", "쓸 수 없는 이름이에요."}};
  std::vector<std::string> notices, namesAfterRefusal;
  size_t renamesAfterRefusals = 99;
  std::string windowName, cardName, recordName;
  nlohmann::json serverCat;
  size_t at = 0;
  bool typing = false, shortcutAsked = false, shortcutPointed = false;
  int64_t shortcutCat = 0;

  // Needs at least two calls for a name. The first presses the edit button and notes whether the
  // field took the focus; a later one clears the field, types and submits. Only the submitting
  // call returns true, and without focus the button is pressed again.
  auto typeName = [&](const std::string& typed) {
    TMBUIWindowCatDetailInfo* w = ActiveModal<TMBUIWindowCatDetailInfo>();
    engine::ui::InputField* input = w ? w->NameInput() : nullptr;
    if (!input) return false;
    if (!typing) {
      w->EditButton()->Press();
      typing = input->is_focused();
      return false;
    }
    while (!input->text().empty()) input->Backspace();
    input->TypeText(typed);
    input->Return();
    // The next name has to start from the edit button again.
    typing = false;
    return true;
  };

  run.onTimeout = [&] {
    TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
    engine::SceneObject* o = windows ? windows->ActiveWindow() : nullptr;
    return std::string("modal ") + (o ? o->name() : "none") + ", opened " + std::to_string(opened.details) +
           ", portraits " + (upd::ForestContent::HasPortraits() ? "yes" : "no");
  };
  // A step is called again until it returns true, so it checks its goal first and acts only when
  // that is not yet reached.
  run.Add("the player opens the book", [&](int) {
    if (Book()) return true;
    PressBottomMenuButton(TMBUIGlobalMenuButton_Types::Collection);
    return false;
  });
  run.Add("turns to the Lv.1 tab", [&](int) {
    TMBUIFSWindowCatCollection* book = Book();
    if (!book) return false;
    if (book->SelectedTabIndex() == 1) return true;
    book->Tab(1)->Press();
    return false;
  });
  run.Add("and taps 나비's card twice quickly", [&](int) {
    TMBUICatCollectionItem* card = CardOf(Book(), kNabi);
    if (!card || !card->Select()->interactable()) return false;
    router = TMBGlobalBinder::instance()->router();
    // Registered just before the taps, so windows opened earlier are not counted.
    router->evt_ModalWindowOpened.Register({&opened, &Opened::Window});
    // Must be read before the press, because the first opening is what fetches the pack.
    portraitsBefore = upd::ForestContent::HasPortraits();
    // Both presses fall in the same call, with no frame between them in which the first window
    // could cover the card.
    card->Select()->Press();
    card->Select()->Press();
    return true;
  });
  run.Add("one detail window shows the cat", [&](int frame) {
    TMBUIWindowCatDetailInfo* w = ActiveModal<TMBUIWindowCatDetailInfo>();
    // The wait of thirty frames gives a second window, had the second tap asked for one, time to
    // open and be counted.
    if (!w || !w->Cat() || run.Since(frame) < 30) return false;
    detailsAtFirst = opened.details;
    portraitsAfter = upd::ForestContent::HasPortraits();
    name = w->ShownName();
    level = w->LevelText();
    experience = w->ExperienceText();
    skill = Plain(w->SkillText());
    story = w->StoryText();
    page = w->Page();
    editShown = w->EditButton() && w->EditButton()->object().active_self();
    for (int r = 0; r < TMBUIWindowCatDetailInfo::RowCount; ++r)
      if (w->ConditionShown(r)) conditionsDone = conditionsDone && w->ConditionDone(r);
    return true;
  });
  run.Add("names the rule refuses are typed, each refused with its notice", [&](int) {
    if (at == refused.size()) return true;
    // An open notice is dealt with before any typing, so the next name waits until this refusal is
    // recorded.
    if (auto* notice = ActiveNotice()) {
      notices.push_back(notice->Body() ? Plain(notice->Body()->text()) : "");
      notice->ConfirmControl()->Press();
      TMBUIWindowCatDetailInfo* w = ActiveModal<TMBUIWindowCatDetailInfo>();
      // The "?" stands for a detail window that is not the active one, and it fails the later
      // comparison with "나비".
      namesAfterRefusal.push_back(w ? w->ShownName() : "?");
      ++at;
      return false;
    }
    if (notices.size() == at) typeName(refused[at].typed);
    return false;
  });
  run.Add("the detail window shows again", [&](int) {
    if (!ActiveModal<TMBUIWindowCatDetailInfo>()) return false;
    // Counted before the valid name is typed, so the number covers the refused names alone.
    renamesAfterRefusals = peers_->GameRequests(kRename).size();
    return true;
  });
  run.Add("a valid name is typed", [&](int) { return typeName("까망이"); });
  run.Add("the server renames the cat", [&](int) {
    TMBUIWindowCatDetailInfo* w = ActiveModal<TMBUIWindowCatDetailInfo>();
    if (!w || w->ShownName() != "까망이") return false;
    windowName = w->ShownName();
    serverCat = nlohmann::json::parse(peers_->GameCat(kNabi));
    w->CancelControl()->Press();
    return true;
  });
  run.Add("the card shows the new name once the window has closed", [&](int) {
    if (ActiveModal<TMBUIWindowCatDetailInfo>()) return false;
    TMBUICatCollectionItem* card = CardOf(Book(), kNabi);
    if (!card || card->ShownName() != "까망이") return false;
    cardName = card->ShownName();
    recordName = TMBGameContextBinder::instance()->catContainer()->GetCatProperty(kNabi)->Name();
    card->Select()->Press();
    return true;
  });
  run.Add("and a tap opens the window again", [&](int) {
    TMBUIWindowCatDetailInfo* w = ActiveModal<TMBUIWindowCatDetailInfo>();
    // The count is 1 from the quick taps and 1 from this tap. Had the quick taps opened two
    // windows it would be 3, and this step would never finish.
    if (!w || opened.details != 2) return false;
    w->CancelControl()->Press();
    return true;
  });
  run.Add("the book closes", [&](int) {
    if (ActiveModal<TMBUIWindowCatDetailInfo>()) return false;
    if (Book()) {
      Book()->OnClickClose();
      return false;
    }
    return true;
  });
  // A quest step's way to a cat's name: its detail window, with the indicator on it.
  run.Add("a shortcut to the cat's name opens its details", [&](int) {
    // The first pass sends the shortcut and later passes wait for its window, so it is executed
    // once.
    if (shortcutAsked) {
      TMBUIWindowCatDetailInfo* w = ActiveModal<TMBUIWindowCatDetailInfo>();
      if (!w || !w->Cat()) return false;
      shortcutCat = w->Cat()->cuid;
      for (const auto& i : TMBUIShortCut::instance()->Indicators())
        if (i && i->target() == &w->object()) shortcutPointed = true;
      return true;
    }
    TMBCatPropertyPtr nabi = TMBGameContextBinder::instance()->catContainer()->GetCatProperty(kNabi);
    if (!nabi || TMBControllerModalWindow::instance()->ActiveWindow()) return false;
    // The shortcut is given the catId as text, yet the check compares the cuid, which shows that
    // it found the player's own cat of that kind.
    TMBUIShortCut::instance()->Execute(TMBShortCut::Types::CatInfoChangeName, std::to_string(nabi->catId));
    shortcutAsked = true;
    return false;
  });

  // The refusals' notices stay for the player to read and close.
  RoadOptions o = Options();
  o.playerReadsPopups = true;
  o.afterHouse = [&](int frame) { return run.Frame(frame); };
  // The road's router is gone by now; it held the subscriber weakly.
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  // Stops here if a step did not finish, since the values below would then be only partly filled.
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_EQ(detailsAtFirst, 1) << "two quick taps open one window";
  EXPECT_FALSE(portraitsBefore);
  EXPECT_TRUE(portraitsAfter) << "the portrait pack came with the first opening";
  EXPECT_EQ(name, "나비");
  EXPECT_EQ(level, "레벨 3");
  EXPECT_EQ(experience, "다음 레벨까지 80") << "100 of the 180 level 3 asks";
  EXPECT_EQ(page, 1) << "an owned cat opens on its skills";
  EXPECT_FALSE(skill.empty());
  EXPECT_TRUE(editShown);
  EXPECT_TRUE(conditionsDone) << "an owned cat's conditions are all met";
  std::vector<std::string> expected;
  // Built from the table that was typed, so a missing, repeated or misplaced notice fails the
  // comparison.
  for (const Case& c : refused) expected.push_back(c.notice);
  EXPECT_EQ(notices, expected);
  EXPECT_EQ(namesAfterRefusal, std::vector<std::string>(refused.size(), "나비"));
  EXPECT_EQ(renamesAfterRefusals, 0u) << "nothing refused locally is sent";
  // With none sent after the refusals, this one request can only be the valid name's.
  EXPECT_EQ(peers_->GameRequests(kRename).size(), 1u);
  EXPECT_EQ(serverCat.value("name", ""), "까망이") << serverCat.dump();
  EXPECT_EQ(windowName, "까망이");
  EXPECT_EQ(cardName, "까망이");
  EXPECT_EQ(recordName, "까망이");
  EXPECT_EQ(shortcutCat, kNabi) << "the shortcut opens the owned cat's details";
  EXPECT_TRUE(shortcutPointed) << "the name's shortcut points at the window";
}

}  // namespace detail_run
}  // namespace tmb::app::testing
