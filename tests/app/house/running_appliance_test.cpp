// The appliances in the running client: a touch on the cat tower opens the information panel under
// it, naming the tower and the cat whose hobby uses it; its close button, tapped through the backdrop
// that covers the screen, closes it, and so does a tap anywhere else on the backdrop. With two cats at
// work on the house's two easels, a touch on each easel opens the menu of the cat working at it.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/appliance_menu.h"
#include "ui/hud/cat_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/base/cat_view.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace appliance_run {

constexpr int64_t kCatTower = 601, kEasel = 606, kSecondEasel = 608, kCheese = 902, kMomo = 903, kRulu = 904;
constexpr int32_t kRulusEaselOrder = 108;

TMBKilnUINavigation* ActiveMenu() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  return hub && hub->GlobalPanel() ? hub->GlobalPanel()->ActivePanel() : nullptr;
}

TMBFurnitureBase* Piece(int64_t fguid) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  return fc ? fc->GetFurniture(fguid, FURNITURE_TYPE_APPLIANCE) : nullptr;
}

// A tap of finger 4 on the piece where nothing stands before it (a cat at work stands in front of its
// easel), with the camera where it is.
bool TouchPiece(TMBFurnitureBase* f) {
  engine::BoxCollider* box = f ? f->deployCollider() : nullptr;
  if (!box) return false;
  const engine::Vector3 c = box->transform().TransformPoint(box->center());
  return TouchDownOn(
      4, {&box->object()}, c,
      {{0, 0.3f, 0}, {-0.4f, 0.3f, 0}, {0.4f, 0.3f, 0}, {-0.4f, 0, 0}, {0.4f, 0, 0}, {0, 0.6f, 0}});
}

TMBUIApplianceInfoPanel* OpenPanel() {
  TMBKilnUINavigation* active = ActiveMenu();
  auto* menu = active ? active->GetComponent<TMBUIApplianceMenu>() : nullptr;
  TMBUIApplianceInfoPanel* panel = menu ? menu->applianceInfoPanel.get() : nullptr;
  return panel && panel->object().active_in_hierarchy() && !panel->dirty ? panel : nullptr;
}

// The middle of a control's hit area on screen, once it shows.
std::optional<engine::Vector2> HitCentre(TMBKilnUINavigation* nav, engine::SceneObject* source) {
  TMBKilnUINavigation::Control* c = nav && source ? nav->FindControl(source) : nullptr;
  if (!c || !c->hitArea || !c->hitArea->object().active_in_hierarchy()) return std::nullopt;
  return ScreenCentre(c->hitArea->object());
}

// What the touches reached, for a step that waits in vain.
struct Reached : TMBSubscriber {
  std::string last;
  int furniture = 0, cats = 0;
  void Object(engine::SceneObject* o, engine::TouchPhase p) {
    last = o ? o->name() : "nothing";
    history += " " + std::to_string(static_cast<int>(p)) + ":" + last;
    if (history.size() > 300) history = history.substr(history.size() - 300);
  }
  std::string history;
  void Furniture(TMBFurnitureBase*) { ++furniture; }
  void Cat(TMBCatAI*) { ++cats; }
  bool following = false;
  // Once the road's router exists.
  void Follow() {
    if (following) return;
    following = true;
    TMBGlobalEventRouter& r = *TMBGlobalBinder::instance()->router();
    r.evt_GameObjectTouched.Register({this, &Reached::Object});
    r.evt_FurnitureTouched.Register({this, &Reached::Furniture});
    r.evt_CatTouched.Register({this, &Reached::Cat});
  }
  std::string Said() const {
    TMBKilnUINavigation* active = ActiveMenu();
    return "last touched " + last + ", furniture touches " + std::to_string(furniture) + ", cat touches " +
           std::to_string(cats) + ", menu " + (active ? active->object().name() : "none") + "; " + history;
  }
};

