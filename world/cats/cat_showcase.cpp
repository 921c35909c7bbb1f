/*
 * Loads a cat's parts side by side, shows the figure when they are in, and then keeps it moving.
 * Each load takes a new _generation, and every part's callback carries the number it was asked
 * under, so answers for an earlier cat fall away. The hobby views wait for four parts and then
 * alternate between a timed routine and the motion handler's end notice; their subclasses choose
 * the order, the appliance's name and its place. The collection card waits for two parts and times
 * its idle motions by the length each one reports. Reset has to come before a new load, and both
 * loading paths call it themselves.
 */
#include "world/cats/cat_showcase.h"

#include <algorithm>
#include <cmath>

#include "core/asset_sources.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/house_records.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/media/rendering.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/transform.h"
#include "world/base/cat_anim_loader.h"
#include "world/base/cat_motion.h"
#include "world/base/cat_view.h"
#include "world/house/cats.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_creator.h"

namespace tmb {

namespace {

constexpr float kShowcaseBackgroundScale = 0.61f;
// The shortest wait between two idle motions, so that a motion of length 0 cannot restart itself
// without a pause.
constexpr float kShowcaseIdleRetrySeconds = 1.0f / 30;

// Clears the caller's own reference as well, so a second call finds nothing to destroy.
void ShowcaseDestroy(engine::ObjectRef<TMBFurnitureBase>& ref) {
  if (TMBFurnitureBase* f = ref.get()) f->object().Destroy();
  ref = nullptr;
}

// The decorations the figure wears: an owned cat's own, otherwise the kind's defaults.
void ShowcaseDress(TMBCatProperty& view, const TMBCatProperty& given) {
  // A cuid of 0 marks a cat that is not owned. The kind is then read from the view's record, so
  // callers have to write its catId before they call this.
  if (given.cuid != 0) {
    view.CopyDecoProperty(given);
    return;
  }
  // Emptied first, because the kind may list fewer defaults than there are slots: with two
  // defaults only slots 0 and 1 are written, and the others must not keep the last cat's items.
  view.ResetDecoProperty();
  if (const TMBCatMetaData* kind = view.CatData())
    for (size_t i = 0; i < kind->defalutDecoItemIds.size(); ++i)
      view.SetDecoItemId(static_cast<int32_t>(i), kind->defalutDecoItemIds[i]);
}

// Null for furniture that a cat cannot use as an appliance, so callers test the result.
ITMBCatUseAppliance* ShowcaseUse(TMBFurnitureBase* f) {
  return dynamic_cast<ITMBCatUseAppliance*>(f);
}

}  // namespace

// ---- the hobby views ----

void TMBCatHobbyShowcase::Awake() {
  // A record of the view's own: the one a caller gives is only read.
  _viewRecord = std::make_shared<TMBCatProperty>();
  _catView = GetComponentInChildren<TMBCatView>(true);
  // The view and this object share the one record: what Load writes into it is what the view shows
  // at its next update.
  if (TMBCatView* view = _catView.get()) view->property = _viewRecord;
}

void TMBCatHobbyShowcase::OnDestroy() {
  ShowcaseDestroy(_hobbyAppliance);
}

TMBCatMotionHandler* TMBCatHobbyShowcase::MotionHandler() {
  if (!_motionHandler.get()) _motionHandler = GetComponent<TMBCatMotionHandler>();
  return _motionHandler.get();
}

// The result tells only that a record was taken, not that the parts will arrive. With no cat, the
// Reset before the check still leaves the object switched off.
bool TMBCatHobbyShowcase::Load(const TMBCatProperty* cat) {
  Reset();
  if (!cat || !_viewRecord) return false;
  // Reset has already raised the number once, so from 0 the first cat loads under 2 and the second
  // under 4. A skin asked for under 2 that arrives during the second load is ignored.
  const int32_t generation = ++_generation;
  // Cleared before anything is asked for, so that a part answering at once is not wiped out again.
  _isSkinLoaded = _isAccLoaded = _isAnimationLoaded = _isApplianceCreated = false;
  object().SetActive(true);
  TMBCatView* view = _catView.get();
  // Hidden until the first hobby cycle begins, so the figure is not seen half dressed.
  if (view) view->object().SetActive(false);
  _viewRecord->catId = cat->catId;
  auto self = engine::ObjectRef<TMBCatHobbyShowcase>(this);
  // Each part marks itself arrived only for the cat it was asked for.
  auto arrived = [self, generation](bool TMBCatHobbyShowcase::*flag) {
    return [self, generation, flag] {
      TMBCatHobbyShowcase* s = self.get();
      if (!s || s->_generation != generation) return;
      s->*flag = true;
      s->OnLoadComplete(generation);
    };
  };
  if (view) view->UpdateAppearance(arrived(&TMBCatHobbyShowcase::_isSkinLoaded), false);
  // Has to come before UpdateAttachedItems, which is to attach this cat's items and not the last
  // one's.
  ShowcaseDress(*_viewRecord, *cat);
  if (view) view->UpdateAttachedItems(false, arrived(&TMBCatHobbyShowcase::_isAccLoaded));
  if (engine::Animation* anim = GetComponent<engine::Animation>()) {
    std::vector<std::string> names;
    TMBCatAnimLoader::AddHobbyAnimNames(_viewRecord->catId, names);
    // A loader of its own, alive until it has answered.
    TMBCatAnimLoader::Start(anim, names, arrived(&TMBCatHobbyShowcase::_isAnimationLoaded));
  }
  const TMBCatMetaData* kind = _viewRecord->CatData();
  if (!kind) return true;
  // Without an appliance _isApplianceCreated stays false, and the hobby loop does not begin.
  if (!TMBMetaDataBinder::instance().itemMetaData().GetApplianceData(kind->hobbyAppliance)) return true;
  auto appliance = std::make_shared<TMBFurnitureProperty>();
  appliance->id = kind->hobbyAppliance;
  appliance->type = FURNITURE_TYPE_APPLIANCE;
  appliance->derivedProperty = TMBFurnitureProperty::CreateDerivedProperty(appliance->type);
  appliance->furnitureName = ApplianceName();
  TMBGlobalFactory::CreateFurniture2(appliance, [self, generation](TMBFurnitureBase* f) {
    TMBCatHobbyShowcase* s = self.get();
    if (!f) return;
    // Nothing else holds an appliance made for an earlier cat, so it is destroyed here and not
    // merely ignored.
    if (!s || s->_generation != generation) {
      f->object().Destroy();
      return;
    }
    s->_hobbyAppliance = f;
    // Placed before it is marked as arrived, because it may be the last part, and OnLoadComplete
    // then starts the loop.
    s->PlaceAppliance(*f);
    s->_isApplianceCreated = true;
    s->OnApplianceArrived();
    s->OnLoadComplete(generation);
  });
  return true;
}

// Called after each part, in whatever order they come; only the call that finds all four flags set
// gets past the first line.
void TMBCatHobbyShowcase::OnLoadComplete(int32_t generation) {
  if (generation != _generation || !AllPartsArrived()) return;
  const TMBCatOrderMetaData* order =
      TMBMetaDataBinder::instance().catHobbyMetaData().GetOrderData(LoopOrder());
  _motionData =
      order ? TMBMetaDataBinder::instance().catMotionMetaData().GetData(order->motionName) : nullptr;
  // An order without a motion starts no loop, but the subclass is still told that the parts are
  // there.
  if (_motionData) StartHobbyLoop(kHobbyPauseSeconds);
  OnAllPartsArrived();
}

void TMBCatHobbyShowcase::StartHobbyLoop(float delay) {
  // Stopped by name first, so that two cycles never wait side by side.
  StopRoutine("RepeatHobbyAction");
  StartRoutine("RepeatHobbyAction", RepeatHobbyAction(delay));
}

// One cycle: after the pause the figure is shown and the motion runs for 20 seconds, then
// EndMotionCallBack starts the next, so a new cycle begins about every 20.1 seconds.
engine::Routine TMBCatHobbyShowcase::RepeatHobbyAction(float delay) {
  co_await engine::WaitSeconds{delay};
  if (TMBCatView* view = _catView.get()) view->object().SetActive(true);
  if (engine::Animation* anim = GetComponent<engine::Animation>()) anim->Stop();
  TMBFurnitureBase* appliance = _hobbyAppliance.get();
  // Looked at after the wait, since the appliance may have gone in the meantime.
  if (!_motionData || !appliance) co_return;
  auto self = engine::ObjectRef<TMBCatHobbyShowcase>(this);
  if (TMBCatMotionHandler* motion = MotionHandler())
    motion->ProceedMotion(_motionData->name, kHobbyMotionSeconds, [self] {
      if (TMBCatHobbyShowcase* s = self.get()) s->EndMotionCallBack();
    });
  if (ITMBCatUseAppliance* use = ShowcaseUse(appliance)) {
    // The appliance's own props are hidden while the cat is at work and come back in
    // EndMotionCallBack.
    use->DisableProps();
    use->Use(0);
  }
}

void TMBCatHobbyShowcase::EndMotionCallBack() {
  TMBFurnitureBase* appliance = _hobbyAppliance.get();
  // Reset clears both, so an end notice that comes after it does not start the loop again.
  if (!_motionData || !appliance) return;
  if (ITMBCatUseAppliance* use = ShowcaseUse(appliance)) use->EnableProps();
  StartHobbyLoop(kHobbyPauseSeconds);
}

void TMBCatHobbyShowcase::Reset() {
  // Raised first: from here on every answer still under way counts as belonging to an earlier cat.
  ++_generation;
  if (engine::Animation* anim = GetComponent<engine::Animation>()) anim->Stop();
  StopRoutine("RepeatHobbyAction");
  ShowcaseDestroy(_hobbyAppliance);
  _motionData = nullptr;
  if (TMBCatView* view = _catView.get()) {
    view->ReleaseResources();
    view->ClearEffects();
    view->ClearProps();
  }
  object().SetActive(false);
}

// ---- the detail window's cat ----

void TMBCatDetailInfo::Awake() {
  TMBCatHobbyShowcase::Awake();
  // A copy of the template keeps its own plane: the one among its children.
  if (!backGroundObj.get() || !backGroundObj->IsChildOf(object()))
    backGroundObj = object().FindChild("BackGround");
  SetUpdateBackground(defaultBackground);
}

// Found on first use, and again if the camera is gone. Its position and size are noted at that
// moment, before Set moves it, as the framing for kinds that bring none. The aspect of 2 makes the
// picture twice as wide as it is high.
engine::Camera* TMBCatDetailInfo::RenderTextureCamera() {
  if (!_renderTextureCamera.get()) {
    engine::Camera* camera = GetComponentInChildren<engine::Camera>(true);
    _renderTextureCamera = camera;
    if (camera) {
      camera->set_aspect(2);
      const engine::Vector3 p = camera->transform().local_position();
      _defalutCameraInfo = {p.x, p.y, p.z, camera->orthographic_size()};
    }
  }
  return _renderTextureCamera.get();
}

void TMBCatDetailInfo::Set(const TMBCatProperty* cat, std::function<void()> onLoaded) {
  // Stored before Load, because the parts may answer while Load is still running.
  _onLoaded = std::move(onLoaded);
  if (!Load(cat)) return;
  const TMBCatMetaData* kind = ViewRecord()->CatData();
  if (!kind) return;
  // The two rare types get a picture named after their own resource; other kinds share the default
  // one.
  SetUpdateBackground(kind->catType == CAT_TYPE_CASH_RARE || kind->catType == CAT_TYPE_EVENT_RARE
                          ? kind->resName
                          : defaultBackground);
  const TMBCollectionCameraInfo& c = kind->collectionCameraInfo;
  std::array<float, 4> framing{c.x, c.y, c.z, c.w};
  if (c.x * c.x + c.y * c.y + c.z * c.z + c.w * c.w < 1e-10f) framing = _defalutCameraInfo;
  if (engine::Camera* camera = RenderTextureCamera()) {
    camera->transform().set_local_position({framing[0], framing[1], framing[2]});
    camera->set_orthographic_size(framing[3]);
  }
  if (engine::SceneObject* background = backGroundObj.get()) {
    // The plane grows with the camera's view, so it covers the same share of the picture at any
    // zoom: at an orthographic size of 2 the scale is 0.61 * 2 = 1.22.
    const float s = kShowcaseBackgroundScale * framing[3];
    background->transform().set_local_scale({s, s, s});
  }
}

int32_t TMBCatDetailInfo::LoopOrder() const {
  const TMBCatMetaData* kind = ViewRecord() ? ViewRecord()->CatData() : nullptr;
  return kind ? kind->MainOrder() : 0;
}

std::string TMBCatDetailInfo::ApplianceName() const {
  return TMBFormat("HobbyAppliance {0}", ViewRecord()->Name());
}

void TMBCatDetailInfo::PlaceAppliance(TMBFurnitureBase& appliance) {
  // The offset is added here, while the concert stage subtracts it: the two views put the
  // appliance on opposite sides of the cat.
  appliance.transform().set_position(transform().position() + TMBCatAI::workingPositionOffset);
  appliance.transform().set_rotation(transform().rotation());
}

void TMBCatDetailInfo::OnApplianceArrived() {
  // Runs inside the factory's callback, once the appliance has been kept, placed and marked as
  // arrived.
  TMBFurnitureCreator::Dispose();
}

void TMBCatDetailInfo::OnAllPartsArrived() {
  // The animation flag is one of the four, so this cat's clips are in by the time the loader is
  // disposed.
  TMBCatAnimLoader::Dispose();
  if (_onLoaded) _onLoaded();
}

void TMBCatDetailInfo::SetBackgroundTexture(const std::shared_ptr<engine::Texture>& texture) {
  engine::SceneObject* background = backGroundObj.get();
  engine::Renderer* renderer = background ? background->GetComponent<engine::Renderer>() : nullptr;
  if (!renderer) return;
  // Without a plane, a renderer or a material the texture is dropped without notice.
  if (std::shared_ptr<engine::Material> m = renderer->material()) m->SetTexture("_MainTex", texture);
}

// Looks in the content pack first for any name but the default, and falls back to the default
// picture from the cat resources. The pack is asked without a file ending, as in
// Cat/Collection/Name, while the resource path ends in .png.
void TMBCatDetailInfo::SetUpdateBackground(const std::string& name) {
  std::string path = TMBFormat("{0}/{1}.png", backgroundTexturePath, name);
  if (name != defaultBackground) {
    if (std::shared_ptr<engine::Texture> t = contentPortrait(backgroundTexturePath + "/" + name)) {
      SetBackgroundTexture(t);
      return;
    }
    // A kind without a portrait in the pack shows the common one.
    path = backgroundTexturePath + "/" + defaultBackground + ".png";
  }
  auto self = engine::ObjectRef<TMBCatDetailInfo>(this);
  TMBAssetSources::LoadCatResource2(
      TMBGlobalUtil::GetBundleNameFromPath(backgroundTexturePath), path, engine::AssetType::kTexture,
      [self](std::shared_ptr<engine::Asset> asset) {
        // The window may have been destroyed before the texture arrives.
        if (TMBCatDetailInfo* d = self.get())
          d->SetBackgroundTexture(std::dynamic_pointer_cast<engine::Texture>(asset));
      });
}

// ---- the concert stage's cat ----

void TMBCatConcert::Set(const TMBCatProperty* cat) {
  // The order is drawn before the parts are asked for: the appliance's name does not depend on it.
  _order = 0;
  // The kind is looked up by the given record, since the view's own record takes this cat's id
  // only in Load. With the orders 4, 9 and 12, a draw of 1 plays order 9; a kind without orders
  // keeps 0.
  if (cat)
    if (const TMBCatMetaData* kind = TMBMetaDataBinder::instance().itemMetaData().GetCatData(cat->catId);
        kind && !kind->orders.empty())
      _order =
          kind->orders[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(kind->orders.size())))];
  // Also called without a cat, so that the figure shown before is reset.
  Load(cat);
}

