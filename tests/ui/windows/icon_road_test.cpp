/*
 * Tests how an icon reaches an image along two roads: the resources, which answer before the call
 * returns, and asset bundles, which answer only once a load has ended. The fixture resets the
 * shared icon road, game context and atlas container around each test, and can swap the bundle
 * loader for one whose callbacks it holds back. A test on the bundle road calls UseBundles first,
 * makes its requests, checks the waiting state, then calls FinishLoads and checks what was
 * applied.
 */
#include "ui/windows/framework/icon_road.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/atlas_container.h"
#include "core/icons.h"
#include "data/state/game_context_binder.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb::windows_test {
namespace {

// An icon atlas "TMB_Road" that comes only in its bundle, with the catalogue its bundle carries.
std::shared_ptr<engine::AssetBundle> RoadBundle() {
  // The two regions lie side by side, x 0 to 40 and 40 to 60, with different sizes, so a rect
  // alone tells which icon an image got.
  const std::string regions = R"({"atlases": [{"path": "UI/Atlas/Icon/TMB_Road",
      "bundleTexture": "Assets/Resources/UI/Atlas/Icon/TMB_Road.png",
      "regions": [{"name": "first", "x": 0, "y": 0, "width": 40, "height": 30},
                  {"name": "second", "x": 40, "y": 0, "width": 20, "height": 10}]}]})";
  // The names must agree across the entries: "bundleTexture" in the regions is the asset name that
  // the catalogue maps to the texture's json.
  return engine::AssetBundle::LoadFromMemory(engine::BundleArchive::Write(
      {{"catalogue.json", R"({"format": 1, "name": "UI_Atlas_Icon_TMB_Road", "assets": {
          "tmb-native-atlas-regions": "tmb-native-atlas-regions.json",
          "Assets/Resources/UI/Atlas/Icon/TMB_Road.png": "UI/Atlas/Icon/TMB_Road.asset.json"}})"},
       {"tmb-native-atlas-regions.json", regions},
       {"UI/Atlas/Icon/TMB_Road.asset.json", R"({"type": "texture", "width": 64, "height": 32})"}}));
}

class IconRoad : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    TMBIconRoad::ResetForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBSeamRegistry::Clear("TMBGlobalAtlasContainer.");
    // Filled after the Clear above, which would otherwise empty these readers again.
    TMBGlobalAtlasContainer::readResourceIcons.Fill(
        [](const std::string& atlas) { return TMBNativeAtlas::ReadResourceIcons(atlas); });
    TMBGlobalAtlasContainer::readBundleIcons.Fill(
        [](const std::shared_ptr<engine::AssetBundle>& b, const std::string& atlas) {
          return TMBNativeAtlas::ReadBundleIcons(b, atlas);
        });
    // A failure here ends SetUp before canvas_ is set; the test body is then skipped, while
    // TearDown still runs.
    ASSERT_NE(TMBGameContextBinder::instance()->atlasContainer(), nullptr);
    canvas_ = TMBKilnUI::Rect(rt.CreateObject("Canvas"), "Card", {0, 0}, {400, 400});
  }
  void TearDown() override {
    // Both overrides hold lambdas that capture this fixture, so they end before anything else is
    // taken down.
    loads_.reset();
    loaded_.reset();
    TMBAssetSources::isUseAssetBundleForEditor = false;
    TMBSeamRegistry::Clear("TMBGlobalAtlasContainer.");
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBIconRoad::ResetForTesting();
    engine::AssetBundle::UnloadAll(true);
    WindowTest::TearDown();
  }
  // The bundle road, whose bundle loads end when the test says so.
  void UseBundles() {
    TMBAssetSources::isUseAssetBundleForEditor = true;
    // The callback is kept instead of called, so a request stays pending until FinishLoads.
    loads_.emplace(TMBAssetSources::loadBundle, [this](const std::string& name, std::function<void()> done) {
      asked_.push_back(name);
      pending_.push_back(std::move(done));
    });
    // This hands out the bundle from the start, so it is the unfinished load that holds an icon
    // back, not this lookup. Any other name gets null, as for an atlas that has no bundle.
    loaded_.emplace(TMBAssetSources::loadedBundle, [this](std::string_view name) {
      return name == "UI_Atlas_Icon_TMB_Road" ? bundle_ : nullptr;
    });
  }
  void FinishLoads() {
    // The list is moved out first because a callback may ask for another load, which would grow
    // pending_ during the loop. Such a load waits for the next FinishLoads.
    auto pending = std::move(pending_);
    for (auto& done : pending) done();
  }
  engine::ui::Image* NewImage(const std::string& name) {
    return TMBKilnUI::Image(TMBKilnUI::Rect(&canvas_->object(), name, {5, 6}, {10, 10}), nullptr,
                            engine::Color::white(), false);
  }
  // A null image or one without a sprite gives an empty rect, so a comparison with a real icon's
  // rect fails instead of crashing.
  static engine::Rect RectOf(const engine::ui::Image* image) {
    return image && image->sprite() ? image->sprite()->rect() : engine::Rect{};
  }

  engine::ui::RectTransform* canvas_ = nullptr;
  std::shared_ptr<engine::AssetBundle> bundle_ = RoadBundle();
  std::vector<std::string> asked_;
  std::vector<std::function<void()>> pending_;
  // Optional, so that the overrides start only in UseBundles; tests that don't call it keep the
  // loader as it was.
  std::optional<decltype(TMBAssetSources::loadBundle)::Override> loads_;
  std::optional<decltype(TMBAssetSources::loadedBundle)::Override> loaded_;
};

