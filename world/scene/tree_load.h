#pragma once

// Builds the house on screen (own or visited) from its room records: tree root with ground, sky and
// bottom, the rooms on their trunk segments, the locked next room with its preview furniture, the top
// with mailbox and visitor book, clouds, and the furniture in its places; then fires
// evt_TreeLoadingEnded. Also grows the tree when a room is unlocked.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/asset_sources.h"
#include "core/buffs.h"
#include "core/forward.h"
#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "data/state/house_records.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBFurnitureBase;
class TMBTree;
class TMBTreeRoom;
class TMBRoomThemeMetaData;

class TMBControllerTreeLoad : public engine::ComponentOf<TMBControllerTreeLoad> {
 public:
  enum class LockedObjectPos { left = 0, middle = 1, right = 2 };

  static inline const int treeLevel01 = 4;
  static inline const int treeLevel02 = 7;

  int defaultRoomCount = 2;
  std::string rootName = "Tree", groundName = "Ground", skyName = "Sky", bottomName = "Bottom",
              topName = "Top", middleName = "Middle", roomNameFormat = "Room%02d",
              roomPositionFormat = "Position_Room%02d", floorRootName = "FloorRoot", floorStairName = "Stair",
              wallRootName = "WallRoot", roofRootName = "RoofRoot", lockName = "Lock",
              wayPointsName = "WayPoints", mailBoxName = "MailBox", roomNumberNameFormat = "RoomNumber%02d",
              prefabDirectory = "Prefabs/Tree/", leftStairPrefabPostfix = "_SL",
              rightStairPrefabPostfix = "_SR", roomNumberPrefabFormat = "Prefabs/Tree/Floor_%02d",
              snowEffectPrefab = "Prefabs/FX/Pf_FX_Snow01";
  float roomXOffset = 0.4f;
  engine::Vector3 wayPointOffset{0, 0, 1.75f};
  engine::Vector3 cloudPositionOffset{0, -5, -5};

  engine::ObjectRef<engine::SceneObject> treeRoot, treeBottom, ground, snowEffect;
  std::vector<engine::ObjectRef<engine::SceneObject>> lockedFurnitures;
  std::vector<TMBFurniturePropertyPtr> furnituresOnMap;
  int roomCountExceptLock = 0;
  bool DeferVisitDecorations = false;

  TMBControllerTreeLoad();
  void Awake() override;
  void OnDestroy() override;

  int currentRoomCount() const;
  static int maxRoomCount();
  static bool IsUpperDecoration(const TMBFurnitureProperty& p);

  void CreatingTree(int roomCount, const std::vector<TMBTreeRoomPropertyPtr>& rooms, bool assignNewGuid);
  void PrepareRoomTemplates(const std::vector<TMBTreeRoomPropertyPtr>& rooms);
  void UnLock(int64_t rguid, int32_t roomNumber, int64_t roofId, int64_t wallId, int64_t floorId);
  // The own house's room a yes opened away from its show: filed as the own house's next room, once.
  static void FileOwnRoom(int64_t rguid);
  // An unlock's yes or its popup event met while another house shows, lock or none: the own room is
  // filed and the event ends, since the shown house's lock must not play the show.
  void OnUnlockTransactionEnded(int32_t result, int32_t unlockfloor, int64_t rguid, int32_t tguid,
                                int32_t roof, int32_t wall, int32_t floor, int32_t deltaMoney,
                                int32_t deltaCash);
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& datas);
  void ExpandTree();

  void StartCreatingTree(int roomCount, std::function<void()> onBottom);
  void EndCreatingTree();
  void LoadRoom(const TMBTreeRoomPropertyPtr& record, std::function<void()> onAdded = {});
  TMBTreeRoom* CreateRoom(const TMBTreeRoomPropertyPtr& record);
  void AttachLock(engine::SceneObject* room);
  void LoadRoomMapWithRoomTable(TMBTreeRoom* room);
  void LoadRoomMapFurnitureMap(bool fireTreenEnd);
  engine::Vector3 GetHighestConnectionPosition(engine::SceneObject* root, int n) const;
  std::string StairPath(const TMBRoomThemeMetaData* floor, bool odd) const;
  std::vector<TMBFurniturePropertyPtr> GetFurniturePropertiesProxy(int type) const;
  static bool RestoreMap(TMBFurnitureProperty& p);
  void CreateMyFurnitures();
  void DeployAllFurnitures();
  void DeployFurnitureInRoom(TMBTreeRoom* room, const TMBFurniturePropertyPtr& p, int32_t index,
                             std::function<void(const TMBFurniturePropertyPtr&)> cb);
  static void AttachFurniture(TMBFurnitureBase* f, TMBTreeRoom* room, int32_t index, const engine::Bounds& b);
  void CreateLockedFurniture(TMBTreeRoom* room, int32_t furnitureId, LockedObjectPos pos);
  void DestroyLockedFurniture();
  void AssignClientGuid();
  void ReloadScene();

  // ---- tree effects, deployment sky and snow ----
  void CreateExpandingEffect(const std::string& path, const std::string& name, engine::Vector3 localPosition);
  void PlayTopEffect(const std::string& path);
  void PlayGroundEffect(const std::string& path);
  void PlayBottomEffect(const std::string& path);
  void PlayMiddleEffect(const std::string& path);
  void PlayUnlockRoomEffect(const std::string& path);
  void PlaySpawnLockRoomEffect(const std::string& path);
  void ApplyDeployModeSky();
  void RollbackDeployModeSky();
  void PlaySnowEffect();
  void StopSnowEffect();

  // ---- a visited house: upper decorations made once it shows, the old house released after ----
  struct PendingDecoration {
    TMBFurniturePropertyPtr record;
    engine::ObjectRef<TMBTreeRoom> room;
    engine::Bounds bounds;
    int32_t points = 0;
  };
  std::vector<PendingDecoration> decorations;
  ScenePrefetch decorationPrefetch;
  engine::RoutineHandle decorationLoad;
  bool cleanupPending = false;
  static constexpr int DecorationBatch = 12;
  static constexpr double DecorationBudgetSeconds = 0.004;
  static constexpr double CleanupIdleSeconds = 0.5;

  void ReserveDecoration(TMBTreeRoom* room, const TMBFurniturePropertyPtr& record);
  void CancelDecorationLoad();
  void ReleaseRetiredHouse();
  void ReportVisit(const std::string& stage);
  // The house on screen goes: its furniture, cats and tree (the records stay).
  void ClearShownHouse();
  bool decorationsLoading() const { return decorationLoad.IsRunning(); }

  // Tree loading ends once per build.
  int treeLoadingEndedCount() const { return treeEndedCount_; }

 private:
  std::string RoomName(const std::string& fmt, int n) const;
  void OnDeployEnded(const TMBFurniturePropertyPtr&);
  void OnSceneLoadingStarted();
  void OnSceneLoadingEnded();
  void OnDeploymentStart();
  void OnDeploymentDone();
  void OnTreeEditStarted(TMBDeployment_State);
  void OnTreeEditEnded();
  void ReplaceSkyLook(engine::SceneObject* source);
  void FireError(TMBErrorCode code, const std::string& text);
  engine::Routine LoadDecorations();

  TMBGlobalEventRouter* router_ = nullptr;
  bool fireTreeEnd_ = false;
  bool buildOpen_ = false;
  int treeEndedCount_ = 0;
  std::shared_ptr<TMBSimpleCounter> furnitureCounter_, deployCounter_;
  // The room templates loaded ahead of the build, copied from one batch per build.
  ScenePrefetch prefetch_;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
