#pragma once

// What is seen of one cat: its kind's body and face textures and expression, the four decoration
// accessories it wears, the props and effects of the motion it plays, and the selection outline.
// Also the emotion bubble and speech balloon the view holds, and the receiver of the clips' events.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/seam.h"
#include "data/tables/cat_tables.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/ui/forward.h"

namespace engine {
class Mesh;
class ParticleSystem;
class Renderer;
class SceneObject;
class Transform;
}  // namespace engine

namespace tmb {

class TMBBillboard;
class TMBCatProperty;
class TMBGlobalEventRouter;

// The emotion bubble over a cat: an icon in a talk or interaction bubble, with an optional count,
// kept over the cat and facing the camera by its billboard, in the world's interface layer. Its art
// comes through the interface's icon road.
class TMBUICatEmotion : public engine::ComponentOf<TMBUICatEmotion> {
 public:
  static constexpr float defalutIconPos_Y = 6, interactionIconPos_Y = 14, bubbleScale = 0.014f;
  static constexpr const char* Layer = "InGameUI";
  static constexpr const char* TalkBubble = "TalkBubble";
  static constexpr const char* InteractionBubble = "Interaction_Bubble";
  static inline const engine::Vector3 hidePosition{0, -1000, 0};

  // The template's field "atlas": the icon atlas of the bubbles and of the icons named without one.
  static bool SetField(TMBUICatEmotion& e, std::string_view field, const nlohmann::json& value);

  TMBCat::EmotionType emotionType = TMBCat::EmotionType::Normal;
  std::string atlas = "TMB_Emoticon";
  // What the bubble was last asked to show.
  std::string iconName, countText, backgroundName;
  float iconSize = 1;
  engine::ObjectRef<engine::ui::Image> background, icon;
  engine::ObjectRef<engine::SceneObject> descriptionSprite;
  engine::ObjectRef<engine::ui::Text> countLabel;

  void Awake() override;
  void Start() override;
  // An icon of another atlas than the bubble's (a product's) names it in `iconAtlas`.
  void Show(TMBCat::EmotionType type, const std::string& icon, float size = 1, const std::string& count = {},
            const std::string& iconAtlas = {});
  void Hide();
  bool IsShown() const;

 private:
  void FindParts();
  engine::ObjectRef<TMBBillboard> _billboard;
};

// The speech balloon over a cat; hides itself when its time has run out, and one shown for no time
// stays until it is hidden. A line's colour markup becomes the label's colours.
class TMBUICatDialog : public engine::ComponentOf<TMBUICatDialog> {
 public:
  static inline const engine::Vector3 hideLocalPosition{0, -1000, 0};
  // The interface's conversion of a line's colour markup; the screens' install gives it.
  static inline TMBSeam<std::string(const std::string&)> convertMarkup{
      "TMBUICatDialog.convertMarkup", [](const std::string& text) { return text; }};
  // The interface's follower that keeps the balloon over `owner` on the screen (none: it stops).
  static inline TMBSeam<void(engine::SceneObject& balloon, engine::SceneObject* owner)> follow{
      "TMBUICatDialog.follow"};

  // The template's fields "atlas" and "backgroundSprite": the balloon's own art.
  static bool SetField(TMBUICatDialog& d, std::string_view field, const nlohmann::json& value);

  engine::ObjectRef<engine::SceneObject> owner;
  std::string text;
  float remaining = 0;
  std::string atlas = "TMB_Emoticon", backgroundSprite = "TalkBubble";
  engine::ObjectRef<engine::ui::Image> background;
  engine::ObjectRef<engine::ui::Text> contentLabel;

  void Awake() override;
  void Start() override;
  void Show(engine::SceneObject* ownerObject, const std::string& shownText, float seconds);
  void Hide();
  bool IsShown() const { return owner.get() != nullptr; }
  void Update() override;

