// The player's cats: made from their records once the list has arrived, spread over the rooms of the
// house, registered with and removed from the cat container, and the cat step of the loading always
// ends once.

#include "world/house/cats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/asset_sources.h"
#include "core/date_time.h"
#include "data/state/game_context_binder.h"
#include "data/state/world_links.h"
#include "data/tables/cat_tables.h"
#include "data/tables/meta_data_binder.h"
#include "engine/media/animation.h"
#include "engine/random.h"
#include "tests/world/house_replies.h"
#include "tests/world/world_fixture.h"
#include "world/base/cat_asset_caches.h"
#include "world/base/cat_motion.h"
#include "world/base/cat_view.h"
#include "world/cats/cat_controller.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {
namespace {

struct CatsCounter : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

class CatsTest : public testing::CatWorldTest {
 protected:
  void SetUp() override {
    CatWorldTest::SetUp();
    now_ = 1'000'000.0;
    TMBClock::SetSystemTimeSource([this] { return now_; });
    TMBClock::SetDeltaToServerTime(0);
    engine::Random::InitState(24);
    cats_ = treeLoad_->object().AddComponent<TMBControllerCat>();
    container_ = TMBGameContextBinder::instance()->catContainer();
    ASSERT_NE(container_, nullptr);
    ended_.n = 0;
    router_->evt_CatListLoadingEnded.Register({&ended_, &CatsCounter::On});
  }
  void TearDown() override {
    router_->evt_CatListLoadingEnded.UnRegister({&ended_, &CatsCounter::On});
    TMBClock::Reset();
    TMBSeamRegistry::Clear("TMBStateWorldLinks.");
    CatWorldTest::TearDown();
  }
  // Three unlocked rooms (and the locked fourth); appliance 3000001 stands in room 1.
  void BuildHouse() {
    testing::DeliverTreeList(6000001);
    testing::DeliverFurnitureAndItems();
    testing::DeliverThreeRooms();
    ASSERT_NE(Tree(), nullptr);
  }
  TMBTree* Tree() const { return house::CurrentTree(); }
  TMBCatPropertyPtr AddRecord(int64_t cuid, bool stored = false, int32_t orderId = 0) {
    auto p = std::make_shared<TMBCatProperty>();
    p->cuid = cuid;
    p->catId = 1;
    p->SetName("cat" + std::to_string(cuid));
    p->SetLevel(1);
    p->isStored = stored;
    p->orderId = orderId;
    // An order runs for ten minutes from now on the server's clock.
    if (orderId != 0) p->SetCoolTimeEnd(now_ + 600);
    container_->AddCatProperty(p);
    return p;
  }
  static int32_t Floor(const TMBCatAI* c) {
    const TMBTreeRoom* r = c->currentRoom.get();
    return r ? r->property->floorNum : -1;
  }

  // Frames of the given game time, the device clock moving with them.
  void Frames(double seconds, double step = 1.0 / 30) {
    for (double t = 0; t < seconds; t += step) {
      now_ += step;
      rt_->StepFor(step);
    }
  }
  TMBTreeRoom* Room(int32_t floor) const { return Tree()->GetRoom(floor); }
  static TMBWayPoints* Points(const TMBTreeRoom* r) { return dynamic_cast<TMBWayPoints*>(r->wayPoints); }
  // One cat alone in the house, in room `floor` on point `index`, its chain empty.
  TMBCatAI* OneCat(int32_t floor, int32_t index) {
    BuildHouse();
    AddRecord(1);
    cats_->CreateCats();
    Frames(1.0 / 30);  // the cat's first frame
    TMBCatAI* c = container_->GetCat(1);
    c->SetRoom(Room(floor), index);
    c->ResetActionChain();
    return c;
  }