// A tap on the piece until `done` holds: the camera brought over it and left to settle (a camera that
// moves between the finger's down and up makes the touch end on something else), down, up the next
// frame, and again a while later when a cat walked in front of it meanwhile.
std::function<bool(int)> TapPieceUntil(RunningDriver& run, int64_t fguid, std::function<bool()> done) {
  auto downAt = std::make_shared<int>(-1);
  auto still = std::make_shared<int>(0);
  auto lastCamera = std::make_shared<engine::Vector3>();
  return [&run, fguid, done, downAt, still, lastCamera](int frame) {
    if (*downAt >= 0 && frame == *downAt + 1) TouchUp(4);
    if (*downAt >= 0 && frame <= *downAt + 1) return false;
    if (done()) return true;
    if (*downAt >= 0 && frame < *downAt + 40) return false;
    TMBFurnitureBase* piece = Piece(fguid);
    if (!piece || run.Since(frame) < 3 || TMBKilnUI::BlocksZuroveInput() || !PopupsDone()) return false;
    engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
    if (*still == 0) LookAt(piece->object(), 1);
    const engine::Vector3 at = main->transform().position();
    *still = (at - *lastCamera).SqrMagnitude() < 1e-8f ? *still + 1 : 1;
    *lastCamera = at;
    if (*still < 5) return false;
    *downAt = TouchPiece(piece) ? frame : -1;
    *still = 0;
    return false;
  };
}

bool LooksOn(TMBCatAI* cat) {
  TMBCatView* v = cat ? cat->catView.get() : nullptr;
  return cat && cat->isAnimationLoaded && v && v->IsTextureLoaded() && v->IsAccLoaded();
}