 private:
  void FindParts();
};

class TMBCatView : public engine::ComponentOf<TMBCatView> {
 public:
  enum class LookState { Base = 0, CloseEye = 1, Angry = 2, Happy = 3, Sad = 4, Surprise = 5, State_Max = 6 };
  using AttachTarget = TMBCatViewAttach::AttachTarget;

  static inline const std::string faceResPath = "Prefabs/Cat/Acc/Face/";
  static inline const std::string headResPath = "Prefabs/Cat/Acc/Head/";
  static inline const std::string frontResPath = "Prefabs/Cat/Acc/Front/";
  static inline const std::string backResPath = "Prefabs/Cat/Acc/Back/";
  static inline const std::string catTexturePath = "Cat/Texture/";
  static inline const std::string faceTextureNameBody = "_Face";
  static constexpr const char* TimeFactor = "_TimeFactor";
  static constexpr const char* OutlineWidth = "_Outline";
  static constexpr const char* OutlineColor = "_OutlineColor";
  static constexpr const char* FaceTexture = "_FaceTex";
  static constexpr const char* BodyTexture = "_MainTex";
  static constexpr const char* kFreeActEffect = "Prefabs/FX_Cat/Pf_FX_bouns_hart01";

  std::shared_ptr<TMBCatProperty> property;
  bool isLookEnable = true;
  std::shared_ptr<engine::Texture> mainTexture;
  engine::Color outlineColor{0, 0, 0, 1};
  float outlineWidth_Default = 0.02f;
  float outlineWidth_Select = 0.035f;
  // The body mesh as the asset gives it, before any merging with accessories.
  std::shared_ptr<engine::Mesh> defaultMesh;
  std::vector<engine::SceneObject*> defaultBones;
  std::array<engine::ObjectRef<engine::SceneObject>, 4> catDecoObjects;
  engine::ObjectRef<TMBUICatEmotion> uiEmotion;
  engine::ObjectRef<TMBUICatDialog> uiDialog;
  engine::ObjectRef<engine::SceneObject> uiNameTag;
  LookState lookState = LookState::State_Max;
  std::shared_ptr<engine::Texture> faceTexture_Base, faceTexture_CloseEye, faceTexture_Happy,
      faceTexture_Angry, faceTexture_Sad, faceTexture_Surprise;

  TMBCatView() = default;
  TMBCatView(const TMBCatView& o);
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  // ---- appearance ----
  void UpdateAppearance(std::function<void()> OnCompleteLoadTexture = nullptr,
                        bool isAutoUnloadTextureAssetBundle = false);
  void SetAppearance();
  void SetLookState(LookState state);
  void SetLookState(int32_t state) { SetLookState(static_cast<LookState>(state)); }
  void ReleaseResources();
  static std::string GetTextureBundleName(int32_t catId);

  // ---- accessories ----
  void UpdateAttachedItems(bool isCombineMesh, std::function<void()> onCompleteLoadAcc = nullptr);
  void AttachItem(int32_t partType, int32_t itemId, std::function<void()> onLoadComplete);
  void DetachItem(int32_t partType);
  void OnAttachItem(bool isCombineMesh);
  // Puts the shader on the accessories worn, and on those attached later: a screen's preview keeps
  // its look whatever is tried on it.
  void SetCatDecoShader(const std::shared_ptr<engine::Shader>& shader);

  // ---- props and effects of a motion ----
  void AttachProps(const TMBCatPropsData& propsData, std::function<void()> onLoadComplete);
  engine::SceneObject* GetAttachedProps(const std::string& propsId) const;
  void AddProps(const std::string& propsId, engine::SceneObject* object);
  void ClearProps();
  size_t PropsCount() const { return _propsDictionary.size(); }
  void PlayEffect(const std::string& name, const std::string& layer, AttachTarget target);
  void PlayEffect(const std::string& name, AttachTarget target) { PlayEffect(name, "Effect", target); }
  void PlayEffect(const std::string& name) { PlayEffect(name, "Effect", AttachTarget::Root); }
  void ClearEffects();
  size_t EffectCount() const { return _effects.size(); }
  void PlayFreeActEffect(const std::string& name);

