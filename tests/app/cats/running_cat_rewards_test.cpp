// The cats' play with the loopback game server through the running client, tapped as a player taps:
// an ended order's reward collected, a daily gift collected, a hungry cat fed for its reward, a hunter
// ready for its wish carried over its lit decoration, and the fur tufts shed while the player was away
// cleaned one by one.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/mini_game_context.h"
#include "data/state/user_info.h"
#include "data/tables/cat_enums.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/media/rendering.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/text.h"
#include "features/cats/cat_interaction_controller.h"
#include "protocol/cat.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_pictures.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/reward_effect.h"
#include "world/base/cat_view.h"
#include "world/cats/cat_emotion.h"
#include "world/house/camera_controller.h"
#include "world/house/cat_fur.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"
#include "world/scene/furniture_controller.h"

namespace tmb::app::testing {
namespace {

// Runs scenes of cat care with simulated touches, each test being a list of steps that the driver
// polls once a frame. A step finds a point where a ray hits the cat or tuft, presses there, and
// leaves the release to the next step. Results are awaited in two places, the router events
// gathered here and the player's balance, because the balance changes only when the reward's icon
// reaches its counter. What the steps see is copied into locals, and after the run it is compared
// with the requests the server received and the balances it holds.
struct RewardSeen : TMBSubscriber {
  std::vector<std::shared_ptr<TMBCatRewardInfo>> rewards;
  std::vector<int32_t> completed;
  int cleaned = 0;
  void Rewarded(TMBCatAI*, const std::shared_ptr<TMBCatRewardInfo>& i) { rewards.push_back(i); }
  void Completed(TMBCatAI*, int32_t type) { completed.push_back(type); }
  void Cleaned(TMBCatFur*) { ++cleaned; }
  // Adds or removes the three handlers together. A removal has to name the same object and method
  // as the registration, so the two branches must stay in step.
  void Listen(bool on) {
    TMBGlobalEventRouter* r = TMBGlobalBinder::instance()->router();
    if (on) {
      r->evt_CatRewarded.Register({this, &RewardSeen::Rewarded});
      r->evt_CatInteractionCompleted.Register({this, &RewardSeen::Completed});
      r->evt_CatFurInteractionSucceeded.Register({this, &RewardSeen::Cleaned});
    } else {
      r->evt_CatRewarded.UnRegister({this, &RewardSeen::Rewarded});
      r->evt_CatInteractionCompleted.UnRegister({this, &RewardSeen::Completed});
      r->evt_CatFurInteractionSucceeded.UnRegister({this, &RewardSeen::Cleaned});
    }
  }
  // The road's once-a-frame call: heard from the first frame until the run ends.
  bool During(int frame, RunningDriver& run) {
    if (frame == 0) Listen(true);
    const bool more = run.Frame(frame);
    // Removed inside the callback that ends the run, while the router still stands; after Run
    // returns it may be gone, and the handlers point at a local of the test.
    if (!more) Listen(false);
    return more;
  }
};

// A step of its own, so that a press and its release never share a frame. It lifts finger 0, the
// one used by the presses in these tests.
bool CatRelease(int) {
  TouchUp(0);
  return true;
}

// Null until the game context exists, so callers that may run on the first frames have to check
// it.
TMBGlobalCatContainer* CatsHeld() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

// A reference to the live balances, not a copy: a step that needs the value from before a reward
// has to store it before the tap.
TMBGlobalUserInfo::MyInfoProperty& Me() {
  return TMBGlobalBinder::instance()->UserInfo()->MyInfo;
}

// True only when all four cats are in the container and each one's view object is active; a cat
// that is listed but not yet shown can't be hit by a tap.
bool AllCatsShown() {
  TMBGlobalCatContainer* c = CatsHeld();
  if (!c || c->Cats().size() != 4) return false;
  for (TMBCatAI* cat : c->Cats())
    if (!cat->ViewObject() || !cat->ViewObject()->active_self()) return false;
  return true;
}

// The screen point of a world point when a ray through it hits `object`; the camera is moved to the
// object otherwise (none is returned until it is on screen).
std::optional<engine::Vector2> TapPoint(engine::SceneObject* object, engine::Vector3 at) {
  engine::Camera* cam = engine::Camera::Main();
  if (!cam || !object) return std::nullopt;
  // While the view still moves, a point found now would be off the object by the time of the
  // press, so none is given.
  if (!ViewStill()) return std::nullopt;
  if (const auto p = ScreenPointOn(at, {object})) return p;
  // The step that asked gets no point and asks again on later frames: first the camera is sent
  // off, then the calls give none while it moves, and once it rests the ray is tried anew.
  if (auto* controller = cam->GetComponent<TMBControllerCamera>())
    controller->Focus(&object->transform(), TMBControllerCamera::FocusTypes::Default, false);
  return std::nullopt;
}

// Aims 0.6 * 1.35 = 0.81 units above the cat's own position, so the ray goes for its body and not
// for the floor at its feet.
engine::Vector3 CatTapAt(TMBCatAI* c) {
  return c->transform().position() + engine::Vector3(0, 0.6f * 1.35f, 0);
}

// False when the cat, its view or its bubble is missing, and also when the bubble on show is of
// another kind.
bool EmotionShown(TMBCatAI* cat, TMBCat::EmotionType kind) {
  TMBCatView* v = cat ? cat->catView.get() : nullptr;
  TMBUICatEmotion* e = v ? v->uiEmotion.get() : nullptr;
  return e && e->IsShown() && e->emotionType == kind;
}

// A cat free for a wish, freed by the player when none is: slot 0 gives up what it held, and when every
// cat is busy (one works, one waits for its reward, one perhaps for its gift) the player collects the
// waiting reward first, which frees that cat. Asked once a frame until it names one.
struct WishGiver {
  // collecting is never reset, so the waiting reward is tapped at most once by a giver;
  // releaseNext makes the following call lift the finger.
  bool collecting = false, releaseNext = false;
  TMBCatAI* FreeCat(TMBControllerCatInteraction* controller) {
    // Comes before everything else and uses up the whole call, which keeps the press and the
    // release one frame apart.
    if (releaseNext) {
      TouchUp(0);
      releaseNext = false;
      return nullptr;
    }
    // Slot 0 is emptied before the search, so the cat that it held can be found free in this same
    // call, and the caller gets an empty slot to assign.
    if (controller->GetInteractionInfo(0)->targetCat.get()) controller->ResetInteraction(0);
    TMBCatAI* free = nullptr;
    for (TMBCatAI* c : CatsHeld()->Cats())
      if (c->IsInteractionAvailable()) free = c;
    if (free) return free;
    TMBCatAI* nabi = CatsHeld()->GetCat(901);
    // The reward is tapped only when no cat was free, and only while the cat's present action
    // takes touches; otherwise the press would be lost and collecting would bar a second try.
    if (!collecting && nabi && nabi->property->IsReadyToReward() && nabi->CurrentAction() &&
        !nabi->CurrentAction()->isIgnoreTouch)
      if (const auto p = TapPoint(nabi->object_ptr(), CatTapAt(nabi))) {
        TouchDown(0, *p);
        // The first call presses and sets both flags, the second lifts the finger, and those after
        // it return null until the collected reward has made a cat available.
        releaseNext = collecting = true;
      }
    return nullptr;
  }
};

// Decodes each body into one message and keeps their order, so the size of the result is the
// number of requests the server received.
template <class M>
std::vector<MsgPtr<M>> Parsed(const std::vector<std::vector<uint8_t>>& bodies) {
  std::vector<MsgPtr<M>> out;
  for (const auto& b : bodies) out.push_back(M::ParseFrom(std::span<const uint8_t>(b)));
  return out;
}

TEST_F(RunningClient, ATapOnACatWhoseOrderEndedCollectsItsRewardWithTheServersBalances) {
  RewardSeen seen;
  RunningDriver run(90 * kFramesASecond);
  TMBCatAI* nabi = nullptr;
  bool rewardBubble = false, barShown = false;
  int32_t moneyBefore = 0, expBefore = 0, moneyAfter = 0, expAfter = 0, orderAfter = -1;
  // Starts as true, like orderAfter at -1, so the checks fail if the last step never reads the
  // real values.
  bool readyAfter = true;
  run.Add("나비 waits with its ended order", [&](int) {
    if (!AllCatsShown()) return false;
    nabi = CatsHeld()->GetCat(901);
    // Nothing in this test would bring an ended order later, so the run stops at once with a
    // reason instead of waiting out its ninety seconds.
    if (!nabi || !nabi->property->IsReadyToReward()) {
      run.Stop("나비's ended order is not waiting");
      return false;
    }
    // Kept once seen: the bubble need not be on show in the very frame in which the cat is ready
    // for the tap.
    rewardBubble = rewardBubble || EmotionShown(nabi, TMBCat::EmotionType::Reward);
    // A cat whose action ignores touches, or that is being dragged, would not take the tap, so the
    // step waits for it.
    return nabi->CurrentAction() && !nabi->CurrentAction()->isIgnoreTouch && !nabi->isDragging;
  });
  run.Add("a tap on 나비", [&](int) {
    const auto p = TapPoint(nabi->object_ptr(), CatTapAt(nabi));
    if (!p) return false;
    // Read in the frame of the press, after the point was found, since the search for it can take
    // many frames.
    moneyBefore = Me().Money();
    expBefore = Me().Exp();
    TouchDown(0, *p);
    return true;
  });
  run.Add("release", CatRelease);
  run.Add("the reward lands", [&](int) {
    // Kept once seen, because the bar may be gone by the time the money lands.
    barShown = barShown || nabi->progress.get();
    // The money lands when its icon reaches the counter.
    return !seen.rewards.empty() && Me().Money() != moneyBefore;
  });
  // Pressed only after the first reward has landed, so it tests a cat whose order is already paid,
  // not a request still under way.
  run.Add("a second tap: the order is paid, nothing more is asked", [&](int) {
    const auto p = TapPoint(nabi->object_ptr(), CatTapAt(nabi));
    if (p) TouchDown(0, *p);
    return p.has_value();
  });
  run.Add("release again", CatRelease);
  run.Add("a while later", [&](int frame) {
    // Thirty frames counted from the start of this step give a wrongly sent second request time to
    // reach the server and show up in the count.
    if (run.Since(frame) < 30) return false;
    moneyAfter = Me().Money();
    expAfter = Me().Exp();
    orderAfter = nabi->property->orderId;
    readyAfter = nabi->property->IsReadyToReward();
    return true;
  });
  const RoadReport report = Run([&](int frame) { return seen.During(frame, run); });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  EXPECT_TRUE(rewardBubble) << "the cat shows that its reward waits";
  EXPECT_TRUE(barShown) << "a short bar runs over the cat while the reward is asked";
  const auto asked = Parsed<M_ReqRewardCat>(peers_->GameRequests(719));
  ASSERT_EQ(asked.size(), 1u) << "one request for the tap, none for the second";
  EXPECT_EQ(asked[0]->Cguid(), 901);
  ASSERT_EQ(seen.rewards.size(), 1u);
  const TMBCatRewardInfo& info = *seen.rewards[0];
  EXPECT_EQ(info.type, TMBCatRewardInfo::RewardType::Hobby);
  EXPECT_EQ(info.orderId, 101);
  // Order 101 pays 50 money, 5 experience and 10 to the cat.
  EXPECT_EQ(std::make_tuple(info.deltaMoney, info.deltaExp, info.deltaCatExp), std::make_tuple(50, 5, 10));
  const nlohmann::json server = nlohmann::json::parse(peers_->GameCat(901));
  // A missing field reads as -1, which is neither a finished order's 0 nor a real balance, so an
  // incomplete answer from the server can't pass.
  EXPECT_EQ(server.value("order", -1), 0);
  EXPECT_EQ(moneyAfter, server["player"].value("money", -1)) << "the balance the server holds";
  EXPECT_EQ(moneyAfter, moneyBefore + 50);
  EXPECT_EQ(expAfter, server["player"].value("exp", -1));
  EXPECT_EQ(expAfter, expBefore + 5);
  EXPECT_EQ(orderAfter, 0);
  EXPECT_FALSE(readyAfter);
}

// Reads the number as the status bar draws it, not the balance behind it. A missing bar gives an
// empty text, which never equals a written number.
std::string GemsShown() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  TMBUINewGlobalPanel* panel = hub ? hub->GlobalPanel() : nullptr;
  return panel && panel->gemDigits ? panel->gemDigits->Text() : std::string();
}

TEST_F(RunningClient, TwoQuickTapsOnACatWithItsDailyGiftDueCollectItOnceWithTheServersGems) {
  constexpr int64_t kRulu = 904;
  RewardSeen seen;
  RunningDriver run(90 * kFramesASecond);
  TMBCatAI* rulu = nullptr;
  // The two "after" flags start as true and must be turned false by the last step, so a run cut
  // short can't pass for a collected gift.
  bool giftBubble = false, barShown = false, bubbleAfter = true, dueAfter = true;
  std::string giftArt, giftCount;
  int32_t giftLevel = 0;
  int32_t gemsBefore = 0, gemsAfter = 0;
  double giftExpireAfter = 0;
  std::string gemsShownBefore, gemsShownAfter;
  // Adds the cat's state to the failure when a step runs out of time: a bubble number of -1 means
  // that none was on show.
  run.onTimeout = [&] {
    if (!rulu) return std::string(" 루루 is not in the house");
    TMBCatView* v = rulu->catView.get();
    TMBUICatEmotion* e = v ? v->uiEmotion.get() : nullptr;
    return " 루루: gift due " + std::to_string(rulu->property->IsDailyGift()) + ", busy with a quest " +
           std::to_string(rulu->property->IsBusyWithQuest()) + ", bubble " +
           std::to_string(e && e->IsShown() ? static_cast<int>(e->emotionType) : -1);
  };
  // The frame in which the bubble was first seen, or -1 before that; the wait for its pictures is
  // measured from here.
  int bubbleSeenAt = -1;
  run.Add("루루 waits with its gift", [&](int frame) {
    if (!AllCatsShown()) return false;
    rulu = CatsHeld()->GetCat(kRulu);
    if (!rulu || !rulu->property->IsDailyGift()) {
      run.Stop("루루's daily gift is not due");
      return false;
    }
    giftBubble = giftBubble || EmotionShown(rulu, TMBCat::EmotionType::DailyGift);
    if (giftBubble && giftArt.empty()) {
      // The bubble as drawn: the gem in the talk bubble, with the day's count.
      TMBUICatEmotion* e = rulu->catView->uiEmotion.get();
      // Both pictures have to be drawn in the same frame, the gem and the bubble behind it; one
      // alone leaves giftArt empty and the block runs again.
      if (DrawsIcon(e->icon.get(), "TMB_Emoticon", "Emo_Gem") &&
          DrawsIcon(e->background.get(), "TMB_Emoticon", "TalkBubble"))
        giftArt = "Emo_Gem in TalkBubble";
      if (e->countLabel && e->countLabel->object().active_in_hierarchy()) giftCount = e->countLabel->text();
      giftLevel = rulu->property->Level();
      // The art may come a few frames after the bubble, from its atlas.
      if (bubbleSeenAt < 0) bubbleSeenAt = frame;
      // Waits at most a second for the pictures. With the bubble first seen at frame 200, this
      // line lets the step go on from frame 200 + kFramesASecond, and an empty giftArt then fails
      // its own check after the run.
      if (giftArt.empty() && frame - bubbleSeenAt < kFramesASecond) return false;
    }
    return giftBubble && rulu->CurrentAction() && !rulu->CurrentAction()->isIgnoreTouch && !rulu->isDragging;
  });
  run.Add("a tap on 루루", [&](int) {
    const auto p = TapPoint(rulu->object_ptr(), CatTapAt(rulu));
    if (!p) return false;
    gemsBefore = Me().Cash();
    // The drawn number is taken in the same frame as the balance, so the two can be compared as
    // one state.
    gemsShownBefore = GemsShown();
    TouchDown(0, *p);
    return true;
  });
  run.Add("release", CatRelease);
  run.Add("a second tap at once, while the bar runs", [&](int) {
    // Not kept from earlier frames, unlike in the test before: the second tap means something only
    // while the bar is running, so a missing bar stops the run.
    barShown = rulu->progress.get() != nullptr;
    if (!barShown) {
      run.Stop("no bar runs over 루루 after the tap");
      return false;
    }
    // With no point the step stays open, and the next frame looks at the bar again before it tries
    // another press.
    const auto p = TapPoint(rulu->object_ptr(), CatTapAt(rulu));
    if (p) TouchDown(0, *p);
    return p.has_value();
  });
  run.Add("release again", CatRelease);
  run.Add("the gems land", [&](int) {
    // The gems are written when their icon reaches the counter.
    return !seen.rewards.empty() && Me().Cash() != gemsBefore;
  });
  run.Add("a while later", [&](int frame) {
    // The pause leaves time for a second request to arrive and for the status bar to draw the new
    // number.
    if (run.Since(frame) < 30) return false;
    gemsAfter = Me().Cash();
    gemsShownAfter = GemsShown();
    giftExpireAfter = rulu->property->giftExpireTime;
    dueAfter = rulu->property->IsDailyGift();
    bubbleAfter = EmotionShown(rulu, TMBCat::EmotionType::DailyGift);
    return true;
  });
  const RoadReport report = Run([&](int frame) { return seen.During(frame, run); });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  EXPECT_TRUE(giftBubble) << "the cat shows that its gift waits";
  EXPECT_EQ(giftArt, "Emo_Gem in TalkBubble");
  // At level 1 this is "3", the same number of gems that the reward brings below.
  EXPECT_EQ(giftCount, std::to_string(3 * giftLevel)) << "루루's three gems a level";
  EXPECT_TRUE(barShown) << "a short bar runs over the cat while the gift is asked";
  const auto asked = Parsed<M_ReqUpdateCat>(peers_->GameRequests(725));
  ASSERT_EQ(asked.size(), 1u) << "one request for two taps";
  // Compares the whole request at once: a gift is asked with an empty name, no cash and the gift
  // field at 1, so a field filled by mistake fails too.
  EXPECT_EQ(std::make_tuple(asked[0]->Cguid(), asked[0]->UpdateType(), asked[0]->Name(), asked[0]->Cash(),
                            asked[0]->Gift()),
            std::make_tuple(kRulu, static_cast<int32_t>(TMBCat::UpdateType::DailyGift), std::string(), 0, 1));
  ASSERT_EQ(seen.rewards.size(), 1u);
  const TMBCatRewardInfo& info = *seen.rewards[0];
  EXPECT_EQ(info.type, TMBCatRewardInfo::RewardType::DailyGift);
  // 루루's skill gives three gems a day.
  EXPECT_EQ(info.deltaCash, 3);
  const nlohmann::json server = nlohmann::json::parse(peers_->GameCat(kRulu));
  EXPECT_EQ(gemsAfter, server["player"].value("cash", -1)) << "the balance the server holds";
  EXPECT_EQ(gemsAfter, gemsBefore + 3);
  EXPECT_EQ(gemsShownBefore, std::to_string(gemsBefore));
  EXPECT_EQ(gemsShownAfter, std::to_string(gemsAfter)) << "the status bar shows the new gems";
  EXPECT_DOUBLE_EQ(giftExpireAfter, server.value("gift_expire_time", -1.0)) << "the next gift's time";
  EXPECT_FALSE(dueAfter);
  EXPECT_FALSE(bubbleAfter) << "the gift's bubble is gone";
}

TEST_F(RunningClient, AHungryCatIsFedByATapAndTheServersRewardLands) {
  RewardSeen seen;
  RunningDriver run(100 * kFramesASecond);
  TMBControllerCatInteraction* controller = nullptr;
  TMBCatAI* fed = nullptr;
  WishGiver wish;
  bool bubble = false;
  int32_t moneyAfter = 0, fishAfter = -1;
  // Starts as a phase other than the expected None, so only a value really read from the cat can
  // pass.
  TMBCatAI::InteractionPhase phaseAfter = TMBCatAI::InteractionPhase::Assign;
  // The reward of the wish among those shown (a collected order's may come first).
  auto wishReward = [&seen]() -> const TMBCatRewardInfo* {
    for (const auto& r : seen.rewards)
      if (r->type == TMBCatRewardInfo::RewardType::Interaction) return r.get();
    return nullptr;
  };
  run.Add("the wish slots run", [&](int) {
    controller = engine::Runtime::Current()->FindObjectOfType<TMBControllerCatInteraction>();
    // The slot must be active before a wish is put into it, so the step waits for the controller,
    // the cats and the slot together.
    return controller && AllCatsShown() && controller->Slots().at(0).isActive;
  });
  run.Add("a free cat is hungry", [&](int) {
    // Asked once a frame, since the giver may need several calls to tap a waiting reward, lift the
    // finger and see the cat freed.
    fed = wish.FreeCat(controller);
    if (!fed) return false;
    // The wish the slot's timer would give, scripted: the cat is hungry for the fish the player holds.
    controller->AssignInteraction(*controller->GetInteractionInfo(0), fed, CAT_INTERACT_TYPE_HUNGRY);
    // This is the id expected back as the request's item; the player's stock of the fish is looked
    // up under another number, 701.
    fed->interactionFeedId = 2000001;
    return true;
  });
  run.Add("it shows its wish", [&](int) {
    // The cat may first have to walk, so the tap waits for the ready phase, and then for the
    // bubble that shows the wish.
    if (fed->interactionPhase != TMBCatAI::InteractionPhase::Ready) return false;
    bubble = bubble || EmotionShown(fed, TMBCat::EmotionType::Interaction);
    return bubble;
  });
  run.Add("a tap on the hungry cat", [&](int) {
    const auto p = TapPoint(fed->object_ptr(), CatTapAt(fed));
    if (p) TouchDown(0, *p);
    return p.has_value();
  });
  run.Add("release", CatRelease);
  run.Add("the wish's reward lands", [&](int) {
    // The money lands as the server's total when its icon reaches the counter.
    const TMBCatRewardInfo* wish = wishReward();
    // Compares with the total named in the wish's reward, not merely with the old balance: if an
    // order was collected first, its money changes the balance too, before this total is reached.
    if (seen.completed.empty() || !wish || Me().Money() != wish->money) return false;
    moneyAfter = Me().Money();
    const TMBInventoryItem* fish = TMBGameContextBinder::instance()->inventory()->GetItem(701);
    // An item no longer in the inventory counts as 0, which stays apart from the -1 of a step that
    // never ran.
    fishAfter = fish ? fish->cnt : 0;
    phaseAfter = fed->interactionPhase;
    return true;
  });
  const RoadReport report = Run([&](int frame) { return seen.During(frame, run); });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  EXPECT_TRUE(bubble) << "the ready cat shows its wish";
  const auto asked = Parsed<M_ReqInteractCat>(peers_->GameRequests(715));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(std::make_tuple(asked[0]->InteractType(), asked[0]->Itemid()),
            std::make_tuple(int32_t{CAT_INTERACT_TYPE_HUNGRY}, 2000001));
  // Which cat was free isn't known beforehand, so the id comes from the request and is used to ask
  // the server for that cat.
  const int64_t cguid = asked[0]->Cguid();
  const TMBCatRewardInfo* info = wishReward();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::make_tuple(info->deltaMoney, info->deltaExp, info->deltaCatExp), std::make_tuple(10, 5, 5));
  EXPECT_EQ(seen.completed, (std::vector<int32_t>{CAT_INTERACT_TYPE_HUNGRY}));
  const nlohmann::json server = nlohmann::json::parse(peers_->GameCat(cguid));
  EXPECT_EQ(moneyAfter, server["player"].value("money", -1)) << "the balance the server holds";
  EXPECT_EQ(info->catExp, server.value("exp", -1));
  EXPECT_EQ(fishAfter, 2) << "the cat ate one of the three fish";
  EXPECT_EQ(phaseAfter, TMBCatAI::InteractionPhase::None) << "the slot let the cat go";
}

