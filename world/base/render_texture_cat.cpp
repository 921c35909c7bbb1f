/*
 * Drives a private camera and cat view that render into one shared texture. Awake registers the
 * first instance and looks up the parts, Start creates the texture and points the camera at it,
 * and Assign hands that texture to an image, so Assign belongs after Start. Set dresses the cat
 * through two independent loads, for the skin and for the attached items, which meet in _loaded;
 * the view appears and the completion runs when both have reported.
 */
#include "world/base/render_texture_cat.h"

#include <algorithm>

#include "data/state/cat_containers.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "engine/camera.h"
#include "engine/media/rendering.h"
#include "engine/resources.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "world/base/cat_makeup_handler.h"
#include "world/base/cat_view.h"

namespace tmb {

void TMBUIRenderTextureCat::Awake() {
  if (!_instance) _instance = this;
  _findParts();
}

void TMBUIRenderTextureCat::_findParts() {
  // The preview stage's parts, when its template did not name them: the first camera and cat view
  // under the stage, inactive ones too, and the cat's animation rig above the view.
  if (!camera) camera = object().GetComponentInChildren<engine::Camera>(true);
  if (!catView) catView = object().GetComponentInChildren<TMBCatView>(true);
  // Relies on the view sitting directly under the rig: the parent of the view's object is taken as
  // the animation root.
  if (!catAnimationRoot && catView && catView->object().transform().parent())
    catAnimationRoot = &catView->object().transform().parent()->object();
  if (!catMakeup) catMakeup = object().GetComponentInChildren<TMBCatMakeupHandler>(true);
}

void TMBUIRenderTextureCat::Start() {
  _findParts();
  if (!_renderTexture) {
    _renderTexture = std::make_shared<engine::RenderTexture>(TextureSize, TextureSize, TextureDepth);
    _renderTexture->Create();
  }
  if (camera) camera->set_target_texture(_renderTexture);
}

void TMBUIRenderTextureCat::OnDestroy() {
  // A second preview leaves the registration of the first one alone when it is destroyed.
  if (_instance.get() == this) _instance = nullptr;
  if (_renderTexture) _renderTexture->Release();
}

void TMBUIRenderTextureCat::Set(const TMBCatProperty* record, std::function<void()> onComplete) {
  _findParts();
  TMBCatView* view = catView.get();
  // Raised before the early returns, so even a Set that empties the preview makes callbacks of
  // earlier loads stale.
  ++_generation;
  _isSkinLoaded = _isAccLoaded = false;
  _onComplete = nullptr;
  if (!view) return;
  // The view gets a fresh record of its own, so trying items on does not write into the caller's
  // record.
  view->property = std::make_shared<TMBCatProperty>();
  view->ReleaseResources();
  view->object().SetActive(false);
  if (!record) return;
  _onComplete = std::move(onComplete);
  TMBCatProperty& shown = *view->property;
  shown.catId = record->catId;
  // A cuid of 0 marks a cat that is not owned, which has no decorations of its own to copy.
  if (record->cuid != 0) {
    shown.CopyDecoProperty(*record);
  } else if (const TMBCatMetaData* kind =
                 TMBMetaDataBinder::instance().itemMetaData().GetCatData(record->catId)) {
    for (int32_t part = 0; part < TMBCatProperty::DECO_PART_COUNT; ++part)
      shown.SetDecoItemId(part, kind->defalutDecoItemIds[static_cast<size_t>(part)]);
  }
  const uint64_t generation = _generation;
  engine::ObjectRef<TMBUIRenderTextureCat> self(this);
  view->UpdateAppearance([self, generation] {
    if (TMBUIRenderTextureCat* s = self.get()) s->_loaded(generation, true);
  });
  view->UpdateAttachedItems(false, [self, generation] {
    if (TMBUIRenderTextureCat* s = self.get()) s->_loaded(generation, false);
  });
  view->SetCatDecoShader(engine::Shader::Register(AccessoryShader));
}

// If Set runs twice, the generations are 1 and 2, and a callback still carrying 1 returns here
// without touching the flags of the second load. The two loads may finish in either order.
void TMBUIRenderTextureCat::_loaded(uint64_t generation, bool skin) {
  if (generation != _generation) return;
  (skin ? _isSkinLoaded : _isAccLoaded) = true;
  if (!_isSkinLoaded || !_isAccLoaded) return;
  if (TMBCatView* view = catView.get()) view->object().SetActive(true);
  // Run once: a later load of the same cat (an equip) does not run it again.
  std::function<void()> done = std::move(_onComplete);
  // Cleared before the call, so a completion that itself calls Set keeps the new completion it
  // stores.
  _onComplete = nullptr;
  if (done) done();
}

TMBCatMakeupHandler* TMBUIRenderTextureCat::Makeup() {
  _findParts();
  return catMakeup.get();
}

void TMBUIRenderTextureCat::Enable(bool on) {
  _findParts();
  if (engine::Camera* c = camera.get()) c->object().SetActive(on);
  if (TMBCatView* v = catView.get()) v->object().SetActive(on);
}

void TMBUIRenderTextureCat::Assign(engine::ui::RawImage* image) {
  if (!image) return;
  image->set_texture(_renderTexture);
  const engine::Rect r = image->rect_transform().rect();
  // The square texture is stretched over the image, and the camera aspect cancels that: an image
  // of 300 by 600 gives 0.5. The lower bound of 1 avoids dividing by a zero height before layout.
  // A later resize needs another Assign.
  if (engine::Camera* c = camera.get()) c->set_aspect(r.width / std::max(1.0f, r.height));
}

}  // namespace tmb
