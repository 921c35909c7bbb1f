// The reward icons as the object factory sets them up and the interface pool flies them: gates,
// depths, sounds and layers by kind and options, and the totals written when an icon lands.

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <string>
#include <vector>

#include "core/global_util.h"
#include "core/scene_components.h"
#include "data/state/user_info.h"
#include "engine/media/animation.h"
#include "engine/resources.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "hud_fixture.h"
#include "tests/paths.h"
#include "ui/hud/navigation.h"
#include "ui/hud/reward_effect.h"
#include "ui/hud/special_item_indicator.h"
#include "ui/windows/framework/object_pool.h"
#include "world/base/profile_tooltip.h"
#include "world/base/touch.h"
#include "world/component_types.h"
#include "world/house/factory.h"

namespace tmb {
// Declared by hand and not through a header, so the namespace and signature here must match the
// definition, or the test will not link.
void InstallPlayerStateSeams();
}

namespace tmb::hud_test {
namespace {

using RT = RewardEffectType;
using Options = TMBGlobalFactory::RewardOptions;

// The reward tests share one course: Pool sets how many icons there are, Make asks the factory for
// one, Fly runs frames until they have landed, and My reads the totals. The help icon, portrait
// and indicator tests call the factory directly and need no pool.
class RewardFactoryTest : public HudTest {
 protected:
  void SetUp() override {
    InstallPlayerStateSeams();
    HudTest::SetUp();
    InstallRewardFactorySeams();
  }
  // Clears by prefix whatever factory seams SetUp installed, while the base fixture is still up.
  void TearDown() override {
    TMBSeamRegistry::Clear("TMBGlobalFactory.");
    HudTest::TearDown();
  }
  // The count is the number of icons that can fly at once. The children are made, inactive, before
  // the pool component is added, and a frame runs before any test asks for an icon.
  void Pool(int count) {
    engine::SceneObject* pool = Under(root_, "UIObjectPool", {0, 0, 0});
    for (int i = 0; i < count; ++i) {
      engine::SceneObject* e = Under(pool, "RewardEffect", {0, 0, 0});
      e->SetActive(false);
      e->AddComponent<TMBUIRewardEffect>();
    }
    pool->AddComponent<TMBUIObjectPool>();
    Frame();
  }
  TMBUIRewardEffect* Make(RT type, int32_t count, const Options* options) {
    return TMBGlobalFactory::CreateRewardEffect(type, {0, 0, 0}, false, {100, 100, 0}, true, count, options);
  }
  // Frames until no icon flies (bounded).
  void Fly() {
    // At most 200 frames of 0.05, ten seconds of frame time. Icons waiting inactive in the pool
    // are not found by the search, so an empty result means that all have landed.
    for (int i = 0; i < 200; ++i) {
      Frame(0.05);
      if (rt_->FindObjectsOfType<TMBUIRewardEffect>().empty()) return;
    }
    // FAIL leaves only this helper; the calling test goes on to its own checks.
    FAIL() << "icons still flying";
  }
  TMBGlobalUserInfo::MyInfoProperty& My() { return TMBGlobalBinder::instance()->UserInfo()->MyInfo; }
};

TEST_F(RewardFactoryTest, KindsAndOptionsSetTheIconsDepthSoundsAndLayer) {
  Pool(16);
  // Layers are looked up by name, so the expected values follow the project's layer numbering.
  const int concert = engine::LayerMask::NameToLayer("Concert");
  const int effectLayer = engine::LayerMask::NameToLayer("UIEffect");
  struct Case {
    const char* name;
    RT type;
    int32_t count;
    Options options;
    // When this is false the factory must return null and the fields after it are not looked at,
    // hence their zeros.
    bool flies;
    int depth, start, finish, layer;
    bool scoreShown;
  };
  // The plain case is start clip 3 and finish clip 4. Concert mode changes the finish to 11 and
  // the layer, noStartSound and noFinishSound each put 0 in their own place, and topMost lifts
  // money from depth 51 to 5001. A count of 0 stops money and experience but not an item.
  const std::vector<Case> cases = {
      {"lost experience flies with no score", RT::Exp, -5, {}, true, 52, 3, 4, effectLayer, false},
      {"no money is no icon", RT::Money, 0, {}, false, 0, 0, 0, 0, false},
      {"no experience is no icon", RT::Exp, 0, {}, false, 0, 0, 0, 0, false},
      {"an item flies whatever its count", RT::Item, 0, {}, true, 50, 3, 4, effectLayer, false},
      {"plain money", RT::Money, 10, {}, true, 51, 3, 4, effectLayer, true},
      {"top-most money", RT::Money, 10, {{"topMost", true}}, true, 5001, 3, 4, effectLayer, true},
      {"a concert gift", RT::Gem, 2, {{"mode", std::string("Concert")}}, true, 53, 3, 11, concert, true},
      {"a quiet concert gift",
       RT::Bell,
       2,
       {{"mode", std::string("Concert")}, {"noFinishSound", true}},
       true,
       54,
       3,
       0,
       concert,
       true},
      {"no start sound", RT::Heart, 1, {{"noStartSound", true}}, true, 55, 0, 4, effectLayer, true},
      {"no sound leaves the clips as they were",
       RT::CatExp,
       1,
       {{"noSound", true}},
       true,
       57,
       0,
       0,
       effectLayer,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No frame runs in this test, so nothing lands and every flight takes another icon. Eight
    // cases fly and the plain one follows, nine of the pool's sixteen, and no case sees settings
    // left by an earlier one.
    TMBUIRewardEffect* e = Make(c.type, c.count, &c.options);
    // Compares whether there is an icon with whether there should be one, so a null is the right
    // outcome for the gated cases.
    ASSERT_EQ(e != nullptr, c.flies);
    if (!e) continue;
    EXPECT_TRUE(e->flying());
    EXPECT_EQ(e->Depth(), c.depth);
    EXPECT_EQ(e->clipTypeOnStart, c.start);
    EXPECT_EQ(e->clipTypeOnFinish, c.finish);
    EXPECT_EQ(e->Layer(), c.layer);
    EXPECT_EQ(e->ScoreLabel()->enabled(), c.scoreShown);
    // Both money cases use a count of 10, which is why the score text can be a fixed one here.
    if (c.type == RT::Money) {
      EXPECT_EQ(e->reachEffectPath, "Prefabs/FX/UI_coin_star");
      EXPECT_EQ(e->popPositionOffset, (engine::Vector2{50, 50}));
      EXPECT_EQ(e->ScoreLabel()->text(), "+10");
    }
  }
  // Without options at all it is the plain case.
  TMBUIRewardEffect* plain = Make(RT::Money, 3, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Depth(), 51);
  EXPECT_EQ(plain->clipTypeOnStart, 3);
  EXPECT_EQ(plain->clipTypeOnFinish, 4);
}

TEST_F(RewardFactoryTest, TheTotalsAreWrittenWhenTheIconLandsAsNewTotals) {
  Pool(4);
  My().SetMoney(120);
  My().SetExp(7);
  // These are totals to write, not amounts to add: money must end at 500 and not 620, experience
  // at 9 and not 16. The 380 passed to Make is only the amount the icon stands for.
  const Options options{{"money", int32_t{500}}, {"exp", int32_t{9}}};
  ASSERT_NE(Make(RT::Money, 380, &options), nullptr);
  Frame();
  EXPECT_EQ(My().Money(), 120);  // not while it flies
  Fly();
  EXPECT_EQ(My().Money(), 500);
  EXPECT_EQ(My().Exp(), 9);
}

TEST_F(RewardFactoryTest, TheIconPopsThroughItsClipOnRealTimeAtEveryFlight) {
  // The game's own resources hold the presentation's pop clip.
  engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
  // With a single icon the second flight has to reuse the first one's, which is what shows that
  // the pop is started afresh.
  Pool(1);
  // Half-speed game time: the flight slows, the pop runs on the frames' real time.
  rt_->time().set_time_scale(0.5f);
  for (int flight = 0; flight < 2; ++flight) {
    TMBUIRewardEffect* e = Make(RT::Money, 5, nullptr);
    ASSERT_NE(e, nullptr) << flight;
    ASSERT_NE(e->rewardPopClip, nullptr) << "the presentation carries its pop clip";
    // Read before any frame has run, so the pose must be at time 0. On the second flight this
    // would still be the clip's end if the pop were not rewound.
    const std::vector<engine::Animation::SampledPose>& poses = e->PopAnimation()->last_sample();
    ASSERT_EQ(poses.size(), 1u);
    EXPECT_EQ(poses[0].clip, e->rewardPopClip->name());
    EXPECT_FLOAT_EQ(poses[0].time, 0) << "each flight pops from the start: " << flight;
    Frame(0.1);
    // A frame of 0.1 must move the pop by the full 0.1; on game time at half speed it would be
    // 0.05.
    EXPECT_NEAR(e->PopAnimation()->last_sample()[0].time, 0.1f, 1e-5) << flight;
    EXPECT_EQ(e->phase(), TMBUIRewardEffect::Phase::Pop);
    // Brings the flight to 0.6 of real time, past the end of the clip, so the pop time must stop
    // at the clip's length.
    for (int i = 0; i < 5; ++i) Frame(0.1);
    EXPECT_FLOAT_EQ(e->rewardPopTime, e->rewardPopClip->length()) << "held at its end";
    EXPECT_FLOAT_EQ(e->PopAnimation()->last_sample()[0].time, e->rewardPopClip->length());
    EXPECT_TRUE(e->flying()) << "the flight itself still runs";
    // Lands the icon and so gives it back; otherwise the next Make would find the pool empty and
    // return null.
    Fly();
  }
  // This fixture's TearDown leaves the resource root alone, so a test that sets it also empties
  // it.
  engine::Resources::SetRoot({});
}

TEST_F(RewardFactoryTest, WithThePoolEmptyNothingFliesButTheTotalsStillArrive) {
  Pool(1);
  My().SetMoney(1);
  const Options first{{"money", int32_t{2}}}, second{{"money", int32_t{3}}};
  EXPECT_NE(Make(RT::Money, 1, &first), nullptr);
  // The only icon is still in flight, so this gets null. Its total is written during the call, as
  // no frame runs before the check: money goes from 1 straight to 3.
  EXPECT_EQ(Make(RT::Money, 1, &second), nullptr);
  EXPECT_EQ(My().Money(), 3);
}

TEST_F(RewardFactoryTest, GemsAndPassiveSkillBonusesHaveTheirOwnGates) {
  Pool(4);
  // A gem count of 0 is refused, though the other arguments match the call that flies next.
  EXPECT_EQ(TMBGlobalFactory::CreateRewardGem({0, 0, 0}, true, {1, 1, 0}, true, 10, 0, 4), nullptr);
  TMBUIRewardEffect* gem = TMBGlobalFactory::CreateRewardGem({0, 0, 0}, true, {1, 1, 0}, true, 10, 3, 4);
  ASSERT_NE(gem, nullptr);
  EXPECT_EQ(gem->Depth(), 5004);
  // The last argument comes back as the finish clip. The 10 before the count is the cash total,
  // seen once the gem has landed.
  EXPECT_EQ(gem->clipTypeOnFinish, 4);
  EXPECT_EQ(
      TMBGlobalFactory::CreateCatPassiveSkillReward({0, 0, 0}, false, {1, 1, 0}, true, "Cat01", 0, -1, 4),
      nullptr);
  // The limit differs from the gems': -1 gives no icon, while 0 still flies and only loses its
  // score.
  TMBUIRewardEffect* bonus =
      TMBGlobalFactory::CreateCatPassiveSkillReward({0, 0, 0}, false, {1, 1, 0}, true, "Cat01", 7, 0, 4);
  ASSERT_NE(bonus, nullptr);
  EXPECT_FALSE(bonus->ScoreLabel()->enabled());    // 0 flies, without a score
  EXPECT_FALSE(bonus->SubIconImage()->enabled());  // a type outside 0 to 4 has no sign
  EXPECT_EQ(bonus->Depth(), 50);
  Fly();
  EXPECT_EQ(My().Cash(), 10);
}

TEST_F(RewardFactoryTest, AHelpIconOverACatShowsItsCountOnlyWithACountText) {
  engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
  RegisterWorldSceneComponents();
  engine::SceneObject* cat = rt_->CreateObject("Cat");
  engine::SceneObject* helper = rt_->CreateObject("FriendHelp");
  struct Case {
    std::string count;
    bool shown;
    float iconScale;
  };
  // The count text decides both things: "3" shows the label and shrinks the picture to 0.8, an
  // empty text hides the label and leaves the picture at 1.
  for (const Case& c : {Case{"3", true, 0.8f}, Case{"", false, 1.0f}}) {
    engine::SceneObject* icon = TMBGlobalFactory::CreateHelpIconCat(cat, helper, 2000001, "Emo_Heart",
                                                                    c.count, "OnHelpTouched", {2, 2, 2});
    ASSERT_NE(icon, nullptr) << c.count;
    EXPECT_EQ(icon->name(), "2000001");
    EXPECT_TRUE(icon->active_self());
    EXPECT_EQ(icon->transform().local_scale(), engine::Vector3(1, 1, 1)) << "the scale is not used";
    EXPECT_FALSE(icon->FindChild("Description")->active_self());
    engine::SceneObject* picture = icon->FindChild("Icon");
    auto* graphic = picture->GetComponent<TMBKilnUIHudGraphic>();
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->spriteName, "Emo_Heart");
    EXPECT_EQ(picture->transform().local_scale(), engine::Vector3(c.iconScale, c.iconScale, c.iconScale));
    engine::SceneObject* count = icon->FindChild("CountLabel");
    EXPECT_EQ(count->active_self(), c.shown) << c.count;
    if (c.shown) {
      EXPECT_EQ(count->GetComponent<TMBKilnUIHudGraphic>()->Text(), c.count);
    }
    auto* billboard = icon->GetComponent<TMBBillboard>();
    // The two objects have different parts: the icon floats over the cat, but a touch on it goes
    // to the helper, under the handler name given to the factory.
    EXPECT_EQ(billboard->target.get(), cat);
    EXPECT_EQ(billboard->relativePosition, engine::Vector3(0, 1.75f, 6)) << "where cat emotions float";
    EXPECT_TRUE(billboard->enabled());
    auto* touch = icon->GetComponent<TMBTouch>();
    EXPECT_EQ(touch->listener.get(), helper);
    EXPECT_EQ(touch->touchMeHandler, "OnHelpTouched");
    EXPECT_EQ(touch->root.get(), icon);
  }
  engine::Resources::SetRoot({});
}

TEST_F(RewardFactoryTest, AHelpingFriendsPortraitKeepsTheWholeHelpIdAndLoadsItsPicture) {
  engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
  RegisterWorldSceneComponents();
  engine::SceneObject* farm = rt_->CreateObject("Farm");
  engine::SceneObject* helper = rt_->CreateObject("FriendHelp");
  struct Case {
    // An empty address must end with the default portrait, and the placeholder address with the
    // panda picture.
    std::string url, portrait;
  } cases[] = {{"", "User01"}, {TMBGlobalUtil::pandaPlaceholderUrl, "PandaProfile"}};
  for (const Case& c : cases) {
    // The help id is 2 to the power of 53 plus 1. A double would round it to 9007199254740992, so
    // the check on cuid fails if the id passes through one anywhere on its way.
    engine::SceneObject* tip = TMBGlobalFactory::CreateHelpProfileToolTip(
        farm, helper, "OnProfileTouched", "friend-chorong", c.url, 9007199254740993LL, {0, 2.5f, 1});
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->name(), "HelpProfile");
    auto* billboard = tip->GetComponent<TMBBillboard>();
    EXPECT_EQ(billboard->target.get(), farm);
    EXPECT_EQ(billboard->relativePosition, engine::Vector3(0, 2.5f, 1));
    auto* touch = tip->GetComponent<TMBTouch>();
    EXPECT_EQ(touch->listener.get(), helper);
    EXPECT_EQ(touch->touchMeHandler, "OnProfileTouched");
    EXPECT_EQ(touch->root.get(), tip);
    auto* loader = tip->GetComponent<TMBProfileTooltipLoader>();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->kakaoid, "friend-chorong");
    EXPECT_EQ(loader->cuid, 9007199254740993LL) << "beyond a double's whole numbers";
    EXPECT_EQ(loader->url, c.url);
    // Waits at most five frames and stops as soon as the loader is done; the check after it
    // catches a loader that never finishes.
    for (int i = 0; i < 5 && loader->Loading(); ++i) Frame();
    EXPECT_FALSE(loader->Loading());
    ASSERT_NE(loader->picture.get(), nullptr);
    ASSERT_NE(loader->picture->texture(), nullptr) << c.url;
    EXPECT_EQ(loader->picture->texture()->name(), c.portrait);
  }
  engine::Resources::SetRoot({});
}

