#pragma once

// Names that the core's events and services carry but that later layers define. The core never needs
// their insides: records, components and windows travel by pointer, protocol messages as pointers to
// const, and the enumerations of other layers are declared opaque here with a fixed underlying type so
// that their owners complete them (`enum class TMBGenderType : int32_t { ... };` in namespace tmb).
// A nested name such as TMBDeployment.State is spelled TMBDeployment_State; its owner may alias it
// inside the class (`using State = TMBDeployment_State;`).
//
// Enumerations of the protocol (furniture type, item event, passive type, ...) travel as int32_t:
// their C++ form belongs to the message generator.

#include <cstdint>
#include <variant>

#include "engine/input.h"
#include "engine/math.h"

namespace engine {
class SceneObject;
class Component;
}  // namespace engine

namespace tmb {

// Scene components and records of later layers.
class TMBCashShopData;
class TMBCatAI;
class TMBCatFur;
class TMBCatProperty;
class TMBCatRewardInfo;
class TMBControllerLoading;
class TMBFriendProperty;
class TMBFurnitureAppliance;
class TMBFurnitureBase;
class TMBFurnitureFarm;
class TMBFurnitureFarmSlot;
class TMBGiftProperty;
class TMBInventoryFurniture;
class TMBInventoryViewData;
class TMBLuckyBoxEffectParam;
class TMBLuckyBoxTableData;
class TMBMailProperty;
class TMBNeedIngredient;
class TMBPopupClosure;
class TMBProductMetaData;
class TMBSeed;
class TMBSeedProperty;
class TMBShopData;
class TMBSoldRewardInfo;
class TMBSpecialItemBuffInfo;
class TMBThemeDragInfo;
class TMBTree;
class TMBTreeRoom;
class TMBKilnUIMessageWindow;
class TMBUIBaseMenu;
class TMBUIOKProcedure;
class TMBUserProfile;
struct TMBVisitorBookComment;

// Services the global binder holds and later layers define.
class TMBGlobalUserInfo;
class TMBGlobalGemFruitContainer;
class TMBNetwork;
class TMBQuestContext;
class TMBQuestVariables;
class TMBControllerCamera;

// Protocol records and messages (generated above the core).
class Item;
class Quest;
class QuestComponent;
class TimeQuest;
class M_NtfDeleteVisitorBook;
class M_NtfHelp;
class M_NtfRecvVisitorBook;
class M_NtfUpdateData;
class M_NtfUpdateDataBegin;
class M_NtfUpdateDataEnd;
class M_RpyBuyGem;
class M_RpyBuyItem;
class M_RpyCheckData;
class M_RpyCheckHeart;
class M_RpyCheckNickname;
class M_RpyCheckSendGift;
class M_RpyConcertCat;
class M_RpyConcertCatAll;
class M_RpyDeleteGifts;
class M_RpyDeleteProfile;
class M_RpyGetData;
class M_RpyGetFriendHelplist;
class M_RpyGetFriendVisitorBooklist;
class M_RpyGetFruitlist;
class M_RpyGetHelplist;
class M_RpyGetVisitorBooklist;
class M_RpyGiveLuckyBox;
class M_RpyHelpFriend;
class M_RpyInteractCat;
class M_RpyOpenGift;
class M_RpyOrderMenu;
class M_RpyPickFruit;
class M_RpyGetSeedlist;
class M_NtfSeed;
class M_RpyVisitFriend;
class M_NtfFriendRoom;
class M_NtfFriendCat;
class M_NtfFriendFurniture;
class M_RpyRewardAppliance;
class M_RpyRewardFarm;
class M_RpyRewardHelp;
class M_RpySendGift;
class M_RpyUpdateFarm;
class M_RpyUpdateRoomtheme;
class M_RpyUpdateFurniture;
class M_RpyUpdateTreetheme;
class M_RpyUpdateVisitorBook;
class M_RpyUpgradeFurniture;
class M_RpyUploadProfileBegin;
class M_RpyUploadProfileEnd;
class M_RpyUseItem;
class M_RpyWorkFarm;
class M_RpyWriteVisitorBook;

// Codes of an error report, grouped by thousands (tree, furniture, cat, network).
enum class TMBErrorCode : int32_t {
  ERROR_TREE = 0,
  ERROR_TREE_FAIL_TO_LOADROOM = 1,
  ERROR_TREE_INVALID_ROOM_TABLE = 2,
  ERROR_FURNITURE = 1000,
  ERROR_FURNITURE_FAIL_TO_UPGRADE = 1001,
  ERROR_FURNITURE_INVALID_SIZE = 1002,
  ERROR_CAT = 2000,
  ERROR_NETWORK = 3000,
  ERROR_NETWORK_DISCONNECTED = 3001,
  ERROR_NETWORK_FAIL_TO_UPGRADE = 3002,
  ERROR_NETWORK_FAIL_TO_REWARD_APPLIANCE = 3003,
};

// The game's two scenes.
enum class TMBGlobalSceneInfo_Type : int32_t { Intro = 0, Main = 1 };

// The player's on/off settings.
enum class TMBGlobalOptions_Types : int32_t {
  UseBGM = 0,
  UseEffectSound = 1,
  UseNotiEvent = 2,
  UseNotiFarming = 3,
  UseNotiMaxHeart = 4,
  UseNotiPigcat = 5,
  UseGlobalUiAutoHide = 6,
  Max = 7,
};

// An option's value: a bool in every case the game writes, an integer when the stored setting held one.
using TMBOptionValue = std::variant<bool, int32_t>;

// How a furniture deployment began.
enum class TMBDeployment_State : int32_t {
  None = 0,
  Edit = 1,
  BringOutFromInventory = 2,
  PurchaseFromStore = 3,
  Repurchase = 4,
  QuestReward = 5,
  FromUI = 6,
  LongTouch = 7,
};

// The buttons of the global menu.
enum class TMBUIGlobalMenuButton_Types : int32_t {
  Friend = 0,
  Mail = 1,
  Guest = 2,
  LuckyCat = 3,
  Event = 4,
  Camera = 5,
  Deployment = 6,
  Option = 7,
  Collection = 8,
  Inventory = 9,
  HideIcon = 10,
  ShowIcon = 11,
};

// Completed by their owners.
enum class TMBControllerModalWindow_Types : int32_t;
enum class TMBCashShopData_MoneyType : int32_t;
enum class TMBCat_EmotionType : int32_t;
enum class TMBControllerLuckyBox_AssetType : int32_t;
enum class TMBFriendType : int32_t;
enum class TMBGenderType : int32_t;
enum class TMBPigCatState : int32_t;
enum class TMBPopupEvent_Type : int32_t;
enum class TMBUIWindowOKCancel_AutoCloseTag : int32_t;

}  // namespace tmb
