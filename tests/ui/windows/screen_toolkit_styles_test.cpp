// The toolkit's shared label styles (outline, underlay), its horizontal list with edge fades, icon
// atlases that come in bundles, the switch for houses of non-player characters, the cats' paged
// speech balloon and the shop sets' order.

#include <memory>
#include <string>
#include <vector>

#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/shop_tables.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/media/animation.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/support/media_bundle_builder.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/hud/navigation.h"
#include "ui/hud/paged_label.h"
#include "ui/windows/framework/npc_scene_switcher.h"

namespace tmb::windows_test {
namespace {

namespace ui = engine::ui;
using engine::SceneObject;

// Adds one label helper to the shared window fixture; the runtime, the binder and the reset of the
// toolkit's static state come from WindowTest.
class ScreenToolkit : public WindowTest {
 protected:
  // Makes a new Canvas object on each call, so two labels have different parents and can share a
  // material only through the toolkit, not through a common parent.
  ui::Text* Label(const std::string& name) {
    ui::RectTransform* r = TMBKilnUI::Rect(rt.CreateObject("Canvas"), name, {0, 0}, {100, 30});
    return TMBKilnUI::Text(r, ui::Font::Default(), "x", 20, engine::Color::white(),
                           ui::TextAnchor::kMiddleCenter);
  }
};

TEST_F(ScreenToolkit, OutlinesAndUnderlaysAreMadeOncePerStyleAndStack) {
  ui::Text* a = Label("A");
  ui::Text* b = Label("B");
  ASSERT_NE(a->font(), nullptr);
  const engine::Color red{0.7f, 0, 0, 1};
  TMBKilnUI::ApplyTextOutline(a, red, 0.2f);
  TMBKilnUI::ApplyTextOutline(b, red, 0.2f);
  ASSERT_NE(a->material(), nullptr);
  EXPECT_EQ(a->material(), b->material());  // one material for one style: the labels batch
  // The styled material must be a separate object. Writing the outline into the font's own
  // material would change every label that draws with it.
  EXPECT_NE(a->material(), a->font()->material());
  EXPECT_FLOAT_EQ(a->material()->GetFloat(ui::Font::kOutlineWidth), 0.2f);
  // The one width argument feeds two floats, the outline width and the face dilation, so both read
  // 0.2.
  EXPECT_FLOAT_EQ(a->material()->GetFloat(ui::Font::kFaceDilate), 0.2f);
  EXPECT_TRUE(a->material()->IsKeywordEnabled(ui::Font::kOutlineOn));
  // Kept to tell a reused material from a new one by pointer in the steps below.
  const auto outlined = a->material();
  // An underlay on top keeps the outline; another width is another material.
  TMBKilnUI::ApplyTextUnderlay(a, {0, 0, 0, 1}, {0.385f, -0.385f});
  // The shared outlined material must not be edited in place, since label b still uses it. The
  // underlay therefore needs a material of its own, with both keywords on.
  EXPECT_NE(a->material(), outlined);
  EXPECT_TRUE(a->material()->IsKeywordEnabled(ui::Font::kOutlineOn));
  EXPECT_TRUE(a->material()->IsKeywordEnabled(ui::Font::kUnderlayOn));
  EXPECT_FLOAT_EQ(a->material()->GetFloat(ui::Font::kUnderlayOffsetY), -0.385f);
  // The outline starts again from the font's material, not from the label's underlaid one.
  TMBKilnUI::ApplyTextOutline(a, red, 0.2f);
  // The same colour and width on the same base find the first material again, so the pointer
  // matches and the underlay is gone from label a.
  EXPECT_EQ(a->material(), outlined);
  TMBKilnUI::ApplyTextOutline(b, red, 0.3f);
  EXPECT_NE(b->material(), outlined);
  // A fully transparent underlay changes nothing.
  const size_t made = TMBKilnUI::StyledMaterialCount();
  // The count was read after b got its 0.3 outline, so a material made by this call would show as
  // a difference. Only the alpha of 0 makes it a no-op; the offset is not zero.
  TMBKilnUI::ApplyTextUnderlay(b, {1, 1, 1, 0}, {1, 1});
  EXPECT_EQ(TMBKilnUI::StyledMaterialCount(), made);
  EXPECT_FALSE(b->material()->IsKeywordEnabled(ui::Font::kUnderlayOn));
}

TEST_F(ScreenToolkit, ALabelWithoutOutlineFeaturesStaysUnstyled) {
  ui::Text* a = Label("A");
  // A font stub with fixed answers: each character is 10 wide and reported as present.
  struct PlainFont : ui::Font {
    ui::FaceInfo info;
    const ui::FaceInfo& face_info() const override { return info; }
    float Advance(char32_t, bool) const override { return 10; }
    bool HasCharacter(char32_t) const override { return true; }
  };
  auto plain = std::make_shared<PlainFont>();
  // The font does get a material, though a bare one, so the labels stay unstyled for want of the
  // outline feature and not for want of a material.
  plain->set_material(std::make_shared<engine::Material>());
  a->set_font(plain);
  TMBKilnUI::ApplyTextOutline(a, {1, 0, 0, 1}, 0.1f);
  TMBKilnUI::ApplyTextUnderlay(a, {1, 0, 0, 1}, {1, 1});
  // Null means that neither call assigned a material of its own to the label.
  EXPECT_EQ(a->material(), nullptr);
}

TEST_F(ScreenToolkit, HorizontalListFadesShowWhereContentLiesBeyondTheViewport) {
  ui::RectTransform* canvas = TMBKilnUI::CreateModal("Lists");
  ui::ScrollRect* list = TMBKilnUI::HorizontalList(canvas, 300, 100);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->horizontal());
  EXPECT_FALSE(list->vertical());
  EXPECT_EQ(list->viewport()->object().name(), "Viewport");
  EXPECT_EQ(list->content()->object().name(), "Content");
  EXPECT_EQ(TMBKilnUI::BindListFades(list), nullptr);  // no fades object yet
  // The fades are found by name: ListScrollFades under the viewport, with children named after the
  // sides. No Bottom is made here, so binding has to cope with a missing side.
  SceneObject* fades = rt.CreateObject("ListScrollFades", &list->viewport()->object());
  for (const char* side : {"Left", "Right", "Top"}) rt.CreateObject(side, fades);
  auto refresh = TMBKilnUI::BindListFades(list);
  ASSERT_NE(refresh, nullptr);
  EXPECT_FALSE(fades->FindChild("Right")->active_self());  // content as wide as the viewport
  // Content 600 wide in a viewport of 300 leaves 300 hidden. At position 0 all of it lies to the
  // right, so only the Right fade shows; Top stays off, as the content is no higher than the
  // viewport.
  list->content()->set_size_delta({600, 100});
  refresh();
  EXPECT_TRUE(fades->FindChild("Right")->active_self());
  EXPECT_FALSE(fades->FindChild("Left")->active_self());
  EXPECT_FALSE(fades->FindChild("Top")->active_self());
  // Moved left by 200, the content hides 200 on the left and 600 - 300 - 200 = 100 on the right,
  // so both fades show.
  list->content()->set_anchored_position({-200, 0});
  refresh();
  EXPECT_TRUE(fades->FindChild("Left")->active_self());
  EXPECT_TRUE(fades->FindChild("Right")->active_self());
  // At -300 nothing is left on the right, 600 - 300 - 300 = 0, and that fade goes off. This is the
  // far end of the scroll range.
  list->content()->set_anchored_position({-300, 0});
  refresh();
  EXPECT_FALSE(fades->FindChild("Right")->active_self());
}

TEST_F(ScreenToolkit, BundleIconsComeFromTheBundlesOwnCatalogue) {
  testing::MediaBundleDraft d;
  d.name = "atlas_icon_items";
  d.assets["tmb-native-atlas-regions"] = "regions.json";
  // Two entries share the Items path on purpose. The first names a texture that the bundle lacks
  // and gives Apple a width of 4, so a lookup that stopped at the first matching path would fail
  // or return 4 instead of 16.
  d.files["regions.json"] = R"({"atlases": [
      {"path": "UI/Atlas/Icon/Items", "bundleTexture": "Missing", "regions": [{"name": "Apple", "width": 4, "height": 4}]},
      {"path": "UI/Atlas/Icon/Items", "bundleTexture": "ItemsTex",
       "regions": [{"name": "Apple", "x": 8, "y": 0, "width": 16, "height": 8}]},
      {"path": "UI/Atlas/Icon/Other", "regions": []}]})";
  d.assets["ItemsTex"] = "items.asset.json";
  // The height of 32 feeds the check on y: the region starts at row 0 from the top and is 8 high,
  // so its rect, measured from the bottom, begins at 32 - 0 - 8 = 24.
  d.files["items.asset.json"] = R"({"type": "texture", "width": 64, "height": 32})";
  std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromMemory(d.Archive());
  ASSERT_NE(bundle, nullptr);
  auto source = TMBNativeAtlas::ReadBundleIcons(bundle, "Items");
  // The result is a lookup from sprite name to sprite. It tests false when no usable atlas was
  // found, so callers must check it before calling it; an unknown name in a good atlas gives null
  // instead.
  ASSERT_TRUE(source);
  auto apple = source("Apple");
  ASSERT_NE(apple, nullptr);
  EXPECT_FLOAT_EQ(apple->rect().width, 16);  // the second atlas: the first one's texture is missing
  EXPECT_FLOAT_EQ(apple->rect().y, 24);      // rows counted from the top
  EXPECT_EQ(source("Pear"), nullptr);
  EXPECT_FALSE(TMBNativeAtlas::ReadBundleIcons(bundle, "Other"));  // no bundle texture
  EXPECT_FALSE(TMBNativeAtlas::ReadBundleIcons(bundle, "None"));
  EXPECT_FALSE(TMBNativeAtlas::ReadBundleIcons(nullptr, "Items"));
  // The bundle's regions must not leak into the shared catalogue. The && asks FindAtlas only when
  // a catalogue is loaded, and either half being false passes.
  EXPECT_FALSE(TMBNativeAtlas::CatalogLoaded() && TMBNativeAtlas::FindAtlas("UI/Atlas/Icon/Items"));
  bundle->Unload(true);
}

