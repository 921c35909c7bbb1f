// The dress-up screen in the running client against the loopback game server: with the beauty shop
// open, 모모's menu offers dressing up; the screen shows 모모 and the decorations the player holds less
// what the other cats wear; a hat tried on changes the preview, a drag across the preview turns it,
// and apply sends the four parts, which the server keeps and 모모 then wears; another item tried on
// and reset takes the preview back to what 모모 wears.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/input.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_collection_card.h"
#include "features/cat_screens/cat_collection_window.h"
#include "features/cat_screens/cat_rotators.h"
#include "features/cat_screens/makeup_screen.h"
#include "protocol/cat.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_cats.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_windows.h"
#include "ui/hud/cat_menu.h"
#include "ui/hud/global_menu.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/standard_dialogs.h"
#include "world/base/cat_makeup_handler.h"
#include "world/base/render_texture_cat.h"
#include "world/house/cat_actions.h"
#include "world/house/cats.h"

namespace tmb::app::testing {
namespace makeup_run {

// The cat every dress-up step works on. It is 64-bit like the cats' cuid, and the first test
// narrows it to int32_t when comparing the request, which 903 survives.
constexpr int64_t kMomo = 903;
// The hats are looked up in the screen's List(0) and the glasses in List(1). The same indices, 0
// and 1, pick the slots in GetDecoItemId.
constexpr int32_t kRibbonHat = 1000005, kStarHat = 1000001, kGlasses = 1000002;

// Null until the game context exists, so a step that may run early has to test the result before
// using it.
TMBGlobalCatContainer* MakeupCatsHeld() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

// The menu's dress-up button: the one labelled as the dress-up.
engine::SceneObject* MakeupButtonOf(TMBUICatMenu* menu) {
  // A closed menu gives null, which lets the calling step wait and be tried again instead of
  // failing.
  if (!menu) return nullptr;
  for (const auto& b : menu->buttons) {
    engine::SceneObject* o = b.get();
    // Buttons hidden in the hierarchy are passed over, so the result is one that the player could
    // really press.
    engine::SceneObject* label = o && o->active_in_hierarchy() ? o->FindChild("ButtonLabel") : nullptr;
    auto* g = label ? label->GetComponent<TMBKilnUIHudGraphic>() : nullptr;
    // The match is on the exact label shown. If the menu's wording changes, nothing is found and
    // the opening step waits until the run gives up.
    if (g && g->text == "꾸미기") return o;
  }
  return nullptr;
}

// The player's road to the dress-up screen: 모모 tapped while it stands still, then its menu's
// dress-up button; `beforePress` is told just before the button is pressed.
void AddDressUpOpening(RunningDriver& run, engine::ObjectRef<TMBCatAI>& momo,
                       std::function<void()> beforePress = {}) {
  run.Add("모모 stands still and the player taps it", [&momo](int) {
    TMBGlobalCatContainer* cats = MakeupCatsHeld();
    momo = cats ? cats->GetCat(kMomo) : nullptr;
    // A step that returns false is tried again, so this waits until 모모 has a view and is in no
    // interaction before the finger goes down.
    if (!momo || !momo->ViewObject() || momo->interactionPhase != TMBCatAI::InteractionPhase::None)
      return false;
    // Without a point to tap there is no touch at all, and the next try asks again, since the cat
    // may have moved.
    const std::optional<engine::Vector3> p = CatMenuTapPoint(momo.get());
    if (!p) return false;
    engine::Input::TouchBegin(5, {p->x, p->y});
    return true;
  });
  run.Add("and lets go", [](int) {
    // The finger id has to be the one that went down, 5 here. Each gesture in these tests that
    // spells out its id uses its own: 5, 6, 7 and 9.
    engine::Input::TouchEnd(5);
    return true;
  });
  run.Add("its menu offers dressing up", [beforePress = std::move(beforePress)](int) {
    engine::SceneObject* button = MakeupButtonOf(OpenedCatMenu());
    // The hook runs on each try that finds the button. If PressButton then returns false, it runs
    // again, so what it records is the state before the last press.
    if (button && beforePress) beforePress();
    return button && PressButton(button);
  });
}

TEST_F(RunningClient, ACatIsDressedOnTheDressUpScreenAndTheServerKeepsWhatItWears) {
  // The steps below capture these locals by reference and only record into them. The expectations
  // are checked after Run returns, so a failure is reported against the whole road.
  RunningDriver run(60 * kFramesASecond);
  ASSERT_EQ(peers_->SetGameFlags("TSRB"), "TSRB");
  engine::ObjectRef<TMBCatAI> momo;
  std::string nameShown, hatCount, starCount;
  // Each flag starts at the opposite of what is expected below, so a step that never recorded its
  // value cannot pass by accident.
  bool applyAtOpen = true, applyAfterTry = false, applyAfterReset = true, resetWorked = false;
  float yawBefore = 0, yawAfter = 0;
  std::vector<int32_t> sent;
  nlohmann::json onServer;
  int32_t wornAfter = 0, previewAfterTry = 0;
  std::string lineShown;
  bool balloonEnters = false;

  AddDressUpOpening(run, momo);
  run.Add("the dress-up screen shows 모모 and what it may wear", [&](int) {
    TMBUIMakeup* screen = TMBUIMakeup::Current();
    // The screen can exist before it is active or has a cat chosen, so all three are awaited
    // before anything is read.
    if (!screen || !screen->object().active_in_hierarchy() || !screen->SelectedCat()) return false;
    TMBUIMakeupItemList* heads = screen->List(0);
    TMBUIMakeupItem* hat = heads ? heads->RowOf(kRibbonHat) : nullptr;
    if (!hat) return false;
    nameShown = screen->NameLabel()->text();
    // The balloon is looked at only in the try that finds the hat's row. If it is hidden then, the
    // line stays empty and the entrance false, and both expectations fail.
    if (engine::SceneObject* b = screen->BalloonObject(); b && b->active_in_hierarchy()) {
      lineShown = screen->Balloon()->text();
      auto* entrance = b->GetComponent<engine::Animation>();
      balloonEnters = entrance && entrance->IsPlaying(TMBUIMakeup::BalloonClip);
    }
    // The apply button and the counts are read before the hat is pressed below, because trying an
    // item on is what should enable apply.
    applyAtOpen = screen->ApplyControl()->interactable();
    hatCount = hat->CountShown();
    TMBUIMakeupItem* star = heads->RowOf(kStarHat);
    // "absent" tells a missing row from a row that shows no number, which is the empty string
    // expected here.
    starCount = star ? star->CountShown() : "absent";
    hat->Control()->Press();
    return true;
  });
  run.Add("the hat is on the preview; the player drags across it", [&](int) {
    TMBUIMakeup* screen = TMBUIMakeup::Current();
    const TMBCatProperty* preview = screen ? screen->PreviewRecord() : nullptr;
    // Waits until the preview itself wears the hat, so the apply state read below belongs to the
    // tried item and not to the moment of the press.
    if (!preview || preview->GetDecoItemId(0) != kRibbonHat) return false;
    previewAfterTry = preview->GetDecoItemId(0);
    applyAfterTry = screen->ApplyControl()->interactable();
    // Taken before the finger goes down, so that the whole drag counts in the difference.
    yawBefore = screen->Rotator()->targetObj->transform().euler_angles().y;
    const engine::Vector2 c = ScreenCentre(screen->CatTexture()->object());
    engine::Input::TouchBegin(6, c);
    return true;
  });
  // `step` is captured by value because the loop has ended by the time these steps run. The finger
  // goes to 30, 60, 90 and 120 to the right of the centre, measured from the centre each time and
  // not from the last position.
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
    // The angle is read before apply is pressed, so nothing that apply does to the preview can be
    // mistaken for the drag.
    yawAfter = screen->Rotator()->targetObj->transform().euler_angles().y;
    screen->ApplyControl()->Press();
    return true;
  });
  run.Add("the server keeps what 모모 wears", [&](int) {
    const auto bodies = peers_->GameRequests(msgid::M_ReqEquipCatDecoItem);
    // Both ends are awaited: the request has reached the server, and the client's own 모모 wears the
    // hat. The request alone would not show that the change came back.
    if (bodies.empty() || !momo || !momo->property || momo->property->GetDecoItemId(0) != kRibbonHat)
      return false;
    MsgPtr<M_ReqEquipCatDecoItem> req =
        M_ReqEquipCatDecoItem::ParseFrom(std::span<const uint8_t>(bodies.back()));
    // The last request is taken, in the order cat, head, face, front, back. If it does not parse,
    // `sent` stays empty and the comparison below fails.
    if (req) sent = {static_cast<int32_t>(req->Cguid()), req->Head(), req->Face(), req->Front(), req->Back()};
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
    // The glasses have to be on the preview before reset is pressed. Otherwise slot 1 would be 0
    // anyway and the reset would seem to work without doing anything.
    if (!screen || !screen->PreviewRecord() || screen->PreviewRecord()->GetDecoItemId(1) != kGlasses)
      return false;
    screen->ResetControl()->Press();
    // Checked right after the press, in the same try, so reset has to act at once. The ribbon hat
    // must stay: reset goes back to what 모모 now wears, hat included, and not to a bare cat.
    resetWorked = screen->PreviewRecord()->GetDecoItemId(1) == 0 &&
                  screen->PreviewRecord()->GetDecoItemId(0) == kRibbonHat;
    applyAfterReset = screen->ApplyControl()->interactable();
    screen->CloseControl()->Press();
    return true;
  });
  run.Add("the screen closes", [&](int frame) { return run.Since(frame) > 2 && !TMBUIMakeup::Current(); });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  // Names the step that got stuck without ending the test. The assertion after it then stops,
  // since the recorded values mean little on an unfinished road.
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_EQ(nameShown, "모모");
  EXPECT_EQ(lineShown, "모모의 makeup") << "the sample's one dress-up line";
  EXPECT_TRUE(balloonEnters) << "the balloon plays its entrance as the line shows";
  EXPECT_FALSE(applyAtOpen) << "nothing to apply before an item is tried";
  EXPECT_EQ(hatCount, "") << "one copy shows no number";
  EXPECT_EQ(starCount, "") << "나비 wears one of the two star hats: one is left";
  EXPECT_EQ(previewAfterTry, kRibbonHat);
  EXPECT_TRUE(applyAfterTry);
  // Only the size of the turn counts, not its direction; more than one degree is enough.
  EXPECT_GT(std::abs(yawAfter - yawBefore), 1.0f) << yawBefore << " -> " << yawAfter;
  // The three zeros are the face, front and back parts. The request carries all four, the
  // untouched ones too.
  EXPECT_EQ(sent, (std::vector<int32_t>{static_cast<int32_t>(kMomo), kRibbonHat, 0, 0, 0}));
  ASSERT_TRUE(onServer.contains("deco")) << onServer.dump();
  EXPECT_EQ(onServer["deco"], nlohmann::json::array({kRibbonHat, 0, 0, 0}));
  EXPECT_EQ(wornAfter, kRibbonHat);
  EXPECT_TRUE(resetWorked);
  EXPECT_FALSE(applyAfterReset);
}

