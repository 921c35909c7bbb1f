#pragma once

// The touchable icons over furniture, farms and appliances, drawn as sprites on one screen canvas
// behind the other overlays. Each follows a world anchor (a billboard's child with a collider and a
// touch relay) through the billboard's camera; the anchors' colliders are off whenever the icons must
// not be touched.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/ui/forward.h"

namespace engine {
class Camera;
class Collider;
class SceneObject;
class Transform;
}  // namespace engine

namespace tmb {

class TMBBillboard;

class TMBKilnUIFarmRewardIcons : public engine::ComponentOf<TMBKilnUIFarmRewardIcons> {
 public:
  static constexpr const char* IconAtlas = "UI/Atlas/Icon/TMB_Emoticon";

  struct Icon {
    engine::ObjectRef<engine::ui::RectTransform> graphic;
    engine::ObjectRef<engine::ui::Image> image;
    engine::ObjectRef<engine::SceneObject> anchor;
    engine::ObjectRef<TMBBillboard> billboard;
    engine::ObjectRef<engine::Collider> hitTarget;
    std::string spriteName;
    bool culled = false;
  };

  // The tutorial runs and guides the player through the interior shop: icons show, untouchable.
  static inline TMBSeam<bool()> isInteriorShopGuide{"TMBKilnUIFarmRewardIcons.isInteriorShopGuide"};

  static TMBKilnUIFarmRewardIcons* instance() { return _instance.get(); }
  // Registers the icon of an anchor, or gives an anchor's icon its new billboard and sprite.
  static void Attach(engine::Transform* anchor, TMBBillboard* billboard, const std::string& spriteName);
  // The margin of an icon's size around the viewport inside which it still counts as on screen.
  static bool TouchesViewport(engine::Rect viewport, engine::Vector3 centre, engine::Vector3 right,
                              engine::Vector3 top);

  std::shared_ptr<engine::Sprite> GetSprite(const std::string& name);
  const std::vector<Icon>& Icons() const { return icons; }

  void LateUpdate() override;
  void OnDestroy() override;

 private:
  std::vector<Icon> icons;
  engine::ObjectRef<engine::ui::RectTransform> canvas;
  engine::ObjectRef<engine::ui::Canvas> renderCanvas;
  std::map<std::string, std::shared_ptr<engine::Sprite>> sprites;
  // The icon atlas's source, through the icon road.
  std::function<std::shared_ptr<engine::Sprite>(const std::string&)> source;
  bool askingSource = false;
  void AskIconSource();
  static inline engine::ObjectRef<TMBKilnUIFarmRewardIcons> _instance;
};

}  // namespace tmb
