#pragma once

// The one live cat the screens show in their layouts (the beauty shop, the dress-up screen, the cat
// level-up and new-cat windows): a camera of its own looks at a private cat view and draws it into an
// off-screen texture that the screens put into a raw image. The cat is dressed from a cat record and
// shown once its textures and accessories have loaded; the screens try decorations on and off through
// the dress-up handler on its rig.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"

namespace engine {
class Camera;
class RenderTexture;
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBCatMakeupHandler;
class TMBCatProperty;
class TMBCatView;

class TMBUIRenderTextureCat : public engine::ComponentOf<TMBUIRenderTextureCat> {
 public:
  static constexpr int TextureSize = 512;
  static constexpr int TextureDepth = 24;
  static constexpr const char* AccessoryShader = "SH03_CatAcc_LineOut_UI";
  static constexpr const char* TemplatePath = "Prefabs/Cat/Cat/TMBUIRenderTextureCat";

  engine::ObjectRef<engine::Camera> camera;
  // The object of the cat's animation rig.
  engine::ObjectRef<engine::SceneObject> catAnimationRoot;
  engine::ObjectRef<TMBCatView> catView;
  // On the rig: what puts items on the preview and tells whether it differs from a cat.
  engine::ObjectRef<TMBCatMakeupHandler> catMakeup;

  // The first preview made; later ones do not replace it.
  static TMBUIRenderTextureCat* Instance() { return _instance.get(); }
  const std::shared_ptr<engine::RenderTexture>& PreviewTexture() const { return _renderTexture; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Shows that cat: an owned one (with a unique id) in its own decorations, any other in its kind's
  // default ones. An absent record leaves the preview empty and keeps no completion.
  void Set(const TMBCatProperty* record) { Set(record, nullptr); }
  void Set(const TMBCatProperty* record, std::function<void()> onComplete);
  // The dress-up handler of the preview; none when the stage has no rig.
  TMBCatMakeupHandler* Makeup();
  // The camera and the cat together: screens switch the preview on when they open, off when they close.
  void Enable(bool on);
  // Shows the texture in the image, the camera's aspect following the image so the cat is not stretched.
  void Assign(engine::ui::RawImage* image);

  bool IsSkinLoaded() const { return _isSkinLoaded; }
  bool IsAccLoaded() const { return _isAccLoaded; }

 private:
  void _loaded(uint64_t generation, bool skin);
  void _findParts();

  bool _isSkinLoaded = false, _isAccLoaded = false;
  std::function<void()> _onComplete;
  std::shared_ptr<engine::RenderTexture> _renderTexture;
  // A load that finishes after a newer Set belongs to a cat no longer shown.
  uint64_t _generation = 0;
  static inline engine::ObjectRef<TMBUIRenderTextureCat> _instance;
};

}  // namespace tmb