namespace makeup_count_run {

// This namespace lies inside makeup_run, so kMomo, MakeupCatsHeld and AddDressUpOpening are in
// reach. The kStarHat below hides the outer one and has the same value.
constexpr int64_t kNabi = 901;
constexpr int32_t kStarHat = 1000001;  // two copies held; 나비 wears one

TMBUIFSWindowCatCollection* MakeupBook() {
  return ActiveFull<TMBUIFSWindowCatCollection>();
}

TMBUICatCollectionItem* BookCardOf(int64_t cuid) {
  TMBUIFSWindowCatCollection* book = MakeupBook();
  // With no book open the loop ends at once and the result is null. Slots without a card or a cat
  // are skipped.
  for (int s = 0; book && s < TMBUIFSWindowCatCollection::MaxCatCntPerPage; ++s)
    if (TMBUICatCollectionItem* c = book->Card(s); c && c->Cat() && c->Cat()->cuid == cuid) return c;
  return nullptr;
}

// A copy the cats wear counts as worn wherever the cat is: with 나비 stored in its star hat, the one
// left goes to 모모, and the next cat is offered none, as the server would refuse it. The preview
// turns while a rotate button is held and shows off what it wears as the screen opens; the book's tab
// strip opens again where the player left it.
TEST_F(RunningClient, TheDressUpScreenOffersOnlyWhatNoOtherCatWearsStoredOrNot) {
  RunningDriver run(60 * kFramesASecond);
  ASSERT_EQ(peers_->SetGameFlags("TSRB"), "TSRB");
  InterfaceTap tap;
  // The two start values lie 1 apart, far beyond the 0.001 allowed below, so positions never
  // recorded cannot match.
  float stripLeft = -1, stripAgain = -2;
  std::string starAtOpen = "absent", starAtNext = "listed";
  int64_t nextCat = 0;
  int32_t showOffsBefore = -1, showOffsAfter = -1;
  float yawBefore = 0, yawAfter = 0;
  int heldFrames = 0;
  double heldFrom = 0, heldTo = 0;
  nlohmann::json momoOnServer;
  engine::ObjectRef<TMBCatAI> momo;
  // Frame on which the finger went down on the strip; -1 while it has not.
  int dragAt = -1;

  run.Add("the player opens the book", [&](int) {
    // The menu button is pressed on one try and the book looked for on the next, until it is
    // there.
    if (MakeupBook()) return true;
    PressBottomMenuButton(TMBUIGlobalMenuButton_Types::Collection);
    return false;
  });
  run.Add("and draws the tab strip aside", [&](int frame) {
    TMBUIFSWindowCatCollection* book = MakeupBook();
    engine::ui::ScrollRect* strip = book ? book->TabStrip() : nullptr;
    if (!strip) return false;
    const engine::Vector2 c = ScreenCentre(strip->object());
    if (dragAt < 0) {
      dragAt = frame;
      engine::Input::TouchBegin(7, c);
      return false;
    }
    const int step = frame - dragAt;
    // The drag is spread over several tries of one step. With the finger down on frame 100, frames
    // 101 to 106 move it 15 to 90 to the left, and frame 107 lifts it.
    if (step <= 6) {
      engine::Input::TouchMove(7, {c.x - 15.0f * static_cast<float>(step), c.y});
      return false;
    }
    engine::Input::TouchEnd(7);
    return true;
  });
  run.Add("the strip stands where it was left", [&](int frame) {
    TMBUIFSWindowCatCollection* book = MakeupBook();
    // The strip may still glide after the finger lifts. It gets some frames to run on and is then
    // stopped, so that the position read is the one it keeps.
    if (!book || run.Since(frame) < 10) return false;
    book->TabStrip()->StopMovement();
    stripLeft = book->TabStrip()->horizontal_normalized_position();
    return true;
  });
  run.Add("on the Lv.1 tab", [&](int) {
    TMBUIFSWindowCatCollection* book = MakeupBook();
    if (!book) return false;
    // The tab being chosen is not enough: the tap must have let go too, or the next step would
    // begin with a finger still down.
    if (book->SelectedTabIndex() == 1 && !tap.down) return true;
    tap.On(book->SelectedTabIndex() == 1 ? nullptr : &book->Tab(1)->object());
    return false;
  });
  run.Add("나비 goes to the storage from its card", [&](int) {
    TMBUICatCollectionItem* card = BookCardOf(kNabi);
    return tap.On(card && card->StoreButton()->interactable() ? &card->StoreButton()->object() : nullptr);
  });
  run.Add("OK on the question", [&](int) {
    TMBUIWindowOKCancel* q = ShownQuestion();
    return tap.On(q && q->ConfirmControl()->interactable() ? &q->ConfirmControl()->object() : nullptr);
  });
  run.Add("나비 is stored; the book closes", [&](int) {
    TMBCatPropertyPtr nabi = MakeupCatsHeld()->GetCatProperty(kNabi);
    TMBUIFSWindowCatCollection* book = MakeupBook();
    // The book is closed only once the client's own record says 나비 is stored. The close button is
    // then tapped over as many tries as it takes for the book to go.
    if (!nabi || !nabi->isStored) return false;
    if (!book) return true;
    tap.On(book->Frame() && book->Frame()->headerClose ? &book->Frame()->headerClose->object() : nullptr);
    return false;
  });
  // The count of idle motions is taken just before the press. Read any later, it might already
  // include the one played as the screen opens.
  AddDressUpOpening(run, momo, [&showOffsBefore] {
    TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance();
    if (preview && preview->Makeup()) showOffsBefore = preview->Makeup()->IdleMotionCount();
  });
  run.Add("the screen offers the star hat's last copy", [&](int frame) {
    TMBUIMakeup* screen = TMBUIMakeup::Current();
    if (!screen || !screen->SelectedCat() || screen->SelectedCat()->cuid != kMomo || run.Since(frame) < 3)
      return false;
    showOffsAfter = TMBUIRenderTextureCat::Instance()->Makeup()->IdleMotionCount();
    TMBUIMakeupItem* star = screen->List(0)->RowOf(kStarHat);
    if (!star) return false;
    starAtOpen = star->CountShown();
    star->Control()->Press();
    return true;
  });
  run.Add("the player holds the rotate button", [&](int) {
    TMBUIMakeup* screen = TMBUIMakeup::Current();
    TMBUICatRotator* left = screen ? screen->RotateButton(0) : nullptr;
    if (!left || !left->targetObj) return false;
    // Angle and game time are taken together before the touch, and again together after the lift.
    // The expected turn is worked out from that time and not from a number of frames.
    yawBefore = left->targetObj->transform().euler_angles().y;
    heldFrom = engine::Runtime::Current()->time().time();
    TouchDown(9, ScreenCentre(left->object()));
    return true;
  });
  // Counts tries of this step and lets the road go on at the twentieth, with finger 9 still down.
  run.Add("for a while", [&](int) { return ++heldFrames >= 20; });
  run.Add("lets go, and applies the hat", [&](int) {
    TouchUp(9);
    TMBUIMakeup* screen = TMBUIMakeup::Current();
    if (!screen) return false;
    yawAfter = screen->RotateButton(0)->targetObj->transform().euler_angles().y;
    heldTo = engine::Runtime::Current()->time().time();
    // If the press does not succeed, the step runs again and measures angle and time anew, so the
    // pair stays matched.
    return PressShown(screen->ApplyControl());
  });
  run.Add("모모 wears it; the player turns to the next cat", [&](int) {
    TMBUIMakeup* screen = TMBUIMakeup::Current();
    // Turning to the next cat waits until 모모 wears the hat on the client. Before that, the last
    // copy would not yet count as worn and could still be offered.
    if (!screen || !momo || momo->property->GetDecoItemId(0) != kStarHat) return false;
    momoOnServer = nlohmann::json::parse(peers_->GameCat(kMomo));
    return PressShown(screen->RightControl());
  });
  run.Add("the next cat is offered no star hat", [&](int frame) {
    TMBUIMakeup* screen = TMBUIMakeup::Current();
    if (!screen || !screen->SelectedCat() || screen->SelectedCat()->cuid == kMomo || run.Since(frame) < 2)
      return false;
    nextCat = screen->SelectedCat()->cuid;
    // Rows and entries are both searched, and a find in either one gives "listed". Only a list
    // free of the hat in both leaves the empty string.
    starAtNext = screen->List(0)->RowOf(kStarHat) ? "listed" : "";
    for (const auto& e : screen->List(0)->Entries())
      if (e.itemId == kStarHat) starAtNext = "listed";
    return PressShown(screen->CloseControl());
  });
  run.Add("the book opens again", [&](int) {
    // The book is not asked for until the dress-up screen has gone.
    if (TMBUIMakeup::Current()) return false;
    if (MakeupBook()) return true;
    PressBottomMenuButton(TMBUIGlobalMenuButton_Types::Collection);
    return false;
  });
  run.Add("its tab strip where the player left it", [&](int) {
    TMBUIFSWindowCatCollection* book = MakeupBook();
    if (!book) return false;
    // Read without touching the strip, so the value is whatever the reopened book set by itself.
    stripAgain = book->TabStrip()->horizontal_normalized_position();
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;

  // Without this, a strip that never moved would pass the next check with the same resting
  // position twice.
  EXPECT_GT(stripLeft, 0.05f) << "the strip was drawn aside";
  EXPECT_NEAR(stripAgain, stripLeft, 0.001f);
  EXPECT_EQ(starAtOpen, "") << "one copy left, the stored 나비 wearing the other";
  EXPECT_GT(showOffsAfter, showOffsBefore) << "the preview shows off what it wears as the screen opens";
  // 100 degrees a second of game time (which stands still while a reply is awaited); the press and
  // the lift take a frame each.
  EXPECT_NEAR(yawAfter - yawBefore, 100.0f * static_cast<float>(heldTo - heldFrom),
              2 * 100.0f / kFramesASecond)
      << "the left button turns the preview";
  ASSERT_TRUE(momoOnServer.contains("deco")) << momoOnServer.dump();
  EXPECT_EQ(momoOnServer["deco"][0], kStarHat) << "the server took the last copy";
  EXPECT_NE(nextCat, 0);
  EXPECT_EQ(starAtNext, "") << "no copy is left for another cat";
}

}  // namespace makeup_count_run

}  // namespace makeup_run
}  // namespace tmb::app::testing
