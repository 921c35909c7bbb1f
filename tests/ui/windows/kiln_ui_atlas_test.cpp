/*
 * Exercises the static helpers that windows build their UI from: text conversion, modal canvas
 * bookkeeping, cutting sprites out of a texture, and the atlas catalogue that names such cuts.
 * KilnUI and Atlas are two names for one fixture, so both suites get the same set-up. The
 * catalogue is read on the first real look-up, so tests that need their own write its JSON and the
 * texture's description before asking for a sprite. Sprites then pass through Rect and Image into
 * a scene object, where position, size and image type are read back.
 */
#include <memory>
#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/ui/windows/window_fixture.h"

namespace tmb::windows_test {
namespace {

using KilnUI = WindowTest;
using Atlas = WindowTest;

// A colour opens only on exactly six hex digits in either case, so the five- and seven-digit forms
// stay as literal text. A [-] with nothing open is dropped, and colours still open at the end are
// closed there.
TEST_F(KilnUI, ColorMarkupBecomesLabelTags) {
  struct Case {
    std::string in, out;
  };
  // In the nested row two colours open and one [-] closes the inner after x, so the missing
  // </color> is added after y. Tags already in the text pass through and are not balanced: <b>
  // stays open in the last row.
  const Case cases[] = {
      {"[ff0000]red[-] and [00FF00]green", "<color=#ff0000>red</color> and <color=#00FF00>green</color>"},
      {"a[-]b", "ab"},
      {"[fffff]five[ffffff0]seven", "[fffff]five[ffffff0]seven"},
      {"", ""},
      {"[111111][222222]x[-]y", "<color=#111111><color=#222222>x</color>y</color>"},
      {"<b>[abcdef]k", "<b><color=#abcdef>k</color>"},
  };
  for (const Case& c : cases) EXPECT_EQ(TMBKilnUI::ConvertColorMarkup(c.in), c.out) << c.in;
}

TEST_F(KilnUI, PreprocessorKeepsWordsTogether) {
  EXPECT_EQ(TMBKilnUI::PreprocessText("고양이 집  좋아"),
            "<nobr>고양이</nobr> <nobr>집</nobr>  <nobr>좋아</nobr>");
  EXPECT_EQ(TMBKilnUI::PreprocessText(""), "");
  // Each kind of ASCII whitespace ends a word and is copied unchanged outside the tags. Leading,
  // trailing and repeated whitespace produces no empty <nobr> pair.
  EXPECT_EQ(TMBKilnUI::PreprocessText("\ta\r\nb\v\fc "),
            "\t<nobr>a</nobr>\r\n<nobr>b</nobr>\v\f<nobr>c</nobr> ");
  // A word far longer than any line is wrapped whole, without running out of stack.
  const std::string word(200000, 'x');
  EXPECT_EQ(TMBKilnUI::PreprocessText(word + " y"), "<nobr>" + word + "</nobr> <nobr>y</nobr>");
}

TEST_F(KilnUI, ModalSortingOrdersAndInputBlocking) {
  auto* canvasA = TMBKilnUI::CreateModal("A")->object().GetComponent<engine::ui::Canvas>();
  auto* canvasB = TMBKilnUI::CreateModal("B")->object().GetComponent<engine::ui::Canvas>();
  engine::SceneObject* ownerA = rt.CreateObject("ownerA");
  engine::SceneObject* ownerB = rt.CreateObject("ownerB");
  engine::SceneObject* stranger = rt.CreateObject("stranger");
  // Creating modal canvases does not block input yet; registering them with BeginModal does.
  EXPECT_FALSE(TMBKilnUI::BlocksZuroveInput());

  TMBKilnUI::BeginModal(ownerA, canvasA);
  TMBKilnUI::BeginModal(ownerB, canvasB);
  EXPECT_EQ(canvasA->sorting_order(), 100);
  EXPECT_EQ(canvasB->sorting_order(), 101);
  TMBKilnUI::BeginModal(ownerA, canvasB);  // already registered: keeps its order
  EXPECT_EQ(canvasB->sorting_order(), 101);
  EXPECT_NE(rt.Find("KilnUIEventSystem"), nullptr);

  // An owner that opened nothing ends nothing, so both modals stay registered and input stays
  // blocked.
  TMBKilnUI::EndModal(stranger);
  EXPECT_TRUE(TMBKilnUI::BlocksZuroveInput());
  TMBKilnUI::EndModal(ownerA);
  TMBKilnUI::EndModal(ownerB);
  EXPECT_TRUE(TMBKilnUI::BlocksZuroveInput());  // the frame of the last close
  // The block outlasts the last EndModal until a frame has passed, so the press that closed the
  // modal finds input still blocked in that frame.
  Step();
  EXPECT_FALSE(TMBKilnUI::BlocksZuroveInput());

  // A counter that ran on would give this third registration 102; it restarts once no modal is
  // left.
  TMBKilnUI::BeginModal(ownerB, canvasA);
  EXPECT_EQ(canvasA->sorting_order(), 100);  // numbering starts again
}

TEST_F(KilnUI, SliceCutsFromTheTopAndRefusesOutOfRange) {
  auto texture = std::make_shared<engine::Texture>(256, 256);
  // A cut must lie wholly inside the texture: 200 + 64 = 264 and 240 + 32 = 272 both pass 256, so
  // each gives null instead of a clipped sprite.
  EXPECT_EQ(TMBKilnUI::Slice(texture, 200, 0, 64, 32), nullptr);
  EXPECT_EQ(TMBKilnUI::Slice(texture, 0, 240, 16, 32), nullptr);
  EXPECT_EQ(TMBKilnUI::Slice(nullptr, 0, 0, 1, 1), nullptr);
  auto s = TMBKilnUI::Slice(texture, 10, 0, 64, 32, {1, 2, 3, 4});
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->rect().x, 10);
  // The y argument counts down from the top edge while the sprite's rect counts up from the
  // bottom: 256 - 0 - 32 = 224.
  EXPECT_FLOAT_EQ(s->rect().y, 224);
  EXPECT_FLOAT_EQ(s->rect().height, 32);