std::string TMBCatConcert::ApplianceName() const {
  return TMBFormat("HobbyAppliance : {0}", ViewRecord()->Name());
}

void TMBCatConcert::PlaceAppliance(TMBFurnitureBase& appliance) {
  appliance.transform().set_position(transform().position() - TMBCatAI::workingPositionOffset);
  appliance.transform().set_rotation(transform().rotation());
}

void TMBCatConcert::LateUpdate() {
  // The place is worked out from world coordinates and does not carry over by itself, so it is set
  // again every frame after the figure has moved.
  if (TMBFurnitureBase* appliance = HobbyAppliance()) PlaceAppliance(*appliance);
}

// ---- the collection card's cat ----

void TMBCatCollection::Awake() {
  _viewRecord = std::make_shared<TMBCatProperty>();
  _catView = GetComponentInChildren<TMBCatView>(true);
  if (TMBCatView* view = _catView.get()) view->property = _viewRecord;
  // Two pairs, each with one shader for the body and one for the decorations; OnPartArrived picks
  // the pair by ownership.
  _defaultCatShader = engine::Shader::Find("SH03_Cat_LineOut_UI");
  _defaultCatDecoShader = engine::Shader::Find("SH03_CatAcc_LineOut_UI");
  _lockedCatShader = engine::Shader::Find("SH03_Cat_LineOut_lowSaturate");
  _lockedCatDecoShader = engine::Shader::Find("SH03_CatAcc_LineOut_lowSaturate");
}

