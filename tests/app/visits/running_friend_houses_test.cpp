// The buildings around a friend's tree and the friend's label in the running client against the
// loopback game server: 초롱, whose flags open the beauty shop and whose bistro takes orders with one
// waiting, then 두부, whose bistro is closed to visitors; the label names the friend whose house shows
// and its picture asks for that friend's profile; the friend's panel shows the friend's greeting as
// written, and 두부's of wide spaces alone as no greeting. At home the player's bistro, which has no
// menu on, shows its closed sign.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "features/buildings/building_views.h"
#include "features/profile/profile_windows.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/visit_panel.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/house/house_state.h"
#include "world/scene/scene_controller.h"

namespace tmb::app::testing {
namespace {

// The bistro's signs, in the order of its symbols.
enum class Sign { Open = 0, On = 1, Off = 2, ExistOrder = 3 };

// What the player sees of the buildings and the friend's label.
struct Around {
  bool beautyOpen = false, beautyLocked = false, bistroOpen = false, bistroLocked = false;
  std::vector<Sign> signs;
  std::string name, label, memo;
  bool memoStyled = false;
};

bool LookShown(const engine::SceneObject* o) {
  return o && o->active_self();
}

TMBViewBaseBuilding* Building(TMBViewBaseBuilding::Types type) {
  for (TMBViewBaseBuilding* v : engine::Runtime::Current()->FindObjectsOfType<TMBViewBaseBuilding>())
    if (v->type == type) return v;
  return nullptr;
}

// What a label shows as it reads its markup; `styled` tells whether any of it took a style.
std::string Visible(const TMBKilnUIHudGraphic& g, bool* styled = nullptr) {
  const engine::ui::Text* label = g.Label();
  if (!label) return {};
  std::u32string shown;
  for (const auto& c : engine::ui::ParseRichText(label->text(), label->rich_text())) {
    shown.push_back(c.ch);
    if (styled && (c.bold || c.has_color)) *styled = true;
  }
  return engine::ui::Utf32ToUtf8(shown);
}

Around SeeAround() {
  Around a;
  TMBViewBaseBuilding* beauty = Building(TMBViewBaseBuilding::Types::BeautyShop);
  TMBViewBaseBuilding* bistro = Building(TMBViewBaseBuilding::Types::Bistro);
  if (!beauty || !bistro) return a;
  a.beautyOpen = LookShown(beauty->Normal());
  a.beautyLocked = LookShown(beauty->Locked());
  a.bistroOpen = LookShown(bistro->Normal());
  a.bistroLocked = LookShown(bistro->Locked());
  if (auto* signs = bistro->GetComponent<TMBViewBistro>())
    for (Sign t : {Sign::Open, Sign::On, Sign::Off, Sign::ExistOrder})
      if (signs->SymbolShown(static_cast<size_t>(t))) a.signs.push_back(t);
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  // What the labels draw.
  if (hub && hub->FriendPanel && hub->FriendPanel->IdLabel) a.name = hub->FriendPanel->IdLabel->DrawnText();
  if (hub && hub->FriendPanel && hub->FriendPanel->memoLabel)
    a.memo = Visible(*hub->FriendPanel->memoLabel, &a.memoStyled);
  auto* label = hub && hub->FriendPanel ? hub->FriendPanel->GetComponent<TMBUIGlobalFriendLoader>() : nullptr;
  if (label && label->id) a.label = label->id->DrawnText();
  return a;
}

bool Switching() {
  TMBControllerLoading* l = TMBControllerLoading::instance();
  return !l || l->houseCover() || TMBKilnUI::BlocksZuroveInput();
}

engine::SceneObject* FriendPicture() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  TMBKilnUIHudGraphic* g = hub && hub->FriendPanel ? hub->FriendPanel->profileImage.get() : nullptr;
  return g ? g->object().parent() : nullptr;
}

struct ProfilesAsked : TMBSubscriber {
  std::vector<std::string> ids;
  void On(const std::string& id) { ids.push_back(id); }
};

TEST_F(RunningClient, AFriendsBuildingsSignsAndLabelAreTheVisitedFriends) {
  RunningDriver run(60 * kFramesASecond);
  ProfilesAsked asked;
  Around home, chorong, dubu;
  int loadsFinished = 0, loadsAtVisit = 0;
  struct Finished : TMBSubscriber {
    int* n = nullptr;
    void On() { ++*n; }
  } finished;
  finished.n = &loadsFinished;
  // A house is on screen, the buildings set for it, once its loading animation has ended.
  auto shown = [&](bool mine) {
    return !Switching() && house::IsMyScene() == mine && loadsFinished > loadsAtVisit;
  };
  // The bistro puts up its signs in the frame after it looked at the house: a few frames on, the
  // buildings show what they will show.
  int shownAt = -1;
  auto settled = [&](bool mine, int frame) {
    if (!shown(mine)) {
      shownAt = -1;
      return false;
    }
    if (shownAt < 0) shownAt = frame;
    return frame - shownAt >= 3;
  };
  // The transition's touch blocker covers the screen while the houses switch, and only then.
  bool blockedWhileSwitching = false, freeOnceShown = true;
  auto blocker = [] {
    engine::SceneObject* root = engine::Runtime::Current()->Find(TMBUIBinder::ownerObject);
    engine::SceneObject* b = root ? root->FindChild("SceneTransitionBlocker") : nullptr;
    return b && b->active_self();
  };
  auto watchBlocker = [&] {
    TMBControllerLoading* l = TMBControllerLoading::instance();
    if (l && l->houseCover() && loadsFinished == loadsAtVisit) blockedWhileSwitching |= blocker();
    if (!Switching() && loadsFinished > loadsAtVisit) freeOnceShown &= !blocker();
  };
  auto visit = [&](const char* kakaoId) {
    loadsAtVisit = loadsFinished;
    TMBGlobalBinder::instance()->router()->evt_VisitFriendStarted.Fire(2001, kakaoId);
    return true;
  };

  run.Add("the own house stands", [&](int) {
    TMBGlobalEventRouter* r = TMBGlobalBinder::instance()->router();
    r->evt_ShowUserProfile.Register({&asked, &ProfilesAsked::On});
    r->evt_SceneLoadingAnimationFinished.Register({&finished, &Finished::On});
    return house::CurrentTree() != nullptr;
  });
  run.Add("the own house's buildings", [&](int frame) {
    if (run.Since(frame) < 3) return false;
    home = SeeAround();
    return true;
  });
  run.Add("the friends window starts a visit to 초롱", [&](int) { return visit("friend-chorong"); });
  run.Add("초롱's house shows", [&](int frame) {
    if (!settled(false, frame)) return false;
    chorong = SeeAround();
    return true;
  });
  run.Add("a touch on 초롱's picture", [&](int) { return PressButton(FriendPicture()); });
  run.Add("초롱's profile card shows and is closed", [&](int) {
    // The card opens over the house straight away, beside the modal queue.
    auto* card = engine::Runtime::Current()->FindObjectOfType<TMBUIWindowUserProfileView>();
    if (!card || !card->object().active_in_hierarchy() || card->userId() != "friend-chorong" ||
        !card->ConfirmControl())
      return false;
    card->ConfirmControl()->Press();
    return true;
  });
  run.Add("the visit panel's home button", [&](int frame) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return run.Since(frame) > 2 && ui && PressButton(ui->friendBottomGoHomeButton.get());
  });
  run.Add("home again", [&](int) { return !Switching() && house::IsMyScene(); });
  run.Add("a visit to 두부", [&](int frame) { return run.Since(frame) > 2 && visit("friend-dubu"); });
  run.Add("두부's house shows", [&](int frame) {
    if (!settled(false, frame)) return false;
    dubu = SeeAround();
    return true;
  });