TEST_F(ScreenToolkit, NpcHousesSwitchTheirObjects) {
  SceneObject* o = rt.CreateObject("Switcher");
  // Kept inactive until both lists are filled, because the switching happens when the object
  // becomes active.
  o->SetActive(false);
  auto* s = o->AddComponent<TMBUINpcSceneSwitcher>();
  SceneObject* npcOnly = rt.CreateObject("NpcOnly");
  SceneObject* others = rt.CreateObject("Others");
  s->activesOnTambletNpcScene = {npcOnly};
  s->inactivesOnTambletNpcScene = {others};
  // The binder of the game, with the player state.
  TMBSeamSnapshot saved("TMBGlobalBinder.");
  TMBSeamSnapshot savedAtlas("TMBGlobalAtlasContainer.");
  // The seams go in before the singleton is reset, so that the binder created by the next
  // instance() call is built with the player state and UserInfo is not null.
  InstallPlayerStateSeams();
  TMBGlobalBinder::ResetSingletonForTesting();
  TMBGlobalUserInfo* user = TMBGlobalBinder::instance()->UserInfo();
  ASSERT_NE(user, nullptr);
  struct Case {
    const char* owner;
    bool npc;
  };
  // The id "xnpcx" shows that the mark counts anywhere in the owner's id, not just at its start.
  // The owner is set before each activation, and the object is switched off again so that the next
  // case triggers a new evaluation.
  for (const Case& c : {Case{"friend_1", false}, Case{"xnpcx", true}, Case{"12345", false}}) {
    user->SceneInfo.SetKakaoId(c.owner);
    o->SetActive(true);
    EXPECT_EQ(npcOnly->active_self(), c.npc) << c.owner;
    EXPECT_EQ(others->active_self(), !c.npc) << c.owner;
    o->SetActive(false);
  }
}