  TMBControllerCat* cats_ = nullptr;
  TMBGlobalCatContainer* container_ = nullptr;
  CatsCounter ended_;
  double now_ = 0;
};

TEST_F(CatsTest, RecordsBecomeCatsSpreadOverTheRoomsOnFreeWayPoints) {
  BuildHouse();
  for (int64_t id : {1, 2, 3, 4}) AddRecord(id);
  AddRecord(5, /*stored=*/true);
  cats_->CreateCats();
  EXPECT_EQ(ended_.n, 1);
  ASSERT_EQ(container_->CatCount(), 4);
  EXPECT_EQ(container_->GetCat([](TMBCatAI* c) { return c->property->cuid == 5; }), nullptr);

  std::map<int32_t, std::set<int32_t>> pointsByFloor;
  for (TMBCatAI* c : container_->Cats()) {
    EXPECT_TRUE(c->object().CompareTag("Cat"));
    ASSERT_NE(c->ViewObject(), nullptr);
    EXPECT_EQ(c->ViewObject()->parent(), c->object_ptr());
    EXPECT_EQ(c->catView->property, c->property);
    EXPECT_EQ(c->ViewObject()->layer(), engine::LayerMask::NameToLayer("Cat"));
    const TMBTreeRoom* room = c->currentRoom.get();
    ASSERT_NE(room, nullptr);
    EXPECT_FALSE(room->locked());
    const auto* wp = dynamic_cast<const TMBWayPoints*>(room->wayPoints);
    ASSERT_NE(wp, nullptr);
    ASSERT_GE(c->wayPoint(), 0);
    ASSERT_LT(c->wayPoint(), static_cast<int32_t>(wp->points.size()));
    EXPECT_EQ(c->transform().position(), wp->points[static_cast<size_t>(c->wayPoint())]);
    // No two cats of a room on one point while the room has free ones.
    EXPECT_TRUE(pointsByFloor[Floor(c)].insert(c->wayPoint()).second);
  }
  // Four cats over three rooms: each room in turn takes 4 / 3 + 1 = 2 until the cats run out.
  size_t dealt = 0;
  for (const auto& [floor, points] : pointsByFloor) dealt += points.size();
  EXPECT_EQ(dealt, 4u);
  std::vector<size_t> byRoomOrder;
  for (TMBTreeRoom* r : Tree()->rooms)
    if (!r->locked()) byRoomOrder.push_back(pointsByFloor[r->property->floorNum].size());
  EXPECT_EQ(byRoomOrder, (std::vector<size_t>{2, 2, 0}));
  // The way points carry the stair: even floors by the first point, odd ones by the twelfth.
  for (int32_t floor : {2, 3}) {
    const TMBWayPoints* wp = Points(Room(floor));
    ASSERT_EQ(wp->GetPointCnt(), 13);
    const engine::Vector3 edge = wp->GetPoint(floor % 2 == 1 ? 11 : 0);
    EXPECT_NEAR(wp->stairPoint.x, edge.x + (floor % 2 == 1 ? -0.3f : 0.3f), 1e-5);
    EXPECT_EQ(wp->GetPoint(12), wp->stairPoint);
  }

  // The list again: the cats are not doubled, and the loading step ends again.
  AddRecord(6);
  cats_->CreateCats();
  EXPECT_EQ(container_->CatCount(), 5);
  EXPECT_EQ(ended_.n, 2);
}

TEST_F(CatsTest, TheCatStepEndsOnceWhateverIsMissing) {
  struct Case {
    const char* what;
    bool house;
    int records;
    bool controller;
    int cats;
  } cases[] = {
      {"no cats", true, 0, true, 0},
      {"no rooms", false, 2, true, 2},
      {"no cat controller", true, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.house) BuildHouse();
    for (int i = 0; i < c.records; ++i) AddRecord(100 + i);
    if (!c.controller) cats_->object().DestroyImmediate();  // the whole controllers object
    CreateCatsOfScene();
    EXPECT_EQ(ended_.n, 1);
    EXPECT_EQ(container_->CatCount(), c.cats);
    for (TMBCatAI* cat : container_->Cats()) EXPECT_EQ(cat->currentRoom.get(), nullptr);
  }
}

// With the clips coming from bundles the template, and the creators' answers, come later than the
// call: the cats are made once the template is in, each once although the list asked twice, and the
// cat step ends once, for the last asking.
TEST_F(CatsTest, CatsAreMadeWhenTheTemplateComesLater) {
  BuildHouse();
  for (int64_t id : {1, 2, 3, 4}) AddRecord(id);
  HeldBundleLoads held;
  TMBAssetSources::isUseAssetBundleForEditor = true;
  cats_->CreateCats();
  cats_->CreateCats();
  EXPECT_EQ(ended_.n, 0) << "the template is not in yet";
  EXPECT_EQ(container_->CatCount(), 0);
  for (int round = 0; round < 10 && !held.waiting.empty(); ++round) held.Arrive();
  EXPECT_TRUE(held.waiting.empty());
  EXPECT_EQ(container_->CatCount(), 4);
  EXPECT_EQ(ended_.n, 1);
  for (int64_t id : {1, 2, 3, 4}) EXPECT_NE(container_->GetCat(id), nullptr) << id;
  TMBAssetSources::isUseAssetBundleForEditor = false;
}

TEST_F(CatsTest, AGoneCatLeavesTheContainer) {
  BuildHouse();
  for (int64_t id : {1, 2, 3}) AddRecord(id);
  cats_->CreateCats();
  ASSERT_EQ(container_->CatCount(), 3);
  TMBCatAI* first = container_->GetCat(1);
  ASSERT_NE(first, nullptr);  // found through the world links by the record's id

  // Destroyed by whoever: the container forgets it at once.
  first->object().Destroy();
  rt_->StepFor(0.02);
  EXPECT_EQ(container_->CatCount(), 2);
  EXPECT_EQ(container_->GetCat(1), nullptr);
  EXPECT_FALSE(TMBCatAI::IsLive(first));

  // Removed by the container: the object goes at the end of the frame, without a second removal.
  TMBCatAI* second = container_->GetCat(2);
  engine::ObjectRef<engine::SceneObject> secondObject(second->object_ptr());
  container_->RemoveCat(second);
  EXPECT_EQ(container_->CatCount(), 1);
  rt_->StepFor(0.02);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(container_->CatCount(), 1);

  // A new scene takes every cat away; the records stay for the next house.
  router_->evt_SceneLoadingStarted.Fire();
  rt_->StepFor(0.02);
  EXPECT_EQ(container_->CatCount(), 0);
  EXPECT_EQ(container_->CatProperties().size(), 3u);
  EXPECT_EQ(rt_->FindObjectOfType<TMBCatAI>(), nullptr);
}

// Ends a cat when an action's end is told: another one at once, or the told cat itself the game's way.
struct CatEnder : TMBSubscriber {
  engine::Runtime* runtime = nullptr;
  TMBCatAI* other = nullptr;
  void On(TMBCatAI* cat) {
    if (other != nullptr)
      runtime->DestroyImmediate(&other->object());
    else
      cat->object().Destroy();
  }
};

// A cat's tick goes on after an action's end ended another cat, and stops once it ended its own.
TEST_F(CatsTest, AnActionsEndThatEndsACatStopsOnlyThatCatsTick) {
  BuildHouse();
  for (int64_t id : {1, 2, 3}) AddRecord(id);
  cats_->CreateCats();
  Frames(1.0 / 30);
  TMBCatActionEvent ended;
  CatEnder ender;
  ender.runtime = rt_.get();
  ended.Register({&ender, &CatEnder::On});
  auto chain = [&](TMBCatAI* cat) {
    cat->ResetActionChain();
    cat->AddDelayAction(0.01f)->exitEvent = &ended;
    cat->AddDelayAction(5.0f);
  };
  TMBCatAI* first = container_->GetCat(1);
  chain(first);
  ender.other = container_->GetCat(2);
  for (int frame = 0; frame < 10 && container_->GetCat(2) != nullptr; ++frame) Frames(1.0 / 30);
  EXPECT_EQ(container_->GetCat(2), nullptr);
  ASSERT_TRUE(TMBCatAI::IsLive(first));
  EXPECT_EQ(first->ChainLength(), 0u) << "the next action taken up in the same tick";

  TMBCatAI* third = container_->GetCat(3);
  chain(third);
  ender.other = nullptr;
  Frames(0.2);
  EXPECT_FALSE(TMBCatAI::IsLive(third));
  EXPECT_EQ(container_->GetCat(3), nullptr);
  EXPECT_TRUE(TMBCatAI::IsLive(first));
  ended.UnRegister({&ender, &CatEnder::On});
}

TEST_F(CatsTest, ACatOnAnOrderGoesBackToItsAppliance) {
  BuildHouse();
  AddRecord(1, false, 101);                      // appliance 3000001, in room 1
  AddRecord(2, false, 102);                      // appliance 3000002, not in the house
  AddRecord(3);                                  // no order
  container_->GetCatProperty(3)->orderId = 106;  // an order whose time has run out: ready to reward
  cats_->CreateCats();
  TMBFurnitureBase* appliance = house::Furnitures()->GetFurniture(5, FURNITURE_TYPE_APPLIANCE);
  ASSERT_NE(appliance, nullptr);

  Frames(0.1);  // the work action starts with the first frame
  TMBCatAI* working = container_->GetCat(1);
  ASSERT_NE(working, nullptr);
  EXPECT_EQ(working->workingFurniture.get(), appliance);
  EXPECT_EQ(working->workingPhase, TMBCatAI::WorkingPhase::Working);
  EXPECT_EQ(Floor(working), 1);
  const engine::Vector3 at = appliance->transform().position() + engine::Vector3(0, 0, -0.25f);
  EXPECT_NEAR(engine::Vector3::Distance(working->transform().position(), at), 0, 1e-4);

  for (int64_t id : {2, 3}) {
    TMBCatAI* idle = container_->GetCat(id);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->workingFurniture.get(), nullptr);
    EXPECT_EQ(idle->workingPhase, TMBCatAI::WorkingPhase::None);
    EXPECT_NE(idle->currentRoom.get(), nullptr);
  }
}

