/*
 * Drives a debug screen with two panels, one for playing a cat's motion and one for its detail
 * picture. Each panel's apply step reads a typed id or name, resolves it to a cat kind through the
 * shared lookup and passes it to its own model. The detail panel also owns a render texture, which
 * its model's camera draws into and its HUD graphic shows.
 */
#include "ui/debug/anim_test_screens.h"

#include <charconv>
#include <cstdint>
#include <memory>

#include "data/state/cat_containers.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/camera.h"
#include "engine/media/rendering.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/navigation.h"
#include "world/base/cat_view.h"
#include "world/cats/cat_motion_tester.h"
#include "world/cats/cat_showcase.h"
#include "world/house/factory.h"

namespace tmb {

// ---- the switch ----

void TMBControllerAnimEditUI::OnToggleMotionTestUI() {
  // The motion panel's own state decides both, so exactly one panel is shown afterwards. If both
  // start hidden, this opens motion, while the other toggle opens detail.
  engine::SceneObject* motion = motionTestUIObj.get();
  engine::SceneObject* detail = detailInfoUIObj.get();
  if (!motion || !detail) return;
  const bool motionShown = motion->active_self();
  detail->SetActive(motionShown);
  motion->SetActive(!motionShown);
}

void TMBControllerAnimEditUI::OnToggleDetailInfoTestUI() {
  engine::SceneObject* motion = motionTestUIObj.get();
  engine::SceneObject* detail = detailInfoUIObj.get();
  if (!motion || !detail) return;
  const bool detailShown = detail->active_self();
  motion->SetActive(detailShown);
  detail->SetActive(!detailShown);
}

// ---- finding a kind ----

const TMBCatMetaData* TMBAnimTestFindCatKind(const std::string& text) {
  if (text.empty()) return nullptr;
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  int32_t id = 0;
  const char* end = text.data() + text.size();
  // The number must use up the whole text: "12" is looked up as an id and never as a name, while
  // "12a" falls through to the name search.
  if (auto [at, ec] = std::from_chars(text.data(), end, id); ec == std::errc() && at == end)
    return items.GetCatData(id);
  for (const TMBItemMetaDataBase* row : items.GetCollection(ITEM_TYPE_CAT))
    if (row && row->name == text) return dynamic_cast<const TMBCatMetaData*>(row);
  return nullptr;
}

// ---- the motion panel ----

void TMBUIMotionTest::OnEnable() {
  if (TMBCatMotonTester* t = tester.get()) t->object().SetActive(true);
}

void TMBUIMotionTest::OnDisable() {
  if (TMBCatMotonTester* t = tester.get()) t->object().SetActive(false);
}

void TMBUIMotionTest::OnApply() {
  TMBCatMotonTester* t = tester.get();
  if (!t) return;
  const TMBKilnUIProjectedInput* motion = motionNameInput.get();
  // The motion plays before the kind is looked up, so an empty or unknown cat id still plays it on
  // the current cat.
  t->ProceedMotion(motion ? motion->Text() : std::string(), kMotionSeconds);
  const TMBKilnUIProjectedInput* catId = catIdInput.get();
  const TMBCatMetaData* kind = TMBAnimTestFindCatKind(catId ? catId->Text() : std::string());
  TMBCatView* view = t->catView.get();
  if (!kind || !view) return;
  // A view may have no property yet; one is made so that the id has somewhere to go before the
  // appearance is rebuilt from it.
  if (!view->property) view->property = std::make_shared<TMBCatProperty>();
  view->property->catId = kind->itemId;
  view->UpdateAppearance();
}

// ---- the detail panel ----

void TMBUIDetailInfoTest::Awake() {
  _renderTexture = std::make_shared<engine::RenderTexture>(kTextureSize, kTextureSize, kTextureDepth);
  _renderTexture->Create();
  if (TMBKilnUIHudGraphic* g = catTexture.get()) g->SetTexture(_renderTexture);
  // Without a model _catHandler stays unset, and OnApply then does nothing.
  engine::SceneObject* model = TMBGlobalFactory::CreateCatPrefab(detailInfoCatTemplatePath);
  if (!model) return;
  model->transform().set_local_position({0, -2000, 0});
  _catHandler = model->GetComponent<TMBCatDetailInfo>();
  if (TMBCatDetailInfo* handler = _catHandler.get())
    if (engine::Camera* camera = handler->RenderTextureCamera()) camera->set_target_texture(_renderTexture);
  model->SetActive(false);
}

void TMBUIDetailInfoTest::OnApply() {
  const TMBKilnUIProjectedInput* input = catIdInput.get();
  const TMBCatMetaData* kind = TMBAnimTestFindCatKind(input ? input->Text() : std::string());
  TMBCatDetailInfo* handler = _catHandler.get();
  // An unknown kind leaves the previous cat in place, and the picture is switched on only after
  // the handler has been given one.
  if (!kind || !handler) return;
  handler->Set(TMBGlobalFactory::CreateCatPropertyByCatId(kind->itemId).get(), nullptr);
  if (TMBKilnUIHudGraphic* g = catTexture.get()) g->object().SetActive(true);
}

void TMBUIDetailInfoTest::OnDestroy() {
  // The camera lets go of the texture before it is released, so it is not left drawing into a dead
  // target. The handler is looked up again because the model may already be gone.
  if (TMBCatDetailInfo* handler = _catHandler.get())
    if (engine::Camera* camera = handler->RenderTextureCamera()) camera->set_target_texture(nullptr);
  if (_renderTexture) _renderTexture->Release();
  _renderTexture.reset();
}

}  // namespace tmb