TEST_F(ScreenToolkit, PagedLabelTurnsPagesOnlyOnceStarted) {
  SceneObject* o = rt.CreateObject("Balloon");
  // The label is assigned while the object is inactive, so the component is first enabled with its
  // label in place.
  o->SetActive(false);
  ui::Text* text = Label("Text");
  auto* balloon = o->AddComponent<TMBUIPagedLabel>();
  balloon->balloonLabel = text;
  o->SetActive(true);
  // Set shows the first page at once, even before the component has started, and wraps the text in
  // the balloon's colour tag.
  balloon->Set({"하나", "둘"});
  EXPECT_EQ(text->text(), "<color=#461E00>하나</color>");
  EXPECT_TRUE(balloon->Next());  // not started yet: a page exists, none turned
  EXPECT_EQ(balloon->CurrentPage(), 0);
  // The first frame starts the component; from here on Next really turns the page.
  Step();
  EXPECT_TRUE(balloon->Next());
  EXPECT_EQ(balloon->CurrentPage(), 1);
  EXPECT_EQ(text->text(), "<color=#461E00>둘</color>");
  // On the last page Next returns false and leaves both index and text alone, so a caller can take
  // false as the end of the speech.
  EXPECT_FALSE(balloon->Next());
  EXPECT_EQ(balloon->CurrentPage(), 1);
  router().evt_SceneLoadingEnded.Fire();
  EXPECT_FALSE(o->active_self());
}

