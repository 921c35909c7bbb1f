// The shop buildings' new-goods marks: lit by new sets, decorations and room themes for the interior
// shop and new cat decorations for the beauty shop, only once the shop is open and only at home; put
// out by opening the shop, which records the goods as seen on the device, so they stay out after a
// restart; the bistro's never shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "features/buildings/building_views.h"
#include "tests/paths.h"
#include "tests/support/tables.h"
#include "world/base/tables.h"

namespace tmb::testing {
namespace {

using Types = TMBViewBaseBuilding::Types;

// A window of that type name, as the full-screen controller announces it.
class NamedWindow : public engine::ComponentOf<NamedWindow> {
 public:
  std::string TypeName() const override { return name; }
  std::string name;
};

class BuildingNewMarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBMetaDataBinder& t = TMBMetaDataBinder::instance();
    LoadSampleTables({&t.itemMetaData(), &t.shopItemContainer()});
    InstallPlayerStateSeams();
    settingsFile_ = std::filesystem::temp_directory_path() /
                    ("new-mark-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    std::filesystem::remove(settingsFile_);
    engine::Settings::InstallGame(std::make_unique<engine::Settings>(settingsFile_));
    rt_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{});
    router_ = TMBGlobalBinder::instance()->router();
    user_ = TMBGlobalBinder::instance()->UserInfo();
    user_->MyInfo.SetKakaoId("me");
    user_->SceneInfo.SetKakaoId("me");
  }
  void TearDown() override {
    rt_.reset();
    engine::Settings::InstallGame(nullptr);
    std::filesystem::remove(settingsFile_);
  }
  TMBUIBaseBuildingNewMark* Mark(Types type) {
    engine::SceneObject* building = rt_->CreateObject("Building");
    auto* mark = building->AddComponent<TMBUIBaseBuildingNewMark>();
    mark->buildingType = type;
    mark->NewMark = rt_->CreateObject("NewMark", building);
    return mark;
  }
  void Flags(const std::string& flags) { user_->MyInfo.SetFlags(flags); }
  void OpenWindow(const char* name) {
    engine::SceneObject* w = rt_->CreateObject(name);
    w->AddComponent<NamedWindow>()->name = name;
    router_->evt_GlobalDialogActivated.Fire(w);
  }

  std::filesystem::path settingsFile_;
  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBGlobalUserInfo* user_ = nullptr;
};

TEST_F(BuildingNewMarkTest, TheInteriorShopsMarkGoesOutWhenTheShopOpensAndStaysOutAfterARestart) {
  TMBUIBaseBuildingNewMark* mark = Mark(Types::InteriorShop);
  router_->evt_SceneLoadingEnded.Fire();
  EXPECT_FALSE(mark->Shown()) << "the shop is not open yet";
  Flags("S");
  router_->evt_FlagSet.Fire('S');
  EXPECT_TRUE(mark->Shown()) << "the new spring set lights it as soon as the shop opens";
  OpenWindow("TMBUIFSWindowBeautyShop");
  EXPECT_TRUE(mark->Shown()) << "another shop's window leaves it";
  OpenWindow("TMBUIFSWindowInteriorShop");
  EXPECT_FALSE(mark->Shown());
  EXPECT_EQ(engine::Settings::Game().GetInt("INTERIOR_NEW_1"), 1) << "the set, seen";

  // A restart: the settings read back from the device, a new mark on a new building.
  engine::Settings::InstallGame(std::make_unique<engine::Settings>(settingsFile_));
  TMBUIBaseBuildingNewMark* again = Mark(Types::InteriorShop);
  router_->evt_SceneLoadingEnded.Fire();
  EXPECT_FALSE(again->Shown());

  TMBUIBaseBuildingNewMark::DeleteAllPreference();
  router_->evt_SceneLoadingEnded.Fire();
  EXPECT_TRUE(again->Shown()) << "forgotten, the goods are new again";
}

TEST_F(BuildingNewMarkTest, OnlyTheGoodsOfItsShopLightAMarkAndNeverAwayFromHome) {
  Flags("SRB");
  TMBUIBaseBuildingNewMark* interior = Mark(Types::InteriorShop);
  TMBUIBaseBuildingNewMark* bistro = Mark(Types::Bistro);
  TMBUIBaseBuildingNewMark* beauty = Mark(Types::BeautyShop);
  // The spring set is the interior shop's only new good that is no tree: seen, the new trees keep
  // nothing lit.
  engine::Settings::Game().SetInt(TMBUIBaseBuildingNewMark::PreferenceCreator("INTERIOR_NEW_{0}", 1), 1);
  router_->evt_SceneLoadingEnded.Fire();
  EXPECT_FALSE(interior->Shown()) << "new trees do not light it";
  EXPECT_FALSE(bistro->Shown()) << "the bistro's never shows";
  EXPECT_TRUE(beauty->Shown()) << "the new cat decorations light it";

  engine::Settings::Game().DeleteKey("INTERIOR_NEW_1");
  user_->SceneInfo.SetKakaoId("friend");
  router_->evt_SceneLoadingEnded.Fire();
  EXPECT_FALSE(interior->Shown()) << "in a friend's house nothing changes";
  user_->SceneInfo.SetKakaoId("me");
  router_->evt_SceneLoadingEnded.Fire();
  EXPECT_TRUE(interior->Shown());
}

}  // namespace
}  // namespace tmb::testing