// A cat whose wish waits at a furniture (a hunter under a ceiling decoration) and that the player
// picks up lights that furniture while it is carried, and the light goes once the cat has landed; the
// carried hunter drops its wish, so nothing of it reaches the server.
TEST_F(RunningClient, ACatReadyForItsWishLightsTheWishsFurnitureWhileCarried) {
  RewardSeen seen;
  RunningDriver run(100 * kFramesASecond);
  TMBControllerCatInteraction* controller = nullptr;
  TMBControllerFurnitureEffect* effects = nullptr;
  TMBCatAI* hunter = nullptr;
  // Held as an object reference, which look() asks again each time, so furniture that has gone
  // reads as an empty name.
  engine::ObjectRef<TMBFurnitureBase> prey;
  WishGiver wish;
  Drag drag;
  // Listens to this one carry: the count of landings ends the last step, and the list of touched
  // objects goes into the failure text if the cat was never picked up.
  struct Cat : TMBSubscriber {
    int landed = 0;
    std::string touched;
    void Landed(TMBCatAI*) { ++landed; }
    void Object(engine::SceneObject* o, engine::TouchPhase p) {
      touched += (o ? o->name() : std::string("nothing")) + "/" + std::to_string(static_cast<int>(p)) + " ";
    }
  } cat;
  std::string lookBefore, lookCarried, lookAfter;
  bool keptWhileCarried = false, keptAfter = true;
  TMBCatAI::InteractionPhase phaseAfter = TMBCatAI::InteractionPhase::Ready;
  // Tells whether the furniture is lit by the shader name of its first renderer's first material.
  // Anything missing on the way gives an empty text, which matches neither the plain look nor the
  // lit one.
  auto look = [&]() -> std::string {
    TMBFurnitureBase* f = prey.get();
    if (!f || f->RendererRef().empty() || f->RendererRef().front()->materials().empty()) return "";
    const auto shader = f->RendererRef().front()->materials().front()->shader();
    return shader ? shader->shader_name() : "";
  };
  run.Add("the wish slots run", [&](int) {
    controller = engine::Runtime::Current()->FindObjectOfType<TMBControllerCatInteraction>();
    effects = engine::Runtime::Current()->FindObjectOfType<TMBControllerFurnitureEffect>();
    return controller && effects && AllCatsShown() && controller->Slots().at(0).isActive;
  });
  run.Add("a free cat wishes to hunt", [&](int) {
    hunter = wish.FreeCat(controller);
    if (!hunter) return false;
    controller->AssignInteraction(*controller->GetInteractionInfo(0), hunter, CAT_INTERACT_TYPE_HUNTING);
    // Read after the assignment, which is what ties a decoration to the hunter; if there is none,
    // waiting longer would not help and the run stops.
    prey = hunter->interactionFurniture.get();
    if (!prey) run.Stop("the house has no ceiling decoration to hunt under");
    return prey.get() != nullptr;
  });
  run.Add("it waits under the decoration", [&](int) {
    if (hunter->interactionPhase != TMBCatAI::InteractionPhase::Ready) return false;
    // The plain look is taken while the cat waits, before the carry, as the base for the two later
    // looks.
    lookBefore = look();
    return true;
  });
  run.Add("the player presses the hunter", [&](int) {
    // In the middle of the screen, clear of the notification strip's icons.
    if (!LookAt(hunter->object())) return false;
    const auto p = TapPoint(hunter->object_ptr(), CatTapAt(hunter));
    if (!p) return false;
    // Registered in the frame in which the drag begins, after the early returns, so it happens
    // once and an earlier landing isn't counted.
    TMBGlobalBinder::instance()->router()->evt_CatDragEnded.Register({&cat, &Cat::Landed});
    TMBGlobalBinder::instance()->router()->evt_GameObjectTouched.Register({&cat, &Cat::Object});
    drag.Begin(0, *p);
    // Only sets out the path. The finger moves in the next step, one part a frame, so the cat can
    // be watched while it is carried.
    drag.To(*p + engine::Vector2(-140, -160), 20);
    return true;
  });
  run.Add("carried, the decoration lights", [&](int) {
    const bool end = drag.Step();
    // Overwritten in every frame of the carry, so the values left are those of its last frame.
    if (hunter->isDragging) {
      lookCarried = look();
      keptWhileCarried = effects->interactionFurniture.get() == prey.get();
    }
    if (!end) return false;
    // The finger has come to the end of its path. A cat that isn't carried now won't be, so the
    // run stops with the cat's state and the touches heard.
    if (!hunter->isDragging)
      run.Stop("the hunter was never picked up; it " + std::string(hunter->isSelected ? "selected " : "") +
               (hunter->CurrentAction() && hunter->CurrentAction()->isIgnoreTouch ? "ignores touches " : "") +
               (hunter->ViewObject() && hunter->ViewObject()->active_self() ? "shown" : "hidden") + " at " +
               std::to_string(drag.from().x) + "," + std::to_string(drag.from().y) +
               " touched: " + cat.touched);
    return true;
  });
  run.Add("let go", [&](int) {
    drag.Release();
    return true;
  });
  run.Add("it lands and the light goes", [&](int) {
    // Waits for the landing event and for the drag flag to clear, because only then is the
    // furniture expected to have its own look back.
    if (cat.landed == 0 || hunter->isDragging) return false;
    lookAfter = look();
    keptAfter = effects->interactionFurniture.get() != nullptr;
    phaseAfter = hunter->interactionPhase;  // read while the house stands: the cat ends with the run
    return true;
  });
  const RoadReport report = Run([&](int frame) { return seen.During(frame, run); });
  // The run is over, so the binder and the router may be gone and both are checked. The handlers
  // point at a local and must be removed before it ends.
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (TMBGlobalEventRouter* r = b ? b->router() : nullptr) {
    r->evt_CatDragEnded.UnRegister({&cat, &Cat::Landed});
    r->evt_GameObjectTouched.UnRegister({&cat, &Cat::Object});
  }
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  EXPECT_EQ(lookBefore, "Unlit/Texture");
  EXPECT_EQ(lookCarried, "SH_Furniture_Select") << "the wish's furniture lights while its cat is carried";
  EXPECT_TRUE(keptWhileCarried);
  EXPECT_EQ(lookAfter, "Unlit/Texture") << "and shows its own look again once the cat has landed";
  EXPECT_FALSE(keptAfter);
  EXPECT_EQ(phaseAfter, TMBCatAI::InteractionPhase::None) << "the carried hunter gave up";
  // The same request number carries the feeding in the test above, so an empty list means that no
  // interaction of any kind was sent.
  EXPECT_TRUE(peers_->GameRequests(715).empty()) << "no interaction was reported";
}