struct CatEvents : TMBSubscriber {
  std::vector<std::string> seen;
  TMBTreeRoom* roomAtStart = nullptr;
  void FloorStart(TMBCatAI* c) {
    seen.push_back("floor start");
    roomAtStart = c->currentRoom.get();
  }
  void FloorEnd(TMBCatAI*) { seen.push_back("floor end"); }
  void Worked(TMBCatAI*, TMBFurnitureBase*) { seen.push_back("work done"); }
  void Show(TMBCatAI*, TMBCat_EmotionType t) {
    seen.push_back("show " + std::to_string(static_cast<int>(t)));
  }
  void Dropped(TMBCatAI*) { seen.push_back("dropped"); }
};

TEST_F(CatsTest, ACatIsBuiltFromTheTemplateAndShownOnceItsPartsAreIn) {
  BuildHouse();
  AddRecord(1)->SetDecoItemId(CATDECO_PARTTYPE_HEAD, 1000001);
  cats_->CreateCats();
  TMBCatAI* c = container_->GetCat(1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->object().name(), "Cat : cat1");
  EXPECT_EQ(c->transform().local_scale(), engine::Vector3(1.35f, 1.35f, 1.35f));
  EXPECT_TRUE(c->isAnimationLoaded);
  TMBCatView* v = c->catView.get();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->IsTextureLoaded());
  EXPECT_TRUE(v->IsAccLoaded());
  EXPECT_TRUE(c->ViewObject()->active_self()) << "visible once clips, textures and accessories are in";
  ASSERT_NE(v->catDecoObjects[CATDECO_PARTTYPE_HEAD].get(), nullptr);
  EXPECT_EQ(v->catDecoObjects[CATDECO_PARTTYPE_HEAD]->parent(), v->HeadBone());
  EXPECT_NE(v->uiEmotion.get(), nullptr);
  EXPECT_NE(v->uiDialog.get(), nullptr);
  // The template's 52 clips, and this kind's own hobby clips on top.
  engine::Animation* anim = c->Anim();
  ASSERT_NE(anim, nullptr);
  for (const char* clip : {"C_Move", "C_DragAngDrop_Loop02", "S_Stand", "hobby_tower_a", "cat_private_01_a"})
    EXPECT_TRUE(anim->HasClip(clip)) << clip;
}