TEST_F(ScreenToolkit, CatArrivalHoldsAModalUntilATapContinues) {
  SceneObject* o = rt.CreateObject("Balloon");
  auto* balloon = o->AddComponent<TMBUIPagedLabel>();
  int continued = 0;
  balloon->ShowCatArrival([&] { ++continued; });
  ui::RectTransform* overlay = balloon->ArrivalOverlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->object().name(), "CatArrivalDialogue");
  // The balloon's own object is moved under the new overlay, so the overlay is its parent and not
  // its child.
  EXPECT_EQ(o->parent(), &overlay->object());
  EXPECT_FLOAT_EQ(ui::RectTransform::Of(*o)->anchored_position().y, 90);
  // Continue is looked up as the last child, so anything added to the overlay after it would break
  // this step.
  SceneObject* cont = overlay->object().GetChild(overlay->object().child_count() - 1);
  EXPECT_EQ(cont->name(), "Continue");
  EXPECT_TRUE(TMBKilnUI::BlocksZuroveInput());
  EXPECT_EQ(overlay->object().GetComponent<ui::Canvas>()->sorting_order(), 100);
  cont->GetComponent<ui::Button>()->Press();
  EXPECT_EQ(continued, 1);
  // Disabling the balloon must release the modal, or input would stay blocked. The overlay is the
  // parent and does not go inactive with the balloon, so its canvas has to be disabled separately.
  o->SetActive(false);
  EXPECT_EQ(TMBKilnUI::OpenModalCount(), 0);
  EXPECT_FALSE(overlay->object().GetComponent<ui::Canvas>()->enabled());
}

TEST(ShopSets, SetComparerOrdersByShopOrder) {
  TMBShopSetItemData a, b, c;
  a.shop_order = 3;
  b.shop_order = 1;
  c.shop_order = 3;
  SetComparer cmp;
  EXPECT_LT(cmp.Compare(&b, &a), 0);
  EXPECT_GT(cmp.Compare(&a, &b), 0);
  EXPECT_EQ(cmp.Compare(&a, &c), 0);
  std::vector<const TMBShopSetItemData*> sets{&a, &b, &c};
  // The comparer also serves as the sort's less-than. b has order 1 and moves to the front; a and
  // c tie on 3, so the stable sort keeps a before c.
  std::stable_sort(sets.begin(), sets.end(), cmp);
  EXPECT_EQ(sets, (std::vector<const TMBShopSetItemData*>{&b, &a, &c}));
}

}  // namespace
}  // namespace tmb::windows_test