TEST_F(RunningClient, ATouchedApplianceShowsItsNameAndItsHobbyCatAndItsBackdropTakesTheOtherTaps) {
  RunningDriver run;
  std::string title, cat;
  bool shortcutOn = false, closedByButton = false, closedByBackdrop = false, portraitDrawn = false;
  engine::Vector2 portraitSize;
  Reached reached;
  run.onTimeout = [&] { return reached.Said(); };
  auto release = [](int) {
    TouchUp(4);
    return true;
  };
  run.Add("the house stands", [&](int) {
    reached.Follow();
    return true;
  });
  run.Add("a tap on the cat tower", TapPieceUntil(run, kCatTower, [] { return OpenPanel() != nullptr; }));
  run.Add("the panel has read the tower's rows, and its close button is tapped", [&](int frame) {
    TMBUIApplianceInfoPanel* panel = OpenPanel();
    if (!panel || run.Since(frame) < 3) return false;
    title = panel->titleLabel->Text();
    cat = panel->catName->Text();
    // 나비's portrait, drawn from the cats' icon atlas at its native size.
    TMBKilnUIHudGraphic* icon = panel->catIcon.get();
    portraitDrawn = DrawsIcon(icon, "CatAtlas", "cat_icon_01");
    portraitSize = icon ? icon->size : engine::Vector2{};
    auto* control = panel->navigation->FindControl(panel->shortcut.get());
    shortcutOn = control && !control->disabled;
    const auto at = HitCentre(panel->navigation.get(), panel->close.get());
    if (!at) return false;
    TouchDown(4, *at);
    return true;
  });
  run.Add("release over the button", release);
  run.Add("the menu closes", [&](int) {
    closedByButton = ActiveMenu() == nullptr;
    return closedByButton;
  });
  run.Add("a tap on the cat tower again",
          TapPieceUntil(run, kCatTower, [] { return OpenPanel() != nullptr; }));
  run.Add("a tap far from the panel, on the backdrop", [&](int frame) {
    if (!OpenPanel() || run.Since(frame) < 3) return false;
    engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
    TouchDown(4, {main->pixel_width() * 0.5f, main->pixel_height() * 0.12f});
    return true;
  });
  run.Add("release on the backdrop", release);
  run.Add("the backdrop closes the menu", [&](int) {
    closedByBackdrop = ActiveMenu() == nullptr;
    return closedByBackdrop;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(title, "캣타워");
  EXPECT_EQ(cat, "나비") << "the first cat of the collection whose hobby uses the tower";
  EXPECT_TRUE(portraitDrawn) << "the cat's portrait";
  EXPECT_EQ(portraitSize, (engine::Vector2{96, 96}));
  EXPECT_TRUE(shortcutOn);
  EXPECT_TRUE(closedByButton) << "the close button under the backdrop takes its tap";
  EXPECT_TRUE(closedByBackdrop);
}

TEST_F(RunningClient, ATouchOnAnEaselACatWorksAtOpensThatCatsMenu) {
  // 루루 took up its easel order in an earlier session; 치즈 works at the first easel already.
  ASSERT_EQ(peers_->OrderGameCat(kRulu, kRulusEaselOrder), 1);
  RunningDriver run;
  auto cats = [] { return TMBGameContextBinder::instance()->catContainer(); };
  int64_t atFirst = 0, atSecond = 0, menuOfSecond = 0, menuOfFirst = 0;
  Reached reached;
  run.onTimeout = [&] { return reached.Said(); };
  auto menuCat = []() -> int64_t {
    TMBKilnUINavigation* active = ActiveMenu();
    auto* menu = active ? active->GetComponent<TMBUICatMenu>() : nullptr;
    TMBCatAI* c = menu ? menu->cat.get() : nullptr;
    return c && c->property ? c->property->cuid : 0;
  };
  run.Add("both cats at their easels, their looks on", [&](int) {
    reached.Follow();
    TMBCatAI* cheese = cats()->GetCat(kCheese);
    TMBCatAI* rulu = cats()->GetCat(kRulu);
    if (!LooksOn(cheese) || !LooksOn(rulu) || !PopupsDone()) return false;
    auto at = [](TMBCatAI* c) {
      TMBFurnitureBase* f = c->workingFurniture.get();
      return f && f->property ? f->property->fguid : 0;
    };
    atFirst = at(cheese);
    atSecond = at(rulu);
    return atFirst != 0 && atSecond != 0;
  });
  // Each easel's cat, whichever of the two the house put there.
  std::map<int64_t, int64_t> catAt;
  run.Add("the cats at the easels", [&](int) {
    catAt[atFirst] = kCheese;
    catAt[atSecond] = kRulu;
    return true;
  });
  // An easel in use plays its work clips, named after its model.
  bool easelsAtWork = false;
  run.Add("the easels play their work", [&](int frame) {
    easelsAtWork = true;
    for (TMBCatAI* c : {cats()->GetCat(kCheese), cats()->GetCat(kRulu)}) {
      TMBFurnitureBase* f = c ? c->workingFurniture.get() : nullptr;
      engine::Animation* a = f ? f->AnimationRef() : nullptr;
      const std::string model = f && f->property ? std::to_string(f->property->id) : std::string();
      easelsAtWork = easelsAtWork && a && (a->IsPlaying(model + "_In") || a->IsPlaying(model + "_Loop"));
    }
    return easelsAtWork || run.Since(frame) > 60;
  });
  run.Add("a tap on the second easel", TapPieceUntil(run, kSecondEasel, [&] { return menuCat() != 0; }));
  run.Add("its cat's menu", [&](int) {
    menuOfSecond = menuCat();
    return true;
  });
  // The first touch on another piece only closes the open menu; the second opens its own.
  run.Add("a tap on the first easel closes the menu",
          TapPieceUntil(run, kEasel, [] { return ActiveMenu() == nullptr; }));
  run.Add("a second tap on the first easel", TapPieceUntil(run, kEasel, [&] { return menuCat() != 0; }));
  run.Add("the other cat's menu", [&](int) {
    menuOfFirst = menuCat();
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_NE(atFirst, atSecond) << "the two cats work at two easels, not both at the first";
  EXPECT_TRUE(easelsAtWork) << "an easel in use plays its work clips";
  EXPECT_TRUE((atFirst == kEasel && atSecond == kSecondEasel) ||
              (atFirst == kSecondEasel && atSecond == kEasel));
  EXPECT_EQ(menuOfSecond, catAt[kSecondEasel]) << "the menu of the cat at the touched easel";
  EXPECT_EQ(menuOfFirst, catAt[kEasel]);
}

// The easels' hobby cat is 모모, whom the player named "[ff0000]<b>솜사탕" and keeps in the cat
// storage: the panel names it as the player wrote it, no markup of the name taking effect, and its
// shortcut, with the cat not in the house, opens the cat collection.
TEST_F(RunningClient, AnEaselsPanelNamesThePlayersOwnCatAndAStoredOnesShortcutOpensTheCollection) {
  const std::string named = "[ff0000]<b>솜사탕";
  ASSERT_TRUE(peers_->KeepGameCat(kMomo, named, true));
  RunningDriver run;
  std::string cat;
  bool shortcutOn = false, collectionOpen = false, nameStyled = false;
  int64_t freeEasel = 0;
  Reached reached;
  run.onTimeout = [&] { return reached.Said(); };
  auto collection = [] {
    TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
    const auto* active = w ? w->ActiveWindowInfo() : nullptr;
    const engine::SceneObject* window = w ? w->ActiveWindow() : nullptr;
    return active && active->type == TMBControllerFullScreenWindow::Types::CatCollection && window &&
           window->active_in_hierarchy();
  };
  run.Add("치즈 at its easel, the other free", [&](int) {
    reached.Follow();
    TMBCatAI* cheese = TMBGameContextBinder::instance()->catContainer()->GetCat(kCheese);
    const TMBFurnitureBase* at = cheese ? cheese->workingFurniture.get() : nullptr;
    if (!LooksOn(cheese) || !at || !at->property || !PopupsDone()) return false;
    freeEasel = at->property->fguid == kEasel ? kSecondEasel : kEasel;
    return true;
  });
  std::function<bool(int)> tapFree;
  run.Add("a tap on the free easel", [&](int frame) {
    if (!tapFree) tapFree = TapPieceUntil(run, freeEasel, [] { return OpenPanel() != nullptr; });
    return tapFree(frame);
  });
  run.Add("the panel names the cat, and its shortcut is tapped", [&](int frame) {
    TMBUIApplianceInfoPanel* panel = OpenPanel();
    if (!panel || run.Since(frame) < 3) return false;
    // What the label draws: its text as the label reads its markup.
    const engine::ui::Text* label = panel->catName->Label();
    if (!label) return false;
    std::u32string shown;
    for (const auto& c : engine::ui::ParseRichText(label->text(), label->rich_text())) {
      shown.push_back(c.ch);
      nameStyled = nameStyled || c.bold || c.has_color;
    }
    cat = engine::ui::Utf32ToUtf8(shown);
    auto* control = panel->navigation->FindControl(panel->shortcut.get());
    shortcutOn = control && !control->disabled;
    const auto at = HitCentre(panel->navigation.get(), panel->shortcut.get());
    if (!at) return false;
    TouchDown(4, *at);
    return true;
  });
  run.Add("release over the shortcut", [](int) {
    TouchUp(4);
    return true;
  });
  run.Add("the cat collection opens", [&](int) {
    collectionOpen = collection();
    return collectionOpen;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(cat, named) << "the player's own cat of the kind, by the name it was given";
  EXPECT_FALSE(nameStyled) << "the name's markup takes no effect";
  EXPECT_TRUE(shortcutOn);
  EXPECT_TRUE(collectionOpen) << "a cat in the storage is not in the house to be shown";
}

}  // namespace appliance_run
}  // namespace tmb::app::testing