TEST_F(CatsTest, ACatWalksToAWayPointAlongTheFloor) {
  TMBCatAI* c = OneCat(1, 2);
  TMBWayPoints* wp = Points(Room(1));
  const engine::Vector3 target = wp->GetPoint(8);
  c->AddMoveAction(target);
  Frames(1.0 / 30);
  ASSERT_NE(c->CurrentAction(), nullptr);
  EXPECT_EQ(c->moveDirection, engine::Vector3(-1, 0, 0)) << "the points run from +x to -x";
  float lastX = c->transform().position().x;
  bool steady = true;
  for (int frame = 0; frame < 200 && c->moveDirection != engine::Vector3(); ++frame) {
    Frames(1.0 / 30);
    steady = steady && c->transform().position().x <= lastX + 1e-5f;
    lastX = c->transform().position().x;
  }
  EXPECT_TRUE(steady);
  EXPECT_EQ(c->wayPointIndex, 8);
  EXPECT_EQ(c->transform().position(), target);
}

TEST_F(CatsTest, ACatChangesFloorByTheStairs) {
  TMBCatAI* c = OneCat(1, 5);
  CatEvents ev;
  router_->evt_CatFloorChangeStart.Register({&ev, &CatEvents::FloorStart});
  router_->evt_CatFloorChangeEnd.Register({&ev, &CatEvents::FloorEnd});
  c->ComposeMoveFloorActionChain(Room(2), false);
  c->AddMoveAction(engine::Vector3());
  EXPECT_EQ(c->ChainLength(), 5u);
  Frames(15);
  router_->evt_CatFloorChangeStart.UnRegister({&ev, &CatEvents::FloorStart});
  router_->evt_CatFloorChangeEnd.UnRegister({&ev, &CatEvents::FloorEnd});
  ASSERT_EQ(ev.seen, (std::vector<std::string>{"floor start", "floor end"}));
  EXPECT_EQ(ev.roomAtStart, Room(2)) << "the cat belongs to the arrival room from the first climb";
  EXPECT_EQ(c->currentRoom.get(), Room(2));
  EXPECT_NEAR(c->transform().position().y, Points(Room(2))->GetPoint(0).y, 1e-4);
}