  // ---- selection ----
  void ApplySelectedEffect();
  void ApplyDefalultEffect();
  bool IsSelectedLook() const { return _isSelected; }
  // The outline pulse at `seconds` after selection (0 to 0.2, period 1.25 s).
  static float SelectionPulse(float seconds);

  // ---- lookups ----
  engine::Transform* GetAttachTarget(AttachTarget target);
  engine::SceneObject* FaceBone() { return Bone(0); }
  engine::SceneObject* HeadBone() { return Bone(0); }
  engine::SceneObject* FrontBone() { return Bone(1); }
  engine::SceneObject* BackBone() { return Bone(1); }
  engine::SceneObject* LeftHandBone() { return Bone(2); }
  engine::SceneObject* RightHandBone() { return Bone(3); }
  engine::SceneObject* LeftFootBone() { return Bone(4); }
  engine::SceneObject* RightFootBone() { return Bone(5); }
  engine::Renderer* MainMesh();

  bool IsTextureLoaded() const { return _isTextureLoaded; }
  bool IsAccLoaded() const { return _isAccLoaded; }

 private:
  engine::SceneObject* Bone(int index);
  engine::SceneObject* PartBone(int32_t partType);
  void SetOnAccessories(const std::function<void(engine::Renderer&)>& apply);

  std::shared_ptr<engine::Shader> _defaultShader, _defaultAccShader, _selectedShader, _selectedAccShader;
  // Set by SetCatDecoShader; none leaves the accessories' own.
  std::shared_ptr<engine::Shader> _catDecoShader;
  engine::ObjectRef<engine::Renderer> _mainMesh;
  std::array<engine::ObjectRef<engine::SceneObject>, 6> _bones;
  bool _isSelected = false;
  float _selectStartTime = 0;
  TMBGlobalEventRouter* _router = nullptr;
  std::map<std::string, engine::ObjectRef<engine::SceneObject>> _propsDictionary;
  std::vector<engine::ObjectRef<engine::ParticleSystem>> _effects;
  int32_t _targetNumCreateAcc = 0, _currentNumCreateAcc = 0;
  bool _isTextureLoaded = false, _isAccLoaded = false;
  std::function<void()> _onCompleteLoadAcc;
};

// Turns the events of a cat's clips into the view's operations.
class TMBCatAnimationEventHandler : public engine::ComponentOf<TMBCatAnimationEventHandler> {
 public:
  TMBCatAnimationEventHandler();
  TMBCatAnimationEventHandler(const TMBCatAnimationEventHandler& o);
  void Awake() override;
  void OnLookHandler(int32_t state);
  void OnApplianceEffectHandler(std::string name);
  void OnFreeActEffectHandler(std::string name);
  void OnPlaySound(std::string name);

 private:
  engine::ObjectRef<TMBCatView> _catView;
};

// The pig cat's mouth: its clips open and close it by swapping its face texture.
class TMBPigCatAnimationEventHandler : public engine::ComponentOf<TMBPigCatAnimationEventHandler> {
 public:
  enum TMBPigCatLookState { OpenMouth = 0, CloseMouth = 1 };
  std::string bundleName, faceTexture_OpenMouth, faceTexture_CloseMouth;

  TMBPigCatAnimationEventHandler();
  TMBPigCatAnimationEventHandler(const TMBPigCatAnimationEventHandler& o);
  void Awake() override;
  void Start() override;
  void OnLookHandler(int32_t state);

 private:
  std::shared_ptr<engine::Texture> _faceTextureOpenMouth, _faceTextureCloseMouth;
  engine::ObjectRef<engine::Renderer> _PigCatRenderer;
};

// A placeholder some cat assets carry.
class TMBCatAutoAnimation : public engine::ComponentOf<TMBCatAutoAnimation> {
 public:
  std::vector<std::string> animations;
};

}  // namespace tmb