  auto* rect = TMBKilnUI::Rect(rt.CreateObject("p"), "img", {0, 0}, {10, 10});
  // The sprite's border decides the image type: this cut has none and is drawn simple, while s
  // carries {1, 2, 3, 4} and is sliced.
  EXPECT_EQ(
      TMBKilnUI::Image(rect, TMBKilnUI::Slice(texture, 0, 0, 8, 8), engine::Color::white(), false)->type(),
      engine::ui::ImageType::kSimple);
  auto* rect2 = TMBKilnUI::Rect(rt.CreateObject("q"), "img", {0, 0}, {10, 10});
  EXPECT_EQ(TMBKilnUI::Image(rect2, s, engine::Color::white(), false)->type(),
            engine::ui::ImageType::kSliced);
}

// ---- atlas catalogue ----

TEST_F(Atlas, CatalogueParsingKeepsWhatItUnderstands) {
  auto parsed = TMBNativeAtlas::ParseCatalog(R"({"atlases": [
      {"path": "UI/Atlas/A", "texture": "T", "extra": 1, "regions": [
        {"name": "r", "x": 1, "y": 2, "width": 3, "height": 4, "padding": [1, 2, 3, 4]},
        {"name": "short", "padding": [1, 2]},
        {"name": "wrong", "x": "7", "width": 99999999999}]},
      {"path": "UI/Atlas/A", "texture": "Second"}]})");
  ASSERT_TRUE(parsed);
  // Parsing keeps both entries with the same path; the choice between them is made later, at
  // look-up.
  ASSERT_EQ(parsed->size(), 2u);
  const auto& regions = (*parsed)[0].regions;
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[0].padding, (std::array<int32_t, 4>{1, 2, 3, 4}));
  // Padding counts only as a full set of four numbers; the two given here are not used in part.
  EXPECT_EQ(regions[1].padding, (std::array<int32_t, 4>{0, 0, 0, 0}));
  // A value of the wrong kind, or one beyond 32 bits, becomes 0 while its region is kept.
  // 99999999999 is neither cut down nor wrapped.
  EXPECT_EQ(regions[2].x, 0);
  EXPECT_EQ(regions[2].width, 0);
  // Without an array under "atlases" the whole parse fails, unlike a bad field inside a region.
  EXPECT_FALSE(TMBNativeAtlas::ParseCatalog("{}"));
  EXPECT_FALSE(TMBNativeAtlas::ParseCatalog("not json"));
  EXPECT_FALSE(TMBNativeAtlas::ParseCatalog(R"({"atlases": 3})"));

  // Of two atlases with one path the first stays.
  WriteResource("UI/NativeAtlasRegions.json", R"({"atlases": [
      {"path": "UI/Atlas/A", "texture": "UI/Atlas/TexA", "regions": [{"name": "r", "width": 8, "height": 8}]},
      {"path": "UI/Atlas/A", "texture": "UI/Atlas/TexB", "regions": []}]})");
  WriteResource("UI/Atlas/TexA.asset.json", R"({"type": "texture", "width": 64, "height": 64})");
  // Only the first entry has region "r", so a sprite here proves that the second did not replace
  // it.
  EXPECT_NE(TMBNativeAtlas::CreateSprite("UI/Atlas/A", "r", false), nullptr);
}