TEST_F(CatsTest, ACatBehindAnotherWalkingTheSameWaySlowsDown) {
  BuildHouse();
  AddRecord(1);
  AddRecord(2);
  cats_->CreateCats();
  TMBCatAI* front = container_->GetCat(1);
  TMBCatAI* back = container_->GetCat(2);
  TMBWayPoints* wp = Points(Room(1));
  front->SetRoom(Room(1), 4);
  back->SetRoom(Room(1), 3);
  for (TMBCatAI* c : {front, back}) {
    c->ResetActionChain();
    c->AddMoveAction(wp->GetPoint(11));
  }
  float slowest = 2;
  for (int frame = 0; frame < 20; ++frame) {
    Frames(1.0 / 30);
    slowest = std::min(slowest, back->moveSpeedFactor);
  }
  EXPECT_NEAR(slowest, front->moveSpeedFactor - 0.3f, 1e-5)
      << "the cat behind takes the front one's pace less 0.3";
  EXPECT_FLOAT_EQ(front->moveSpeedFactor, 1.0f);
}

TEST_F(CatsTest, FreeActsAreDrawnAndHoldTheirWayPoint) {
  TMBCatAI* c = OneCat(1, 6);
  std::set<std::string> motions;
  bool heldWhilePlaying = true;
  for (int frame = 0; frame < 30 * 60; ++frame) {
    Frames(1.0 / 30);
    const TMBCatAction* a = c->CurrentAction();
    if (!a || a->motionName.empty()) continue;
    motions.insert(a->motionName);
    if (a->isOccupyWayPoint)
      heldWhilePlaying = heldWhilePlaying && c->RoomWayPoints()->IsOccupied(c->wayPointIndex);
  }
  EXPECT_TRUE(heldWhilePlaying);
  EXPECT_GE(motions.size(), 2u) << "a minute of free acts draws more than one motion";
  for (const std::string& m : motions)
    EXPECT_NE(TMBMetaDataBinder::instance().catMotionMetaData().GetData(m), nullptr) << m;
  EXPECT_EQ(c->PoolCount() + c->ChainLength() + (c->CurrentAction() ? 1 : 0), 100u) << "no action is lost";
}

TEST_F(CatsTest, ASelectedOrSuspendedCatStartsNothingNew) {
  TMBCatAI* c = OneCat(1, 6);
  Frames(1);
  router_->evt_CatSelected.Fire(c);
  EXPECT_TRUE(c->isSelected);
  EXPECT_TRUE(c->catView->IsSelectedLook());
  EXPECT_TRUE(c->Anim()->IsPlaying("C_Select"));
  Frames(20);
  EXPECT_EQ(c->CurrentAction(), nullptr);
  EXPECT_EQ(c->ChainLength(), 0u);
  router_->evt_CatSelected.Fire(nullptr);
  EXPECT_FALSE(c->isSelected);
  EXPECT_FALSE(c->catView->IsSelectedLook());
  Frames(0.2);
  EXPECT_NE(c->CurrentAction(), nullptr) << "unselected, it thinks again";

  c->Suspend(true, TMBCatAI::SuspendType::Quest);
  EXPECT_TRUE(c->Anim()->IsPlaying("C_Quest"));
  Frames(20);
  EXPECT_EQ(c->CurrentAction(), nullptr);
  c->Suspend(false);
  Frames(0.2);
  EXPECT_NE(c->CurrentAction(), nullptr);
}