TEST_F(RunningClient, TheTuftsShedWhileThePlayerWasAwayAreCleanedOneRequestEach) {
  RewardSeen seen;
  RunningDriver run(90 * kFramesASecond);
  size_t dropped = 0, left = 0;
  int32_t moneyBefore = 0, expBefore = 0, uid = -1, moneyAfter = 0, expAfter = 0;
  bool tuftGone = false, tappedAgain = false;
  TMBCatFur* tuft = nullptr;
  run.Add("the tufts lie in the rooms", [&](int) {
    // The tufts may appear later than the cats, so an empty count keeps the step waiting.
    if (!AllCatsShown() || !CatsHeld() || CatsHeld()->FurCount() == 0) return false;
    dropped = CatsHeld()->FurCount();
    return true;
  });
  run.Add("a tap on a tuft", [&](int) {
    // The first tuft the camera shows (or is moved to).
    for (int32_t n = 0; n < 64 && !tuft; ++n)
      if (TMBCatFur* f = CatsHeld()->GetCatFur(n)) tuft = f;
    // Uids from 0 to 63 are tried and the first tuft found is kept across frames, so the camera
    // isn't sent to another one while it is still on its way.
    if (!tuft) return false;
    const auto p = TapPoint(tuft->object_ptr(), tuft->transform().position());
    if (!p) return false;
    // Later steps find the tuft by this number, because the object itself is expected to go once
    // it is cleaned.
    uid = tuft->uid;
    moneyBefore = Me().Money();
    expBefore = Me().Exp();
    TouchDown(0, *p);
    return true;
  });
  run.Add("release", CatRelease);
  run.Add("a second tap before the reply: the tuft is already reported", [&](int) {
    TMBCatFur* f = CatsHeld()->GetCatFur(uid);
    // Looks the tuft up again instead of using the old pointer, as the reply may already have
    // removed it. In that case no press is made, and the step is done all the same.
    const auto p = f ? TapPoint(f->object_ptr(), f->transform().position()) : std::nullopt;
    if (p) TouchDown(0, *p);
    tappedAgain = p.has_value();
    return true;
  });
  run.Add("release again", [&](int) {
    // Lifts the finger only if the step before really pressed, so there is no release without a
    // touch.
    if (tappedAgain) TouchUp(0);
    return true;
  });
  run.Add("the cleaning's reward lands", [&](int) {
    TMBGlobalCatContainer* cats = CatsHeld();
    // The event, the money and the experience can arrive on different frames, so all three must be
    // there before the balances are copied.
    if (seen.cleaned == 0 || Me().Money() == moneyBefore || Me().Exp() == expBefore) return false;
    moneyAfter = Me().Money();
    expAfter = Me().Exp();
    tuftGone = cats->GetCatFur(uid) == nullptr;
    left = cats->FurCount();
    return true;
  });
  const RoadReport report = Run([&](int frame) { return seen.During(frame, run); });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  // Most of a day away: at least one tuft in each of the four unlocked rooms, at most five.
  EXPECT_GE(dropped, 4u);
  // Four rooms with five tufts each make the upper bound of twenty.
  EXPECT_LE(dropped, 20u);
  const auto asked = Parsed<M_ReqInteractCat>(peers_->GameRequests(715));
  ASSERT_EQ(asked.size(), 1u) << "two taps, one request";
  // For a tuft, the field that otherwise holds the cat's id carries the tuft's uid; the
  // interaction type tells the two apart, and the item is 0.
  EXPECT_EQ(std::make_tuple(asked[0]->Cguid(), asked[0]->InteractType(), asked[0]->Itemid()),
            std::make_tuple(int64_t{uid}, int32_t{CAT_INTERACT_TYPE_FUR}, 0));
  EXPECT_EQ(seen.cleaned, 1);
  EXPECT_TRUE(tuftGone) << "the cleaned tuft is gone";
  EXPECT_EQ(left, dropped - 1);
  // This cat has no part in the cleaning; it is asked for because the server's text for a cat also
  // holds the player's balances.
  const nlohmann::json server = nlohmann::json::parse(peers_->GameCat(903));
  EXPECT_EQ(moneyAfter, server["player"].value("money", -1));
  EXPECT_EQ(moneyAfter, moneyBefore + 5);
  EXPECT_EQ(expAfter, expBefore + 2);
}

}  // namespace
}  // namespace tmb::app::testing
