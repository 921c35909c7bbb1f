/*
 * Checks how options are read from stored settings, written back and announced through the router,
 * and how the scene tracker follows the level-loading event. The option tests put any stored
 * values in place first and then construct TMBGlobalOptions, so what Item returns shows how those
 * values were understood.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/event_router.h"
#include "core/options.h"
#include "core/scene_info.h"
#include "test_support.h"

namespace tmb {
namespace {

using Types = TMBGlobalOptions::Types;

// Keeps the announcements in order, repeats included, so that a test can count them.
struct OptionSpy : TMBSubscriber {
  std::vector<std::pair<Types, TMBOptionValue>> seen;
  void On(Types t, const TMBOptionValue& v) { seen.emplace_back(t, v); }
};

class Options : public ::testing::Test {
 protected:
  testing::ScopedGameSettings settings_;
  TMBGlobalEventRouter router_;
};

TEST_F(Options, FirstStartHasEverythingOn) {
  TMBGlobalOptions options(&router_);
  // The loop relies on the option values running from 0 to kCount - 1 without gaps.
  for (int i = 0; i < TMBGlobalOptions::kCount; ++i) {
    EXPECT_EQ(options.Item(static_cast<Types>(i)), TMBOptionValue(true)) << i;
  }
  EXPECT_EQ(TMBGlobalOptions::GetKeyString(Types::UseBGM), "TMBOptionString_UseBGM");
  EXPECT_EQ(TMBGlobalOptions::GetKeyString(Types::UseGlobalUiAutoHide),
            "TMBOptionString_UseGlobalUiAutoHide");
}

// The old keys have the opposite sense: the text "true" under an _OFF key turns the option off,
// and other text, even empty, leaves it on. Where both forms exist the current key decides, so
// UseNotiPigcat is on despite its old key.
TEST_F(Options, LegacyKeysAndCurrentKeys) {
  auto& s = settings_.settings();
  s.SetString("BGM_OFF", "true");            // music was turned off in the old form
  s.SetString("EFFECT_SOUND_OFF", "false");  // not "true": on
  s.SetString("NOTI_EVENT_OFF", "");         // empty: on
  s.SetString("NOTI_PIGCAT_OFF", "true");
  s.SetString("TMBOptionString_UseNotiPigcat", "true");  // the current key wins
  s.SetInt("TMBOptionString_UseNotiFarming", 3);         // neither text: a stored integer
  TMBGlobalOptions options(&router_);
  EXPECT_EQ(options.Item(Types::UseBGM), TMBOptionValue(false));
  EXPECT_EQ(options.Item(Types::UseEffectSound), TMBOptionValue(true));
  EXPECT_EQ(options.Item(Types::UseNotiEvent), TMBOptionValue(true));
  EXPECT_EQ(options.Item(Types::UseNotiPigcat), TMBOptionValue(true));
  // The integer is kept as it is and not turned into a bool, yet IsOn accepts 3 as on.
  EXPECT_EQ(options.Item(Types::UseNotiFarming), TMBOptionValue(int32_t{3}));
  EXPECT_TRUE(options.IsOn(Types::UseNotiFarming));
  EXPECT_FALSE(s.HasKey("TMBOptionString_UseBGM"));  // loading writes nothing
}

TEST_F(Options, EveryWriteIsStoredAndAnnounced) {
  OptionSpy spy;
  router_.evt_OptionChanged.Register({&spy, &OptionSpy::On});
  {
    TMBGlobalOptions options(&router_);
    options.SetItem(Types::UseBGM, false);
    EXPECT_EQ(settings_.settings().GetString("TMBOptionString_UseBGM"), "false");
    // Writing the same value again is announced again; SetItem does not skip unchanged values.
    options.SetItem(Types::UseBGM, false);
    ASSERT_EQ(spy.seen.size(), 2u);
    EXPECT_EQ(spy.seen[1].first, Types::UseBGM);
    EXPECT_EQ(spy.seen[1].second, TMBOptionValue(false));
  }
  // The first options object is gone by now, so the new one can learn the value from the stored
  // settings alone. UseEffectSound was not written and stays on.
  settings_.Restart();
  TMBGlobalOptions again(&router_);
  EXPECT_FALSE(again.IsOn(Types::UseBGM));
  EXPECT_TRUE(again.IsOn(Types::UseEffectSound));
}

TEST(SceneInfo, TracksCurrentAndPrevious) {
  TMBGlobalEventRouter router;
  // An unknown name gives Intro and not an error, so a misspelt scene name looks like the intro
  // scene.
  EXPECT_EQ(TMBGlobalSceneInfo::type("boot"), TMBGlobalSceneInfo::Type::Intro);
  EXPECT_EQ(TMBGlobalSceneInfo::type("Main"), TMBGlobalSceneInfo::Type::Intro);  // exact names only
  EXPECT_EQ(TMBGlobalSceneInfo::type("main"), TMBGlobalSceneInfo::Type::Main);
  EXPECT_EQ(TMBGlobalSceneInfo::name(TMBGlobalSceneInfo::Type::Intro), "intro");
  TMBGlobalSceneInfo info(&router, "intro");
  // Before the first load there is no earlier scene, and Prev simply equals Current.
  EXPECT_EQ(info.Prev(), info.Current());
  router.evt_LevelLoadingFinished.Fire(TMBGlobalSceneInfo::Type::Main);
  EXPECT_EQ(info.Current(), TMBGlobalSceneInfo::Type::Main);
  EXPECT_EQ(info.Prev(), TMBGlobalSceneInfo::Type::Intro);
  EXPECT_EQ(info.CurrentName(), "main");
  // Loading the current scene again still shifts the pair, so Prev changes from Intro to Main.
  router.evt_LevelLoadingFinished.Fire(TMBGlobalSceneInfo::Type::Main);
  EXPECT_EQ(info.Prev(), TMBGlobalSceneInfo::Type::Main);
  // Destroy ends the tracking: the Intro event fired next leaves Current at Main.
  info.Destroy();
  router.evt_LevelLoadingFinished.Fire(TMBGlobalSceneInfo::Type::Intro);
  EXPECT_EQ(info.Current(), TMBGlobalSceneInfo::Type::Main);
}

}  // namespace
}  // namespace tmb