TEST_F(CatsTest, ACatWithAnOrderWorksAtItsApplianceUntilTheOrderEnds) {
  TMBCatAI* c = OneCat(2, 3);
  TMBFurnitureBase* appliance = house::Furnitures()->GetFurniture(5, FURNITURE_TYPE_APPLIANCE);
  ASSERT_NE(appliance, nullptr);
  CatEvents ev;
  router_->evt_CatWorkingCompleted.Register({&ev, &CatEvents::Worked});
  router_->evt_CatEmotionShow.Register({&ev, &CatEvents::Show});
  c->DoOrder(appliance, 101, 0, now_ + 20);
  EXPECT_EQ(c->workingPhase, TMBCatAI::WorkingPhase::Move);
  EXPECT_TRUE(appliance->isWorking);
  bool worked = false;
  for (int frame = 0; frame < 30 * 19; ++frame) {
    Frames(1.0 / 30);
    worked = worked || c->workingPhase == TMBCatAI::WorkingPhase::Working;
    if (c->workingPhase == TMBCatAI::WorkingPhase::Working) break;
  }
  ASSERT_TRUE(worked) << "the cat went down the stairs to its appliance";
  EXPECT_EQ(c->currentRoom.get(), Room(1));
  EXPECT_NEAR(engine::Vector3::Distance(c->transform().position(),
                                        appliance->transform().position() + TMBCatAI::workingPositionOffset),
              0, 1e-4);
  EXPECT_EQ(c->MotionHandler()->CurrentMotion()->name, "hobby_tower") << "the order's motion";
  Frames(25);
  router_->evt_CatWorkingCompleted.UnRegister({&ev, &CatEvents::Worked});
  router_->evt_CatEmotionShow.UnRegister({&ev, &CatEvents::Show});
  EXPECT_EQ(c->workingPhase, TMBCatAI::WorkingPhase::None);
  EXPECT_FALSE(appliance->isWorking);
  EXPECT_EQ(c->workingFurniture.get(), nullptr);
  EXPECT_EQ(std::count(ev.seen.begin(), ev.seen.end(), "work done"), 1);
  EXPECT_TRUE(c->property->IsReadyToReward());
  EXPECT_NE(
      std::find(ev.seen.begin(), ev.seen.end(), "show " + std::to_string(int(TMBCat::EmotionType::Reward))),
      ev.seen.end());
}

TEST_F(CatsTest, AWorkingCatCannotBeDraggedAndADroppedCatLandsInTheRoomUnderIt) {
  TMBCatAI* c = OneCat(1, 6);
  CatEvents ev;
  router_->evt_CatDragEnded.Register({&ev, &CatEvents::Dropped});
  // Picked up, carried to the height of the second floor and let go.
  c->DragStart();
  EXPECT_TRUE(c->isDragging);
  EXPECT_TRUE(c->Anim()->IsPlaying("C_DragAngDrop_In"));
  const engine::Vector3 over = Points(Room(2))->GetPoint(4) + engine::Vector3(0.2f, 0.5f, 10);
  c->transform().set_position(over);
  Frames(1);
  EXPECT_EQ(c->CurrentAction(), nullptr) << "nothing starts while it is carried";
  c->DragEnd();
  Frames(0.5);
  router_->evt_CatDragEnded.UnRegister({&ev, &CatEvents::Dropped});
  EXPECT_EQ(ev.seen, std::vector<std::string>{"dropped"});
  EXPECT_EQ(c->currentRoom.get(), Room(2));
  EXPECT_EQ(c->wayPointIndex, 4);
}

