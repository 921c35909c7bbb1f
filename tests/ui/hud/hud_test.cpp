// The overlay layer and the menus over world objects: projection of sources onto the overlay
// canvas, which navigation answers a touch, the base menu's buttons, slots and information panel,
// target following, and the global panel's figures and menu change-over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "core/state_machine.h"
#include "data/state/user_info.h"
#include "data/state/user_names.h"
#include "data/tables/small_tables.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/data/table_test_util.h"
#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/base_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/navigation.h"
#include "ui/hud/visit_panel.h"

namespace tmb {
void InstallPlayerStateSeams();
}

namespace tmb::hud_test {
namespace {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

void ExpectNear(Vector2 a, Vector2 b, float eps = 0.01f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

TEST_F(HudTest, ASourceRectangleIsProjectedOntoTheOverlay) {
  struct Case {
    const char* name;
    Vector3 local;    // of the source under the interface root, canvas units
    float rotationZ;  // degrees
    float scale;
    Vector2 offset, size;
    Vector2 position, dimensions;
    float degrees;
  };
  const std::vector<Case> cases = {
      {"centred", {0, 0, 0}, 0, 1, {0, 0}, {40, 20}, {0, 0}, {40, 20}, 0},
      {"moved", {100, 50, 0}, 0, 1, {0, 0}, {40, 20}, {100, 50}, {40, 20}, 0},
      {"with an offset", {100, 50, 0}, 0, 1, {10, -5}, {40, 20}, {110, 45}, {40, 20}, 0},
      {"scaled", {-60, 0, 0}, 0, 2, {5, 0}, {30, 10}, {-50, 0}, {60, 20}, 0},
      {"turned", {0, 0, 0}, 90, 1, {0, 0}, {40, 20}, {0, 0}, {40, 20}, 90},
  };
  engine::ui::RectTransform* canvas = TMBKilnUI::CreateModal("Overlay");
  engine::ui::Canvas::ForceUpdateCanvases(*rt_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* source = Under(root_, "Source", c.local);
    source->transform().set_local_rotation(engine::Quaternion::Euler(0, 0, c.rotationZ));
    source->transform().set_local_scale({c.scale, c.scale, c.scale});
    engine::ui::RectTransform* rect = TMBKilnUI::Rect(&canvas->object(), "Element", {0, 0}, {0, 0});
    TMBKilnUINavigation::Place(canvas, rect, source->transform(), c.offset, c.size, uiCamera_);
    ExpectNear(rect->anchored_position(), c.position);
    ExpectNear(rect->size_delta(), c.dimensions);
    const float z = rect->transform().local_rotation().EulerAngles().z;
    EXPECT_NEAR(std::fmod(z + 360.0f, 360.0f), c.degrees, 0.05f);
    rt_->DestroyImmediate(source);
    rt_->DestroyImmediate(&rect->object());
  }
}

TEST_F(HudTest, ProjectionRevisionsAndCanvasNames) {
  SceneObject* a = Under(root_, "MenuA", {0, 0, 0});
  auto* withGraphic = a->AddComponent<TMBKilnUINavigation>();
  withGraphic->graphics.push_back(TMBKilnUIHudGraphic::AddText(a, "Label", 0, 0, 100, 30, 20, "x", 0));
  SceneObject* b = Under(root_, "MenuB", {0, 0, 0});
  auto* controlsOnly = b->AddComponent<TMBKilnUINavigation>();
  controlsOnly->AddHitControl(b, 50, 50, nullptr);
  Frame();
  EXPECT_EQ(withGraphic->CanvasRect()->object().name(), "MenuACanvas");
  EXPECT_EQ(controlsOnly->CanvasRect()->object().name(), "GlobalNavigationCanvas");
  // The first projection is revision 1; an unchanged camera keeps it.
  SceneObject* c = Under(root_, "MenuC", {0, 0, 0});
  auto* nav = c->AddComponent<TMBKilnUINavigation>();
  EXPECT_EQ(nav->ProjectionRevision(uiCamera_), 1);
  EXPECT_EQ(nav->ProjectionRevision(uiCamera_), 1);
  uiCamera_->set_orthographic_size(2);
  EXPECT_EQ(nav->ProjectionRevision(uiCamera_), 2);
  // Hit bounds become the control's centre and size.
  controlsOnly->SetHitBounds(b, {1, 2}, {4, 6});
  ExpectNear(controlsOnly->FindControl(b)->offset, {1, 2});
  ExpectNear(controlsOnly->FindControl(b)->size, {4, 6});
}

TEST_F(HudTest, TheHighestSortingOrderSuppliesTheTouchTarget) {
  auto make = [&](const char* name, int order) {
    SceneObject* o = Under(root_, name, {0, 0, 0});
    auto* nav = o->AddComponent<TMBKilnUINavigation>();
    nav->sortingOrder = order;
    nav->AddHitControl(o, 100, 100, nullptr);
    return nav;
  };
  TMBKilnUINavigation* low = make("Low", 12);
  TMBKilnUINavigation* high = make("High", 20);
  Frame();
  Frame();
  SceneObject* target = nullptr;
  ASSERT_TRUE(TMBKilnUINavigation::TryGetPointerTarget({320, 480, 0}, &target));
  EXPECT_EQ(target, &high->object());
  EXPECT_FALSE(TMBKilnUINavigation::TryGetPointerTarget({10, 10, 0}, &target));  // nothing there
  EXPECT_EQ(target, nullptr);
  // At equal orders the one enabled later wins.
  high->sortingOrder = 12;
  high->enabled();
  low->set_enabled(false);
  low->set_enabled(true);
  Frame();
  ASSERT_TRUE(TMBKilnUINavigation::TryGetPointerTarget({320, 480, 0}, &target));
  EXPECT_EQ(target, &low->object());
  // A hidden source's hit area goes; a toolkit modal switches the answers off.
  high->object().SetActive(false);
  low->object().SetActive(false);
  Frame();
  EXPECT_FALSE(TMBKilnUINavigation::TryGetPointerTarget({320, 480, 0}, &target));
}

// A controller that notes what the menu's buttons send it.
class Answers : public engine::ComponentOf<Answers> {
 public:
  Answers() {
    AnswerMessage("OnMove", &Answers::OnMove);
    AnswerMessage("OnUpgrade", &Answers::OnUpgrade);
  }
  void OnMove(SceneObject* b) { seen.push_back("move:" + (b ? b->name() : std::string("-"))); }
  void OnUpgrade(SceneObject* b) { seen.push_back("upgrade:" + (b ? b->name() : std::string("-"))); }
  std::vector<std::string> seen;
};

class SomeMenu : public engine::ComponentOf<SomeMenu, TMBUIBaseMenu> {
 public:
  int count = 6;
  bool info = true, small = false;
  bool InitializeControls(std::vector<ButtonInfo>& out) override {
    out.clear();
    for (int i = 0; i < count; ++i)
      out.push_back({"", i % 2 ? IconType::Upgrade : IconType::Move, i % 2 ? "OnUpgrade" : "OnMove", nullptr,
                     ButtonTrigger::OnClick});
    return true;
  }
  bool GetInformation(std::string& title, std::string& detail, bool& isSmall) override {
    title = "Title";
    detail = "Detail";
    isSmall = small;
    return info;
  }
};

TEST_F(HudTest, TheBaseMenuLaysOutItsButtonsOnTheSlotsAndReusesThem) {
  SceneObject* controller = rt_->CreateObject("MenuController");
  auto* answers = controller->AddComponent<Answers>();
  SceneObject* o = Under(root_, "Menu", {0, 0, 0});
  auto* menu = o->AddComponent<SomeMenu>();
  menu->Controller = controller;
  SceneObject* target = rt_->CreateObject("Target");
  menu->SetTarget(target);
  EXPECT_EQ(menu->TargetObject.get(), target);
  ASSERT_EQ(menu->buttons.size(), 6u);
  const float ys[] = {-200, -265, -330, -395};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    SceneObject* b = menu->buttons[i].get();
    EXPECT_EQ(b->parent(), o);
    EXPECT_EQ(b->active_self(), i < 4);  // a fifth button and later ones stay hidden
    if (i < 4) {
      EXPECT_NEAR(b->transform().local_position().x, 0, 1e-3);
      EXPECT_NEAR(b->transform().local_position().y, ys[i], 1e-3);
    }
  }
  Frame();
  // A press sends the action to the controller with the button as the argument.
  auto press = [&](size_t i) {
    SceneObject* b = menu->buttons[i].get();
    auto* nav = b->GetComponent<TMBKilnUINavigation>();
    nav->Activate(*nav->FindControl(b));
  };
  press(0);
  press(1);
  EXPECT_EQ(answers->seen,
            (std::vector<std::string>{"move:TMBUIGlobalUIMenuButton", "upgrade:TMBUIGlobalUIMenuButton"}));
  // Reopened with two buttons: the rest are hidden, kept, and the first two act anew.
  SceneObject* first = menu->buttons[0].get();
  menu->count = 2;
  menu->SetTarget(target);
  EXPECT_EQ(menu->buttons.size(), 6u);
  EXPECT_EQ(menu->buttons[0].get(), first);
  EXPECT_TRUE(menu->buttons[1]->active_self());
  EXPECT_FALSE(menu->buttons[2]->active_self());
  // The information panel: shown, hidden when there is none, shown again as the same variant.
  ASSERT_TRUE(menu->infoPanel);
  SceneObject* panel = menu->infoPanel.get();
  EXPECT_TRUE(panel->active_self());
  EXPECT_NEAR(panel->transform().local_position().y, 180, 1e-3);
  menu->info = false;
  menu->SetTarget(target);
  EXPECT_FALSE(panel->active_self());
  menu->info = true;
  menu->small = true;
  menu->SetTarget(target);
  EXPECT_EQ(menu->infoPanel.get(), panel);
  EXPECT_TRUE(panel->active_self());
}

TEST_F(HudTest, TheInformationPanelStaysOnScreen) {
  struct Case {
    float menuX, width, panelX;
  };
  for (const Case& c : std::vector<Case>{{200, 280, -27}, {0, 280, 0}, {-200, 280, 27}, {173, 280, 0}}) {
    SCOPED_TRACE(c.menuX);
    SceneObject* o = Under(root_, "Menu", {c.menuX, 0, 0});
    auto* menu = o->AddComponent<TMBUIBaseMenu>();
    SceneObject* panel = Under(o, "Info", {5, 180, 0});
    menu->AdjustPosition(panel, c.width);
    EXPECT_NEAR(panel->transform().local_position().x, c.panelX, 1e-3);
    EXPECT_NEAR(panel->transform().local_position().y, 180, 1e-3);
    rt_->DestroyImmediate(o);
  }
}

TEST_F(HudTest, TheTestMenuShowsFourMoveButtonsThatDoNothing) {
  SceneObject* controller = rt_->CreateObject("MenuController");
  auto* answers = controller->AddComponent<Answers>();
  SceneObject* o = Under(root_, "TestMenu", {0, 0, 0});
  auto* menu = o->AddComponent<TMBUITestMenu>();
  menu->Controller = controller;
  menu->SetTarget(rt_->CreateObject("Target"));
  ASSERT_EQ(menu->buttonInfos.size(), 4u);
  for (const auto& b : menu->buttonInfos) {
    EXPECT_EQ(b.icon, TMBUIBaseMenu::IconType::Move);
    EXPECT_TRUE(b.functionName.empty());
    EXPECT_TRUE(static_cast<bool>(b.createCB));
  }
  Frame();
  for (auto& b : menu->buttons) {
    auto* nav = b->GetComponent<TMBKilnUINavigation>();
    nav->Activate(*nav->FindControl(b.get()));
    EXPECT_EQ(b->transform().Find("Icon")->object().GetComponent<TMBKilnUIHudGraphic>()->spriteName,
              "Bot_EditMode_Icon");
  }
  EXPECT_TRUE(answers->seen.empty());
}

TEST_F(HudTest, AFollowerStaysOverItsTarget) {
  SceneObject* target = rt_->CreateObject("Target");
  target->transform().set_position({2, 1, 0});
  SceneObject* o = Under(root_, "Follower", {0, 0, 0});
  auto* follow = o->AddComponent<TargetFollowingUI>();
  follow->target = target;
  follow->posOffset = {0, 1};
  Frame();
  // The main camera sees 6.67 x 10 world units around the origin; the target + (0, 1) is at viewport
  // (0.8, 0.7), which the interface camera shows at canvas (0.3 * 640, 0.2 * 960).
  const Vector3 local = o->transform().local_position();
  EXPECT_NEAR(local.x, 0.3f * 640, 0.5f);
  EXPECT_NEAR(local.y, 0.2f * 960, 0.5f);
  EXPECT_NEAR(local.z, -10, 1e-3);
  EXPECT_EQ(follow->projectionCamera.get(), uiCamera_);
  EXPECT_EQ(TargetFollowingUI::FindProjectionCamera(engine::LayerMask::kUI), uiCamera_);
  // A target whose viewport point is not finite leaves the follower where it is.
  target->transform().set_position({std::numeric_limits<float>::infinity(), 0, 0});
  Frame();
  EXPECT_NEAR(o->transform().local_position().x, local.x, 1e-3);
}

struct PanelFixture : HudTest {
  TMBUINewGlobalPanel* panel = nullptr;
  TMBKilnUINavigation* status = nullptr;
  TMBKilnUIHudGraphic* friendId = nullptr;  // the visited friend's id, as the friend's panel has it
  void SetUp() override {
    // The user record comes with the player state.
    InstallPlayerStateSeams();
    HudTest::SetUp();
    SceneObject* o = Under(root_, "MyPanel", {0, 0, 0});
    panel = o->AddComponent<TMBUINewGlobalPanel>();
    status = Under(o, "Status", {0, 0, 0})->AddComponent<TMBKilnUINavigation>();
    panel->normalPanel = status;
    auto add = [&](const char* name) {
      auto* g = TMBKilnUIHudGraphic::AddText(&status->object(), name, 0, 0, 100, 30, 20, "", 0);
      status->graphics.push_back(g);
      return g;
    };
    panel->heartLabelCurrent = add("Heart");
    panel->heartLabelMax = add("HeartMax");
    panel->heartRemainTime = add("HeartTime");
    panel->gemDigits = add("Gem");
    panel->moneyDigits = add("Money");
    panel->ecoPointDigits = add("Eco");
    panel->furnitureBonusLabel = add("Bonus");
    panel->ageLabel = add("Age");
    panel->IdLabel = add("Id");
    panel->memoLabel = add("Memo");
    friendId = add("FriendId");
    Frame();
  }
  // What a label shows, and whether any of it is styled.
  static std::string Shown(TMBKilnUIHudGraphic* g, bool* styled) {
    std::u32string out;
    for (const auto& c : engine::ui::ParseRichText(g->Label()->text(), g->Label()->rich_text())) {
      out.push_back(c.ch);
      if (c.bold || c.has_color || c.size >= 0 || c.line_height >= 0) *styled = true;
    }
    return engine::ui::Utf32ToUtf8(out);
  }
};

// The player's nickname and greeting are shown as written, neither markup taking effect; a long
// nickname is cut to ten characters before it is escaped, so no escape is split.
TEST_F(PanelFixture, NicknameAndGreetingShowAsWritten) {
  auto& me = TMBGlobalBinder::instance()->UserInfo()->MyInfo;
  me.SetNickName("[ff0000]<size=300>가나다라마바");
  panel->SetUserID("");
  bool styled = false;
  EXPECT_EQ(Shown(panel->IdLabel.get(), &styled), "[ff0000]<s..");
  panel->SetMemo("<b>안녕</b> [b]하세요[/b] <line-height=200px>");
  EXPECT_EQ(Shown(panel->memoLabel.get(), &styled), "<b>안녕</b> [b]하세요[/b] <line-height=200px>");
  EXPECT_FALSE(styled);
}

// In a friend's house the panel names the friend as other screens do: by the profile the player knows
// when there is one, else by the name the house came with, and a friend with neither has no name
// shown (the id is the friend label's).
TEST_F(PanelFixture, TheVisitedFriendIsNamedAsTheOtherScreensNameThem) {
  TMBGlobalUserInfo* info = TMBGlobalBinder::instance()->UserInfo();
  info->MyInfo.SetKakaoId("me");
  const struct {
    const char* id;
    const char* name;
    const char* known;
    std::string shown;
  } cases[] = {{"friend-x", "옛이름", "새이름", "새이름"},
               {"friend-y", "두부", nullptr, "두부"},
               {"friend-z", "", nullptr, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    info->SceneInfo.Initialize(7, std::string(c.id));
    info->SceneInfo.SetKakaoName(c.name);
    if (c.known) info->MyInfo.userProfiles[c.id].nickname = c.known;
    ASSERT_FALSE(info->IsMyScene());
    panel->SetUserID("");
    bool styled = false;
    EXPECT_EQ(Shown(panel->IdLabel.get(), &styled), c.shown);
  }
}

// The visited friend's id under the title is shown as written too, its markup taking no effect.
TEST_F(PanelFixture, TheVisitedFriendsIdShowsAsWritten) {
  const std::string id = "<b>친구</b>[ff0000]<color=red>{0}";
  TMBGlobalBinder::instance()->UserInfo()->SceneInfo.Initialize(7, id);
  auto* loader = panel->object().AddComponent<TMBUIGlobalFriendLoader>();
  loader->id = friendId;
  loader->Refresh();
  bool styled = false;
  EXPECT_EQ(Shown(loader->id.get(), &styled), id);
  EXPECT_FALSE(styled);
}

// The helps left: the table's allowance less the helps given, never below none, whatever count the
// server lists.
TEST(GlobalPanel, TheHelpsLeftNeverGoBelowNone) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  const struct {
    int32_t max, given;
    int64_t left;
  } cases[] = {{10, 0, 10},    {10, 3, 7}, {10, 10, 0}, {10, 12, 0},     {10, kMax, 0},  {10, -5, 10},
               {10, kMin, 10}, {-1, 0, 0}, {-1, 3, 0},  {kMin, kMax, 0}, {kMax, 0, kMax}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.max) + " " + std::to_string(c.given));
    EXPECT_EQ(TMBUINewGlobalPanel::HelpsLeft(c.max, c.given), c.left);
  }
}

