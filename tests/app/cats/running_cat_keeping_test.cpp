// A cat in the running client against the loopback game server: a tap opens its menu with its
// information panel and buttons; then its storage and names, sent as the cat screens send them: a
// cat stored leaves the house and comes back, a name the server accepts is the cat's and shows on
// its panel, and one the server refuses leaves the old name. The server keeps each change.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/cat_enums.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "features/cats/cat_keeping.h"
#include "protocol/front/network.h"
#include "tests/app/support/running_cats.h"
#include "tests/app/support/running_client.h"
#include "ui/hud/cat_menu.h"
#include "world/base/cat_view.h"
#include "world/house/cats.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb::app::testing {
namespace {

// Plays one scripted session as a list of named steps polled once a frame: the current step runs
// until it returns true, and the next one starts on a later frame. The steps act through touches
// and requests, learn of the results from router events or from what the panel shows, and copy
// what they see into locals, which are checked after the run. The server's own text for a cat is
// read beside the client's record at each change. The order is fixed, since each step relies on
// the state left by the one before, and the last step is meant never to finish.
constexpr int64_t kMomo = 903;
// Storing uses another cat than the one tapped and renamed, so the cat of the open menu stays in
// the house while its panel is read.
constexpr int64_t kCheese = 902;

// Looked up anew at each call and null until the game context exists, so the first step can ask
// from the first frame on.
TMBGlobalCatContainer* KeepingCats() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

// Gives the server's copy as it stands at the moment of the call, so a step has to call it before
// it asks for the next change. Text that is not JSON throws.
nlohmann::json KeptServerCat(LocalPeers& peers, int64_t cguid) {
  return nlohmann::json::parse(peers.GameCat(cguid));
}

struct KeepingSeen : TMBSubscriber {
  std::vector<int64_t> stored;
  std::vector<TMBCatAI*> deployed;
  // A hook for one notice. The notice ends the run, so whatever must be known at the refusal has
  // to be read inside the handler; no later step would get a frame.
  std::function<void()> onNotice;
  void Stored(int64_t g) { stored.push_back(g); }
  void Deployed(TMBCatAI* c) { deployed.push_back(c); }
  void Notice(const std::string&, const std::string&, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    if (onNotice) onNotice();
    // Cleared after its first use, so a further notice can't overwrite what was read at the first
    // one.
    onNotice = nullptr;
  }
};

TEST_F(RunningClient, ACatIsStoredAndBroughtBackAndRenamedAsTheServerAllows) {
  struct Step {
    const char* name;
    std::function<bool(int frame)> run;  // true when the step is done
  };
  std::vector<Step> steps;
  // Index of the step being waited for. It only moves forward, and after the run it tells how far
  // the session came.
  size_t at = 0;
  StepBudget budget;
  KeepingSeen seen;
  TMBGlobalEventRouter* router = nullptr;
  nlohmann::json storedOnServer, backOnServer, renamedOnServer, refusedOnServer;
  bool leftHouse = false, recordStored = false, backInFirstRoom = false, shownAgain = false;
  // These start at the opposite of the expected result, so a step that was never reached can't
  // pass its check.
  bool localRefusalSent = true, acceptedSent = false;
  ValidNickResult localCheck = ValidNickResult::valid;
  std::string nameAfterAccept, nameAtRefusal, panelName, panelLevel, nameShown;
  int64_t menuCat = 0;
  int buttonsShown = 0;
  bool hobbyButton = false, selected = false;
  // Finds a cat's record by id, apart from its figure: a stored cat is expected to keep the record
  // while the lookup of the figure below gives null.
  auto record = [](int64_t g) {
    TMBGlobalCatContainer* c = KeepingCats();
    return c ? c->GetCatProperty(g) : nullptr;
  };
  auto placed = [](int64_t g) -> TMBCatAI* {
    TMBGlobalCatContainer* c = KeepingCats();
    return c ? c->GetCat(g) : nullptr;
  };
  auto front = [] { return TMBGlobalBinder::instance()->Network(); };

  steps.push_back({"the four cats stand in the house", [&](int) {
                     TMBGlobalCatContainer* c = KeepingCats();
                     if (!c || c->Cats().size() != 4) return false;
                     for (TMBCatAI* cat : c->Cats())
                       if (!cat->ViewObject() || !cat->ViewObject()->active_self()) return false;
                     router = TMBGlobalBinder::instance()->router();
                     // Nothing above this point registers, and the step is done right after it, so
                     // the polling of earlier frames can't register a handler twice.
                     router->evt_CatStored.Register({&seen, &KeepingSeen::Stored});
                     router->evt_CatDeployed.Register({&seen, &KeepingSeen::Deployed});
                     router->evt_NotifyPopupShow.Register({&seen, &KeepingSeen::Notice});
                     return true;
                   }});
  steps.push_back({"the player taps 모모", [&](int) {
                     TMBCatAI* nabi = placed(kMomo);
                     // A tap on a cat with a wish answers the wish: the player waits for one without.
                     if (nabi && nabi->interactionPhase != TMBCatAI::InteractionPhase::None) return false;
                     // No point on the screen yet means that the step simply tries again on the
                     // next frame.
                     const std::optional<engine::Vector3> p = nabi ? CatMenuTapPoint(nabi) : std::nullopt;
                     if (!p) return false;
                     engine::Input::TouchBegin(5, {p->x, p->y});
                     return true;
                   }});
  steps.push_back({"and lets go", [&](int) {
                     // The release is a step of its own, so press and release fall on different
                     // frames; the finger number must be the one that was pressed.
                     engine::Input::TouchEnd(5);
                     return true;
                   }});
  steps.push_back({"its menu shows its panel and buttons", [&](int) {
                     TMBUICatMenu* menu = OpenedCatMenu();
                     TMBUICatInfoPanel* panel = menu ? menu->catInfoPanel.get() : nullptr;
                     if (!panel || !panel->object().active_in_hierarchy() || panel->ShownName().empty())
                       return false;
                     // With no cat behind the menu this stays 0, which fails the comparison with
                     // the tapped cat.
                     menuCat = menu->cat.get() ? menu->cat->property->cuid : 0;
                     panelName = panel->ShownName();
                     panelLevel = panel->ShownLevel();
                     // Counted only in the frame that completes the step, so frames spent waiting
                     // for the panel add nothing to the sum.
                     for (const auto& b : menu->buttons)
                       if (b && b->active_in_hierarchy()) ++buttonsShown;
                     hobbyButton = menu->HobbyControl.get() && menu->HobbyControl->active_in_hierarchy();
                     selected = placed(kMomo) && placed(kMomo)->isSelected;
                     TMBCatKeepingRequests::Rename(kMomo, "보리", &acceptedSent);
                     return true;
                   }});
  steps.push_back({"its panel shows the name the server accepted", [&](int) {
                     TMBUICatMenu* menu = OpenedCatMenu();
                     TMBUICatInfoPanel* panel = menu ? menu->catInfoPanel.get() : nullptr;
                     if (!panel || panel->ShownName() != "보리") return false;
                     nameShown = panel->ShownName();
                     // The new name on the panel shows that the rename has gone through, and only
                     // then is the next change asked. A false from Store keeps the step open, so
                     // it is asked again on the next frame.
                     return TMBCatKeepingRequests::Store(kCheese);
                   }});
  steps.push_back({"the stored cat leaves the house", [&](int) {
                     if (seen.stored.empty()) return false;
                     // Both signs are needed: the lookup by id finds no figure, and the list has
                     // gone from four cats to three.
                     leftHouse = placed(kCheese) == nullptr && KeepingCats()->Cats().size() == 3;
                     recordStored = record(kCheese) && record(kCheese)->isStored;
                     // Read before Deploy is asked, because that request turns the same field back
                     // from "Y" to "N".
                     storedOnServer = KeptServerCat(*peers_, kCheese);
                     return TMBCatKeepingRequests::Deploy(kCheese);
                   }});
  steps.push_back({"it comes back into the first room", [&](int) {
                     if (seen.deployed.empty()) return false;
                     TMBCatAI* cat = placed(kCheese);
                     TMBTree* tree = house::CurrentTree();
                     // The figure announced by the event must be the one that the container now
                     // holds, and it must stand in the tree's first room with a way point of zero
                     // or more.
                     backInFirstRoom = cat && cat == seen.deployed.back() && tree && !tree->rooms.empty() &&
                                       cat->currentRoom.get() == tree->rooms.front() && cat->wayPoint() >= 0;
                     backOnServer = KeptServerCat(*peers_, kCheese);
                     return true;
                   }});
  steps.push_back({"and is shown", [&](int) {
                     TMBCatAI* cat = placed(kCheese);
                     if (!cat || !cat->ViewObject() || !cat->ViewObject()->active_self()) return false;
                     shownAgain = KeepingCats()->Cats().size() == 4 && !record(kCheese)->isStored;
                     // The detail window's check refuses a filtered word before anything is sent.
                     bool sent = true;
                     // The flag goes in as true, so a false afterwards proves that the call itself
                     // reported that nothing was sent.
                     localCheck = TMBCatKeepingRequests::Rename(kMomo, "운영자", &sent);
                     localRefusalSent = sent;
                     nameAfterAccept = record(kMomo) ? record(kMomo)->Name() : "";
                     // Taken after the local refusal, so it shows both that the accepted name was
                     // kept and that the refused word left no trace.
                     renamedOnServer = KeptServerCat(*peers_, kMomo);
                     // A client without the name filter sends a name the server's filter refuses.
                     seen.onNotice = [&] {
                       nameAtRefusal = record(kMomo) ? record(kMomo)->Name() : "";
                       refusedOnServer = KeptServerCat(*peers_, kMomo);
                     };
                     // Goes straight to the network object, past the local check that stopped the
                     // word before it. The hook above has to be set first, since the reply's
                     // notice ends the run.
                     front()->ReqUpdateCat(kMomo, static_cast<int32_t>(TMBCat::UpdateType::Name), "관리자", 0,
                                           0);
                     return true;
                   }});
  // The refusal's notice ends the headless run, as every notice does.
  steps.push_back({"the refused name shows a notice", [&](int) { return false; }});

  const RoadReport report = Run([&](int frame) {
    if (at >= steps.size()) return false;
    if (budget.Expired(frame)) return false;
    if (steps[at].run(frame)) {
      ++at;
      // Each finished step restarts the budget, so a slow step can't use up the time of those
      // after it.
      budget.Restart(frame);
    }
    return true;
  });
  ASSERT_TRUE(HouseBuilt(report));
  // The last step always returns false, so a full success stops at its index, one short of the
  // count: ten steps end with the index at 9.
  ASSERT_EQ(at, steps.size() - 1) << "stopped waiting at: " << steps[at].name << "\n" << report.error;
  EXPECT_EQ(menuCat, kMomo);
  EXPECT_EQ(panelName, "모모");
  EXPECT_EQ(panelLevel, TMBLocalization::Get("@LevelPrefix") + "1");
  EXPECT_EQ(buttonsShown, 2) << "a mini game and the hobby at the easel; dress-up waits for the beauty shop";
  EXPECT_TRUE(hobbyButton);
  EXPECT_TRUE(selected) << "the menu's cat is the selected one";
  EXPECT_EQ(nameShown, "보리");
  EXPECT_EQ(seen.stored, (std::vector<int64_t>{kCheese}));
  EXPECT_TRUE(leftHouse) << "the stored cat's figure is gone";
  EXPECT_TRUE(recordStored);
  EXPECT_EQ(storedOnServer["inven"], "Y") << storedOnServer.dump();
  EXPECT_TRUE(backInFirstRoom) << "on a way point of the tree's first room";
  EXPECT_EQ(backOnServer["inven"], "N") << backOnServer.dump();
  EXPECT_TRUE(shownAgain);
  EXPECT_EQ(localCheck, ValidNickResult::invalidnick);
  EXPECT_FALSE(localRefusalSent);
  EXPECT_TRUE(acceptedSent);
  EXPECT_EQ(nameAfterAccept, "보리");
  EXPECT_EQ(renamedOnServer["name"], "보리") << renamedOnServer.dump();
  EXPECT_EQ(nameAtRefusal, "보리") << "a refused name leaves the cat's name";
  EXPECT_EQ(refusedOnServer["name"], "보리") << refusedOnServer.dump();
  // An error text is the expected end here; the number in it tells the refusal's notice from a run
  // that stopped for another reason.
  EXPECT_NE(report.error.find("726"), std::string::npos) << "the refusal's notice: " << report.error;
}

}  // namespace
}  // namespace tmb::app::testing