TEST_F(Atlas, SpriteLookUps) {
  EXPECT_EQ(TMBNativeAtlas::CreateSprite("UI/Atlas/TMB_PopUp", "", false), nullptr);
  EXPECT_FALSE(TMBNativeAtlas::CatalogLoaded());  // an empty name does not load the catalogue

  struct Case {
    std::string path, name;
    bool sliced, found;
    float x, y, w, h, borderLeft;
  };
  // The test writes no catalogue itself, so these figures follow the one already among the
  // resources and must change with it. The first two rows differ only in the sliced flag: the
  // border of 40 is handed over only when slicing is asked for.
  const Case cases[] = {
      {"UI/Atlas/TMB_PopUp", "PopUp_Bg01", true, true, 0, 128, 128, 128, 40},
      {"UI/Atlas/TMB_PopUp", "PopUp_Bg01", false, true, 0, 128, 128, 128, 0},
      {"UI/Atlas/TMB_PopUp", "PopUp_Btn01_disable", false, true, 128, 160, 96, 48, 0},
      {"UI/Atlas/TMB_PopUp", "popup_bg01", false, false, 0, 0, 0, 0, 0},  // names compare exactly
      {"UI/Atlas/tmb_popup", "PopUp_Bg01", false, false, 0, 0, 0, 0, 0},
      {"UI/Atlas/TMB_PopUp", "PopUp_Close_touch", false, true, 64, 0, 60, 60, 0},  // the header close sprite
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.name);
    auto s = TMBNativeAtlas::CreateSprite(c.path, c.name, c.sliced);
    ASSERT_EQ(s != nullptr, c.found);
    if (!s) continue;
    EXPECT_FLOAT_EQ(s->rect().x, c.x);
    EXPECT_FLOAT_EQ(s->rect().y, c.y);
    EXPECT_FLOAT_EQ(s->rect().width, c.w);
    EXPECT_FLOAT_EQ(s->rect().height, c.h);
    EXPECT_FLOAT_EQ(s->border().x, c.borderLeft);
  }
  // Each call makes a new sprite over the shared texture.
  auto a = TMBNativeAtlas::CreateSprite("UI/Atlas/TMB_PopUp", "PopUp_Bg01", false);
  auto b = TMBNativeAtlas::CreateSprite("UI/Atlas/TMB_PopUp", "PopUp_Bg01", false);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->texture(), b->texture());
}

TEST_F(Atlas, IconsComeFromIconAtlasesUnlessBundlesServe) {
  WriteResource("UI/NativeAtlasRegions.json", R"({"atlases": [
      {"path": "UI/Atlas/Icon/TMB_Item", "texture": "UI/Atlas/Icon/ItemTex", "regions": [{"name": "cat", "width": 8, "height": 8}]}]})");
  WriteResource("UI/Atlas/Icon/ItemTex.asset.json", R"({"type": "texture", "width": 64, "height": 64})");
  // The short name is looked up under UI/Atlas/Icon/, so "TMB_Item" finds the path written above.
  EXPECT_NE(TMBNativeAtlas::CreateIcon("TMB_Item", "cat"), nullptr);
  EXPECT_EQ(TMBNativeAtlas::CreateIcon("", "cat"), nullptr);
  // The result is a function from icon name to sprite, and an empty one for an atlas the catalogue
  // lacks.
  ASSERT_TRUE(TMBNativeAtlas::ReadResourceIcons("TMB_Item"));
  EXPECT_NE(TMBNativeAtlas::ReadResourceIcons("TMB_Item")("cat"), nullptr);
  EXPECT_FALSE(TMBNativeAtlas::ReadResourceIcons("Missing"));
  // The flag is static, so it is put back below; left on, it could change what later tests see.
  TMBAssetSources::isUseAssetBundleForEditor = true;
  EXPECT_EQ(TMBNativeAtlas::CreateIcon("TMB_Item", "cat"), nullptr);
  TMBAssetSources::isUseAssetBundleForEditor = false;
}

