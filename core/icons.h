#pragma once

// How the layers below the interface set an icon: through the interface's one road for icons
// (ui/windows/framework/icon_road.h), which its install fills in here. Either form of an atlas's name
// serves: its short key ("TMB_ProductIcon") or its resources' path ("UI/Atlas/Icon/TMB_ProductIcon").

#include <functional>
#include <memory>
#include <string>

#include "core/seam.h"

namespace engine {
class Object;
class Sprite;
namespace ui {
class Image;
}  // namespace ui
}  // namespace engine

namespace tmb {

struct TMBIcons {
  using Apply = std::function<void(const std::shared_ptr<engine::Sprite>&)>;
  // The icon for `asker`: `apply` gets it (none when no road has it) at once or when its atlas has
  // loaded, and only while `asker` lives and has asked for nothing newer.
  static inline TMBSeam<void(engine::Object* asker, const std::string& atlas, const std::string& name,
                             Apply apply)>
      ask{"TMBIcons.ask"};
  // The icon on an image: cleared and disabled until it comes, then shown and enabled (at its native
  // size when asked), and only while the image still asks for it.
  static inline TMBSeam<void(engine::ui::Image* image, const std::string& atlas, const std::string& name,
                             bool nativeSize)>
      show{"TMBIcons.show"};
};

}  // namespace tmb
