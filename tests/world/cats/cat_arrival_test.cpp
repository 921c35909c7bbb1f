// A new cat's arrival: queued as a popup event when the cat is gained, it drops the cat in above the
// top room while the screen is dark and the cat takes no touches, introduces it in the big balloon
// and, after the tap, lets it join the top room, closes the event and hands a stored appliance of its
// hobby to placement. A cat that goes while its balloon waits still closes the event and clears the
// darkening. The popup queue and the balloon are stood in for by recording ones.

#include <gtest/gtest.h>

#include <any>
#include <functional>

#include "core/asset_sources.h"
#include "core/global_util.h"
#include "core/seam_registry.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "engine/transform.h"
#include "protocol/front/network.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "tests/support/dispatch.h"
#include "tests/world/house_replies.h"
#include "tests/world/world_fixture.h"
#include "world/base/utility_objects.h"
#include "world/cats/cat_controller.h"
#include "world/cats/cat_input.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"
#include "world/house/tree.h"
#include "world/house_install.h"
#include "world/state_house.h"

namespace tmb {
namespace {

struct ArrivalSeen : TMBSubscriber {
  std::vector<TMBPopupEvent_Type> closed;
  std::vector<TMBCatAI*> started, finished;
  std::vector<engine::Vector3> startedAt;  // where each cat stood as it dropped in
  std::vector<std::pair<TMBFurnitureBase*, TMBDeployment_State>> spawned;
  void Closed(TMBPopupEvent_Type t) { closed.push_back(t); }
  void Started(TMBCatAI* c) {
    started.push_back(c);
    // Copied inside the handler, since the cat moves on from here and a later reading would give
    // another place.
    startedAt.push_back(c->transform().position());
  }
  void Finished(TMBCatAI* c) { finished.push_back(c); }
  void Queued(TMBPopupEvent_Type type, const std::vector<std::any>& data, float) {
    queued.emplace_back(type, data);
  }
  std::vector<std::pair<TMBPopupEvent_Type, std::vector<std::any>>> queued;
  void Spawned(TMBFurnitureBase* f, TMBDeployment_State s) { spawned.emplace_back(f, s); }
};

class CatArrivalTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    WorldTest::SetUp();
    testing::LoadCatTablesOnce();
    using S = TMBControllerCat::ArrivalSeams;
    router_->evt_PopupEventRequested.Register({&seen_, &ArrivalSeen::Queued});
    S::openDetailWindow.Fill([this](const std::vector<std::any>& data, std::function<void()> onClose) {
      detailData_ = data;
      detailClose_ = std::move(onClose);
    });
    // The return value reports the balloon as shown. Only closeBalloon sets balloon_ back to
    // false, not the tap, so a false after the tap proves that the controller closed it.
    S::showBalloon.Fill([this](const std::string& text, std::function<void()> onContinue) {
      balloonText_ = text;
      tap_ = std::move(onContinue);
      balloon_ = true;
      return true;
    });
    S::balloonExists.Fill([this] { return balloon_; });
    S::closeBalloon.Fill([this] { balloon_ = false; });
    S::showApplianceHelp.Fill([this](int32_t catId) { helpCatId_ = catId; });
    auto* dark = rt_->CreateObject("DarkPlane")->AddComponent<TMBDarkPlane>();
    engine::SceneObject* overlay = rt_->CreateObject("Overlay", &dark->object());
    overlay->SetActive(false);
    dark->target = overlay;
    cats_ = treeLoad_->object().AddComponent<TMBControllerCat>();
    container_ = TMBGameContextBinder::instance()->catContainer();
    router_->evt_PopupEventClose.Register({&seen_, &ArrivalSeen::Closed});
    router_->evt_CatBornStarted.Register({&seen_, &ArrivalSeen::Started});
    router_->evt_CatBornFinished.Register({&seen_, &ArrivalSeen::Finished});
    router_->evt_FurnitureSpawned.Register({&seen_, &ArrivalSeen::Spawned});
    // The house with one cat, whose figure also makes the cat template the arrival copies.
    auto first = std::make_shared<TMBCatProperty>();
    first->cuid = 1;
    first->catId = 1;
    first->SetLevel(1);
    container_->AddCatProperty(first);
    testing::DeliverTreeList(6000001);
    testing::DeliverThreeRooms();
    cats_->CreateCats();
    rt_->StepFor(1.0 / 30);
  }
  void TearDown() override {
    router_->evt_PopupEventClose.UnRegister({&seen_, &ArrivalSeen::Closed});
    router_->evt_CatBornStarted.UnRegister({&seen_, &ArrivalSeen::Started});
    router_->evt_CatBornFinished.UnRegister({&seen_, &ArrivalSeen::Finished});
    router_->evt_FurnitureSpawned.UnRegister({&seen_, &ArrivalSeen::Spawned});
    // The seams' lambdas capture the fixture, so they are cleared before it goes.
    TMBSeamRegistry::Clear("TMBControllerCat.arrivalSeams.");
    router_->evt_PopupEventRequested.UnRegister({&seen_, &ArrivalSeen::Queued});
    WorldTest::TearDown();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  // The server grants cat 2 of the kind; the queue presents its event at once.
  TMBCatPropertyPtr Gain(int32_t catId, const std::string& name) {
    auto p = std::make_shared<TMBCatProperty>();
    // The id is fixed, so a test can gain only one cat this way; cuid 1 is the house's first cat.
    p->cuid = 2;
    p->catId = catId;
    p->SetLevel(1);
    p->SetName(name);
    // The record goes into the container before the event, which carries only a raw pointer; the
    // container's share keeps the record alive while the arrival waits.
    container_->AddCatProperty(p);
    router_->evt_GetCatSucceeded.Fire(p.get());
    return p;
  }
  void Present() {
    // A failed assertion returns from this helper alone, and the test that called it goes on.
    ASSERT_EQ(seen_.queued.size(), 1u);
    router_->evt_PopupEventStarted.Fire(seen_.queued[0].first, seen_.queued[0].second);
  }
  // Runs frames until `done` or ten seconds of the game's clock.
  bool StepUntil(const std::function<bool()>& done) {
    // 300 frames of a thirtieth of a second make the ten seconds. The condition is tried before
    // each frame and once more at the end, so it must have no side effects.
    for (int i = 0; i < 300 && !done(); ++i) rt_->StepFor(1.0 / 30);
    return done();
  }
  static bool Touchable(TMBCatAI* c) { return c->GetComponent<TMBCatInputHandler>()->IsTouchable(); }
  static bool Dark() {
    TMBDarkPlane* d = TMBDarkPlane::Instance();
    // A scene without a dark plane counts as not dark.
    return d && d->IsEnabled();
  }
  // A stored appliance of the item, as a furniture push brings it.
  static void DeliverStoredAppliance(int64_t apguid, int32_t furnitureId) {
    // The world's binding is installed just for this one message. Once the network object is gone,
    // the default state and the network's seams are cleared, so the rest of the test runs without
    // them.
    InstallWorldStateBinding();
    {
      TMBNetwork front(nullptr);
      DispatchTo(front, M_NtfFurniture::CreateBuilder()
                            .AddAppliance(Appliance::CreateBuilder()
                                              .SetApguid(apguid)
                                              .SetFurnitureid(furnitureId)
                                              .SetLev(1)
                                              .SetMap(0))
                            .Build());
    }
    TMBNetwork::DefaultState() = nullptr;
    TMBSeamRegistry::Clear("TMBNetwork.");
  }

  TMBControllerCat* cats_ = nullptr;
  TMBGlobalCatContainer* container_ = nullptr;
  std::vector<std::any> detailData_;
  std::function<void()> detailClose_, tap_;
  std::string balloonText_;
  bool balloon_ = false;
  int32_t helpCatId_ = 0;
  ArrivalSeen seen_;
};

TEST_F(CatArrivalTest, ANewCatDropsInIntroducesItselfAndJoinsTheTopRoomAfterTheTap) {
  const TMBCatPropertyPtr record = Gain(2, "보람");
  ASSERT_EQ(seen_.queued.size(), 1u);
  EXPECT_EQ(seen_.queued[0].first, TMBPopupEvent_Type::GetCat);
  Present();
  ASSERT_TRUE(StepUntil([&] { return !seen_.started.empty(); })) << "the cat drops in";
  TMBCatAI* cat = container_->GetCat(2);
  ASSERT_NE(cat, nullptr);
  EXPECT_EQ(seen_.started, (std::vector<TMBCatAI*>{cat}));
  EXPECT_EQ(cats_->BornCuid(), 2);
  EXPECT_TRUE(Dark());
  EXPECT_FALSE(Touchable(cat)) << "the cat takes no touch while it drops in";
  // The cat is already in the container but belongs to no room until the tap.
  EXPECT_EQ(cat->currentRoom.get(), nullptr);
  TMBTreeRoom* top = house::CurrentTree()->GetTopRoom();
  ASSERT_NE(top, nullptr);
  const engine::Vector3 point = dynamic_cast<TMBWayPoints*>(top->wayPoints)->GetPoint(5);
  // The start is way point 5 of the top room with the same x and y and 30 added to z.
  EXPECT_EQ(seen_.startedAt[0], engine::Vector3(point.x, point.y, point.z + 30));

  ASSERT_TRUE(StepUntil([&] { return balloon_; })) << "the introduction shows after the drop";
  EXPECT_EQ(balloonText_, TMBControllerCat::ArrivalIntroduction(*record));
  EXPECT_TRUE(seen_.closed.empty()) << "the event waits for the tap";
  // No frame runs between the tap and the checks below, so the balloon, the room, the darkening,
  // the touches and the events must all be settled within the callback itself.
  tap_();
  EXPECT_FALSE(balloon_);
  EXPECT_EQ(cat->currentRoom.get(), top);
  EXPECT_FALSE(Dark());
  EXPECT_TRUE(Touchable(cat));
  EXPECT_EQ(cats_->BornCuid(), 0);
  EXPECT_EQ(seen_.closed, (std::vector<TMBPopupEvent_Type>{TMBPopupEvent_Type::GetCat}));
  EXPECT_EQ(seen_.finished, (std::vector<TMBCatAI*>{cat}));
  EXPECT_TRUE(seen_.spawned.empty()) << "the kind's cat tower stands nowhere in the inventory";
  // tap_ still holds the same callback, as it would if the player tapped twice quickly.
  tap_();
  EXPECT_EQ(seen_.closed.size(), 1u) << "a second tap continues nothing";
}

TEST_F(CatArrivalTest, ACatTheHouseMadeWhileItsArrivalWaitedArrivesAsTheOneCatOfItsId) {
  Gain(2, "보람");
  // The house's cat list is made again (the house rebuilt) before the queue presents the arrival.
  cats_->CreateCats();
  rt_->StepFor(1.0 / 30);
  // This is the object the arrival has to take over; the started event below must name it and not
  // a second cat.
  TMBCatAI* made = container_->GetCat(2);
  ASSERT_NE(made, nullptr);
  Present();
  ASSERT_TRUE(StepUntil([&] { return balloon_; }));
  // One more frame, so that an object destroyed in the course of the arrival is no longer there to
  // be counted.
  rt_->StepFor(1.0 / 30);
  size_t ofId = 0;
  // The search includes inactive objects, so a hidden duplicate would be found too. The container
  // is checked separately, because it could hold one cat while the scene holds two.
  for (TMBCatAI* c : rt_->FindObjectsOfType<TMBCatAI>(true))
    if (c->property && c->property->cuid == 2) ++ofId;
  EXPECT_EQ(ofId, 1u) << "one cat object for cat 2";
  EXPECT_EQ(container_->GetCats([](TMBCatAI* c) { return c->property && c->property->cuid == 2; }).size(),
            1u);
  EXPECT_EQ(seen_.started, (std::vector<TMBCatAI*>{made}));
  tap_();
  EXPECT_EQ(made->currentRoom.get(), house::CurrentTree()->GetTopRoom());
  EXPECT_EQ(seen_.closed, (std::vector<TMBPopupEvent_Type>{TMBPopupEvent_Type::GetCat}));
}

TEST_F(CatArrivalTest, TheIntroductionNamesTheCatWithItsParticleAndKeepsItsNameFromMarkup) {
  struct Case {
    std::string name, shownName, particle;
  };
  // The particle follows only a name that ends in a consonant: 나비 ends in a vowel, so its line
  // inside the colour tag is just "나비 오늘부터 이 집 식구예요!". The third name carries markup and must come
  // out escaped.
  const Case cases[] = {
      {"보람", "보람", TMBLocalization::Get("@KrSubjectParticle_I")},  // a final consonant
      {"나비", "나비", ""},
      {"[b]쿠키", TMBGlobalUtil::EscapeMarkup("[b]쿠키"), ""},
  };
  for (const Case& c : cases) {
    TMBCatProperty cat;
    cat.catId = 2;
    cat.SetName(c.name);
    // The line is built from the record alone, so neither a house nor a running arrival is needed.
    EXPECT_EQ(TMBControllerCat::ArrivalIntroduction(cat),
              TMBGlobalUtil::WrapDefaultColorTag(c.shownName + c.particle + " 오늘부터 이 집 식구예요!"))
        << c.name;
  }
  TMBCatProperty unknown;
  unknown.catId = 999;
  EXPECT_EQ(TMBControllerCat::ArrivalIntroduction(unknown), "") << "a kind without lines keeps the label";
}

TEST_F(CatArrivalTest, AStoredApplianceOfTheHobbyIsTakenOutOfTheInventoryForPlacement) {
  DeliverStoredAppliance(77, 3000002);  // 치즈's easel, waiting in the inventory
  TMBGlobalInventory* inventory = house::Inventory();
  // The appliance has to be in the inventory before the tap, because that is when the arrival
  // looks for one.
  ASSERT_NE(inventory->GetFurnitrue(3000002), nullptr);
  Gain(2, "치즈");
  Present();
  ASSERT_TRUE(StepUntil([&] { return balloon_; }));
  tap_();
  // Unlike the end of the arrival, the appliance's object is not there right after the tap and
  // needs frames to be made.
  ASSERT_TRUE(StepUntil([&] { return !seen_.spawned.empty(); })) << "the easel's object is made";
  ASSERT_EQ(seen_.spawned.size(), 1u);
  TMBFurnitureBase* easel = seen_.spawned[0].first;
  ASSERT_NE(easel, nullptr);
  // The guid is the one delivered above, so the stored piece itself is placed and not a new one of
  // its kind.
  EXPECT_EQ(easel->property->fguid, 77);
  EXPECT_EQ(seen_.spawned[0].second, TMBDeployment_State::QuestReward);
  EXPECT_EQ(inventory->GetFurnitrue(3000002), nullptr) << "out of the inventory";
  EXPECT_EQ(helpCatId_, 2);
  // The arrival ended before placement began.
  EXPECT_EQ(seen_.closed, (std::vector<TMBPopupEvent_Type>{TMBPopupEvent_Type::GetCat}));
  EXPECT_FALSE(Dark());
}

// The easel's model comes from a bundle after its house went (a scene switch meanwhile): it is put in
// no house and waits in the inventory again, and the arrival has ended all the same.
TEST_F(CatArrivalTest, AStoredApplianceComingAfterItsHouseWentWaitsInTheInventory) {
  DeliverStoredAppliance(77, 3000002);
  TMBGlobalInventory* inventory = house::Inventory();
  Gain(2, "치즈");
  Present();
  ASSERT_TRUE(StepUntil([&] { return balloon_; }));
  // In place before the tap, so that the easel's bundle load is held until the test lets it
  // arrive.
  testing::HeldBundleLoads held;
  TMBAssetSources::isUseAssetBundleForEditor = true;
  tap_();
  const bool asked = StepUntil([&] { return !held.waiting.empty(); });
  // Set back before the assertion, because a failing ASSERT leaves the test at once and the static
  // flag would stay on for the tests after it.
  TMBAssetSources::isUseAssetBundleForEditor = false;
  ASSERT_TRUE(asked) << "the easel's model is asked of its bundle";
  // This takes the house down while the load is still held; the unlocked rooms are then collected
  // to build the next one.
  router_->evt_SceneLoadingStarted.Fire();
  rt_->StepFor(1.0 / 30);
  std::vector<TMBTreeRoomPropertyPtr> open;
  for (const auto& r : house::Trees()->RoomProperties())
    if (r && !r->isLock) open.push_back(r);
  treeLoad_->CreatingTree(static_cast<int>(open.size()), open, false);
  rt_->StepFor(1.0 / 30);
  ASSERT_NE(house::CurrentTree(), nullptr);
  // Letting one load arrive may start another, so a few rounds are run, each with a frame for the
  // newcomer to be handled.
  for (int i = 0; i < 5 && !held.waiting.empty(); ++i) {
    held.Arrive();
    rt_->StepFor(1.0 / 30);
  }
  EXPECT_TRUE(seen_.spawned.empty()) << "nothing of it is placed in the next house";
  // Inactive objects are searched as well, and one already marked for destruction is accepted
  // because it is on its way out.
  for (TMBFurnitureBase* f : rt_->FindObjectsOfType<TMBFurnitureBase>(true))
    EXPECT_FALSE(f->property && f->property->fguid == 77 && !f->object().destroy_pending());
  const TMBInventoryFurniture* pile = inventory->GetFurnitrue(3000002);
  ASSERT_NE(pile, nullptr) << "back in the inventory";
  // Exactly one: the easel is put back once, neither lost nor doubled.
  EXPECT_EQ(pile->Cnt(), 1);
  EXPECT_EQ(seen_.closed, (std::vector<TMBPopupEvent_Type>{TMBPopupEvent_Type::GetCat}));
  EXPECT_FALSE(Dark());
}

TEST_F(CatArrivalTest, ACatThatGoesWhileItsBalloonWaitsStillClosesTheEventAndClearsTheDarkening) {
  Gain(2, "치즈");
  Present();
  ASSERT_TRUE(StepUntil([&] { return balloon_; }));
  EXPECT_TRUE(Dark());
  TMBCatAI* cat = container_->GetCat(2);
  ASSERT_NE(cat, nullptr);
  // The cat leaves the container, is destroyed, and a frame passes, so when the tap comes neither
  // the container nor the scene has it any more. The callback has to finish the arrival without
  // the cat.
  container_->RemoveCat(cat);
  cat->object().Destroy();
  rt_->StepFor(1.0 / 30);
  tap_();
  EXPECT_EQ(seen_.closed, (std::vector<TMBPopupEvent_Type>{TMBPopupEvent_Type::GetCat}));
  EXPECT_FALSE(Dark());
  EXPECT_FALSE(balloon_);
  EXPECT_EQ(cats_->BornCuid(), 0);
  tap_();
  EXPECT_EQ(seen_.closed.size(), 1u) << "it closes once";
}

TEST_F(CatArrivalTest, TheDetailWindowOfANewCatClosesItsPopupEvent) {
  auto record = std::make_shared<TMBCatProperty>();
  // Fired directly, without Gain or the queue. The event carries a raw pointer, which the local
  // shared record keeps valid to the end of the test.
  router_->evt_PopupEventStarted.Fire(TMBPopupEvent_Type::NewCatInfoWindow, {std::any(record.get())});
  ASSERT_EQ(detailData_.size(), 1u);
  EXPECT_EQ(std::any_cast<TMBCatProperty*>(detailData_[0]), record.get());
  // Opening the window closes nothing; the popup event ends only when the window's own callback
  // runs.
  EXPECT_TRUE(seen_.closed.empty());
  ASSERT_TRUE(detailClose_);
  detailClose_();
  EXPECT_EQ(seen_.closed, (std::vector<TMBPopupEvent_Type>{TMBPopupEvent_Type::NewCatInfoWindow}));
}

}  // namespace
}  // namespace tmb
