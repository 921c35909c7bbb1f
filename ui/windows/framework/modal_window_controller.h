#pragma once

// The one place through which the game opens its modal windows: a queue of requests of which one
// shows at a time, the next opening when it closes, each with an optional callback that runs once its
// window has closed; a few kinds open directly over whatever shows. Router events of the whole game
// turn into requests here.

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "engine/tasks.h"
#include "ui/windows/framework/window_base.h"

namespace tmb {

enum class TMBControllerModalWindow_Types : int32_t {
  LevelUp = 0,
  QuestReward = 1,
  DeployConstraint = 2,
  UnlockRoom = 3,
  CatHobbyReward = 4,
  UserProfileView = 5,
  OkCancel = 6,
  RePurchase = 7,
  Notify = 8,
  Upgrade = 9,
  LuckyBox = 10,
  Reconnect = 11,
  Option = 12,
  NeedIngredient = 13,
  UserProfileEdit = 14,
  ExchangePurchaseConfirm = 15,
  PigCatWelcome = 16,
  MailRead = 17,
  MailWrite = 18,
  NotEnoughCash = 19,
  FinishNow = 20,
  GetCatOkCancel = 21,
  NewCat = 22,
  CatDetailInfo = 23,
  CatLevelUp = 24,
  VisitorBookWrite = 25,
  GetUserPicture = 26,
  SellItem = 27,
  MiniGameHelp = 28,
  FriendAddConfirm = 29,
  FriendRemoveConfirm = 30,
  ConcertRewardDisplay = 31,
  GiftMailRead = 32,
  CatMaxLevel = 33,
  Attendance = 34,
  AskPatch = 35,
  AskReview = 36,
  StartUpNotice = 37,
  StarterPack = 38,
  StarterPackAskPurchase = 39,
  InGameNotice = 40,
  UserProfileSearch = 41,
  ConcertGroup = 42,
  GroupConcertRewardDisplay = 43,
  U2UGiftAlert = 44,
  GemFruitAlert = 45,
  SpecialItemTargetSelect = 46,
  SpecialItemPurchaseConfirm = 47,
  ItemBuySucceeded = 48,
  ExitConfirm = 49,
  None = 50,
};

class TMBControllerModalWindow : public engine::ComponentOf<TMBControllerModalWindow> {
 public:
  using Types = TMBControllerModalWindow_Types;
  enum class InstantiateTypes : int32_t { Static = 0, Dynamic = 1 };

  struct WindowProperty {
    Types type = Types::None;
    InstantiateTypes instType = InstantiateTypes::Dynamic;
    std::string templatePath;
    bool onlyOneInQueue = false;
  };

  struct WindowInfo {
    using CloseEvent = std::function<void()>;
    Types type = Types::None;
    std::shared_ptr<TMBWindowData> datas;  // may be absent
    CloseEvent closeEvent;
  };

  // A window that asks to wait for its content and never reports it ready is given up after this
  // many seconds of real time, so that the queue behind it does not stall for good.
  static constexpr double kContentLoadTimeoutSeconds = 10.0;

  TMBControllerModalWindow();
  TMBControllerModalWindow(const TMBControllerModalWindow& o);

  static TMBControllerModalWindow* instance() { return _instance.get(); }
  // The table of the windows this client carries templates for (under "UI/Windows/").
  static std::vector<WindowProperty> StandardWindowProps();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // False when the request is refused (its type has no window: logged, and its close callback runs at
  // once) or dropped (one of its type waits already and the type takes one at a time).
  bool EnqueueWindow(Types type, std::shared_ptr<TMBWindowData> datas);
  bool EnqueueWindow(Types type, std::shared_ptr<TMBWindowData> datas, WindowInfo::CloseEvent closeEvent);
  // The type has a window: a table entry whose template exists.
  bool IsRegistered(Types type) const;
  bool CloseActiveWindow();
  engine::SceneObject* ActiveWindow() const { return _activeWindow.get(); }
  // The active window's identifier; empty when no queued window shows.
  std::string ActiveWindowId() const;
  void OnWindowClose(engine::SceneObject* window);
  // Opens a window over whatever shows, outside the queue. A kind with one pre-made window that shows
  // already opens once that window has closed, in order of request. False when the type has no window
  // (logged).
  bool OpenDirect(Types type, std::shared_ptr<TMBWindowData> datas);
  size_t WaitingDirect(Types type) const {
    auto it = _waitingDirect.find(type);
    return it == _waitingDirect.end() ? 0 : it->second.size();
  }

  size_t QueueLength() const { return _windowsQueue.size(); }
  const std::deque<WindowInfo>& Queue() const { return _windowsQueue; }
  bool HeadLoading() const { return _headLoading; }
  bool OpeningPortraits() const { return _openingPortraits; }
  engine::SceneObject* StaticInstance(Types type) const;

