#pragma once

// The lock over the house's topmost room: a tap on it (own house, outside the edit mode) asks for the
// unlock window, the window's choice of currency sends the request, and the server's yes queues the
// unlock show under its popup event. The show opens the room and, at rooms 4 and 7, grows the tree;
// otherwise the room is celebrated. The lock object goes away at the end of the show.

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBCatUnLock;
class TMBGlobalEventRouter;
class TMBTouch;

class TMBControllerUnLock : public engine::ComponentOf<TMBControllerUnLock> {
 public:
  engine::ObjectRef<TMBTouch> touch;
  std::string UnlockLeafEffectPrefab = "Prefabs/FX/Pf_Fx_Unlock_Leaf";
  std::string UnlockRoomEffectPrefab = "Prefabs/FX/Pf_Fx_Unlock_Room";
  std::string ExpandLeafEffectPrefab = "Prefabs/FX/Pf_Fx_Unlock_Leaf02";
  std::string ExpandRoomEffectPrefab = "Prefabs/FX/Pf_Fx_Unlock_SpawnLockRoom";
  std::string UnLockCatPrefab = "Prefabs/Cat/Cat/UnlockCat";
  std::string UnLockCatDanceEffectPrefab = "Prefabs/FX_Cat/Pf_FX_Dance_party01";
  std::string SpawnEffect = "Prefabs/FX/Pf_FX_Furniture_Put_center_big";
  std::string UnLockGradientPrefab = "Prefabs/FX/Pf_Fx_UnlockRoom_Grad";
  std::string UnLockPlanePrefab = "Prefabs/UI/Common/TMBUIUnlockPlane";
  engine::ObjectRef<engine::SceneObject> UnLockPlane, UnLockGradientTop, UnLockGradientBot;
  std::string TreeTopLv01EffectPrefab = "Prefabs/FX/Pf_Fx_TreeLv01_Top";
  std::string TreeTopLv02EffectPrefab = "Prefabs/FX/Pf_Fx_TreeLv02_Top";
  std::string TreeMidEffectPrefab = "Prefabs/FX/Pf_Fx_TreeLv00_Mid";
  std::string TreeGroundEffectPrefab = "Prefabs/FX/Pf_Fx_TreeLv00_Ground";
  std::string TreeBottomEffectPrefab = "Prefabs/FX/Pf_Fx_TreeLv00_Bottom";
  std::string TreeUnlockRoomEffectPrefab = "Prefabs/FX/Pf_Fx_Unlock_Room_TreeLv";
  std::string TreeSpawnLockRoomEffectPrefab = "Prefabs/FX/Pf_Fx_Unlock_SpawnLockRoom_TreeLv";
  engine::Camera* cam = nullptr;
  bool touched = false;
  // The dancing cats: empty until the celebration has made its five.
  std::vector<engine::ObjectRef<TMBCatUnLock>> cats;
  std::string AudioUnlock = "Sounds/sfx/SFX_NewRoom";
  static constexpr const char* AudioTreeGrows = "Sounds/sfx/SFX_NewRoom_4F_7F";

  TMBControllerUnLock();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void TouchMeBeganHandler() { touched = true; }
  void TouchOtherHandler() { touched = false; }
  void TouchMeHandler();

  void Evt_UnlockYesConfirmed_Handler(bool useCash);
  void Evt_UnlockTransactionEnded_Handler(int32_t result, int32_t unlockfloor, int64_t rguid, int32_t tguid,
                                          int32_t roof, int32_t wall, int32_t floor, int32_t deltaMoney,
                                          int32_t deltaCash);
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& datas);

  std::string GetTopEffectPrefab(int32_t roomCount) const;
  // The five dancing cats of room `roomNumber`: one made and dressed, then four copies of it.
  void CreateCat(int32_t roomNumber);
  void OnCreateCat(int32_t roomNumber, engine::ObjectRef<TMBCatUnLock> first);
  void DestroyUnlockPlane();
  // The locked room's number: the current tree's room count, the locked room included.
  static int32_t LockedRoomNumber();
  // The show's house goes: the room is filed for the own house, the popup event ends and what the
  // show took is given back. Once.
  void CutShort();
  // True while one of the two shows runs on this lock.
  bool ShowRunning() const { return showRunning_; }

 private:
  engine::Routine startCatDanceEffect(int64_t rguid, int32_t roomCount, int32_t roof, int32_t wall,
                                      int32_t floor);
  engine::Routine startExpandTreeEffect(int64_t rguid, int32_t roomCount, int32_t roof, int32_t wall,
                                        int32_t floor);
  engine::Routine CreateGradientPlane();
  engine::Routine StartGradientStrength(engine::ObjectRef<engine::SceneObject> plane);
  engine::Routine DestroyGradientPlane();
  engine::Routine UnlockRoomEffect();
  engine::Routine ShakeRoomCamera();
  engine::Routine ExpandTreeEffect(int64_t rguid, int32_t roomNumber, int32_t roofId, int32_t wallId,
                                   int32_t floorId);
  engine::Routine CatDance(int32_t roomNumber);
  engine::Routine DelayStartBGM();
  engine::Routine CheckManekiShowed(int32_t roomNumber);
  void OpenRoom(int64_t rguid, int32_t roomNumber, int32_t roof, int32_t wall, int32_t floor);
  void Effect(const std::string& path, const std::string& name, engine::Vector3 at, float lifetime,
              float emission = -1);
  void EndShow();

  TMBGlobalEventRouter* router = nullptr;
  bool showRunning_ = false;
  // Each show closes its popup event once, whichever step ends it.
  bool popupClosed_ = false;
  // The running show's room, and whether the show has opened it yet.
  int64_t showRguid_ = 0;
  bool roomOpened_ = false;
  // What the running show has taken and not yet given back.
  bool cameraHeld_ = false, musicMuted_ = false, celebrating_ = false, expanding_ = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