// The experience bar against level tables of the test's own: the next level's points, and "MAX" full at
// the last level and where a broken table gives no next level to reach, never a bar of "n/0".
class ExpBar : public testing::TableFolder {};

TEST_F(ExpBar, ShowsTheNextLevelsPointsOrMax) {
  const struct {
    const char* what;
    const char* rows;
    int32_t level, exp;
    float fill;
    std::string label;
  } cases[] = {
      {"on the way", "1:0 2:100 3:200", 1, 50, 0.5f, "50/100"},
      {"the last level", "1:0 2:100 3:200", 3, 70, 1, "MAX"},
      {"past the last level", "1:0 2:100 3:200", 9, 70, 1, "MAX"},
      {"the next row missing", "1:0 2:100 4:300", 2, 70, 1, "MAX"},
      {"a next row asking for no points", "1:0 2:0 3:200", 1, 70, 1, "MAX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string rows;
    for (std::string_view left = c.rows; !left.empty();) {
      const size_t space = std::min(left.find(' '), left.size());
      const std::string_view row = left.substr(0, space);
      const size_t colon = row.find(':');
      rows += "  <Element level=\"" + std::string(row.substr(0, colon)) + "\" exp=\"" +
              std::string(row.substr(colon + 1)) +
              "\" reward_gamemoney=\"0\" reward_cash=\"0\" friend_cnt=\"0\" />\n";
      left.remove_prefix(std::min(space + 1, left.size()));
    }
    WriteRows("LevelTable.xml", rows);
    TMBGlobalLevelTableMetaData table;
    table.Load();
    const TMBUINewGlobalPanel::ExpShown shown = TMBUINewGlobalPanel::ExpFor(c.exp, c.level, table);
    EXPECT_FLOAT_EQ(shown.fill, c.fill);
    EXPECT_EQ(shown.label, c.label);
  }
}

TEST_F(PanelFixture, HeartsAndTheirTimer) {
  struct Case {
    int32_t heart, max, seconds;
    std::string text, maxText, timer;
    bool yellow;
  };
  const std::vector<Case> cases = {
      {3, 5, 0, "3", "/5", "", false},
      {5, 5, 65, "5", "/5", "(01:05)", true},
      {6, 5, 7200, "6", "/5", "(120:00)", true},
      {0, 5, 59, "0", "/5", "(00:59)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + c.timer);
    panel->SetHeart(c.heart, c.max, c.seconds);
    EXPECT_EQ(panel->heartLabelCurrent->Text(), c.text);
    EXPECT_EQ(panel->heartLabelMax->Text(), c.maxText);
    EXPECT_EQ(panel->heartRemainTime->Text(), c.timer);
    EXPECT_EQ(panel->heartLabelCurrent->color == engine::Color(1, 1, 0, 1), c.yellow);
    EXPECT_EQ(panel->heartLabelCurrent->Label()->text(), c.text);  // mirrored onto the built label
  }
}

TEST_F(PanelFixture, FiguresTheirGroupingAndWhenTheyPulse) {
  panel->SetGem(1234567);
  EXPECT_EQ(panel->gemDigits->Text(), "1,234,567");
  EXPECT_EQ(panel->gemDigits->countAnimations, 1);  // the first value after start pulses
  panel->SetGem(1234567);
  EXPECT_EQ(panel->gemDigits->countAnimations, 1);
  panel->SetMoney(999);
  EXPECT_EQ(panel->moneyDigits->Text(), "999");
  // The eco point shown is the shown house's; the argument only says whether it changed.
  TMBGlobalBinder::instance()->UserInfo();
  panel->SetEcoPoint(1234);
  EXPECT_EQ(panel->furnitureBonusLabel->Text(),
            std::to_string(std::stoi(panel->ecoPointDigits->Text()) / 10) + "%");
  const int pulses = panel->ecoPointDigits->countAnimations;
  panel->SetEcoPoint(std::stoi(panel->ecoPointDigits->Text()));
  EXPECT_EQ(panel->ecoPointDigits->countAnimations, pulses);
  EXPECT_EQ(TMBUINewGlobalPanel::HeartTimeText(0), "");
  EXPECT_EQ(GetDisplayNickName("", "가나다라마바사아자차카"), "가나다라마바사아자차..");
  EXPECT_EQ(GetDisplayNickName("", "short"), "short");
  panel->SetBirthday(150000000);
  EXPECT_FALSE(panel->ageLabel->object().active_self());
  panel->SetBirthday(19900101);
  EXPECT_TRUE(panel->ageLabel->object().active_self());
}

struct MenuEvents : TMBSubscriber {
  int collapses = 0, activated = 0, finished = 0;
  void Collapse() { ++collapses; }
  void Activated(engine::Component*) { ++activated; }
  void Finished(TMBUIBaseMenu*) { ++finished; }
};

TEST_F(PanelFixture, TheMenuChangeOver) {
  MenuEvents ev;
  router_->evt_CollapseAllGlobalMenu.Register({&ev, &MenuEvents::Collapse});
  router_->evt_GlobalMenuActivated.Register({&ev, &MenuEvents::Activated});
  router_->evt_GlobalUIMenuEntranceAnimFinished.Register({&ev, &MenuEvents::Finished});
  // No menu while none is active: only the global menu collapses.
  panel->ShowMenu(nullptr, nullptr, nullptr);
  EXPECT_EQ(ev.collapses, 1);
  EXPECT_EQ(ev.activated, 0);
  SceneObject* m = Under(&panel->object(), "CatMenu", {0, 0, 0});
  m->SetActive(false);
  auto* nav = m->AddComponent<TMBKilnUINavigation>();
  auto* menu = m->AddComponent<TMBUITestMenu>();
  SceneObject* cat = rt_->CreateObject("Cat");
  bool called = false;
  panel->ShowMenu(
      nav, [&] { called = menu->TargetObject.get() == nullptr; }, cat);
  EXPECT_TRUE(called);  // the callback runs before the menu gets its target
  EXPECT_TRUE(m->active_self());
  EXPECT_EQ(menu->TargetObject.get(), cat);
  EXPECT_EQ(panel->ActivePanel(), nav);
  EXPECT_EQ(ev.activated, 1);
  EXPECT_EQ(ev.finished, 1);
  EXPECT_NEAR(m->transform().local_scale().x, 1, 1e-6);
  // The same menu again ends and restarts it without deactivating it.
  panel->ShowMenu(nav, nullptr, cat);
  EXPECT_TRUE(m->active_self());
  EXPECT_EQ(ev.finished, 2);
  EXPECT_EQ(ev.activated, 1);  // unchanged menu: no new activation
  // Closing: scale 0 and hidden.
  panel->ShowMenu(nullptr, nullptr, nullptr);
  EXPECT_FALSE(m->active_self());
  EXPECT_EQ(panel->ActivePanel(), nullptr);
  EXPECT_EQ(ev.collapses, 4);
}

}  // namespace
}  // namespace tmb::hud_test
