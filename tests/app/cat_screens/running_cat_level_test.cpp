// A cat reaching its top level in the running client against the loopback game server: 치즈's order at
// the easel ends, a tap collects its reward, the experience brings it to level 10 on the server, the
// level-up window shows what the level brought and holds until its rows have shown, and then the
// top-level alert shows, naming it, until its OK closes it.

#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/camera.h"
#include "engine/media/audio.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_level_windows.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/house/camera_controller.h"
#include "world/house/cat_actions.h"
#include "world/house/cats.h"

namespace tmb::app::testing {
namespace cat_level_run {

constexpr int64_t kCheese = 902;

TMBGlobalCatContainer* CatsHeld() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

// The screen point of a world point when a ray through it hits `object`; the camera is moved to the
// object otherwise.
std::optional<engine::Vector2> TapPoint(engine::SceneObject* object, engine::Vector3 at) {
  engine::Camera* cam = engine::Camera::Main();
  if (!cam || !object) return std::nullopt;
  if (const auto p = ScreenPointOn(at, {object})) return p;
  if (auto* controller = cam->GetComponent<TMBControllerCamera>())
    controller->Focus(&object->transform(), TMBControllerCamera::FocusTypes::Default, false);
  return std::nullopt;
}

TMBUIWindowCatLevelUp* LevelUpWindow() {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  engine::SceneObject* o = windows ? windows->ActiveWindow() : nullptr;
  return o && o->active_in_hierarchy() ? o->GetComponent<TMBUIWindowCatLevelUp>() : nullptr;
}

std::string RowShown(const TMBUIWindowCatLevelUp::RewardRow& row) {
  engine::ui::RectTransform* r = row.Root.get();
  if (!r || !r->object().active_self() || !row.Highlight.get()) return "";
  return engine::ui::StripRichText(row.Highlight->text());
}

TMBUIWindowCatMaxLevelAlert* Alert() {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  engine::SceneObject* o = windows ? windows->ActiveWindow() : nullptr;
  return o && o->active_in_hierarchy() ? o->GetComponent<TMBUIWindowCatMaxLevelAlert>() : nullptr;
}

TEST_F(RunningClient, ACatsOrderThatBringsItToTheTopLevelShowsTheAlert) {
  RunningDriver run(60 * kFramesASecond);
  TestClock clock;
  TMBCatAI* cheese = nullptr;
  std::string shown;
  int32_t levelShown = 0;
  nlohmann::json onServer;
  bool closed = false, heldAtFirst = false, heldAfterPress = false;
  int32_t levelUpShown = 0;
  std::string skillShown, maxSkillShown;
  TMBUIWindowCatLevelUp* levelUp = nullptr;

  run.Add("치즈 works at the easel", [&](int) {
    TMBGlobalCatContainer* cats = CatsHeld();
    cheese = cats ? cats->GetCat(kCheese) : nullptr;
    if (!cheese || !cheese->property || !cheese->ViewObject()) return false;
    clock.Advance(*peers_, 401);
    return true;
  });
  int downAt = -1;
  run.Add("its order ends and the player taps it", [&](int frame) {
    const int now = run.Since(frame);
    if (downAt >= 0 && now == downAt + 1) TouchUp(0);
    if (LevelUpWindow()) return downAt < 0 || now > downAt + 1;
    // A tap that did not take (something passed in front) is tried again a moment later.
    if (downAt >= 0 && now < downAt + 60) return false;
    downAt = -1;
    if (!cheese->property->IsReadyToReward() || !cheese->CurrentAction() ||
        cheese->CurrentAction()->isIgnoreTouch || cheese->isDragging)
      return false;
    // 치즈 stands at its easel: the tap goes where the ray meets the cat before the easel.
    if (!LookAt(cheese->object(), 1)) return false;
    if (TouchDownOn(0, {cheese->object_ptr(), cheese->ViewObject()}, cheese->transform().position(),
                    {{0, 0.81f, 0}, {0, 0.5f, 0}, {0.25f, 0.6f, 0}, {-0.25f, 0.6f, 0}, {0, 1.1f, 0}}))
      downAt = now;
    return false;
  });
  run.Add("the level-up window shows, held while its rows reveal", [&](int) {
    levelUp = LevelUpWindow();
    if (!levelUp || !levelUp->ConfirmControl()) return false;
    heldAtFirst = !levelUp->Ready();
    // A press before the rows have shown closes nothing.
    levelUp->ConfirmControl()->Press();
    levelUp->CloseFromHeader();
    return true;
  });
  run.Add("it is still there", [&](int frame) {
    if (run.Since(frame) < 2) return false;
    heldAfterPress = LevelUpWindow() == levelUp || (levelUp && levelUp->Ready());
    return true;
  });
  run.Add("its rows have shown and its OK closes it", [&](int) {
    TMBUIWindowCatLevelUp* w = LevelUpWindow();
    if (!w || !w->Ready() || !w->ConfirmControl()->interactable()) return false;
    levelUpShown = w->ShownLevel();
    skillShown = RowShown(w->SkillRow());
    maxSkillShown = RowShown(w->MaxSkillRow());
    w->ConfirmControl()->Press();
    return true;
  });
  run.Add("the top-level alert shows", [&](int) {
    TMBUIWindowCatMaxLevelAlert* alert = Alert();
    if (!alert || !alert->Description() || !alert->ConfirmControl() ||
        !alert->ConfirmControl()->interactable())
      return false;
    shown = engine::ui::StripRichText(alert->Description()->text());

    levelShown = cheese->property->Level();
    onServer = nlohmann::json::parse(peers_->GameCat(kCheese));
    alert->ConfirmControl()->Press();
    return true;
  });
  run.Add("its OK closes it", [&](int frame) {
    if (Alert() || run.Since(frame) < 5) return false;
    closed = true;
    return true;
  });
  run.onTimeout = [&] {
    if (!cheese || !cheese->property) return std::string("no cheese");
    return std::string("ready ") + (cheese->property->IsReadyToReward() ? "yes" : "no") + ", action " +
           (cheese->CurrentAction()
                ? (cheese->CurrentAction()->isIgnoreTouch ? "ignores touch" : "takes touch")
                : "none") +
           ", order " + std::to_string(cheese->property->orderId) + ", level " +
           std::to_string(cheese->property->Level());
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_TRUE(heldAtFirst);
  EXPECT_TRUE(heldAfterPress);
  // The window's own sound as it shows, and each row's as it reveals.
  std::set<std::string> heard;
  for (const engine::PlayedSound& p : engine::AudioOutput::Played()) heard.insert(p.clip);
  EXPECT_TRUE(heard.count("Sounds/sfx/SFX_Cat_LevelUp01"));
  EXPECT_TRUE(heard.count("Sounds/sfx/SFX_Cat_LevelUp02"));
  EXPECT_EQ(levelUpShown, 10);
  EXPECT_EQ(skillShown, "+20↑");
  EXPECT_EQ(maxSkillShown, "+4↑");
  EXPECT_EQ(levelShown, 10);
  EXPECT_EQ(onServer.value("lev", 0), 10) << onServer.dump();
  EXPECT_EQ(shown.rfind("치즈를 ", 0), 0u) << shown;
  EXPECT_NE(shown.find("최고 레벨"), std::string::npos) << shown;
  EXPECT_TRUE(closed);
}

}  // namespace cat_level_run
}  // namespace tmb::app::testing
