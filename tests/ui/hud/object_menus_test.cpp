/*
 * Opens the menus of several kinds of object over a plain target and reads back what their panels
 * and buttons show. The fixture installs the player state and a small string table; Open then
 * activates the navigation made by a menu's Build, gives the menu its target, starts it and runs a
 * frame. After that a test changes the user record, the menu's own values or its target and runs
 * another frame, because the panels catch up during the update. Shown finds the texts by the names
 * of the label objects.
 */
#include "ui/hud/object_menus.h"

#include <string>

#include "data/state/user_info.h"
#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/navigation.h"

namespace tmb {
// Declared in tmb, outside hud_test, because the function is defined in that namespace; declared
// further in, it would name a different function.
void InstallPlayerStateSeams();
}

namespace tmb::hud_test {
namespace {

class ObjectMenuTest : public HudTest {
 protected:
  void SetUp() override {
    // The user record comes with the player state.
    InstallPlayerStateSeams();
    HudTest::SetUp();
    // {0} marks the place where a menu puts its number.
    TMBLocalization::SetTable({{"ManekiTitle", "행운 고양이"},
                               {"ManekiDescription", "방울 {0}개"},
                               {"DecorationPointLabelFormat", "꾸미기 점수 {0}"},
                               {"Bistro", "비스트로"}});
    controllers_ = rt_->CreateObject("Controller");
    panel_ = Under(root_, "Panel", {0, 0, 0});
  }
  // The menu of kind M opened over a target, as the global panel opens it.
  template <class M>
  M* Open(TMBKilnUINavigation* nav) {
    // The order matters: active first, so the menu can update, then the target it opens over, then
    // the start, then a frame to fill the panel.
    nav->object().SetActive(true);
    M* menu = nav->GetComponent<M>();
    menu->SetTarget(rt_->CreateObject("Target"));
    menu->StartMenu();
    Frame();
    return menu;
  }
  static std::string Shown(engine::SceneObject* panel, const char* label) {
    for (engine::SceneObject* c : panel ? panel->children() : std::vector<engine::SceneObject*>{})
      if (c->name() == label)
        if (auto* g = c->GetComponent<TMBKilnUIHudGraphic>()) return g->Text();
    return "<none>";
  }
  TMBGlobalUserInfo& User() { return *TMBGlobalBinder::instance()->UserInfo(); }

