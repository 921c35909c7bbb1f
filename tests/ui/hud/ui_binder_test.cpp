// The interface binder's containers and sub-menu buttons, found or made on first use.

#include <gtest/gtest.h>

#include "hud_fixture.h"

namespace tmb::hud_test {
namespace {

using BinderTest = HudTest;

// Each getter is run through the same life: made on the first call, handed back unchanged on the
// second, and made afresh once its object is destroyed. The getters are held as member pointers,
// so a new container needs just one more row.
TEST_F(BinderTest, ContainersAreMadeOnceWhereTheyBelongAndAgainWhenGone) {
  struct Case {
    engine::SceneObject* (TMBUIBinder::*get)();
    const char* name;
    const char* layer;
    bool underBinder;
  } cases[] = {
      {&TMBUIBinder::icons, "Icons", "InGameUI", false},
      {&TMBUIBinder::catIcons, "CatIcons", "InGameUI", false},
      {&TMBUIBinder::catNameTags, "CatNameTags", "UIEffect", true},
      {&TMBUIBinder::catDialogs, "CatDialogs", "UIEffect", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::SceneObject* o = (binder_->*c.get)();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name(), c.name);
    EXPECT_EQ(o->layer(), engine::LayerMask::NameToLayer(c.layer));
    EXPECT_EQ(o->parent(), c.underBinder ? root_ : nullptr);
    // A container under the binder is measured against its parent, one without a parent in world
    // space; both must sit at the origin.
    EXPECT_EQ(c.underBinder ? o->transform().local_position() : o->transform().position(),
              (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(o->transform().local_scale(), (engine::Vector3{1, 1, 1}));
    EXPECT_EQ((binder_->*c.get)(), o);
    // Destroyed at once, not at the end of a frame, so the next call already meets a link to a
    // dead object. The new pointer isn't compared with the old one, since the memory may be used
    // again.
    rt_->DestroyImmediate(o);
    engine::SceneObject* again = (binder_->*c.get)();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(again->name(), c.name);
  }
}

TEST_F(BinderTest, SubMenuButtonsAreFoundByNameAndLookedForAgainWhileMissing) {
  EXPECT_EQ(binder_->myOptionButton(), nullptr);  // no sub-menu yet
  engine::SceneObject* menu = Under(root_, "SubMenu", {0, 0, 0});
  binder_->myBottomSubMenu = menu;
  engine::SceneObject* option = Under(menu, "OptionButton", {0, 0, 0});
  EXPECT_EQ(binder_->myOptionButton(), option);
  // This miss comes before the button exists, and the lookup after it must succeed: a failed
  // search may not be remembered.
  EXPECT_EQ(binder_->myMailBoxButton(), nullptr);
  engine::SceneObject* mail = Under(menu, "MailBoxButton", {0, 0, 0});
  EXPECT_EQ(binder_->myMailBoxButton(), mail);
  // A grandchild of that name is not the sub-menu's button.
  Under(option, "LuckyCatButton", {0, 0, 0});
  EXPECT_EQ(binder_->myLuckyCatButton(), nullptr);
}

}  // namespace
}  // namespace tmb::hud_test
