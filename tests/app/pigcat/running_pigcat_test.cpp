// The pig cat in the running client against the loopback game server, on both clocks the test moves:
// a planned visit arrives at its time and the client starts it with one free request, the pig cat
// makes its entrance beside the tree where the sign stood, a visit left unfed runs out and the next
// one is planned from its departure, and a friend's feed comes as a notice.

#include "tests/app/support/running_pigcat.h"

#include <cmath>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "data/state/pigcat_container.h"
#include "data/state/state_common.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/pigcat/pigcat_tree.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"

namespace tmb::app::testing {
namespace running_pigcat {

// Two tests on the running client, built alike: a scene is staged on the server, steps are queued
// on a RunningDriver, and Run feeds frames to that driver. A step returns true to let the next one
// begin and false to be asked again on a later frame, so a step doubles as a wait. What steps see
// is copied into locals of the test, which the expectations read once Run has returned. Time does
// not have to be waited for: the steps move the server's and the client's clock together through
// TestClock.
TEST_F(RunningClient, AVisitArrivesOnTheServersClockAndAnUnfedOneIsPlannedAnewFromItsDeparture) {
  ASSERT_TRUE(peers_->SetGamePigCatScene("waiting-ahead"));
  RunningDriver run;
  TestClock clock;
  nlohmann::json server;
  // The parse is told not to throw, so a malformed answer becomes a discarded value that is no
  // object. The lambda then returns false, and the calling step waits for another frame instead of
  // ending the test. On success `server` holds the fresh answer.
  auto askServer = [&] {
    server = nlohmann::json::parse(peers_->GamePigCat(), nullptr, false);
    return server.is_object() && server.contains("state");
  };
  bool signBeforeArrival = false;
  // 99, like the -1 below, is a value that the expectations reject, so a step that never ran
  // cannot look like a pass with zero requests or zero cash.
  size_t startsBeforeArrival = 99;
  int32_t startCash = -1;
  bool entranceWithoutSign = false;
  double plannedArrival = 0, departure = 0, serverNow = 0;
  std::string stateAfterPlan;

  run.Add("the sign stands beside the tree while the pig cat is on its way", [&](int) {
    TMBPigCatControl* c = PigCatBeside();
    if (!c || !c->Sign() || OwnPigCatState() != TMBPigCatState::Waiting) return false;
    signBeforeArrival = c->SignVisible() && !c->PigCat();
    startsBeforeArrival = peers_->GameRequests(msgid::M_ReqStartPigCat).size();
    return true;
  });
  run.Add("both clocks move past its arrival", [&](int) {
    // The staged arrival is ten minutes ahead, so 605 seconds land 5 seconds past it.
    clock.Advance(*peers_, 605);
    return true;
  });
  run.Add("the client starts the visit and the server answers it", [&](int) {
    const auto bodies = peers_->GameRequests(msgid::M_ReqStartPigCat);
    // The request alone is not enough to go on: the client's state turns to Started only after the
    // visit has begun, so both are waited for before the price is read.
    if (bodies.empty() || OwnPigCatState() != TMBPigCatState::Started) return false;
    startCash = M_ReqStartPigCat::ParseFrom(std::span<const uint8_t>(bodies.front()))->Cash();
    return true;
  });
  run.Add("the pig cat makes its entrance where the sign stood", [&](int) {
    TMBPigCatControl* c = PigCatBeside();
    engine::SceneObject* p = c ? c->PigCat() : nullptr;
    if (!p || !p->active_in_hierarchy() || !PopupsDone()) return false;
    // The tag search must find the very object the control holds, which ties the pig cat in the
    // scene to the one beside this tree.
    entranceWithoutSign = !c->SignVisible() && engine::Runtime::Current()->FindWithTag("PigCat") == p;
    return true;
  });
  run.Add("both clocks move past its departure, nothing fed", [&](int) {
    TMBGlobalPigCatContainer* pig = PigCats();
    if (!pig || !askServer()) return false;
    // Read before the clocks move. Once the visit has failed, the same field holds the arrival of
    // the next one, and the departure could no longer be learned from the server.
    departure = server["expire_time"].get<double>();
    clock.Advance(*peers_, state::CoolTime(pig->LocalExpireTime()) + 5);
    return true;
  });
  run.Add("it fails, leaves, and the next visit is planned", [&](int) {
    if (peers_->GameRequests(msgid::M_ReqSettingPigCat).empty() ||
        OwnPigCatState() != TMBPigCatState::Waiting)
      return false;
    // Asked only after the client is back at Waiting, so the answer describes the new plan and not
    // the visit that just ran out.
    if (!askServer()) return false;
    stateAfterPlan = server["state"].get<std::string>();
    plannedArrival = server["expire_time"].get<double>();
    serverNow = server["now"].get<double>();
    return true;
  });
  run.Add("the sign comes back once the failure show is over", [&](int) {
    TMBPigCatControl* c = PigCatBeside();
    // Four things must be over at once, the pig cat gone, the sign up, no failure animation still
    // due and no popup left, since the sign could otherwise be judged in the middle of the show.
    return c && !c->PigCat() && c->SignVisible() && !c->FailAnimReserved() && PopupsDone();
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_TRUE(signBeforeArrival);
  EXPECT_EQ(startsBeforeArrival, 0u) << "nothing is started before its time";
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqStartPigCat).size(), 1u);
  EXPECT_EQ(startCash, 0) << "a visit whose time has come is free";
  EXPECT_TRUE(entranceWithoutSign);
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqSettingPigCat).size(), 1u) << "one plan after the failure";
  EXPECT_EQ(stateAfterPlan, "W");
  // The next visit comes a cool time after the one that ran out left (the clock was 5 s past it).
  EXPECT_NEAR(plannedArrival, departure + 14400, 10);
  // With a cool time of 14400 seconds and a clock 5 seconds past the departure, the arrival lies
  // about 14395 seconds ahead.
  EXPECT_GT(plannedArrival, serverNow);
}

