#pragma once
// What every end-to-end case closes with, beside the start-up's seam check: every picture the screen
// shows is drawn. Every image, raw image and HUD picture that is enabled on an active object holds a
// sprite or a texture, unless it draws nothing by kind (a transparent one: a touch area) or is marked
// (TMBPictureMark) as a colour fill or as left open with its reason.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/forward.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {
class TMBKilnUIHudGraphic;
}  // namespace tmb

namespace tmb::app::testing {

// Whether `shown` is the picture of `expected`: the same texture and rectangle.
bool SamePicture(const std::shared_ptr<engine::Sprite>& shown,
                 const std::shared_ptr<engine::Sprite>& expected);
// Whether the image (or HUD picture) is shown and draws the icon `name` of the icon atlas (either form
// of its name), as the icon road gives it on the road the run takes.
bool DrawsIcon(const engine::ui::Image* image, const std::string& atlas, const std::string& name);
bool DrawsIcon(const TMBKilnUIHudGraphic* graphic, const std::string& atlas, const std::string& name);
// Whether the image is shown and draws the region `name` of the atlas at `atlasPath` ("UI/Atlas/...").
bool DrawsRegion(const engine::ui::Image* image, const std::string& atlasPath, const std::string& name);

struct PictureSurvey {
  // The pictures shown with nothing to draw, by their place in the scene and their kind.
  std::vector<std::string> undrawn;
  // "reason (n pictures)" of every open mark among the pictures shown.
  std::vector<std::string> openReasons;
};

// The pictures of the running client as they stand now.
PictureSurvey SurveyPictures();

// The close of an end-to-end run (RoadOptions::beforeEnd): lets the icon loads under way finish, for
// at most `deadlineFrames` frames, then checks the pictures; a failure fails the running test.
bool CheckPicturesAtEnd(int frame, int deadlineFrames = 600);

}  // namespace tmb::app::testing
