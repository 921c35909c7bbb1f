/*
 * Surveys the pictures on screen for ones that are shown but have nothing to draw, and compares
 * shown sprites with the icon or region they should be. The closing check first waits for icon
 * loads to finish, then takes one survey, fails the running test for each unexplained blank
 * picture gathered into one message, and records the open marks as a test property. The wait comes
 * first because a picture whose icon is still loading would look blank.
 */
#include "tests/app/support/running_pictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>

#include "core/atlas_container.h"
#include "data/state/game_context_binder.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/icon_road.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/picture_marks.h"

namespace tmb::app::testing {

namespace {

// Builds the path from the root down by putting each parent's name in front, giving for example
// "Canvas/Window/Icon", so a failure message tells same-named objects apart.
std::string PlaceOf(const engine::SceneObject& o) {
  std::string path = o.name();
  for (const engine::SceneObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

// Whether the picture on `o`, which shows nothing, is meant so; counts an open mark's reason.
bool Meant(const engine::SceneObject& o, std::map<std::string, int>& open) {
  const TMBPictureMark* mark = TMBPictureMark::Of(o);
  if (!mark) return false;
  // A mark of another kind also excuses the picture but leaves no trace in the report; open marks
  // are counted per reason.
  if (mark->kind == TMBPictureMark::Kind::Open) ++open[mark->reason];
  return true;
}

bool Shows(const engine::Component& c) {
  return c.enabled() && c.object().active_in_hierarchy();
}

// Adds up two separate sources, the icon road's pending asks and the atlases being loaded. A
// missing context or atlas container adds nothing.
size_t LoadsUnderWay() {
  size_t n = TMBIconRoad::Pending();
  if (TMBGameContextBinder* context = TMBGameContextBinder::Existing())
    if (TMBGlobalAtlasContainer* atlases = context->atlasContainer()) n += atlases->LoadingCount();
  return n;
}

std::shared_ptr<engine::Sprite> IconOf(const std::string& atlas, const std::string& name) {
  std::shared_ptr<engine::Sprite> icon;
  // Answered at once on the resources road, and on the bundle road once the atlas has come.
  TMBIconRoad::Ask(nullptr, atlas, name, [&icon](const TMBIconRoad::SpritePtr& s) { icon = s; });
  return icon;
}

}  // namespace

bool SamePicture(const std::shared_ptr<engine::Sprite>& shown,
                 const std::shared_ptr<engine::Sprite>& expected) {
  // Two missing sprites do not match: without a shown sprite there is no picture to compare.
  // Texture and rectangle are compared instead of the sprite pointers, so two sprite objects cut
  // from the same place count as one picture.
  return shown && expected && shown->texture() == expected->texture() && shown->rect() == expected->rect();
}

bool DrawsIcon(const engine::ui::Image* image, const std::string& atlas, const std::string& name) {
  return image && image->enabled() && image->object().active_in_hierarchy() &&
         SamePicture(image->active_sprite(), IconOf(atlas, name));
}

bool DrawsIcon(const TMBKilnUIHudGraphic* graphic, const std::string& atlas, const std::string& name) {
  return graphic && graphic->Shown() && DrawsIcon(graphic->Image(), atlas, name);
}

bool DrawsRegion(const engine::ui::Image* image, const std::string& atlasPath, const std::string& name) {
  return image && image->enabled() && image->object().active_in_hierarchy() &&
         SamePicture(image->active_sprite(), TMBNativeAtlas::CreateSprite(atlasPath, name, false));
}

PictureSurvey SurveyPictures() {
  PictureSurvey survey;
  std::map<std::string, int> open;
  engine::Runtime* current = engine::Runtime::Current();
  if (!current) return survey;
  engine::Runtime& rt = *current;
  for (engine::ui::Image* image : rt.FindObjectsOfType<engine::ui::Image>()) {
    // A picture with an alpha of 0 draws nothing by design, as a touch area does, and is passed
    // over before its mark is looked at.
    if (!Shows(*image) || image->active_sprite() || image->color().a <= 0) continue;
    if (!Meant(image->object(), open)) survey.undrawn.push_back(PlaceOf(image->object()) + " (image)");
  }
  for (engine::ui::RawImage* raw : rt.FindObjectsOfType<engine::ui::RawImage>()) {
    if (!Shows(*raw) || raw->texture() || raw->color().a <= 0) continue;
    if (!Meant(raw->object(), open)) survey.undrawn.push_back(PlaceOf(raw->object()) + " (raw image)");
  }
  // A HUD picture hides its drawn image while it has nothing to draw: asked to show, it is still one
  // shown with nothing.
  for (TMBKilnUIHudGraphic* g : rt.FindObjectsOfType<TMBKilnUIHudGraphic>()) {
    if (!Shows(*g) || g->color.a <= 0) continue;
    // A HUD picture is empty when the image or raw image it holds has no sprite or texture. One
    // that holds neither is not reported.
    const bool empty = (g->Image() && !g->Image()->active_sprite()) || (g->Raw() && !g->Raw()->texture());
    if (!empty) continue;
    if (!Meant(g->object(), open)) survey.undrawn.push_back(PlaceOf(g->object()) + " (HUD picture)");
  }
  // The map keeps the reasons sorted, so the list does not depend on the order in which objects
  // were found. A reason counted twice reads "reason (2 pictures)".
  for (const auto& [reason, n] : open)
    survey.openReasons.push_back(reason + " (" + std::to_string(n) + (n == 1 ? " picture)" : " pictures)"));
  return survey;
}

bool CheckPicturesAtEnd(int frame, int deadlineFrames) {
  // Icon loads of the bundle road come in over real time: the wait is bounded by frames and by time.
  static std::optional<std::chrono::steady_clock::time_point> deadline;
  // The deadline is static and renewed at frame 0, so the first call of a case must pass frame 0;
  // otherwise the check would use the deadline of the case before, or none.
  if (frame == 0) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const size_t loading = LoadsUnderWay();
  if (loading > 0) {
    // True asks for another frame. Whichever bound is reached first ends the wait: with 600 frames
    // allowed, a run that passes them in 10 seconds stops there, and a slow one stops after 30
    // seconds.
    if (frame < deadlineFrames && std::chrono::steady_clock::now() < *deadline) return true;
    ADD_FAILURE() << loading << " icon loads still under way when the case ended";
    return false;
  }
  const PictureSurvey survey = SurveyPictures();
  std::string lines;
  for (const std::string& u : survey.undrawn) lines += "  " + u + "\n";
  EXPECT_TRUE(survey.undrawn.empty()) << "pictures shown with nothing to draw:\n" << lines;
  std::string reasons;
  for (const std::string& r : survey.openReasons) reasons += "  " + r + "\n";
  // Open marks do not fail the case; they are written to the test's record under this name.
  if (!reasons.empty()) ::testing::Test::RecordProperty("open_pictures", reasons);
  return false;
}

}  // namespace tmb::app::testing
