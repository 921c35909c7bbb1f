/*
 * Everything here is static, so the whole program shares one skin id, one room count and one set
 * of prop references. The Combine functions return a path string for an item id, and the Create
 * functions take an optional callback that receives a scene object. The level tests read RoomCount
 * at the moment of the call, so their answers change as soon as it does and it has to be set
 * before they are asked.
 */
#pragma once

// Turns the shown house's tree skin and room count into template paths, makes the tree's segments from
// them and re-skins segments already standing by copying meshes and materials.

#include <functional>
#include <string>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace tmb {

// Only pointers to this class appear below, so a forward declaration is enough; code that reads
// its members must include the full definition.
class TMBTreeMetaData;

class TMBTreeBuilder {
 public:
  using Callback = std::function<void(engine::SceneObject*)>;

  static inline const int maxStyle = 3;
  // Lowest room count that is past the first level: 3 rooms still pass Level1Tree, while 4 fail it
  // and pass Level2Tree.
  static inline const int treeLevel01 = 4;
  // Exclusive upper bound of the second level: 6 rooms pass Level2Tree, 7 pass neither test.
  static inline const int treeLevel02 = 7;
  // The inline keyword lets several source files include this header without defining the strings
  // twice.
  static inline const std::string groundName = "Ground", skyName = "Sky", bottomName = "Bottom",
                                  topName = "Top", middleName = "Middle", mailBoxName = "MailBox",
                                  visitorBookName = "VisitorBook";
  static inline const std::string prefabDirectory = "Prefabs/Tree/";
  static inline const engine::Vector3 referencePos{-10000, -10000, -10000};

  // Not inline, unlike the constants above, so one source file has to define it. Zero fails both
  // level tests, so it counts as neither level rather than as a small tree.
  static int RoomCount;
  static int TreeId;
  // A reference of this kind can come back null from get(), so test the result before using the
  // object.
  static engine::ObjectRef<engine::SceneObject> beautyShopRef, beautyShopLockRef, interiorShopRef,
      interiorShopLockRef, bistroRef, bistroLockRef, inventoryRef, pigCatSignRef, pigCatSignLockRef,
      gemFruitRef;

  static engine::SceneObject* TreeRoot();
  static int maxRoomCount();
  static const TMBTreeMetaData* GetTreeData(int itemId);
  static bool Level1Tree() { return RoomCount != 0 && RoomCount < treeLevel01; }
  static bool Level2Tree() { return RoomCount != 0 && RoomCount >= treeLevel01 && RoomCount < treeLevel02; }
  static std::string LevelSuffix();

  static std::string CombineTopPrefab(int itemId);
  static std::string CombineMiddlePrefab(int itemId);
  static std::string CombineBottomPrefab(int itemId);
  static std::string CombineGroundPrefab(int itemId);
  static std::string CombineSkyPrefab(int itemId);
  static std::string CombineDeploySkyPrefab(int itemId);
  static std::string CombineMailBoxPrefab(int itemId);
  static std::string CombineVisitorBookPrefab(int itemId);
  static std::string CombineLockPrefab(int itemId);
  static std::string CombineCloudPrefab(int itemId);
  static std::string CombineInteriorShopPrefab(int itemId, bool locked);
  static std::string CombineBeautyShopPrefab(int itemId, bool locked);
  static std::string CombineBistroPrefab(int itemId, bool locked);
  static std::string CombineInventoryPrefab(int itemId);
  static std::string CombinePigCatSignPrefab(int itemId);
  static std::string CombineGemFruitPrefab(int itemId);

  // Without an argument the callback is an empty std::function, and calling that throws
  // std::bad_function_call, so it must be tested before it is invoked. The same holds for the
  // other Create functions.
  static void CreateTop(Callback cb = {});
  static void CreateMiddle(Callback cb = {});
  static void CreateBottom(Callback cb = {});
  static void CreateSky(Callback cb = {});
  static void CreateDeploySky(Callback cb = {});
  static void CreateGround(Callback cb = {});
  static void CreateMailBox(Callback cb = {});
  static void CreateVisitorBook(Callback cb = {});
  static void CreateLock(Callback cb = {});
  static void CreateCloud(Callback cb = {});
  static void CreateInteriorShop(Callback cb = {});
  static void CreateInteriorShopLock(Callback cb = {});
  static void CreateBeautyShop(Callback cb = {});
  static void CreateBeautyShopLock(Callback cb = {});
  static void CreateBistro(Callback cb = {});
  static void CreateBistroLock(Callback cb = {});
  static void CreateInventory(Callback cb = {});
  static void CreatePigCatSign(Callback cb = {});
  static void CreateGemFruit(Callback cb = {});

  static void ChangeSky();
  static void ChangeTop();
  static void ChangeMiddle();
  static void ChangeBottom();
  static void ChangeGround();
  static void ChangeMailBox();
  static void ChangeVisitorBook();
  static void ChangeInteriorShop();
  static void ChangeInteriorShopLock();
  static void ChangeBeautyShop();
  static void ChangeBeautyShopLock();
  static void ChangeBistro();
  static void ChangeBistroLock();
  static void ChangeInventory();
  static void ChangePigCatSign();
  static void ChangeGemFruit();
  static void ChangeTree(int itemId);

  static bool ChangeMesh(engine::SceneObject* target, engine::SceneObject* reference);
};

}  // namespace tmb