  const RoadReport report = Run([&](int frame) {
    watchBlocker();
    return run.Frame(frame);
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_TRUE(blockedWhileSwitching);
  EXPECT_TRUE(freeOnceShown);
  EXPECT_EQ(nlohmann::json::parse(peers_->GameVisits())["visits"],
            nlohmann::json::array({"friend-chorong", "friend-dubu"}));

  // At home: the shop and the bistro open by the player's flags "TSR"; the server's bistro list opens
  // the free menus and holds waiting orders, so the bistro shows its open signs and the waiting mark.
  EXPECT_FALSE(home.beautyOpen);
  EXPECT_TRUE(home.beautyLocked);
  EXPECT_TRUE(home.bistroOpen);
  EXPECT_FALSE(home.bistroLocked);
  EXPECT_EQ(home.signs, (std::vector<Sign>{Sign::Open, Sign::On, Sign::ExistOrder}));

  // 초롱: flags "TSRB" hold the beauty shop; her bistro is open, takes orders and one waits.
  EXPECT_TRUE(chorong.beautyOpen);
  EXPECT_FALSE(chorong.beautyLocked);
  EXPECT_TRUE(chorong.bistroOpen);
  EXPECT_FALSE(chorong.bistroLocked);
  EXPECT_EQ(chorong.signs, (std::vector<Sign>{Sign::Open, Sign::On, Sign::ExistOrder}));
  EXPECT_EQ(chorong.name, "초롱");
  EXPECT_EQ(chorong.label, "friend-chorong") << "the friend label holds the visited friend's id";
  EXPECT_EQ(chorong.memo, "안녕! <b>초롱</b>이야") << "her greeting shows as written";
  EXPECT_FALSE(chorong.memoStyled) << "its markup takes no effect";
  EXPECT_EQ(asked.ids, (std::vector<std::string>{"friend-chorong"})) << "the picture asks for her profile";

  // 두부: no beauty shop in "TS", and his bistro is closed to visitors.
  EXPECT_FALSE(dubu.beautyOpen);
  EXPECT_TRUE(dubu.beautyLocked);
  EXPECT_FALSE(dubu.bistroOpen);
  EXPECT_TRUE(dubu.bistroLocked);
  EXPECT_TRUE(dubu.signs.empty());
  EXPECT_EQ(dubu.name, "두부");
  EXPECT_EQ(dubu.label, "friend-dubu");
  // His greeting is wide spaces alone: no greeting, as his profile card says too.
  EXPECT_EQ(dubu.memo, TMBLocalization::Get("@ProfileMemoEmpty"));
}

}  // namespace
}  // namespace tmb::app::testing