TEST_F(CatsTest, MotionsWithoutLoopClipsOrWithUnheldClipsEndOnTime) {
  TMBCatAI* c = OneCat(1, 6);
  c->isSuspended = true;  // the handler alone
  TMBCatMotionHandler* h = c->MotionHandler();
  int ended = 0;
  // A motion the table does not hold plays nothing and keeps the previous total.
  EXPECT_EQ(h->ProceedMotion("no_such_motion", 3, [&ended] { ++ended; }), 0);
  // A held motion at a fixed time ends once, after its out clip, with its props gone.
  EXPECT_FLOAT_EQ(h->ProceedMotion("hobby_tower", 4, [&ended] { ++ended; }), 4);
  EXPECT_EQ(c->catView->PropsCount(), 1u);
  Frames(4.2);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(c->catView->PropsCount(), 0u);
  // A motion whose clips the cat does not hold still ends when its time is up.
  c->Anim()->RemoveClip("idle_sit_a");
  c->Anim()->RemoveClip("idle_sit_b");
  h->ProceedMotion("idle_sit", 2, [&ended] { ++ended; });
  Frames(2.2);
  EXPECT_EQ(ended, 2);
}

// However the cat walked in, an anim and a motion play facing the player; the anim's clip fades in
// over 0.3 s rather than cutting in, and an anim without a time lasts its clip.
TEST_F(CatsTest, AnimsAndMotionsPlayFacingTheFrontAndAnAnimFadesIn) {
  TMBCatAI* c = OneCat(1, 6);
  auto facesFront = [c] {
    return (c->transform().forward() - engine::Vector3(0, 0, 1)).SqrMagnitude() < 1e-6f;
  };
  c->LookTo(engine::Vector3(-1, 0, 0));
  c->AddAnimAction("C_Notice", 0);
  Frames(1.0 / 30);
  ASSERT_NE(c->CurrentAction(), nullptr);
  EXPECT_TRUE(facesFront()) << "the anim";
  const engine::AnimationState* notice = c->Anim()->GetState("C_Notice");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(c->Anim()->IsPlaying("C_Notice"));
  EXPECT_GT(notice->weight(), 0.0f);
  EXPECT_LT(notice->weight(), 0.5f) << "a frame into a 0.3 s cross-fade";
  EXPECT_FLOAT_EQ(c->CurrentAction()->time, c->Anim()->GetClip("C_Notice")->length());
  Frames(0.3);
  EXPECT_FLOAT_EQ(notice->weight(), 1.0f) << "faded in";

  c->ResetActionChain();
  c->LookTo(engine::Vector3(1, 0, 0));
  c->AddMotionAction("hobby_tower", 4);
  Frames(1.0 / 30);
  ASSERT_NE(c->CurrentAction(), nullptr);
  EXPECT_TRUE(facesFront()) << "the motion";
}

// A motion's line is asked for with the time the action was given, before the motion sets the time it
// plays: a line whose motion names no show time of its own shows for the action's time. The motion
// table gains one such motion for the case.
TEST_F(CatsTest, AMotionsLineGoesWithTheActionsOwnTime) {
  std::random_device rd;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tmb-motions-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  std::ifstream in(TMB_SOURCE_DIR "/tools/sample_data/CatMotions.xml");
  std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t end = table.rfind("</Motions>");
  ASSERT_NE(end, std::string::npos);
  table.insert(end,
               "  <Motion name=\"chat_notice\">\n    <Anim name=\"C_Notice\" />\n    <Lines type=\"Normal\" "
               "/>\n  </Motion>\n");
  std::ofstream(dir / "CatMotions.xml") << table;
  TMBGlobalCatMotionMetaData& motions = TMBMetaDataBinder::instance().catMotionMetaData();
  TMBTableEnv::SetDataFolder(dir.string());
  motions = TMBGlobalCatMotionMetaData();
  motions.Load();
  ASSERT_NE(motions.GetData("chat_notice"), nullptr);

  TMBCatAI* c = OneCat(1, 6);
  c->showLines = true;
  struct Said : TMBSubscriber {
    std::vector<float> times;
    void On(TMBCatAI*, const std::string&, float t) { times.push_back(t); }
  } said;
  router_->evt_CatDialogShow.Register({&said, &Said::On});
  c->AddMotionAction("chat_notice", 0);
  Frames(1.0 / 30);
  router_->evt_CatDialogShow.UnRegister({&said, &Said::On});
  TMBTableEnv::SetDataFolder(TMB_SOURCE_DIR "/tools/sample_data");
  motions = TMBGlobalCatMotionMetaData();
  motions.Load();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(said.times, (std::vector<float>{0.0f})) << "the action's time, not the motion's play time";
  ASSERT_NE(c->CurrentAction(), nullptr);
  EXPECT_FLOAT_EQ(c->CurrentAction()->time, c->Anim()->GetClip("C_Notice")->length())
      << "the motion's play time, once the line is asked for";
}