// The visit is loaded first and the player's cash noted, then the clocks move to the friend's
// help, and the cash is read again in the same step that finds the row complete. The list request
// is counted at load, since a visit with time left needs its rows from the server.
TEST_F(RunningClient, AFriendsFeedOfTheVisitComesAsANoticeAndChangesNoTotalOfThePlayers) {
  ASSERT_TRUE(peers_->SetGamePigCatScene("started-fresh"));
  RunningDriver run;
  TestClock clock;
  size_t listsAtLoad = 0;
  std::string fedBy;
  bool totalsKept = false;
  int32_t cashBefore = -1;

  run.Add("the visit's components have come", [&](int) {
    TMBGlobalPigCatContainer* pig = PigCats();
    // Started can be seen before the rows are there, so the full count of five is awaited as well.
    if (!pig || OwnPigCatState() != TMBPigCatState::Started || pig->CurrentQuest.ComponentEntries.size() != 5)
      return false;
    listsAtLoad = peers_->GameRequests(msgid::M_ReqGetPigCatComponentlist).size();
    cashBefore = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
    TMBPigCatControl* c = PigCatBeside();
    return c && c->PigCat() && !c->SignVisible();
  });
  run.Add("both clocks move on to a friend's help", [&](int) {
    clock.Advance(*peers_, 250);
    return true;
  });
  run.Add("the friend's feed arrives as a notice", [&](int) {
    TMBGlobalPigCatContainer* pig = PigCats();
    // Only row 1913 is looked at, the one the friend completes in this scene. Until it is complete
    // the loop falls through to false and the step waits.
    for (const TMBPigCatComponentEntry& e : pig->CurrentQuest.ComponentEntries)
      if (e.pcguid == 1913 && e.IsComplete()) {
        fedBy = e.fromKakaoId;
        totalsKept = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash() == cashBefore;
        return true;
      }
    return false;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_GE(listsAtLoad, 1u) << "a visit with time left asks for its components";
  EXPECT_EQ(fedBy, "friend-chorong");
  EXPECT_TRUE(totalsKept) << "a friend's feed changes no total of the player's";
}

}  // namespace running_pigcat
}  // namespace tmb::app::testing
