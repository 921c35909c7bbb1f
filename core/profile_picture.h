#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/global_util.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/image.h"

namespace tmb {

// Loads a player's profile picture into `image`: the generic portrait at once, the picture when it
// comes. Run it on the image's window, so that it ends with the window and a late picture finds no
// image to fill.
inline engine::Routine LoadProfilePicture(std::string url, engine::ObjectRef<engine::ui::RawImage> image) {
  return TMBGlobalUtil::LoadProfileImage(
      std::move(url),
      [image](std::shared_ptr<engine::Texture> texture) {
        if (engine::ui::RawImage* i = image.get()) i->set_texture(std::move(texture));
      },
      {}, {}, true);
}

}  // namespace tmb