  engine::SceneObject* controllers_ = nullptr;
  engine::SceneObject* panel_ = nullptr;
};

TEST_F(ObjectMenuTest, TheLuckyCatMenuRewritesItsBellsAsSoonAsTheyChangeWhileOpen) {
  // Set before the menu opens, so the first text already comes from the record. Amounts are
  // grouped by thousands: 1234 is written 1,234.
  User().MyInfo.SetBell(1234);
  auto* menu = Open<TMBUIManekiMenu>(TMBUIManekiMenu::Build(panel_, controllers_));
  ASSERT_TRUE(menu->infoPanel);
  EXPECT_EQ(Shown(menu->infoPanel.get(), "TitleLabel"), "행운 고양이");
  EXPECT_EQ(Shown(menu->infoPanel.get(), "DetailLabel"), "방울 1,234개");
  // Only the record changes and nobody tells the menu, so it has to notice the difference itself
  // during the frame.
  User().MyInfo.SetBell(1240);
  Frame();
  EXPECT_EQ(menu->bellCount, 1240);
  EXPECT_EQ(Shown(menu->infoPanel.get(), "DetailLabel"), "방울 1,240개");
}

TEST_F(ObjectMenuTest, ADecorationMenuShowsANewNameOrPointCountOnTheNextFrame) {
  auto* menu = Open<TMBUIDecorationMenu>(TMBUIDecorationMenu::Build(panel_, controllers_));
  struct Case {
    std::string name;
    int32_t points;
    const char* title;
    const char* detail;
  };
  // The second case changes only the points, from 3 to 5, and the third only the name, so each
  // setter has to raise the flag by itself.
  for (const Case& c : {Case{"화분", 3, "화분", "꾸미기 점수 3"}, Case{"화분", 5, "화분", "꾸미기 점수 5"},
                        Case{"등불", 5, "등불", "꾸미기 점수 5"}}) {
    menu->set_name(c.name);
    menu->set_decorationPoint(c.points);
    EXPECT_TRUE(menu->dirtyFlag) << c.title;
    // The setters only mark the menu as dirty; the frame rewrites the labels and clears the mark.
    Frame();
    EXPECT_FALSE(menu->dirtyFlag);
    EXPECT_EQ(Shown(menu->infoPanel.get(), "TitleLabel"), c.title);
    EXPECT_EQ(Shown(menu->infoPanel.get(), "DetailLabel"), c.detail);
  }
  menu->set_name("등불");
  EXPECT_FALSE(menu->dirtyFlag) << "the same name again changes nothing";
}

TEST_F(ObjectMenuTest, OnlyACeilingDecorationsMenuComesBelowIt) {
  // The menu is never opened: the offset depends on partType alone.
  auto* menu = TMBUIDecorationMenu::Build(panel_, controllers_)->GetComponent<TMBUIDecorationMenu>();
  // A roof part counts as no ceiling and keeps the offset at 0.
  for (auto [part, y] : {std::pair{ROOM_PARTTYPE_FLOOR, 0.0f}, std::pair{ROOM_PARTTYPE_CEILING, -0.7f},
                         std::pair{ROOM_PARTTYPE_ROOF, 0.0f}}) {
    menu->partType = part;
    EXPECT_EQ(menu->GetCameraOffset(), (engine::Vector3{0, y, 0})) << part;
  }
}

TEST_F(ObjectMenuTest, AFriendsBistroMenuHasNoButtonAndNoPanelWhileTheBistroIsClosedToThePlayer) {
  // The player and the scene share an identifier, which makes this the player's own bistro.
  User().MyInfo.SetKakaoId("me");
  User().SceneInfo.SetKakaoId("me");
  auto* nav = TMBUIBistroMenu::Build(panel_, controllers_);
  auto* menu = Open<TMBUIBistroMenu>(nav);
  ASSERT_EQ(menu->buttons.size(), 1u);
  EXPECT_TRUE(menu->buttons[0]->active_self());
  EXPECT_EQ(Shown(menu->infoPanel.get(), "TitleLabel"), "비스트로");

  // Now the scene belongs to someone else, and the target is set again so that the open menu works
  // out its buttons anew.
  User().SceneInfo.SetKakaoId("friend");
  menu->SetTarget(rt_->CreateObject("FriendsBistro"));
  Frame();
  EXPECT_FALSE(TMBUIBistroMenu::isFriendBistroEnabled());
  // The button is switched off, not removed, so the index stays valid.
  EXPECT_FALSE(menu->buttons[0]->active_self());
  EXPECT_FALSE(menu->infoPanel->active_self());
}

TEST_F(ObjectMenuTest, TheSeedMenuOffersOnlyItsWaterButtonWhichSendsWaterSeedToTheControllers) {
  TMBLocalization::SetTable({{"GlobalMenuButtonWaterLabel", "물주기"}});
  auto* menu = Open<TMBUISeedMenu>(TMBUISeedMenu::Build(panel_, controllers_));
  EXPECT_FALSE(menu->hasButtonInfos);
  EXPECT_FALSE(menu->infoPanel);
  ASSERT_NE(menu->waterButton(), nullptr);
  EXPECT_EQ(menu->waterButton()->transform().local_position(), (engine::Vector3{0, -310, 0}));
  EXPECT_EQ(Shown(menu->waterButton(), "Caption"), "물주기");
  // Controls are looked up by the object they stand on, here the button itself.
  TMBKilnUINavigation::Control* control = menu->navigation->FindControl(menu->waterButton());
  ASSERT_NE(control, nullptr);
  // The click goes out as a message by name, to the same object that was passed to Build.
  EXPECT_EQ(control->receiver.get(), controllers_);
  EXPECT_EQ(control->message, "WaterSeed");
}

}  // namespace
}  // namespace tmb::hud_test