// A full path is not prefixed a second time, and an empty name gives an empty key but still the
// bare folder as its path.
TEST_F(IconRoad, EitherFormOfAnAtlasNameGivesTheOther) {
  struct Case {
    std::string given, key, path;
  };
  const std::vector<Case> cases = {
      {"TMB_ProductIcon", "TMB_ProductIcon", "UI/Atlas/Icon/TMB_ProductIcon"},
      {"UI/Atlas/Icon/TMB_ProductIcon", "TMB_ProductIcon", "UI/Atlas/Icon/TMB_ProductIcon"},
      {"", "", "UI/Atlas/Icon/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TMBIconRoad::Key(c.given), c.key) << c.given;
    EXPECT_EQ(TMBIconRoad::Path(c.given), c.path) << c.given;
  }
}

// On the resources road the icon is on the image before the call returns, whichever form names the
// atlas; an icon the atlas lacks, or no name, leaves the image cleared and off.
TEST_F(IconRoad, TheResourcesAnswerAtOnceInEitherForm) {
  ASSERT_NE(TMBNativeAtlas::FindAtlas("UI/Atlas/Icon/TMB_Emoticon"), nullptr);
  // This sprite is made separately from the one shown, so the checks below compare texture and
  // rect, not sprite pointers.
  const auto expected = TMBNativeAtlas::CreateIcon("TMB_Emoticon", "Emo_Gem");
  ASSERT_NE(expected, nullptr);
  for (const std::string atlas : {"TMB_Emoticon", "UI/Atlas/Icon/TMB_Emoticon"}) {
    engine::ui::Image* image = NewImage("Icon");
    TMBIconRoad::Show(image, atlas, "Emo_Gem", true);
    EXPECT_TRUE(image->enabled()) << atlas;
    EXPECT_EQ(image->sprite()->texture(), expected->texture()) << atlas;
    EXPECT_EQ(RectOf(image), expected->rect()) << atlas;
    EXPECT_EQ(engine::ui::RectTransform::Of(image->object())->size_delta(),
              (engine::Vector2{expected->rect().width, expected->rect().height}))
        << "at its native size";
    EXPECT_EQ(TMBIconRoad::Pending(), 0u);
  }
  engine::ui::Image* image = NewImage("Icon");
  // A valid icon goes on first, so the null sprite afterwards proves that it was cleared and not
  // just never set.
  TMBIconRoad::Show(image, "TMB_Emoticon", "Emo_Gem");
  TMBIconRoad::Show(image, "TMB_Emoticon", "NoSuchIcon");
  EXPECT_EQ(image->sprite(), nullptr);
  EXPECT_FALSE(image->enabled());
  TMBIconRoad::Show(image, "TMB_Emoticon", "Emo_Gem");
  TMBIconRoad::Show(image, "TMB_Emoticon", "");
  EXPECT_EQ(image->sprite(), nullptr);
  EXPECT_FALSE(image->enabled());
}

// On the bundle road the resources are not asked: the atlas's bundle is, through the atlas container,
// and the icon comes when the bundle has loaded. Only the latest request of an image is served.
TEST_F(IconRoad, OnTheBundleRoadTheAtlasContainerAnswersAndOnlyTheLatestRequestIsServed) {
  UseBundles();
  engine::ui::Image* image = NewImage("Icon");
  engine::ui::Image* other = NewImage("Other");
  TMBIconRoad::Show(image, "UI/Atlas/Icon/TMB_Road", "first", false);
  TMBIconRoad::Show(other, "TMB_Road", "first", false);
  // This replaces the image's first request, so three calls leave two pending, one for each image.
  TMBIconRoad::Show(image, "TMB_Road", "second", false);
  EXPECT_EQ(image->sprite(), nullptr);
  EXPECT_FALSE(image->enabled());
  ASSERT_EQ(asked_, (std::vector<std::string>{"UI_Atlas_Icon_TMB_Road"})) << "one load serves every asker";
  EXPECT_EQ(TMBIconRoad::Pending(), 2u);
  FinishLoads();
  EXPECT_EQ(TMBIconRoad::Pending(), 0u);
  EXPECT_TRUE(image->enabled());
  // Regions count y from the top and sprite rects from the bottom: in the texture of height 32,
  // "second" gives 32 - 0 - 10 = 22, and "first" below gives 32 - 0 - 30 = 2.
  EXPECT_EQ(RectOf(image), (engine::Rect{40, 22, 20, 10})) << "the newer request's icon";
  EXPECT_EQ(RectOf(other), (engine::Rect{0, 2, 40, 30}));

  // Loaded, the atlas answers at once; the resources are still not asked on this road.
  TMBIconRoad::Show(image, "TMB_Road", "first", false);
  EXPECT_EQ(RectOf(image), (engine::Rect{0, 2, 40, 30}));
  // The image still shows "first" here, so the null sprite checked next also shows that a new
  // request clears the old icon while it waits.
  TMBIconRoad::Show(image, "TMB_Emoticon", "Emo_Gem", false);
  EXPECT_EQ(image->sprite(), nullptr) << "the emoticon atlas has no bundle here";
  FinishLoads();
  EXPECT_NE(image->sprite(), nullptr) << "the container falls back on the resources' source";
}

// Covers three ways for a request to end early: its image is destroyed, it is dropped, or a later
// Show with an empty name replaces it.
TEST_F(IconRoad, AnAnswerForAnAskerGoneDroppedOrClearedSinceIsNotApplied) {
  UseBundles();
  engine::ui::Image* gone = NewImage("Gone");
  engine::ui::Image* dropped = NewImage("Dropped");
  engine::ui::Image* cleared = NewImage("Cleared");
  int applied = 0;
  TMBIconRoad::Ask(gone, "TMB_Road", "first", [&applied](const TMBIconRoad::SpritePtr&) { ++applied; });
  TMBIconRoad::Ask(dropped, "TMB_Road", "first", [&applied](const TMBIconRoad::SpritePtr&) { ++applied; });
  TMBIconRoad::Show(cleared, "TMB_Road", "first", false);
  TMBIconRoad::Show(cleared, "TMB_Road", "", false);
  EXPECT_TRUE(TMBIconRoad::Asking(gone));
  TMBIconRoad::Drop(dropped);
  EXPECT_FALSE(TMBIconRoad::Asking(dropped));
  gone->object().Destroy();
  Step();
  // Checked before FinishLoads: the requests are already forgotten although the load's callback is
  // still held.
  EXPECT_EQ(TMBIconRoad::Pending(), 0u) << "nobody alive waits";
  // The held callback runs now, with no one left to serve, and must touch neither the counter nor
  // the cleared image.
  FinishLoads();
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(cleared->sprite(), nullptr);
  EXPECT_FALSE(cleared->enabled());
}

// The lower layers' seam goes the same road.
TEST_F(IconRoad, TheSeamOfTheLowerLayersIsTheRoad) {
  // Has to come before the TMBIcons calls, which reach the road through what it installs.
  TMBIconRoad::Install();
  engine::ui::Image* image = NewImage("Icon");
  TMBIcons::show(image, "UI/Atlas/Icon/TMB_Emoticon", "Emo_Heart", false);
  EXPECT_TRUE(image->enabled());
  EXPECT_EQ(RectOf(image), TMBNativeAtlas::CreateIcon("TMB_Emoticon", "Emo_Heart")->rect());
  TMBIconRoad::SpritePtr asked;
  // Without UseBundles the resources answer, so the callback has run by the time ask returns and
  // the sprite can be checked straight away.
  TMBIcons::ask(image, "TMB_Emoticon", "Emo_Bell", [&asked](const TMBIconRoad::SpritePtr& s) { asked = s; });
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->rect(), TMBNativeAtlas::CreateIcon("TMB_Emoticon", "Emo_Bell")->rect());
  // The fixture's own Clear calls cover only the "TMBGlobalAtlasContainer." seams, so these two
  // are emptied here.
  TMBIcons::ask.Clear();
  TMBIcons::show.Clear();
}

}  // namespace
}  // namespace tmb::windows_test