// A drop is timed by where it lands: onto the cat's own place it takes no time and plays no landing,
// and one made to last longer than its landing clip plays the clip again until its time is up.
TEST_F(CatsTest, ADropOntoItsOwnPlaceTakesNoTimeAndALongOneRepeatsItsLanding) {
  TMBCatAI* c = OneCat(1, 6);
  const float landing = c->Anim()->GetClip("C_DragAngDrop_Out")->length();
  c->AddDropAction(c->transform().position());
  c->AddDelayAction(10);
  Frames(1.0 / 30);
  Frames(1.0 / 30);
  ASSERT_NE(c->CurrentAction(), nullptr);
  EXPECT_FLOAT_EQ(c->CurrentAction()->time, 10) << "the drop in place is over: the delay runs";
  EXPECT_FALSE(c->Anim()->IsPlaying("C_DragAngDrop_Out"));

  c->ResetActionChain();
  const engine::Vector3 target = Points(Room(1))->GetPoint(3);
  TMBCatAction* drop = c->AddDropAction(target);
  ASSERT_NE(drop, nullptr);
  drop->time = 2.5f * landing;
  c->AddDelayAction(10);
  Frames(1.0 / 30);
  Frames(1.5 * landing);
  EXPECT_EQ(c->CurrentAction(), drop);
  EXPECT_TRUE(c->Anim()->IsPlaying("C_DragAngDrop_Out")) << "past one landing clip, the next plays";
  Frames(1.5 * landing);
  EXPECT_NE(c->CurrentAction(), drop);
  EXPECT_EQ(c->transform().position(), target);
}

TEST(CatWayPoints, RandomPointsWeighOnlyTheFlagsThatExist) {
  engine::Runtime rt;
  engine::SceneObject* o = rt.CreateObject("WayPoints");
  o->transform().set_position({1, 2, 3});
  auto* wp = o->AddComponent<TMBWayPoints>();
  ASSERT_EQ(wp->GetPointCnt(), 12);
  EXPECT_NEAR(wp->GetPoint(0).x, 4.25f, 1e-5);
  EXPECT_NEAR(wp->GetPoint(11).x, -2.25f, 1e-5);
  EXPECT_NEAR(wp->GetPoint(0).y, 2.01f, 1e-5);
  wp->SetStairPoint(3);
  wp->SetStairPoint(3);
  ASSERT_EQ(wp->GetPointCnt(), 13) << "a second call adds nothing";
  EXPECT_NEAR(wp->stairPoint.x, 1 - 3.55f, 1e-5);
  wp->SetOccupiedAll(true);
  wp->SetOccupied(12, false);
  EXPECT_FALSE(wp->IsOccupied(12)) << "the stair point has no flag";
  EXPECT_EQ(wp->GetRandomPointIndex(true, 0.5f), 0) << "all taken";
  wp->SetOccupied(7, false);
  for (float u : {0.0f, 0.5f, 0.999f}) EXPECT_EQ(wp->GetRandomPointIndex(true, u), 7);

  // A template of three points: the draw never reads past the three flags.
  engine::SceneObject* small = rt.CreateObject("Small");
  small->SetActive(false);
  auto* few = small->AddComponent<TMBWayPoints>();
  few->points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  small->SetActive(true);
  few->SetOccupied(0, true);
  few->SetOccupied(1, true);
  EXPECT_EQ(few->GetRandomPointIndex(true, 0.9f), 2);
  few->SetStairPoint(2);
  EXPECT_EQ(few->GetPointCnt(), 3);
}

TEST_F(CatsTest, TheNextWayPointSkipsTheCatsOwn) {
  TMBCatAI* c = OneCat(1, 2);
  TMBWayPoints* wp = Points(Room(1));
  ASSERT_EQ(wp->GetPointCnt(), 13);
  std::vector<int32_t> want = {0, 1, 2};
  for (int32_t r = 3; r <= 11; ++r) want.push_back(r + 1);
  want.push_back(0);
  for (int32_t r = 0; r <= 12; ++r)
    EXPECT_EQ(c->CalcNextWayPoint(r), wp->GetPoint(want[static_cast<size_t>(r)])) << "r " << r;
}

}  // namespace
}  // namespace tmb