// Counts the requests but keeps the position and types of the latest one only. It copies the types
// out during the call and holds on to none of the buff pointers.
struct TooltipAsked : TMBSubscriber {
  int times = 0;
  engine::Vector3 at;
  std::vector<int32_t> types;
  void On(const engine::Vector3& p, const std::vector<TMBSpecialItemBuffInfo*>& buffs) {
    ++times;
    at = p;
    types.clear();
    for (auto* b : buffs) types.push_back(b->type);
  }
};

TEST_F(RewardFactoryTest, TheSpecialItemIndicatorShowsOneSlotPerBuffAndAsksForItsTooltip) {
  // The root is needed only while the indicator is created; the checks that follow compare sprite
  // names and positions.
  engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
  TMBUISpecialItemIndicator* indicator = TMBGlobalFactory::CreateSpecailItemIndicator();
  engine::Resources::SetRoot({});
  ASSERT_NE(indicator, nullptr);
  ASSERT_EQ(indicator->sprites.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(indicator->sprites[i]->transform().local_position().x, -20.0f * static_cast<float>(i));
  // A marker in the middle slot: type 5 brings no sprite of its own, so the second case must show
  // this name again.
  indicator->sprites[1]->SetSpriteName("Earlier");
  auto buff = [](int32_t type) {
    TMBSpecialItemBuffInfo b;
    b.itemId = 12000000 + type;
    b.type = type;
    return b;
  };
  struct Case {
    std::vector<int32_t> types;
    std::vector<std::string> shown;  // the sprite of each shown slot
  } cases[] = {
      {{11}, {"Icon_MagicGear"}},
      {{1, 5, 11, 1}, {"Icon_CatCan", "Earlier", "Icon_MagicGear"}},  // another type keeps its sprite
      {{}, {}},
  };
  // The cases run in order on one indicator. Four buffs fill only three slots, and the last case
  // leaves it with no buffs, which the first click below relies on.
  for (const Case& c : cases) {
    std::vector<TMBSpecialItemBuffInfo> buffs;
    for (int32_t t : c.types) buffs.push_back(buff(t));
    indicator->Set(buffs);
    std::vector<std::string> shown;
    for (auto& slot : indicator->sprites)
      if (slot->object().active_self()) shown.push_back(slot->spriteName);
    EXPECT_EQ(shown, c.shown) << c.types.size() << " buffs";
  }
  TooltipAsked asked;
  router_->evt_SpecialItemTooltipShow.Register({&asked, &TooltipAsked::On});
  indicator->OnIconClick();
  EXPECT_EQ(asked.times, 0) << "nothing to show";
  // The list is a temporary that is gone before the click, so the buffs the event points to have
  // to be held by the indicator itself.
  indicator->Set({buff(11), buff(1)});
  indicator->OnIconClick();
  router_->evt_SpecialItemTooltipShow.UnRegister({&asked, &TooltipAsked::On});
  EXPECT_EQ(asked.times, 1);
  EXPECT_EQ(asked.types, (std::vector<int32_t>{11, 1}));
  // The offset of 10 left and 20 down is in the interface's own units; kScale turns it into world
  // units before it is added to the indicator's position.
  const engine::Vector3 want = indicator->transform().position() + engine::Vector3(-10, -20, 0) * kScale;
  EXPECT_NEAR(asked.at.x, want.x, 1e-6);
  EXPECT_NEAR(asked.at.y, want.y, 1e-6);
}

}  // namespace
}  // namespace tmb::hud_test
