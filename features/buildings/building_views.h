#pragma once

// The four buildings at the foot of the tree (interior shop, bistro, beauty shop, inventory): each
// builds its models through the tree builder, shows itself locked or open by the unlock flags of the
// house on screen, plays the unlock when a flag is set during play in the own house, and floats its
// sign over itself. The bistro also switches its open and closed signs by whether the bistro on
// screen has menu stock left.

#include <any>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBKilnUIWorldPanel;
class TMBKilnUIHudGraphic;

class TMBViewBaseBuilding : public engine::ComponentOf<TMBViewBaseBuilding> {
 public:
  enum class Types : int32_t { InteriorShop = 0, Bistro = 1, BeautyShop = 2, Inventory = 3 };
  enum class OwnTypes : int32_t { Mine = 0, Friends = 1 };

  static constexpr const char* FxBundleNameFormat = "Prefabs/FX/{0}";
  static constexpr float OPEN_SEQUENCE_LENGTH = 2.07f;
  // The popup event that plays the unlock in turn with the other popups lasts a second longer.
  static constexpr float OPEN_EVENT_LENGTH = 3.07f;

  Types type = Types::InteriorShop;
  std::string openEffectAssetBundlePath;
  OwnTypes owner = OwnTypes::Mine;
  engine::ObjectRef<TMBKilnUIWorldPanel> signPanel;
  engine::ObjectRef<TMBKilnUIHudGraphic> signText;
  bool enableColliders = true;

  engine::SceneObject* Normal() const { return normal.get(); }
  engine::SceneObject* Locked() const { return locked.get(); }
  bool Available() const { return _available; }
  bool SceneLoaded() const { return _sceneLoaded; }
  // True from the unlock's start until the open model shows again.
  bool Unlocking() const { return unlockLeft_ > 0; }

  // The letter of the unlock flags that opens a building of this type (0: always open).
  static char UnlockFlag(Types type);
  static TMBPopupEvent_Type PopupType(Types type);
  static std::string SignKey(Types type);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  void Create();
  void Refresh();
  void ApplyFlag(char flag);

 private:
  void OnFlagSet(int32_t code);
  void OnTreeLoadingEnded();
  void OnSceneLoadingStarted();
  void OnSceneLoadingAnimationStarted();
  void OnSceneLoadingAnimationFinished();
  void OnPopupEventStarted(TMBPopupEvent_Type t, const std::vector<std::any>& data);
  void OnPopupEventEnded(TMBPopupEvent_Type t, const std::vector<std::any>& data);
  void OnLoad();
  void Keep(engine::ObjectRef<engine::SceneObject>& slot, bool& loaded, engine::SceneObject* made);
  void ShowSign(bool on);
  void Register(bool on);

  engine::ObjectRef<engine::SceneObject> normal, locked, openEffect;
  bool _sceneLoaded = false, _normalLoaded = false, _lockedLoaded = false, _fxLoaded = false,
       _available = false;
  bool registered_ = false, darkened_ = false;
  float unlockLeft_ = 0;
  int sceneListener_ = -1;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions hooks_;
};

// The mark beside a shop building that says the shop has new goods the player has not looked at: a
// new buyable set or decoration or room theme for the interior shop, a new cat decoration for the
// beauty shop. Opening the shop records them as seen on the device, so the mark stays out after a
// restart; the bistro's and the inventory's marks never show.
class TMBUIBaseBuildingNewMark : public engine::ComponentOf<TMBUIBaseBuildingNewMark> {
 public:
  static constexpr const char* interiorNewPrefFormat = "INTERIOR_NEW_{0}";

  TMBViewBaseBuilding::Types buildingType = TMBViewBaseBuilding::Types::InteriorShop;
  engine::ObjectRef<engine::SceneObject> NewMark;

  void Awake() override;
  void OnDestroy() override;

  void _refresh();
  void UpdatePreferences();
  static std::string PreferenceCreator(const std::string& format, int32_t id);
  // Every new good of both shops counts as unseen again.
  static void DeleteAllPreference();
  bool Shown() const;

 private:
  // The keys of this building's new goods; none for a building without goods.
  static std::vector<std::string> NewGoodsKeys(TMBViewBaseBuilding::Types type);
  bool Open() const;
  void OnDialogActivated(engine::SceneObject* dialog);
  void OnFlagSet(int32_t) { _refresh(); }

  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions markHooks_;
};

class TMBViewBistro : public engine::ComponentOf<TMBViewBistro> {
 public:
  static constexpr std::array<const char*, 4> SymbolPaths{
      "Mesh/OnOff/Open", "Mesh/OnOff/On", "Mesh/OnOff/Off", "Mesh/OnOff/On/Pf_FX_Bistro_PinkCap02"};

  std::array<engine::ObjectRef<engine::SceneObject>, 4> bistroSymbols;
  engine::ObjectRef<engine::SceneObject> normalObject;

  bool IsExistStock() const { return _isExistStock; }
  bool SymbolShown(size_t i) const;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void OnLoad();
  void OnUnload();
  void ReEvaluate();

 private:
  void OnFlagSet(int32_t) { ReEvaluate(); }
  void OnSceneLoadingAnimationStarted();
  void OnSceneLoadingAnimationFinished();
  void Register(bool on);

  bool _sceneLoaded = false, _isDirty = false, _isExistStock = false;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions bistroHooks_;
};

}  // namespace tmb
