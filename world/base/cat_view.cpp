/*
 * Builds what is seen of a cat from table rows and resources, and changes it as motions, clip
 * events and selection ask. TMBCatView reads the kind's textures into the body material, hangs
 * accessories, props and effects on bones found by path, and keeps handles to them so that they
 * can be replaced, hidden or destroyed later. Loads that answer through a callback carry a handle
 * to the view, because the view may be gone by then. The bubble and the balloon are components
 * that start hidden and are refilled on each Show. The two event receivers turn named clip events
 * into changes of face, effects and sound.
 */
#include "world/base/cat_view.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/icons.h"
#include "core/scene_components.h"
#include "data/state/cat_containers.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/media/particles.h"
#include "engine/media/rendering.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "world/base/cat_asset_caches.h"
#include "world/base/world_services.h"

namespace tmb {

using engine::SceneObject;

namespace {

// The order is fixed by the numbers the bone getters pass to Bone(): 0 head and face, 1 front and
// back, 2 left hand, 3 right hand, 4 left foot, 5 right foot. The paths are looked up from the
// view's own object.
const char* const kCatBonePaths[6] = {
    "BoneSkin_Spine01/BoneSkin_Spine02/BoneSkin_Spine03/BoneSkin_Head01",
    "BoneSkin_Spine01/BoneSkin_Spine02/BoneSkin_Spine03",
    "BoneSkin_Spine01/BoneSkin_Spine02/BoneSkin_Spine03/BoneSkin_LeftArm01/BoneSkin_LeftArm02/"
    "BoneSkin_LeftArm03/BoneSkin_LeftArm04",
    "BoneSkin_Spine01/BoneSkin_Spine02/BoneSkin_Spine03/BoneSkin_RightArm01/BoneSkin_RightArm02/"
    "BoneSkin_RightArm03/BoneSkin_RightArm04",
    "BoneSkin_Spine01/BoneSkin_FootL01/BoneSkin_FootL02",
    "BoneSkin_Spine01/BoneSkin_FootR01/BoneSkin_FootR02",
};

// The material drawn for a renderer, made when it has none so that look changes always land somewhere.
std::shared_ptr<engine::Material> CatMaterialOf(engine::Renderer* r) {
  if (!r) return nullptr;
  if (!r->shared_material()) r->set_shared_material(std::make_shared<engine::Material>());
  return r->material();
}

// "#RRGGBB" (the hash may be missing); text that is not such a colour keeps the previous one.
void CatParseOutline(const std::string& text, engine::Color& color) {
  // Example: "#FF8000" loses its hash and gives the bytes 255, 128 and 0, so the colour becomes
  // (1, 0.502, 0) with alpha 1.
  const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  // Checking the digits first also keeps std::stoi below from throwing on text that is not
  // hexadecimal.
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return;
  auto byte = [&hex](size_t i) {
    return static_cast<float>(std::stoi(hex.substr(i, 2), nullptr, 16)) / 255.0f;
  };
  color = engine::Color(byte(0), byte(2), byte(4), 1);
}

engine::Renderer* FirstMeshRenderer(SceneObject* o) {
  return o ? o->GetComponentInChildren<engine::MeshRenderer>(true) : nullptr;
}

// Null for a view without a property as well as for a property without a table row, so callers
// need one test.
const TMBCatMetaData* CatKindOf(const std::shared_ptr<TMBCatProperty>& p) {
  return p ? p->CatData() : nullptr;
}

}  // namespace

// ---- bubble and balloon ----

namespace {

// The named child's component, added when the child has none; none without the child.
template <typename T>
T* PartOf(SceneObject& root, const char* child) {
  SceneObject* o = root.FindChild(child);
  if (!o) return nullptr;
  T* part = o->GetComponent<T>();
  return part ? part : o->AddComponent<T>();
}

// An image of the bubble's art, drawing nothing until the icon road gives it its sprite.
engine::ui::Image* ArtOf(SceneObject& root, const char* child, bool behind) {
  // A child the template already has keeps its layer and its place among its siblings; a new one
  // takes the root's layer. An image already present is returned as it is, enabled or not.
  SceneObject* o = root.FindChild(child);
  if (!o) {
    o = SceneObject::Create(child, &root);
    o->set_layer(root.layer());
    if (behind) o->transform().SetAsFirstSibling();
  }
  if (auto* image = o->GetComponent<engine::ui::Image>()) return image;
  auto* image = o->AddComponent<engine::ui::Image>();
  image->set_enabled(false);
  return image;
}

// Returns false and leaves `out` alone when the name differs or the value is no string, so that
// several fields can be tried in a chain.
bool ReadText(std::string_view field, std::string_view name, const nlohmann::json& v, std::string& out) {
  if (field != name || !v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

}  // namespace

bool TMBUICatEmotion::SetField(TMBUICatEmotion& e, std::string_view field, const nlohmann::json& value) {
  return ReadText(field, "atlas", value, e.atlas);
}

// Fills just the references that are still empty, so it can be run again on every Show without
// making a part twice.
void TMBUICatEmotion::FindParts() {
  // The bubble stands behind the icon, the extra graphic and the count.
  if (!background) background = ArtOf(object(), "Background", true);
  // Unlike the background, the icon is not made when the template lacks it: ArtOf would create the
  // child, hence the check before the call.
  if (!icon && object().FindChild("Icon")) icon = ArtOf(object(), "Icon", false);
  if (!descriptionSprite) descriptionSprite = object().FindChild("Description");
  if (!countLabel) countLabel = PartOf<engine::ui::Text>(object(), "CountLabel");
}

// The billboard has to be found before Hide, which switches it off along with the bubble.
void TMBUICatEmotion::Awake() {
  _billboard = GetComponent<TMBBillboard>();
  FindParts();
  Hide();
}

void TMBUICatEmotion::Start() {
  transform().set_local_scale(engine::Vector3::one() * bubbleScale);
  // A layer name the engine does not know gives a negative index, and the bubble then keeps the
  // layer it has.
  if (const int layer = engine::LayerMask::NameToLayer(Layer); layer >= 0) object().set_layer(layer);
}

// Records the request in the public fields, then dresses whichever parts exist. A missing icon,
// label, description or billboard is skipped, and the bubble is shown all the same.
void TMBUICatEmotion::Show(TMBCat::EmotionType type, const std::string& iconSprite, float size,
                           const std::string& count, const std::string& iconAtlas) {
  FindParts();
  const bool interaction = type == TMBCat::EmotionType::Interaction;
  emotionType = type;
  iconName = iconSprite;
  iconSize = size;
  countText = count;
  // A concert icon stands without a bubble: its empty name switches the background object off
  // below. Interaction has its own bubble, and the remaining types share the talk bubble.
  backgroundName = type == TMBCat::EmotionType::Concert ? std::string()
                   : interaction                        ? std::string(InteractionBubble)
                                                        : std::string(TalkBubble);
  if (engine::ui::Image* i = icon.get()) {
    engine::Transform& t = i->transform();
    const engine::Vector3 at = t.local_position();
    // Only the height depends on the bubble, 14 in the interaction bubble and 6 otherwise; x and z
    // stay as the template placed them.
    t.set_local_position({at.x, interaction ? interactionIconPos_Y : defalutIconPos_Y, at.z});
    t.set_local_scale({size, size, 1});
    // An empty `iconAtlas` means that the icon comes from the bubble's own atlas.
    TMBIcons::show(i, iconAtlas.empty() ? atlas : iconAtlas, iconSprite, true);
  }
  if (engine::ui::Text* c = countLabel.get()) {
    c->set_text(count);
    // The label is switched off for an empty count and on again for the next one that has text,
    // since the same bubble is reused.
    c->object().SetActive(!count.empty());
  }
  if (SceneObject* d = descriptionSprite.get()) d->SetActive(interaction);
  if (engine::ui::Image* b = background.get()) {
    b->object().SetActive(!backgroundName.empty());
    if (!backgroundName.empty()) TMBIcons::show(b, atlas, backgroundName, true);
  }
  // Hide left the bubble far below the world with its billboard off. The billboard is enabled and
  // snapped before the object is activated, so that the bubble does not first appear at the hiding
  // place.
  if (TMBBillboard* b = _billboard.get()) {
    b->set_enabled(true);
    b->SnapToTarget();
  }
  object().SetActive(true);
}

// The billboard goes off before the move, as it is what holds the bubble over the cat. The type
// returns to Normal, while the last icon, count and background names stay readable.
void TMBUICatEmotion::Hide() {
  emotionType = TMBCat::EmotionType::Normal;
  if (TMBBillboard* b = _billboard.get()) b->set_enabled(false);
  transform().set_position(hidePosition);
  object().SetActive(false);
}

// With a billboard both it and the object must be on; without one the object's own active flag
// decides.
bool TMBUICatEmotion::IsShown() const {
  const TMBBillboard* b = _billboard.get();
  return b ? b->enabled() && object().active_self() : object().active_self();
}

bool TMBUICatDialog::SetField(TMBUICatDialog& d, std::string_view field, const nlohmann::json& value) {
  // The chain stops at the first field that takes the value; false tells the caller that neither
  // did.
  return ReadText(field, "atlas", value, d.atlas) ||
         ReadText(field, "backgroundSprite", value, d.backgroundSprite);
}

// Both parts are made when the template lacks them, so a balloon on a bare object still has a
// label for its text.
void TMBUICatDialog::FindParts() {
  if (!background) background = ArtOf(object(), "Background", true);
  if (!contentLabel) {
    SceneObject* c = object().FindChild("Content");
    if (!c) {
      c = SceneObject::Create("Content", &object());
      c->set_layer(object().layer());
    }
    contentLabel = c->GetComponent<engine::ui::Text>() ? c->GetComponent<engine::ui::Text>()
                                                       : c->AddComponent<engine::ui::Text>();
  }
}

void TMBUICatDialog::Awake() {
  FindParts();
  Hide();
}

void TMBUICatDialog::Start() {
  // The balloon takes its art's own size.
  if (engine::ui::Image* b = background.get()) TMBIcons::show(b, atlas, backgroundSprite, true);
}

// A second Show replaces the owner, the text and the time of the line before; lines are not
// queued. `text` holds the converted line, not the one passed in.
void TMBUICatDialog::Show(SceneObject* ownerObject, const std::string& shownText, float seconds) {
  FindParts();
  owner = ownerObject;
  text = convertMarkup(shownText);
  if (engine::ui::Text* label = contentLabel.get()) label->set_text(text);
  remaining = seconds;
  object().SetActive(true);
  follow(object(), ownerObject);
}

// The follower is told to stop before the balloon is moved, so that it does not carry the balloon
// back over the cat. Clearing the owner is also what makes IsShown false.
void TMBUICatDialog::Hide() {
  owner = nullptr;
  text.clear();
  if (engine::ui::Text* label = contentLabel.get()) label->set_text("");
  remaining = 0;
  follow(object(), nullptr);
  transform().set_local_position(hideLocalPosition);
  object().SetActive(false);
}

void TMBUICatDialog::Update() {
  // A line shown for no time stays until it is hidden.
  if (!owner.get() || remaining <= 0) return;
  // Example: a line of 2 seconds with frames of 0.5 seconds goes 1.5, 1, 0.5, 0 and is hidden in
  // the fourth frame.
  remaining -= engine::Time::Current().delta_time();
  if (remaining <= 0) Hide();
}

// ---- the view ----

TMBCatView::TMBCatView(const TMBCatView& o)
    : engine::ComponentOf<TMBCatView>(o),
      isLookEnable(o.isLookEnable),
      mainTexture(o.mainTexture),
      outlineColor(o.outlineColor),
      outlineWidth_Default(o.outlineWidth_Default),
      outlineWidth_Select(o.outlineWidth_Select),
      defaultMesh(o.defaultMesh) {}

// Registers the shader pairs, body and accessory, that the selection methods switch between.
// State_Max stands for no look chosen yet, and without a global binder the router stays null.
void TMBCatView::Awake() {
  _defaultShader = engine::Shader::Register("SH03_Cat_LineOut");
  _defaultAccShader = engine::Shader::Register("SH03_CatAcc_LineOut");
  _selectedShader = engine::Shader::Register("SH03_Cat_LineOut_Select");
  _selectedAccShader = engine::Shader::Register("SH03_CatAcc_LineOut_Select");
  lookState = LookState::State_Max;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
}

// Props are switched along with the view by hand, because one attached to Root hangs on the parent
// of the view's object and would not follow the view's own active state.
void TMBCatView::OnEnable() {
  for (auto& [id, ref] : _propsDictionary)
    if (SceneObject* o = ref.get(); o && !o->active_self()) o->SetActive(true);
}

// The props stay in the dictionary while they are hidden, so OnEnable can bring back the same
// objects.
void TMBCatView::OnDisable() {
  for (auto& [id, ref] : _propsDictionary)
    if (SceneObject* o = ref.get(); o && o->active_self()) o->SetActive(false);
}

// The bubble, the balloon and the name tag are held by handle and end with the view. One that is
// already gone gives null and is skipped.
void TMBCatView::OnDestroy() {
  if (TMBUICatEmotion* e = uiEmotion.get()) e->object().Destroy();
  if (TMBUICatDialog* d = uiDialog.get()) d->object().Destroy();
  if (SceneObject* n = uiNameTag.get()) n->Destroy();
  ClearEffects();
  ClearProps();
  ReleaseResources();
}

// A triangle wave: the fraction of t is folded around its middle. At 0 s t is 0.4 and the result
// 0.04; at 0.125 s t is 0.5 and the result 0; at 0.75 s t is 1 and the result reaches 0.2. A
// period lasts 1 / 0.8 = 1.25 s.
float TMBCatView::SelectionPulse(float seconds) {
  const float t = (seconds + 0.5f) * 0.8f;
  return std::fabs((t - std::floor(t)) * 2 - 1) * 0.2f;
}

void TMBCatView::Update() {
  if (!_isSelected) return;
  // The start time was taken from the same fixed clock in ApplySelectedEffect; another clock here
  // would shift the pulse. One value serves body and accessories, which keeps their outlines in
  // step.
  const float v = SelectionPulse(engine::Time::Current().fixed_time() - _selectStartTime);
  if (auto m = CatMaterialOf(MainMesh())) m->SetFloat(TimeFactor, v);
  SetOnAccessories([v](engine::Renderer& r) {
    if (auto m = CatMaterialOf(&r)) m->SetFloat(TimeFactor, v);
  });
}

// The mesh is remembered by handle and searched for again when the handle is empty. The result can
// be null, which CatMaterialOf passes on as no material.
engine::Renderer* TMBCatView::MainMesh() {
  if (!_mainMesh.get()) {
    engine::Renderer* r = object().GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
    _mainMesh = r;
  }
  return _mainMesh.get();
}

// `index` must be 0 to 5, as it is used unchecked in both arrays. A bone that was not found is
// searched for again on the next call, so a skeleton added later is still picked up.
SceneObject* TMBCatView::Bone(int index) {
  if (!_bones[static_cast<size_t>(index)].get())
    _bones[static_cast<size_t>(index)] = object().FindChild(kCatBonePaths[index]);
  return _bones[static_cast<size_t>(index)].get();
}

// Head and face items share one bone, front and back items another. Null for other types leaves
// the choice of a parent to AttachItem.
SceneObject* TMBCatView::PartBone(int32_t partType) {
  switch (partType) {
    case CATDECO_PARTTYPE_HEAD:
    case CATDECO_PARTTYPE_FACE:
      return HeadBone();
    case CATDECO_PARTTYPE_FRONT:
    case CATDECO_PARTTYPE_BACK:
      return FrontBone();
    default:
      return nullptr;
  }
}

// Root means the parent of the view's object, not the view itself. The result is null when that
// parent or the bone does not exist.
engine::Transform* TMBCatView::GetAttachTarget(AttachTarget target) {
  SceneObject* o = nullptr;
  switch (target) {
    case AttachTarget::Root:
      o = object().parent();
      break;
    case AttachTarget::Head:
      o = HeadBone();
      break;
    case AttachTarget::Body:
      o = FrontBone();
      break;
    case AttachTarget::LeftHand:
      o = LeftHandBone();
      break;
    case AttachTarget::RightHand:
      o = RightHandBone();
      break;
    case AttachTarget::LeftFoot:
      o = LeftFootBone();
      break;
    case AttachTarget::RightFoot:
      o = RightFootBone();
      break;
  }
  return o ? &o->transform() : nullptr;
}

// ---- appearance ----

void TMBCatView::UpdateAppearance(std::function<void()> OnCompleteLoadTexture, bool) {
  // The flag falls first, so that IsTextureLoaded does not answer for the previous kind while the
  // new one is read.
  _isTextureLoaded = false;
  const TMBCatMetaData* kind = CatKindOf(property);
  // Without a kind the textures already held are applied again; the loaded flag stays false and
  // the callback is not called.
  if (!kind) {
    SetAppearance();
    return;
  }
  // Parsed before SetAppearance, which writes the colour to the material. An empty or malformed
  // colour keeps the one the view had.
  if (!kind->outlineColor.empty()) CatParseOutline(kind->outlineColor, outlineColor);
  // Example: the resource name "Cat01" gives the folder "Cat/Texture/Cat01/", the body texture
  // "Cat01" and faces such as "Cat01_Face_Base".
  const std::string& r = kind->resName;
  const std::string folder = catTexturePath + r + "/";
  TMBAssetSources::ReadCatTexture(folder, r, mainTexture);
  const std::string face = r + faceTextureNameBody;
  TMBAssetSources::ReadCatTexture(folder, face + "_CloseEye", faceTexture_CloseEye);
  TMBAssetSources::ReadCatTexture(folder, face + "_Surprise", faceTexture_Surprise);
  TMBAssetSources::ReadCatTexture(folder, face + "_Base", faceTexture_Base);
  TMBAssetSources::ReadCatTexture(folder, face + "_Angry", faceTexture_Angry);
  TMBAssetSources::ReadCatTexture(folder, face + "_Happy", faceTexture_Happy);
  TMBAssetSources::ReadCatTexture(folder, face + "_Sad", faceTexture_Sad);
  SetAppearance();
  // Set before the callback, so that a callback asking IsTextureLoaded gets true.
  _isTextureLoaded = true;
  if (OnCompleteLoadTexture) OnCompleteLoadTexture();
}

void TMBCatView::SetAppearance() {
  // Looks are turned off when none of the five expressions has a texture. Base is not counted,
  // since it is drawn whether looks are enabled or not.
  if (!faceTexture_Angry && !faceTexture_Happy && !faceTexture_Sad && !faceTexture_CloseEye &&
      !faceTexture_Surprise)
    isLookEnable = false;
  auto m = CatMaterialOf(MainMesh());
  if (m) m->SetTexture(BodyTexture, mainTexture);
  // The cat starts from the base face whatever look the previous textures were showing.
  SetLookState(LookState::Base);
  if (m) {
    m->SetFloat(OutlineWidth, outlineWidth_Default);
    m->SetColor(OutlineColor, outlineColor);
  }
}

// `lookState` records the look that was asked for even when it cannot be drawn, so it may differ
// from the face on the material.
void TMBCatView::SetLookState(LookState state) {
  lookState = state;
  std::shared_ptr<engine::Texture> chosen;
  switch (state) {
    case LookState::Base:
      chosen = faceTexture_Base;
      break;
    case LookState::CloseEye:
      if (isLookEnable) chosen = faceTexture_CloseEye;
      break;
    case LookState::Angry:
      if (isLookEnable) chosen = faceTexture_Angry;
      break;
    case LookState::Happy:
      if (isLookEnable) chosen = faceTexture_Happy;
      break;
    case LookState::Sad:
      if (isLookEnable) chosen = faceTexture_Sad;
      break;
    case LookState::Surprise:
      if (isLookEnable) chosen = faceTexture_Surprise;
      break;
    default:
      break;
  }
  // A look that is disabled, has no texture or lies outside the enum leaves the face as it was
  // drawn last.
  if (!chosen) return;
  if (auto m = CatMaterialOf(MainMesh())) m->SetTexture(FaceTexture, chosen);
}

// Gives up the view's own references to the textures; the materials are not touched here.
void TMBCatView::ReleaseResources() {
  mainTexture = nullptr;
  faceTexture_Base = faceTexture_CloseEye = faceTexture_Happy = faceTexture_Angry = faceTexture_Sad =
      faceTexture_Surprise = nullptr;
}

// Works from the kind's folder, without its final slash, and returns an empty name for a cat id
// the table does not know.
std::string TMBCatView::GetTextureBundleName(int32_t catId) {
  const TMBCatMetaData* kind = TMBMetaDataBinder::instance().itemMetaData().GetCatData(catId);
  return kind ? TMBGlobalUtil::GetBundleNameFromPath(catTexturePath + kind->resName) : std::string();
}

// ---- accessories ----

void TMBCatView::UpdateAttachedItems(bool isCombineMesh, std::function<void()> onCompleteLoadAcc) {
  _isAccLoaded = false;
  // The callback and the counters must be set before the loop: AttachItem answers at once for an
  // empty slot, so the counting can begin inside it.
  _onCompleteLoadAcc = std::move(onCompleteLoadAcc);
  // The bones are taken once, from the first skinned mesh found, and later updates keep that list.
  if (defaultBones.empty())
    if (auto* skinned = dynamic_cast<engine::SkinnedMeshRenderer*>(MainMesh()))
      defaultBones = skinned->bones();
  // All four slots are counted, worn or empty. With two items worn, the empty slots bring the
  // count to 2 at once and the two loads bring it to 4, which completes the update.
  _targetNumCreateAcc = 4;
  _currentNumCreateAcc = 0;
  for (int32_t part = 0; part < 4; ++part) {
    // Item 0 stands for nothing worn, so a view without a property has its accessories taken off.
    const int32_t item = property ? property->GetDecoItemId(part) : 0;
    AttachItem(part, item, [this, isCombineMesh] { OnAttachItem(isCombineMesh); });
  }
}

void TMBCatView::OnAttachItem(bool) {
  ++_currentNumCreateAcc;
  if (_currentNumCreateAcc != _targetNumCreateAcc) return;
  _isAccLoaded = true;
  if (_onCompleteLoadAcc) {
    // Called through a copy, because the callback may start another UpdateAttachedItems, which
    // replaces the stored function while it would still be running.
    std::function<void()> done = _onCompleteLoadAcc;
    done();
  }
}

// Replaces what is worn in one slot. The old accessory goes before the new one is looked up, so id
// 0 or an id without a row simply empties the slot, and `onLoadComplete` is still called for the
// count.
void TMBCatView::AttachItem(int32_t partType, int32_t itemId, std::function<void()> onLoadComplete) {
  DetachItem(partType);
  const TMBCatDecoMetaData* row =
      itemId != 0 ? TMBMetaDataBinder::instance().itemMetaData().GetCatDecoData(itemId) : nullptr;
  if (!row || partType < 0 || partType > 3) {
    if (onLoadComplete) onLoadComplete();
    return;
  }
  // Indexed by part type: 0 head, 1 face, 2 front, 3 back. Part 1 with the resource name "Glasses"
  // loads "Prefabs/Cat/Acc/Face/Glasses".
  static const std::string* const kFolders[4] = {&headResPath, &faceResPath, &frontResPath, &backResPath};
  const std::string path = *kFolders[partType] + row->resName;
  auto alive = engine::ObjectRef<TMBCatView>(this);
  TMBAssetSources::CreateCatAccPrefab2(path, [alive, partType, onLoadComplete, path](SceneObject* acc) {
    TMBCatView* self = alive.get();
    // A missing accessory asset still counts as done, so that the cat becomes visible.
    if (!self || !acc) {
      if (!acc) engine::Log::Warning("No cat accessory at " + path);
      // An accessory that arrives after the view has gone has no owner, so it is destroyed here.
      if (acc) acc->Destroy();
      if (onLoadComplete) onLoadComplete();
      return;
    }
    SceneObject* bone = self->PartBone(partType);
    // Without its bone the accessory hangs on the view itself.
    TMBGlobalUtil::AttachToParent(acc, bone ? &bone->transform() : &self->transform(), true);
    self->catDecoObjects[static_cast<size_t>(partType)] = acc;
    // A new accessory brings its own material values, so it is given the cat's normal outline to
    // match the body.
    if (auto m = CatMaterialOf(FirstMeshRenderer(acc))) {
      m->SetFloat(OutlineWidth, self->outlineWidth_Default);
      m->SetColor(OutlineColor, self->outlineColor);
    }
    if (self->_catDecoShader)
      if (auto* r = acc->GetComponent<engine::MeshRenderer>())
        if (auto m = CatMaterialOf(r)) m->set_shader(self->_catDecoShader);
    if (onLoadComplete) onLoadComplete();
    acc->set_layer(self->object().layer());
  });
}

// Types outside 0 to 3 are ignored, which lets AttachItem call this before it checks the type
// itself.
void TMBCatView::DetachItem(int32_t partType) {
  if (partType < 0 || partType > 3) return;
  if (SceneObject* o = catDecoObjects[static_cast<size_t>(partType)].get()) o->Destroy();
  catDecoObjects[static_cast<size_t>(partType)] = nullptr;
}

// Reaches the first mesh renderer of each accessory, on its object or below it; empty slots are
// passed over.
void TMBCatView::SetOnAccessories(const std::function<void(engine::Renderer&)>& apply) {
  for (auto& ref : catDecoObjects)
    if (engine::Renderer* r = FirstMeshRenderer(ref.get())) apply(*r);
}

// The shader is kept for AttachItem to use later, and set now on accessories that have the
// renderer on their own object; children are not searched here.
void TMBCatView::SetCatDecoShader(const std::shared_ptr<engine::Shader>& shader) {
  _catDecoShader = shader;
  for (auto& ref : catDecoObjects)
    if (SceneObject* o = ref.get())
      if (auto* r = o->GetComponent<engine::MeshRenderer>())
        if (auto m = CatMaterialOf(r)) m->set_shader(shader);
}

// ---- props and effects ----

void TMBCatView::AttachProps(const TMBCatPropsData& propsData, std::function<void()> onLoadComplete) {
  // An id already in the dictionary is not made a second time, so a motion can name the same prop
  // again.
  if (!_propsDictionary.count(propsData.id)) {
    SceneObject* o = nullptr;
    // Props of furniture are preloaded into the cache when the furniture is made; the others are read
    // from the resources.
    if (propsData.prefabPath.rfind(TMBGlobalCatPropsContainer::resourcePath, 0) == 0) {
      if (const TMBGlobalCatPropsContainer* cache = TMBGlobalCatPropsContainer::Context())
        o = cache->GetProps(propsData.id);
    } else {
      o = TMBAssetSources::CreatePrefab(propsData.prefabPath);
    }
    if (o) {
      engine::Transform* t = GetAttachTarget(propsData.target);
      TMBGlobalUtil::AttachToParent(o, t, true);
      o->SetActive(true);
      AddProps(propsData.id, o);
    } else {
      engine::Log::Warning("No cat prop at " + propsData.prefabPath);
    }
  }
  // Called before AttachProps returns, whether the prop was made, already there or missing. A
  // caller that counts props must therefore set its target before the first call.
  if (onLoadComplete) onLoadComplete();
}

// Null both for an unknown id and for a prop whose object has been destroyed since, as the
// dictionary holds handles.
SceneObject* TMBCatView::GetAttachedProps(const std::string& propsId) const {
  auto it = _propsDictionary.find(propsId);
  return it == _propsDictionary.end() ? nullptr : it->second.get();
}

void TMBCatView::AddProps(const std::string& propsId, SceneObject* o) {
  _propsDictionary[propsId] = o;
}

void TMBCatView::ClearProps() {
  for (auto& [id, ref] : _propsDictionary)
    if (SceneObject* o = ref.get()) {
      if (auto* a = o->GetComponent<engine::Animation>()) a->Stop();
      o->Destroy();
    }
  _propsDictionary.clear();
}

// A held particle system whose object bears the name is moved to the new target and played again,
// without a load. `layer` matters just for a new effect; a replayed one keeps the layer it has.
void TMBCatView::PlayEffect(const std::string& name, const std::string& layer, AttachTarget target) {
  for (auto& ref : _effects) {
    engine::ParticleSystem* ps = ref.get();
    if (!ps || ps->object().name() != name) continue;
    TMBGlobalUtil::AttachToParent(ps->object_ptr(), GetAttachTarget(target), true);
    ps->object().SetActive(true);
    ps->Play();
    return;
  }
  auto alive = engine::ObjectRef<TMBCatView>(this);
  const std::string layerName = layer.empty() ? std::string("Effect") : layer;
  TMBAssetSources::CreateFXCatPrefab2(
      "Prefabs/FX_Cat/" + name, [alive, name, layerName, target](SceneObject* fx) {
        TMBCatView* self = alive.get();
        if (!fx) {
          engine::Log::Warning("No cat effect named " + name);
          return;
        }
        if (!self) {
          fx->Destroy();
          return;
        }
        fx->set_name(name);
        const int layerIndex = engine::LayerMask::NameToLayer(layerName);
        // The whole effect is put in the layer, children included; an unknown layer name leaves
        // the prefab's own layers.
        if (layerIndex >= 0) fx->SetLayerRecursively(layerIndex);
        auto* ps = fx->GetComponentInChildren<engine::ParticleSystem>(true);
        // The view keeps its effects as particle systems, so one is added to a prefab without any;
        // otherwise ClearEffects could not reach it.
        if (!ps) ps = fx->AddComponent<engine::ParticleSystem>();
        self->_effects.emplace_back(ps);
        TMBGlobalUtil::AttachToParent(fx, self->GetAttachTarget(target), true);
        fx->SetActive(true);
        ps->Play();
      });
}

// Effects already destroyed are skipped, and the emptied list makes the next PlayEffect load
// afresh.
void TMBCatView::ClearEffects() {
  for (auto& ref : _effects)
    if (engine::ParticleSystem* ps = ref.get()) {
      ps->Stop();
      ps->Clear();
      TMBGlobalUtil::AttachToParent(ps->object_ptr(), nullptr, true);
      ps->object().Destroy();
    }
  _effects.clear();
}

// The prefab is the same for every call; `name` just names the new object. The effect is not kept
// in the effect list, so ClearEffects does not end it and each call makes another.
void TMBCatView::PlayFreeActEffect(const std::string& name) {
  auto alive = engine::ObjectRef<TMBCatView>(this);
  TMBAssetSources::CreateFXCatPrefab2(kFreeActEffect, [alive, name](SceneObject* fx) {
    TMBCatView* self = alive.get();
    if (!fx) return;
    if (!self) {
      fx->Destroy();
      return;
    }
    fx->set_name(name);
    const int layerIndex = engine::LayerMask::NameToLayer("Effect");
    if (layerIndex >= 0) fx->SetLayerRecursively(layerIndex);
    SceneObject* root = self->object().parent();
    TMBGlobalUtil::AttachToParent(fx, root ? &root->transform() : nullptr, true);
    auto* ps = fx->GetComponentInChildren<engine::ParticleSystem>(true);
    // The effect removes itself after its particles' start lifetime, or with no delay when it has
    // no particle system.
    fx->Destroy(ps ? ps->start_lifetime_multiplier() : 0.0f);
  });
}

// ---- selection ----

void TMBCatView::ApplySelectedEffect() {
  auto m = CatMaterialOf(MainMesh());
  if (m) m->set_shader(_selectedShader);
  // Marked as selected even without a mesh, which lets Update start the pulse once one is found.
  _isSelected = true;
  // Selecting again restarts the pulse from its beginning.
  _selectStartTime = engine::Time::Current().fixed_time();
  const engine::Color white{1, 1, 1, 1};
  if (m) {
    m->SetFloat(OutlineWidth, outlineWidth_Select);
    m->SetColor(OutlineColor, white);
  }
  SetOnAccessories([this, white](engine::Renderer& r) {
    if (auto am = CatMaterialOf(&r)) {
      am->set_shader(_selectedAccShader);
      am->SetFloat(OutlineWidth, outlineWidth_Select);
      am->SetColor(OutlineColor, white);
    }
  });
}

// Undoes ApplySelectedEffect: the pulse stops, and body and accessories return to the default
// shaders, the default width and the kind's colour in place of white.
void TMBCatView::ApplyDefalultEffect() {
  auto m = CatMaterialOf(MainMesh());
  if (m) m->set_shader(_defaultShader);
  _isSelected = false;
  _selectStartTime = 0;
  if (m) {
    m->SetFloat(OutlineWidth, outlineWidth_Default);
    m->SetColor(OutlineColor, outlineColor);
  }
  SetOnAccessories([this](engine::Renderer& r) {
    if (auto am = CatMaterialOf(&r)) {
      am->set_shader(_defaultAccShader);
      am->SetFloat(OutlineWidth, outlineWidth_Default);
      am->SetColor(OutlineColor, outlineColor);
    }
  });
}

// ---- clip events ----

TMBCatAnimationEventHandler::TMBCatAnimationEventHandler() {
  // The strings are the names under which the messages arrive, so they must stay equal to the
  // event names in the clips even if a method is renamed.
  AnswerMessage("OnLookHandler", &TMBCatAnimationEventHandler::OnLookHandler);
  AnswerMessage("OnApplianceEffectHandler", &TMBCatAnimationEventHandler::OnApplianceEffectHandler);
  AnswerMessage("OnFreeActEffectHandler", &TMBCatAnimationEventHandler::OnFreeActEffectHandler);
  AnswerMessage("OnPlaySound", &TMBCatAnimationEventHandler::OnPlaySound);
}

// The view handle is not copied, since it would point to the view of the object copied from; Awake
// finds the copy's own.
TMBCatAnimationEventHandler::TMBCatAnimationEventHandler(const TMBCatAnimationEventHandler& o)
    : engine::ComponentOf<TMBCatAnimationEventHandler>(o) {}

void TMBCatAnimationEventHandler::Awake() {
  // The search goes down from this object, so the receiver must sit on the view's object or above
  // it. Without a view the look and effect events do nothing.
  _catView = object().GetComponentInChildren<TMBCatView>(true);
}

void TMBCatAnimationEventHandler::OnLookHandler(int32_t state) {
  // The clip's number is taken as a LookState, for example 3 for Happy; a number outside the enum
  // changes no face.
  if (TMBCatView* v = _catView.get()) v->SetLookState(state);
}

void TMBCatAnimationEventHandler::OnApplianceEffectHandler(std::string name) {
  if (TMBCatView* v = _catView.get()) v->PlayEffect(name, "Effect", TMBCatView::AttachTarget::Root);
}

void TMBCatAnimationEventHandler::OnFreeActEffectHandler(std::string name) {
  if (TMBCatView* v = _catView.get()) v->PlayFreeActEffect(name);
}

void TMBCatAnimationEventHandler::OnPlaySound(std::string name) {
  // The same hook the other clips' sound events use; the sound controller checks the option.
  TMBWorldSound::Play(TMBAnimationEventHandler::kSoundFolder + name);
}

TMBPigCatAnimationEventHandler::TMBPigCatAnimationEventHandler() {
  AnswerMessage("OnLookHandler", &TMBPigCatAnimationEventHandler::OnLookHandler);
}

// The asset names are copied, while the textures and the renderer are left for the copy's own
// Awake and Start to fill.
TMBPigCatAnimationEventHandler::TMBPigCatAnimationEventHandler(const TMBPigCatAnimationEventHandler& o)
    : engine::ComponentOf<TMBPigCatAnimationEventHandler>(o),
      bundleName(o.bundleName),
      faceTexture_OpenMouth(o.faceTexture_OpenMouth),
      faceTexture_CloseMouth(o.faceTexture_CloseMouth) {}

void TMBPigCatAnimationEventHandler::Awake() {
  // Both loads hold a handle, so an answer after this component has gone is dropped. An asset that
  // is not a texture casts to null and leaves that mouth without one.
  auto alive = engine::ObjectRef<TMBPigCatAnimationEventHandler>(this);
  TMBAssetSources::LoadCatResource2(bundleName, faceTexture_OpenMouth, engine::AssetType::kTexture,
                                    [alive](std::shared_ptr<engine::Asset> a) {
                                      if (auto* self = alive.get())
                                        self->_faceTextureOpenMouth =
                                            std::dynamic_pointer_cast<engine::Texture>(a);
                                    });
  TMBAssetSources::LoadCatResource2(bundleName, faceTexture_CloseMouth, engine::AssetType::kTexture,
                                    [alive](std::shared_ptr<engine::Asset> a) {
                                      if (auto* self = alive.get())
                                        self->_faceTextureCloseMouth =
                                            std::dynamic_pointer_cast<engine::Texture>(a);
                                    });
}

void TMBPigCatAnimationEventHandler::Start() {
  SceneObject* pig = object().FindChild("PigCat");
  engine::Renderer* r = pig ? pig->GetComponent<engine::SkinnedMeshRenderer>() : nullptr;
  if (!r) {
    // An asset fault: logged, and the receiver stays out of the way.
    engine::Log::Error("PigCatRenderer: no skinned mesh under PigCat of " + object().name());
    // Without the renderer there is nothing to draw on, and OnLookHandler also returns early if it
    // is still called.
    set_enabled(false);
    return;
  }
  _PigCatRenderer = r;
}

// CloseMouth is 1, so state 1 draws the texture loaded under the open mouth's name, and any other
// number the one loaded under the closed mouth's.
void TMBPigCatAnimationEventHandler::OnLookHandler(int32_t state) {
  // The asset names are paired crosswise with the looks; the pig cat's clips rely on it.
  const auto& tex = state == CloseMouth ? _faceTextureOpenMouth : _faceTextureCloseMouth;
  engine::Renderer* r = _PigCatRenderer.get();
  // An event that comes before its texture has loaded is dropped, not kept for later; the face
  // changes with the next event.
  if (!tex || !r) return;
  if (auto m = CatMaterialOf(r)) m->SetTexture(TMBCatView::FaceTexture, tex);
}

}  // namespace tmb
