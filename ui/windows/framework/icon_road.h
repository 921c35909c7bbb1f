#pragma once

// The one road by which a screen or a HUD part sets an icon of an icon atlas. It takes either form
// of the atlas's name, its short key ("TMB_ProductIcon", as the tables and the atlas container name
// it) or its resources' path ("UI/Atlas/Icon/TMB_ProductIcon"), and derives the other; it tries the
// resources first (never on the bundle road) and then the atlas container's icon source, which loads
// the atlas's bundle on that road; and it hands the answer over only while whoever asked still lives
// and has asked for nothing newer, so a late answer never overwrites a newer request.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/ui/forward.h"

namespace engine {
class Object;
class Sprite;
}  // namespace engine

namespace tmb {

struct TMBIconShown {
  bool nativeSize = false;
  // With `nativeSize`: where the untrimmed picture stands, for the trimmed sprite to be placed
  // (TMBNativeAtlas::ApplyOriginalIconSize); without it the image takes the sprite's own size.
  std::optional<engine::Vector2> authoredPosition;
  // Runs after the sprite is on the image (also with none), for the caller's own sizing.
  std::function<void(engine::ui::Image*, const std::shared_ptr<engine::Sprite>&)> then;
};

class TMBIconRoad {
 public:
  using SpritePtr = std::shared_ptr<engine::Sprite>;
  using Apply = std::function<void(const SpritePtr&)>;
  using Source = std::function<SpritePtr(const std::string& iconName)>;
  static constexpr std::string_view IconFolder = "UI/Atlas/Icon/";

  // The atlas's short key, from either form.
  static std::string Key(std::string_view atlas);
  // The atlas's path among the resources and in the catalogue, from either form.
  static std::string Path(std::string_view atlas);

  // The icon at once from the resources; none when they lack it, and always on the bundle road.
  static SpritePtr Now(std::string_view atlas, const std::string& name);

  // Asks the icon for `asker`: `apply` runs once with it, or with none when neither road has it, at
  // once when the resources or a loaded atlas answer, else when the atlas has loaded; a late answer
  // is dropped when `asker` is gone or has asked again (or was dropped) since. An empty atlas or name
  // answers none at once.
  static void Ask(const engine::Object* asker, std::string_view atlas, const std::string& name, Apply apply);
  // The atlas's icon source for `asker`, under the same rule: none when neither road has the atlas.
  static void AskSource(const engine::Object* asker, std::string_view atlas,
                        std::function<void(Source)> apply);
  // Voids what `asker` asked for and is still under way (its picture is being set another way).
  static void Drop(const engine::Object* asker);
  // Whether an answer for `asker` is still to come.
  static bool Asking(const engine::Object* asker);
  // Answers still to come, for anyone: a screen whose pictures are checked waits for them first.
  static size_t Pending();

  using Shown = TMBIconShown;
  // The icon on `image`: cleared and disabled at once; when it comes, shown, and enabled exactly
  // when there is a sprite. An empty atlas or name leaves the image cleared.
  static void Show(engine::ui::Image* image, std::string_view atlas, const std::string& name,
                   const Shown& how);
  static void Show(engine::ui::Image* image, std::string_view atlas, const std::string& name) {
    Show(image, atlas, name, Shown{});
  }
  static void Show(engine::ui::Image* image, std::string_view atlas, const std::string& name,
                   bool nativeSize) {
    Show(image, atlas, name, Shown{nativeSize, std::nullopt, {}});
  }

  // Fills the lower layers' seam (core/icons.h) with this road.
  static void Install();
  static void ResetForTesting();
};

}  // namespace tmb