TEST_F(Atlas, TrimmedSpritesArePlacedWhereTheUntrimmedPictureStands) {
  WriteResource("UI/NativeAtlasRegions.json", R"({"atlases": [
      {"path": "UI/Atlas/P", "texture": "UI/Atlas/PT", "regions": [
        {"name": "side", "width": 50, "height": 50, "padding": [2, 0, 3, 0]},
        {"name": "odd", "width": 51, "height": 50, "padding": [2, 0, 2, 0]},
        {"name": "even", "width": 45, "height": 45, "padding": [5, 5, 5, 5]}]}]})");
  WriteResource("UI/Atlas/PT.asset.json", R"({"type": "texture", "width": 256, "height": 256})");
  // Each image starts at (10, 10), so a shift shows as a difference from 10.
  auto image = [&](const std::string& region, engine::Vector2 size) {
    auto* rect = TMBKilnUI::Rect(rt.CreateObject("host"), "img", {10, 10}, size);
    auto* img = TMBKilnUI::Image(rect, TMBNativeAtlas::CreateSprite("UI/Atlas/P", region, false),
                                 engine::Color::white(), false);
    return std::make_pair(rect, img);
  };

  auto [r1, i1] = image("side", {1, 1});
  TMBNativeAtlas::ApplyOriginalSpriteSize(i1, "UI/Atlas/P", "side", {10, 10}, false);
  // Padding entries 0 and 2 are the left and right trims. The picture moves by half their
  // difference, (2 - 3) / 2 = -0.5, and takes the region's own width of 50.
  EXPECT_FLOAT_EQ(r1->anchored_position().x, 10 - 0.5f);
  EXPECT_FLOAT_EQ(r1->size_delta().x, 50);

  auto [r2, i2] = image("odd", {1, 1});  // untrimmed width 55
  TMBNativeAtlas::ApplyOriginalSpriteSize(i2, "UI/Atlas/P", "odd", {0, 0}, true);
  // 51 + 2 + 2 = 55 is odd, so the width drops to 50 and is scaled by 56 / 55, giving about 50.9.
  EXPECT_FLOAT_EQ(r2->size_delta().x, 56.0f / 55.0f * 50);

  auto [r3, i3] = image("even", {110, 110});  // untrimmed 55 x 55, k = 2
  TMBNativeAtlas::ApplyOriginalFixedSpritePadding(i3, "UI/Atlas/P", "even");
  // The trims of 5 + 5 and one further pixel make 11, times k = 22. The extra pixel comes off the
  // right, which moves the centre left by half of 2.
  EXPECT_FLOAT_EQ(r3->size_delta().x, 110 - 22);
  EXPECT_FLOAT_EQ(r3->anchored_position().x, 10 - 1);

  auto [r4, i4] = image("missing", {30, 30});
  TMBNativeAtlas::ApplyOriginalFixedSpritePadding(i4, "UI/Atlas/P", "missing");
  // An unknown region leaves both size and position untouched.
  EXPECT_FLOAT_EQ(r4->size_delta().x, 30);
  EXPECT_FLOAT_EQ(r4->anchored_position().x, 10);
}

// A catalogue comes from the resources or a downloaded bundle: its figures may be any 32-bit value,
// and what they add up to is worked out past 32 bits, never wrapped.
TEST_F(Atlas, RegionFiguresNear32BitsAreNotWrapped) {
  auto texture = std::make_shared<engine::Texture>(256, 256);
  // 2147483000 + 1000 exceeds 2147483647; wrapped to a negative number it would pass a check
  // against 256.
  EXPECT_EQ(TMBKilnUI::Slice(texture, 2147483000, 0, 1000, 8), nullptr) << "far right of the texture";
  EXPECT_EQ(TMBKilnUI::Slice(texture, 0, 2147483000, 8, 1000), nullptr) << "far above it";
  WriteResource("UI/NativeAtlasRegions.json", R"({"atlases": [
      {"path": "UI/Atlas/P", "texture": "UI/Atlas/PT", "regions": [
        {"name": "wide", "width": 2147483647, "height": 2},
        {"name": "padded", "width": 2147483647, "height": 2, "padding": [2147483647, 0, 0, 0]}]}]})");
  WriteResource("UI/Atlas/PT.asset.json", R"({"type": "texture", "width": 256, "height": 256})");
  // The region is too wide to cut, yet its figures stay in the catalogue, so the size helpers
  // below still work from them on images without a sprite.
  EXPECT_EQ(TMBNativeAtlas::CreateSprite("UI/Atlas/P", "wide", false), nullptr);
  auto* rect = TMBKilnUI::Rect(rt.CreateObject("host"), "img", {0, 0}, {1, 1});
  auto* img = TMBKilnUI::Image(rect, nullptr, engine::Color::white(), false);
  // Odd untrimmed width: the pixel-perfect size takes one pixel off and scales by (w + 1) / w.
  TMBNativeAtlas::ApplyOriginalSpriteSize(img, "UI/Atlas/P", "wide", {0, 0}, true);
  EXPECT_GT(rect->size_delta().x, 2.0e9f);
  auto* fixedRect = TMBKilnUI::Rect(rt.CreateObject("host2"), "img", {0, 0}, {100, 100});
  auto* fixed = TMBKilnUI::Image(fixedRect, nullptr, engine::Color::white(), false);
  // Untrimmed width is 2147483647 * 2 = 4294967294, which would wrap to -2 in 32 bits.
  TMBNativeAtlas::ApplyOriginalFixedSpritePadding(fixed, "UI/Atlas/P", "padded");
  // Half of the untrimmed width is padding: half the size goes, the padding is not skipped.
  EXPECT_NEAR(fixedRect->size_delta().x, 50, 0.01);
}

}  // namespace
}  // namespace tmb::windows_test