  // Authored in the scene.
  std::vector<WindowProperty> windowProps;

 private:
  bool Enqueue(WindowInfo info);
  void RefuseUnregistered(Types type, const char* how);
  bool HasStaticWindow(Types type);
  engine::SceneObject* MakeStaticWindow(const WindowProperty& prop);
  engine::SceneObject* InstantiateTemplate(const std::string& path);
  void OpenQueueHead();
  void OpenWaitingWindows();
  bool ShowDirect(Types type, std::shared_ptr<TMBWindowData> datas);
  void ContentLoaded(engine::SceneObject* window, bool restorePosition, engine::Vector3 position);
  void FireOpened(engine::SceneObject* window);
  void RegisterHandlers(bool on);
  engine::Routine PrepareStaticWindows();

  // Router handlers.
  void Evt_OKCancelPopupShow(const std::string& mainString, const std::string& subString,
                             const std::shared_ptr<TMBUIOKProcedure>& proc,
                             TMBUIWindowOKCancel_AutoCloseTag tag, const std::any& tagData, bool enqueue);
  void Evt_NotifyPopupShow(const std::string& mainString, const std::string& subString,
                           const std::shared_ptr<TMBUIOKProcedure>& proc, bool positive);
  void Evt_ReconnectDone(bool success);
  void Evt_OptionBtnClicked();
  void Evt_RequestAskPatch();
  void Evt_ExitConfirmRequested();
  void Evt_ShowGemFruitAlert();
  void Evt_AllWindowsClose();
  void Evt_PopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  void Evt_EditUserProfile();
  void Evt_EditInitialUserProfile();
  void Evt_ConcertGroupIconClicked();
  void Evt_StarterPackPurchaseRequested();
  void Evt_DeployConstraintWindowShow(int32_t itemId);
  void Evt_UnlockSelected(int32_t cash, int32_t money, int32_t level, int32_t ecoPoint);
  void Evt_ShowUserProfileSearch(const std::string& userId);
  void Evt_LevelUp(int32_t level);
  void Evt_CatLevelChanged(TMBCatProperty* cat);
  void Evt_QuestRewardPopUpShow(int32_t questId);
  void Evt_TimeQuestRewardPopUpShow(int32_t questId, int32_t money, int32_t exp, int32_t bell);
  void Evt_ShowUserProfile(const std::string& userId);
  void Evt_UIStoreTryingToRePurchase(TMBShopData* item);
  void Evt_UpgradeRequested(TMBFurnitureBase* furniture);
  void Evt_LuckyBoxEffectRequested(const std::shared_ptr<TMBLuckyBoxEffectParam>& param);
  void Evt_NeedIngredients(const std::vector<std::shared_ptr<TMBNeedIngredient>>& list);
  void Evt_ShowExchangePurchaseConfirm(TMBCashShopData* item);
  void Evt_ShowResultConcertCat(const M_RpyConcertCat* reply);
  void Evt_ShowResultGroupConcertCat(const M_RpyConcertCatAll* reply);
  void Evt_AttendancePresentReady(int32_t serverEvent);
  void Evt_U2UGiftSelected(const std::string& recipient, TMBCashShopData* item);
  void Evt_SpecialItemPurchaseConfirm(TMBShopData* item);
  void Evt_ItemBuySucceeded(TMBShopData* item);
  // A popup event for the sequencer; nothing while there is none.
  void AddPopup(TMBPopupEvent_Type type, std::vector<std::any> data);
  // True when the popup's close is taken care of: its window queued, or refused (the close ran).
  bool QueuePopupWindow(Types type, std::shared_ptr<TMBWindowData> datas, WindowInfo::CloseEvent closeEvent);
  // False when the quest has no window to show (its kind, its reward or its record).
  bool QueueQuestReward(int32_t questId, std::vector<std::any> rest, WindowInfo::CloseEvent closeEvent);
  engine::Routine OpenCatDetailsWithPortraits(std::shared_ptr<TMBWindowData> datas);

  std::deque<WindowInfo> _windowsQueue;
  std::map<Types, WindowProperty> _registeredWindows;
  std::map<Types, engine::ObjectRef<engine::SceneObject>> _instances;
  engine::ObjectRef<engine::SceneObject> _activeWindow;
  bool _headLoading = false;
  // The head's pre-made window shows, opened directly: the head opens once it has closed.
  bool _headAwaitsWindow = false;
  std::map<Types, std::deque<std::shared_ptr<TMBWindowData>>> _waitingDirect;
  double _headLoadingSince = 0;
  bool _registered = false;
  // A preparation of the cat portraits pack is running; cancelled with the controller.
  bool _openingPortraits = false;
  engine::CancellationTokenSource _destroyed;
  static inline engine::ObjectRef<TMBControllerModalWindow> _instance;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
