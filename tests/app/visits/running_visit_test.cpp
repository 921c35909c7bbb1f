// A visit to a friend's house in the running client against the loopback game server, and the way
// back home: each house whole on screen, nothing of the other left, the upper decorations of the
// visited house made once it shows (the furniture props' bundle let go once they are), and the old
// house's assets released afterwards.

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/seam.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_mail_box.h"
#include "tools/game_server/sample_world.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/visit_panel.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/standard_dialogs.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_creator.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/scene/scene_controller.h"
#include "world/scene/tree_load.h"

namespace tmb::app::testing {
namespace {

// A snapshot of the house on screen, held as plain ids and counts rather than pointers, so it can
// still be compared after a switch has destroyed the objects it was read from. Sets make the
// comparison independent of container order.
struct VisitHouseSeen {
  std::set<int64_t> furniture;  // guids of the pieces standing in rooms
  std::set<int64_t> cats;
  int rooms = 0, trees = 0;
  bool mine = false;
};

// Reads the live scene through the containers and the runtime. A piece counts once it has its
// property and is attached to a room, so one that is loaded but not yet placed is left out. A
// missing furniture container, cat container or tree leaves its field empty or zero, which the
// waiting steps take as not there yet. The game context must already exist, since its instance is
// used without a check.
VisitHouseSeen SeeVisitHouse() {
  VisitHouseSeen h;
  if (TMBGlobalFurnitureContainer* fc = house::Furnitures())
    for (int type = 0; type < FURNITURE_TYPE_MAX; ++type)
      for (TMBFurnitureBase* f : fc->GetFurnitures(static_cast<FurnitureType>(type)))
        if (f && f->property && f->deployment.attachedRoom) h.furniture.insert(f->property->fguid);
  if (TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer())
    for (TMBCatAI* c : cats->Cats())
      if (c && c->property) h.cats.insert(c->property->cuid);
  if (TMBTree* t = house::CurrentTree()) h.rooms = t->unlockedRoomCount();
  // Counts the trees in the whole runtime, not just the current one, so a tree left over from the
  // house before shows up as 2.
  h.trees = static_cast<int>(engine::Runtime::Current()->FindObjectsOfType<TMBTree>().size());
  h.mine = house::IsMyScene();
  return h;
}

// True while a house must not be judged or touched: under the loading cover, or while input is
// blocked. No loading controller counts as switching too, so a step that waits for the end goes on
// waiting instead of reading a half-made scene.
bool VisitSwitching() {
  TMBControllerLoading* l = TMBControllerLoading::instance();
  return !l || l->houseCover() || TMBKilnUI::BlocksZuroveInput();
}

TEST_F(RunningClient, AVisitShowsTheFriendsHouseWholeAndTheWayHomeTheOwn) {
  // The steps run in order, and one that returns false is asked again on a later frame. They share
  // the locals below by reference: one step fills them, later ones and the checks after the run
  // read them.
  RunningDriver run(60 * kFramesASecond);
  // Every piece the sample world places stands in the own house.
  const size_t placed = loopback::SampleWorld{}.Expect().placedFurniture;
  // Four moments: the own house before leaving, the friend's house as its loading ends, the same
  // house with its deferred decorations, and the own house after the return.
  VisitHouseSeen before, visiting, visitingAll, back;
  std::string owner;
  int unloadsBefore = 0, unloadsAfter = 0;
  bool deferredAtFirst = false, visitorBookOffered = false;
  TMBControllerTreeLoad* loader = nullptr;
  // The bundles let go of while the visited house's upper decorations stream in.
  std::optional<TMBSeam<void(const std::string&, bool)>::Override> recordUnloads;
  std::vector<std::string> unloadedWhileStreaming;
  // The house as its loading steps end, before the upper decorations stream in.
  struct AtEnd : TMBSubscriber {
    VisitHouseSeen* out = nullptr;
    void On() {
      // The way home loads a house as well; without this test its end could replace the friend's
      // snapshot with one of the own house.
      if (!house::IsMyScene()) *out = SeeVisitHouse();
    }
  } atEnd;
  atEnd.out = &visiting;
  TMBGlobalEventRouter* router = nullptr;
  // A running count of unloads started, 0 without a scene controller. Its absolute value means
  // little, so the test compares two readings.
  auto unloads = [] {
    TMBControllerScene* s = TMBControllerScene::instance();
    return s ? s->UnloadsStarted() : 0;
  };

  run.Add("the own house stands", [&](int) {
    loader = engine::Runtime::Current()->FindObjectOfType<TMBControllerTreeLoad>();
    before = SeeVisitHouse();
    // This step may run on many frames while the house fills. The check on the pointer registers
    // the handler a single time.
    if (!router) {
      router = TMBGlobalBinder::instance()->router();
      router->evt_SceneLoadingEnded.Register({&atEnd, &AtEnd::On});
    }
    // The snapshot is taken again on each try, so the one kept for the comparison at the end is
    // the first that has all the placed pieces and four cats.
    return loader && before.furniture.size() == placed && before.cats.size() == 4;
  });
  run.Add("the friends window starts a visit", [&](int) {
    // Put in place before the visit starts, so no unload of the switch is missed; the test on the
    // loader then keeps just the names let go while decorations stream. The loader is known to be
    // non-null here, because the first step does not pass without it.
    recordUnloads.emplace(TMBAssetSources::unloadBundle, [&](const std::string& name, bool) {
      if (loader->decorationsLoading()) unloadedWhileStreaming.push_back(name);
    });
    // Raises the visit event directly, with no friends window open. The id string given here is
    // the one looked for in the server's list of visits after the run.
    TMBGlobalBinder::instance()->router()->evt_VisitFriendStarted.Fire(2001, "friend-chorong");
    return true;
  });
  run.Add("the friend's house shows", [&](int) {
    if (VisitSwitching() || house::IsMyScene() || !house::CurrentTree()) return false;
    deferredAtFirst = loader->DeferVisitDecorations;
    owner = TMBGlobalBinder::instance()->UserInfo()->SceneInfo.NickName();
    // Read once the friend's house is up, so unloads started on the way in are not counted for the
    // way home.
    unloadsBefore = unloads();
    return true;
  });
  run.Add("its upper decorations follow", [&](int) {
    // Waits until nothing is loading and nothing is left in the list either; a snapshot taken
    // earlier could miss pieces still to be made.
    if (loader->decorationsLoading() || !loader->decorations.empty()) return false;
    recordUnloads.reset();
    visitingAll = SeeVisitHouse();
    // Ten is the eight pieces present when the loading ends plus the two that stream in later. If
    // the step is asked again, resetting the empty override does nothing.
    return visitingAll.furniture.size() == 10;
  });
  run.Add("the visit panel's home button", [&](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    auto* panel = engine::Runtime::Current()->FindObjectOfType<TMBUIVisitNormalPanel>();
    // Looked up before the press, which starts the way home and may take the panel down. The value
    // that stays is from the frame in which the button could be pressed.
    visitorBookOffered =
        panel && panel->shown("VisitorBookButton") && panel->shown("HideIcon") && !panel->shown("ShowIcon");
    return ui && PressButton(ui->friendBottomGoHomeButton.get());
  });
  run.Add("the own house shows again", [&](int frame) {
    if (VisitSwitching() || !house::IsMyScene() || !house::CurrentTree()) return false;
    back = SeeVisitHouse();
    // Waits for at least the expected numbers, not exactly them. Should a friend's piece be left
    // behind, the step still ends and the exact set comparison below reports the stray guid,
    // instead of the run getting stuck here.
    if (back.furniture.size() < placed || back.cats.size() < 4) return false;
    unloadsAfter = unloads();
    return frame > 0;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  // The index of the current step has passed the last one, so the whole sequence ran; the line
  // above names the step where it stopped otherwise.
  EXPECT_EQ(run.at, run.steps.size());
  EXPECT_EQ(nlohmann::json::parse(peers_->GameVisits())["visits"], nlohmann::json::array({"friend-chorong"}));

  // The friend's house: its five rooms, its cats, and none of the player's pieces or cats.
  EXPECT_FALSE(visiting.mine);
  EXPECT_EQ(owner, "초롱");
  EXPECT_EQ(visiting.rooms, 5);
  EXPECT_EQ(visiting.trees, 1) << "the own tree went before the friend's was built";
  EXPECT_EQ(visiting.cats, (std::set<int64_t>{3101, 3102}));
  EXPECT_TRUE(deferredAtFirst) << "the built-in templates let the upper decorations wait";
  EXPECT_TRUE(visitorBookOffered) << "a friend's visit panel offers the book and hides the icons' toggle";
  // The guids of the friend's pieces in the sample world. These eight and the two added below must
  // agree with the count of ten that the streaming step waits for, so a change to that house
  // touches both places.
  const std::set<int64_t> entry{3301, 3302, 3303, 3304, 3305, 3306, 3307, 3308};
  EXPECT_EQ(visiting.furniture, entry) << "the fifth room's decorations come after the house shows";
  std::set<int64_t> whole = entry;
  whole.insert({3309, 3310});
  EXPECT_EQ(visitingAll.furniture, whole);
  // Other bundles may be let go in the same stretch, so the name is searched for anywhere in the
  // list.
  EXPECT_NE(std::find(unloadedWhileStreaming.begin(), unloadedWhileStreaming.end(),
                      TMBFurnitureCreator::propsBundleName),
            unloadedWhileStreaming.end())
      << "the props' bundle goes once the streamed decorations are made";

  // Home again: the own house as it was, nothing of the friend's, the friend's assets released.
  EXPECT_TRUE(back.mine);
  EXPECT_EQ(back.furniture, before.furniture);
  EXPECT_EQ(back.cats, before.cats);
  EXPECT_EQ(back.rooms, 4);
  EXPECT_EQ(back.trees, 1);
  EXPECT_GT(unloadsAfter, unloadsBefore) << "the visited house's assets are released once home shows";
}

// The status bar's profile picture: the player's own in the own house, the friend's in a friend's
// house, each a picture drawn on the bar (the generic portrait until the one from the web is in).
TEST_F(RunningClient, TheStatusBarShowsThePlayersPictureAndInAFriendsHouseTheFriends) {
  RunningDriver run(60 * kFramesASecond);
  bool ownDrawn = false, friendDrawn = false;
  // A picture counts as drawn when the whole chain holds: the graphic is shown, its raw image has
  // a texture and is enabled, and its object is active along with its parents. Any missing link
  // gives false.
  auto drawn = [](TMBUINewGlobalPanel* panel) {
    TMBKilnUIHudGraphic* g = panel ? panel->profileImage.get() : nullptr;
    return g && g->Shown() && g->Raw() && g->Raw()->texture() && g->Raw()->enabled() &&
           g->Raw()->object().active_in_hierarchy();
  };
  // Looks the controller up at each call instead of keeping a pointer across the house switch.
  auto hub = [] { return engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>(); };
  run.Add("the own house's bar shows the player's picture", [&](int) {
    TMBControllerUIGlobalUI* h = hub();
    if (!h || VisitSwitching() || !house::IsMyScene()) return false;
    ownDrawn = drawn(h->MyPanel.get());
    // Returning the result makes the step wait for the picture, which may appear some frames after
    // the house does.
    return ownDrawn;
  });
  run.Add("a visit", [&](int) {
    TMBGlobalBinder::instance()->router()->evt_VisitFriendStarted.Fire(2001, "friend-chorong");
    return true;
  });
  run.Add("the friend's bar shows the friend's picture", [&](int) {
    if (VisitSwitching() || house::IsMyScene() || !house::CurrentTree()) return false;
    friendDrawn = drawn(hub()->FriendPanel.get());
    return friendDrawn;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(ownDrawn);
  EXPECT_TRUE(friendDrawn);
}

// A step of the visit's house switch times out under its cover: the loading reconnects, and after the
// log-in's restore the visit is made again; the friend's house then stands whole, its upper decorations
// too, which come only once a house's loading has ended.
TEST_F(RunningClient, AVisitWhoseStepTimedOutIsMadeWholeAfterTheReconnect) {
  RunningDriver run(60 * kFramesASecond);
  TMBControllerTreeLoad* loader = nullptr;
  VisitHouseSeen seen;
  bool cut = false;
  run.Add("the own house stands", [&](int) {
    loader = engine::Runtime::Current()->FindObjectOfType<TMBControllerTreeLoad>();
    return loader && house::CurrentTree() != nullptr && PopupsDone();
  });
  run.Add("the friends window starts a visit", [&](int) {
    TMBGlobalBinder::instance()->router()->evt_VisitFriendStarted.Fire(2001, "friend-chorong");
    return true;
  });
  run.Add("a step of the switch gets no time to end", [&](int) {
    TMBControllerLoading* l = TMBControllerLoading::instance();
    // The cut must fall inside the switch: with the cover not yet up, or the house already ready,
    // there would be no loading step left to time out.
    if (!l || !l->houseCover() || l->houseReady()) return false;
    l->StepTimeoutSeconds = 0;
    return true;
  });
  run.Add("the cut switch reconnects", [&](int) {
    TMBControllerLoading* l = TMBControllerLoading::instance();
    if (!l || !l->Reconnecting()) return false;
    // Put back as soon as the reconnect is seen. With the timeout still at zero, the steps of the
    // repeated visit would have no time either.
    l->StepTimeoutSeconds = TMBControllerLoading::DefaultStepTimeoutSeconds;
    cut = true;
    return true;
  });
  run.Add("the friend's house stands whole after the restore", [&](int) {
    TMBControllerLoading* l = TMBControllerLoading::instance();
    // The cover alone does not tell the end here: the reconnect and the session's restore must be
    // over too, and then the decorations, before the house is counted.
    if (!l || VisitSwitching() || l->Reconnecting() || l->SessionRestoring() || house::IsMyScene() ||
        !house::CurrentTree() || loader->decorationsLoading() || !loader->decorations.empty())
      return false;
    seen = SeeVisitHouse();
    return seen.furniture.size() == 10;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(cut);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_EQ(seen.rooms, 5);
  EXPECT_EQ(seen.trees, 1) << "the part built before the cut went with the new start";
  EXPECT_EQ(seen.cats, (std::set<int64_t>{3101, 3102}));
}

// What the player's client holds of the visited friend's house: the records the house on screen reads.
struct HeldFriendHouse {
  // Ids taken from the data records, in contrast to VisitHouseSeen, which looks at the objects in
  // the scene. A refused visit could leave the scene standing while the records under it were
  // cleared or replaced.
  std::set<int64_t> rooms, furniture, cats;
  int64_t tree = 0;
  bool operator==(const HeldFriendHouse&) const = default;
};

// Without a friend container the result is empty with tree 0, which differs from a snapshot of a
// loaded house and so fails the comparison.
HeldFriendHouse SeeHeldFriendHouse() {
  HeldFriendHouse h;
  TMBGlobalFriendGamePropertyContainer* f = house::FriendHouse();
  if (!f) return h;
  for (const auto& r : f->TreeRoomProperties()) h.rooms.insert(r->rguid);
  for (int type = 0; type < FURNITURE_TYPE_MAX; ++type)
    for (const auto& p : f->GetFurnitureProperties(static_cast<FurnitureType>(type)))
      h.furniture.insert(p->fguid);
  for (const auto& c : f->CatProperties()) h.cats.insert(c->cuid);
  if (auto t = f->GetTreeProperty()) h.tree = t->guid;
  return h;
}

// From a friend's house the player asks for another whose door stays shut (the account is gone): the
// player stays in the house on screen, which keeps what it is made of, reads the refusal and goes home
// from there as ever.
TEST_F(RunningClient, ARefusedSecondVisitLeavesTheShownFriendsHouseWhole) {
  RunningDriver run(60 * kFramesASecond);
  HeldFriendHouse shown, afterRefusal;
  std::string ownerAfter;
  bool stayed = false;
  // Keeps the message text of each notice and ignores the title, procedure and flag that come with
  // it.
  struct Refusals : TMBSubscriber {
    std::vector<std::string> texts;
    void On(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
      texts.push_back(text);
    }
  } refusals;
  TMBGlobalEventRouter* router = nullptr;

  run.Add("the own house stands", [&](int) {
    router = TMBGlobalBinder::instance()->router();
    return house::CurrentTree() != nullptr && PopupsDone();
  });
  run.Add("the friends window starts a visit", [&](int) {
    router->evt_VisitFriendStarted.Fire(2001, "friend-chorong");
    return true;
  });
  run.Add("the friend's house shows", [&](int) {
    if (VisitSwitching() || house::IsMyScene() || !house::CurrentTree()) return false;
    shown = SeeHeldFriendHouse();
    return true;
  });
  run.Add("a second visit, to an account that is gone", [&](int) {
    // Registered just before the second visit, so notices from the start of the game or the first
    // visit are not taken for the refusal.
    router->evt_NotifyPopupShow.Register({&refusals, &Refusals::On});
    router->evt_VisitFriendStarted.Fire(2999, "friend-gone");
    return true;
  });
  run.Add("the refusal is told", [&](int) {
    if (refusals.texts.empty()) return false;
    // Everything is read in the frame the refusal is noticed, while the player has not yet gone
    // home; later the own house would have replaced what is checked.
    afterRefusal = SeeHeldFriendHouse();
    ownerAfter = TMBGlobalBinder::instance()->UserInfo()->SceneInfo.KakaoId();
    stayed = !house::IsMyScene() && house::CurrentTree() != nullptr;
    // Stops listening with the same object and method pair it registered, so notices on the way
    // home do not add to the single text expected below.
    router->evt_NotifyPopupShow.UnRegister({&refusals, &Refusals::On});
    return true;
  });
  run.Add("its notice read, the visit panel's home button", [&](int) {
    // A notice on screen is confirmed first and the step asks to be run again; the home button is
    // tried on a frame that finds no notice left.
    if (TMBUIWindowNotify* notice = NoticeOnScreen()) {
      PressShown(notice->ConfirmControl());
      return false;
    }
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return !VisitSwitching() && ui && PressButton(ui->friendBottomGoHomeButton.get());
  });
  run.Add("the own house shows again",
          [&](int) { return !VisitSwitching() && house::IsMyScene() && house::CurrentTree() != nullptr; });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(run.at, run.steps.size());
  // Stops the test unless there is exactly one text, since front() below needs a non-empty list.
  ASSERT_EQ(refusals.texts.size(), 1u);
  EXPECT_NE(refusals.texts.front().find("1010"), std::string::npos) << refusals.texts.front();
  EXPECT_EQ(shown.rooms.size(), 5u);
  EXPECT_EQ(shown.cats, (std::set<int64_t>{3101, 3102}));
  EXPECT_TRUE(afterRefusal == shown) << "the house on screen keeps its records";
  EXPECT_TRUE(stayed);
  EXPECT_EQ(ownerAfter, "friend-chorong");
}

// The visitor book of the friend's house: the visit panel's button pages it in, a comment
// written there lands in the server's book and on screen, and of the comments only the player's own
// may be taken out again.
TEST_F(RunningClient, TheVisitorBookOfAFriendsHouseIsReadAndWritten) {
  RunningDriver run(60 * kFramesASecond);
  TMBGlobalVisitorBookContainer* book = nullptr;
  std::vector<int64_t> shownFirst, shownWritten, shownAfter;
  std::vector<std::string> serverWritten, serverAfter;
  // These are declared outside the steps because the events are given their addresses; they stay
  // valid until the run is over.
  TMBVisitorBookComment draft, others, mine;
  std::string myId;
  int updates = 0;
  struct Updates : TMBSubscriber {
    int* n = nullptr;
    void On() { ++*n; }
  } counter;
  counter.n = &updates;
  TMBGlobalEventRouter* router = nullptr;
  // A vector, not a set, because the order of the comments on screen is part of what is checked.
  // The book pointer is set by the first step, so this must not be called earlier.
  auto shown = [&] {
    std::vector<int64_t> ids;
    for (const auto& c : book->Comments()) ids.push_back(c.guid);
    return ids;
  };
  // Asks the server for its own copy of the book, so a comment that changed just the client's list
  // would be noticed. A missing book or message reads as empty.
  auto serverBook = [this] {
    std::vector<std::string> out;
    auto all = nlohmann::json::parse(peers_->GameBook("friend-chorong"));
    for (const auto& e : all.value("book", nlohmann::json::array())) out.push_back(e.value("message", ""));
    return out;
  };

  run.Add("the own house stands", [&](int) {
    router = TMBGlobalBinder::instance()->router();
    book = TMBGameContextBinder::instance()->visitorBookContainer();
    router->evt_VisitorBookDataUpdated.Register({&counter, &Updates::On});
    return house::CurrentTree() != nullptr;
  });
  run.Add("the friends window starts a visit", [&](int) {
    router->evt_VisitFriendStarted.Fire(2001, "friend-chorong");
    return true;
  });
  run.Add("the friend's house shows", [&](int) { return !VisitSwitching() && !house::IsMyScene(); });
  run.Add("the visit panel's visitor-book button", [&](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return ui && PressButton(ui->friendBottomVisitorBookButton.get());
  });
  run.Add("the friend's comments arrive", [&](int) {
    if (book->Comments().size() != 2) return false;
    shownFirst = shown();
    return true;
  });
  run.Add("the writing window sends a comment", [&](int) {
    draft.kakaoid = "friend-chorong";
    draft.message = "초롱아 놀러 왔어!";
    router->evt_VisitorBookWriteComment.Fire(&draft);
    return true;
  });
  run.Add("it is in the book", [&](int) {
    if (book->Comments().size() != 3) return false;
    shownWritten = shown();
    myId = TMBGlobalBinder::instance()->UserInfo()->MyInfo.KakaoId();
    serverWritten = serverBook();
    for (const auto& c : book->Comments()) {
      if (c.guid == 1751) others = c;
      // The guid of the new comment is not known beforehand, so it is found by its text, while the
      // other visitor's is known from the sample data as 1751.
      if (c.message == draft.message) mine = c;
    }
    // Another visitor's comment: not the player's to take out.
    router->evt_VisitorBookDeleteComment.Fire(&others);
    // Both deletions go out in the same step, the foreign one first. From three comments, one
    // honoured deletion leaves two, which the next step waits for; the guids compared at the end
    // tell which one went.
    router->evt_VisitorBookDeleteComment.Fire(&mine);
    return true;
  });
  run.Add("the own comment goes", [&](int) {
    if (book->Comments().size() != 2) return false;
    shownAfter = shown();
    serverAfter = serverBook();
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(run.at, run.steps.size());
  EXPECT_EQ(shownFirst, (std::vector<int64_t>{1752, 1751})) << "newest first";
  ASSERT_EQ(shownWritten.size(), 3u);
  // The two older comments are 1752 and 1751, so a greater guid in front shows that the new one
  // was added at the top.
  EXPECT_GT(shownWritten.front(), 1752) << "the new comment on top";
  EXPECT_EQ(serverWritten,
            (std::vector<std::string>{"초롱아 놀러 왔어!", "또 올게!", "초롱아 고양이 귀여워"}));
  EXPECT_FALSE(myId.empty());
  EXPECT_EQ(mine.kakaoid, myId) << "signed by the player";
  EXPECT_EQ(shownAfter, (std::vector<int64_t>{1752, 1751})) << "another visitor's comment stays";
  EXPECT_EQ(serverAfter, (std::vector<std::string>{"또 올게!", "초롱아 고양이 귀여워"}));
  // At least one update each for the comments' arrival, the written comment and the deletion. It
  // is a lower bound, so extra updates do no harm.
  EXPECT_GE(updates, 3);
}

}  // namespace
}  // namespace tmb::app::testing