void TMBCatCollection::OnDisable() {
  // Enabling the card again does not load the figure back; that takes a new Set.
  if (TMBCatView* view = _catView.get()) view->ReleaseResources();
}

engine::Camera* TMBCatCollection::RenderTextureCamera() {
  if (!_renderTextureCamera.get()) {
    _renderTextureCamera = GetComponentInChildren<engine::Camera>(true);
    if (engine::Camera* camera = _renderTextureCamera.get()) camera->set_aspect(1);
  }
  return _renderTextureCamera.get();
}

TMBCatMotionHandler* TMBCatCollection::MotionHandler() {
  if (!_motionHandler.get()) _motionHandler = GetComponent<TMBCatMotionHandler>();
  return _motionHandler.get();
}

void TMBCatCollection::Set(const TMBCatProperty* cat, std::function<void()> onComplete) {
  Reset();
  if (!cat || !_viewRecord) return;
  const int32_t generation = ++_generation;
  _isSkinLoaded = _isAccLoaded = false;
  _onComplete = std::move(onComplete);
  object().SetActive(true);
  TMBCatView* view = _catView.get();
  if (view) view->object().SetActive(false);
  _viewRecord->catId = cat->catId;
  // Copied here, unlike in the hobby views, because the cuid decides between the owned and the
  // locked look.
  _viewRecord->cuid = cat->cuid;
  ShowcaseDress(*_viewRecord, *cat);
  auto self = engine::ObjectRef<TMBCatCollection>(this);
  auto arrived = [self, generation](bool TMBCatCollection::*flag) {
    return [self, generation, flag] {
      TMBCatCollection* c = self.get();
      if (!c || c->_generation != generation) return;
      c->*flag = true;
      c->OnPartArrived(generation);
    };
  };
  if (view) {
    view->UpdateAppearance(arrived(&TMBCatCollection::_isSkinLoaded), false);
    view->UpdateAttachedItems(false, arrived(&TMBCatCollection::_isAccLoaded));
  }
  // Both flags have to be set before RepeatIdleMotion, which picks its list by them. The motion
  // starts without waiting for the parts, as the figure is still hidden.
  _isLocked = _viewRecord->cuid == 0;
  _isStored = cat->isStored;
  RepeatIdleMotion();
}

