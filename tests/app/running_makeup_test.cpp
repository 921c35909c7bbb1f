// The dress-up screen in the running client against the loopback game server: with the beauty shop
// open, 모모's menu offers dressing up; the screen shows 모모 and the decorations the player holds less
// what the other cats wear; a hat tried on changes the preview, a drag across the preview turns it,
// and apply sends the four parts, which the server keeps and 모모 then wears; another item tried on
// and reset takes the preview back to what 모모 wears.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_rotators.h"
#include "features/cat_screens/makeup_screen.h"
#include "protocol/cat.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/running_cats.h"
#include "tests/app/running_client.h"
#include "tests/app/running_driver.h"
#include "ui/hud/cat_menu.h"
#include "world/base/render_texture_cat.h"
#include "world/house/cat_actions.h"
#include "world/house/cats.h"

namespace tmb::app::testing {
namespace makeup_run {

constexpr int64_t kMomo = 903;
// The hats are looked up in the screen's list 0 and the glasses in list 1; GetDecoItemId takes the
// same numbers for the worn parts.
constexpr int32_t kRibbonHat = 1000005, kStarHat = 1000001, kGlasses = 1000002;

TMBGlobalCatContainer* MakeupCatsHeld() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

// The menu's dress-up button: the one labelled as the dress-up.
engine::SceneObject* MakeupButtonOf(TMBUICatMenu* menu) {
  // The button is found by its visible label, so a change of that wording makes the step wait in
  // vain. Hidden buttons are passed over, and a menu that is not there yet gives null like one
  // without the entry.
  if (!menu) return nullptr;
  for (const auto& b : menu->buttons) {
    engine::SceneObject* o = b.get();
    engine::SceneObject* label = o && o->active_in_hierarchy() ? o->FindChild("ButtonLabel") : nullptr;
    auto* g = label ? label->GetComponent<TMBKilnUIHudGraphic>() : nullptr;
    if (g && g->text == "꾸미기") return o;
  }
  return nullptr;
}

TEST_F(RunningClient, ACatIsDressedOnTheDressUpScreenAndTheServerKeepsWhatItWears) {
  RunningDriver run(60 * kFramesASecond);
  // Set before Run is called, so the house is built with these flags; a peer that answers with
  // other flags stops the test here.
  ASSERT_EQ(peers_->SetGameFlags("TSRB"), "TSRB");
  engine::ObjectRef<TMBCatAI> momo;
  std::string nameShown, hatCount, starCount;
  // Each flag starts at the opposite of what is expected at the end, so a step that never ran
  // cannot pass for a good result.
  bool applyAtOpen = true, applyAfterTry = false, applyAfterReset = true, resetWorked = false;
  float yawBefore = 0, yawAfter = 0;
  std::vector<int32_t> sent;
  nlohmann::json onServer;
  int32_t wornAfter = 0, previewAfterTry = 0;

  run.Add("모모 stands still and the player taps it", [&](int) {
    TMBGlobalCatContainer* cats = MakeupCatsHeld();
    momo = cats ? cats->GetCat(kMomo) : nullptr;
    // A cat without a view or in the middle of an interaction is not tapped; the step gives false
    // and looks again.
    if (!momo || !momo->ViewObject() || momo->interactionPhase != TMBCatAI::InteractionPhase::None)
      return false;
    const std::optional<engine::Vector3> p = CatMenuTapPoint(momo.get());
    if (!p) return false;
    // Finger 5 goes down here and up in the next step, so both steps must name the same finger.
    engine::Input::TouchBegin(5, {p->x, p->y});
    return true;
  });
  run.Add("and lets go", [&](int) {
    engine::Input::TouchEnd(5);
    return true;
  });
  run.Add("its menu offers dressing up", [&](int) {
    engine::SceneObject* button = MakeupButtonOf(OpenedCatMenu());
    return button && PressButton(button);
  });
  run.Add("the dress-up screen shows 모모 and what it may wear", [&](int) {
    TMBUIMakeup* screen = TMBUIMakeup::Current();
    if (!screen || !screen->object().active_in_hierarchy() || !screen->SelectedCat()) return false;
    TMBUIMakeupItemList* heads = screen->List(0);
    TMBUIMakeupItem* hat = heads ? heads->RowOf(kRibbonHat) : nullptr;
    // The ribbon hat's row is the sign that the list is filled. The labels and counts are read
    // only after it is there.
    if (!hat) return false;
    nameShown = screen->NameLabel()->text();
    applyAtOpen = screen->ApplyControl()->interactable();
    hatCount = hat->CountShown();
    TMBUIMakeupItem* star = heads->RowOf(kStarHat);
    // An empty count is the expected result, so a missing row needs a text of its own; otherwise
    // no row at all would look like one hat left.
    starCount = star ? star->CountShown() : "absent";
    // Pressed last, because the apply button's state at opening has to be read before any item is
    // tried on.
    hat->Control()->Press();
    return true;
  });
  run.Add("the hat is on the preview; the player drags across it", [&](int) {
    TMBUIMakeup* screen = TMBUIMakeup::Current();
    const TMBCatProperty* preview = screen ? screen->PreviewRecord() : nullptr;
    if (!preview || preview->GetDecoItemId(0) != kRibbonHat) return false;
    previewAfterTry = preview->GetDecoItemId(0);
    applyAfterTry = screen->ApplyControl()->interactable();
    // The angle is taken before the finger goes down, so the whole drag lies between this reading
    // and the one after release.
    yawBefore = screen->Rotator()->targetObj->transform().euler_angles().y;
    const engine::Vector2 c = ScreenCentre(screen->CatTexture()->object());
    engine::Input::TouchBegin(6, c);
    return true;
  });
  // The lambda outlives its pass through the loop, so `step` is captured by value; a reference
  // would dangle by the time the driver runs it. The four moves put the finger 30, 60, 90 and 120
  // to the right of the picture's centre, each measured from the centre and not from the move
  // before.
  for (int step = 1; step <= 4; ++step)
    run.Add("dragging", [&, step](int) {
      TMBUIMakeup* screen = TMBUIMakeup::Current();
      if (!screen) return false;
      const engine::Vector2 c = ScreenCentre(screen->CatTexture()->object());
      engine::Input::TouchMove(6, {c.x + 30.0f * step, c.y});
      return true;
    });
  run.Add("the preview has turned; apply", [&](int) {
    engine::Input::TouchEnd(6);
    TMBUIMakeup* screen = TMBUIMakeup::Current();
    if (!screen) return false;
    yawAfter = screen->Rotator()->targetObj->transform().euler_angles().y;
    screen->ApplyControl()->Press();
    return true;
  });
  run.Add("the server keeps what 모모 wears", [&](int) {
    // Both ends must have settled: the request has reached the server, and 모모's own record in the
    // client wears the hat. The request alone would not show that the client took the change over.
    const auto bodies = peers_->GameRequests(msgid::M_ReqEquipCatDecoItem);
    if (bodies.empty() || !momo || !momo->property || momo->property->GetDecoItemId(0) != kRibbonHat)
      return false;
    MsgPtr<M_ReqEquipCatDecoItem> req =
        M_ReqEquipCatDecoItem::ParseFrom(std::span<const uint8_t>(bodies.back()));
    // The order is the cat, then head, face, front and back, which the expectation below repeats
    // as 903, 1000005, 0, 0, 0. The cat's id is narrowed to fit the vector, which 903 does without
    // loss.
    if (req) sent = {static_cast<int32_t>(req->Cguid()), req->Head(), req->Face(), req->Front(), req->Back()};
    // Read before the glasses are tried on, so it holds the outcome of the apply alone.
    onServer = nlohmann::json::parse(peers_->GameCat(kMomo));
    wornAfter = momo->property->GetDecoItemId(0);
    TMBUIMakeup* screen = TMBUIMakeup::Current();
    TMBUIMakeupItem* glasses = screen && screen->List(1) ? screen->List(1)->RowOf(kGlasses) : nullptr;
    if (!glasses) return false;
    glasses->Control()->Press();
    return true;
  });
  run.Add("reset takes the preview back", [&](int) {
    TMBUIMakeup* screen = TMBUIMakeup::Current();
    if (!screen || !screen->PreviewRecord() || screen->PreviewRecord()->GetDecoItemId(1) != kGlasses)
      return false;
    screen->ResetControl()->Press();
    // Read straight after the press, so the reset has to work within that call. The hat must stay
    // in part 0 because it has been applied by now, while the glasses in part 1 were only tried on
    // and go back to 0.
    resetWorked = screen->PreviewRecord()->GetDecoItemId(1) == 0 &&
                  screen->PreviewRecord()->GetDecoItemId(0) == kRibbonHat;
    applyAfterReset = screen->ApplyControl()->interactable();
    screen->CloseControl()->Press();
    return true;
  });
  run.Add("the screen closes", [&](int frame) { return run.Since(frame) > 2 && !TMBUIMakeup::Current(); });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_EQ(nameShown, "모모");
  EXPECT_FALSE(applyAtOpen) << "nothing to apply before an item is tried";
  EXPECT_EQ(hatCount, "") << "one copy shows no number";
  EXPECT_EQ(starCount, "") << "나비 wears one of the two star hats: one is left";
  EXPECT_EQ(previewAfterTry, kRibbonHat);
  EXPECT_TRUE(applyAfterTry);
  // The sign of the turn does not matter, only that the two readings differ by more than 1.
  EXPECT_GT(std::abs(yawAfter - yawBefore), 1.0f) << yawBefore << " -> " << yawAfter;
  EXPECT_EQ(sent, (std::vector<int32_t>{static_cast<int32_t>(kMomo), kRibbonHat, 0, 0, 0}));
  ASSERT_TRUE(onServer.contains("deco")) << onServer.dump();
  EXPECT_EQ(onServer["deco"], nlohmann::json::array({kRibbonHat, 0, 0, 0}));
  EXPECT_EQ(wornAfter, kRibbonHat);
  EXPECT_TRUE(resetWorked);
  EXPECT_FALSE(applyAfterReset);
}

}  // namespace makeup_run
}  // namespace tmb::app::testing