// Runs for each part and goes on only at the second. The shaders are changed before the figure is
// switched on, so it is not seen in the wrong look.
void TMBCatCollection::OnPartArrived(int32_t generation) {
  if (generation != _generation || !_isSkinLoaded || !_isAccLoaded) return;
  TMBCatView* view = _catView.get();
  const bool owned = _viewRecord->cuid != 0;
  if (view) {
    if (engine::Renderer* mesh = view->MainMesh())
      if (std::shared_ptr<engine::Material> m = mesh->material())
        m->set_shader(owned ? _defaultCatShader : _lockedCatShader);
    view->SetCatDecoShader(owned ? _defaultCatDecoShader : _lockedCatDecoShader);
    view->object().SetActive(true);
  }
  if (_onComplete) _onComplete();
}

void TMBCatCollection::RepeatIdleMotion() {
  if (engine::Animation* anim = GetComponent<engine::Animation>()) anim->Stop();
  // Locked wins over stored. In the normal list of nine, Stand_Stand has two chances in nine and
  // Idle_Yawn one.
  const std::vector<std::string>& names =
      _isLocked ? lockedCatMotionNames : (_isStored ? storedCatMotionNames : normalCatMotionNames);
  const std::string& name =
      names[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(names.size())))];
  TMBCatMotionHandler* motion = MotionHandler();
  // No end callback is given: the returned length times the next motion instead.
  const float seconds = motion ? motion->ProceedMotion(name, 0, nullptr) : 0;
  // When IdleAgainAfter made this call, the routine stopped here is the caller itself, which has
  // no steps left after it.
  StopRoutine("RepeatIdleMotion");
  StartRoutine("RepeatIdleMotion", IdleAgainAfter(seconds));
}

// A motion of 2.5 seconds is followed by the next after 2.5 seconds, one of 0 after about 0.033.
engine::Routine TMBCatCollection::IdleAgainAfter(float seconds) {
  // A motion without a length is tried again a frame later, not at once.
  co_await engine::WaitSeconds{std::max(seconds, kShowcaseIdleRetrySeconds)};
  RepeatIdleMotion();
}

// Unlike the hobby views' Reset, this leaves the object switched on. The record ends with ids of 0
// and therefore reads as a cat that is not owned.
void TMBCatCollection::Reset() {
  ++_generation;
  if (_viewRecord) {
    _viewRecord->catId = 0;
    _viewRecord->cuid = 0;
  }
  // Goes through every slot, filled or not, so that nothing the last cat wore stays on the figure.
  if (TMBCatView* view = _catView.get())
    for (int32_t part = 0; part < TMBCatProperty::DECO_PART_COUNT; ++part) view->DetachItem(part);
  _isLocked = _isStored = false;
  StopRoutine("RepeatIdleMotion");
}

}  // namespace tmb
