#pragma once

// The game's one network front: connects and logs in, keeps the data files in step, keeps the
// server clock's offset, sends every request (one sender each) and handles every reply and server
// notice (one OnDispatch each). Each request family's senders and handlers live in a file of their
// own beside this one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/external_data.h"
#include "core/seam.h"
#include "engine/handle.h"
#include "net/front/network_service.h"
#include "net/message.h"
#include "protocol/front/billing_result.h"
#include "protocol/front/quest_port.h"
#include "protocol/front/state_port.h"
#include "protocol/messages_fwd.tmb.h"

namespace tmb {

class TMBNetwork;
class TMBGlobalBinder;
class TMBBistroOrderTaker;
class TMBFriendHouseStore;
class TMBSeedKeeper;
class M_RpyLogin;
struct TMBPigCatComponentEntryReq;

enum class ContentState : int32_t {
  STATE_NOT_CONNECTED = 0,
  STATE_TRYING_DNS = 1,
  STATE_CONNECTED_DNS = 2,
  STATE_TRYING_IP = 3,
  STATE_CONNECTED_IP = 4,
  STATE_TRYING_REDIRECT = 5,
  STATE_CONNECTED_REDIRECT = 6,
  STATE_LOGGED_IN = 7,
  STATE_FAILED_CONNECT = 8,
  STATE_TRYING_RECONNECT = 9,
  STATE_CONNECTED_RECONNECT = 10,
};

using LoginDelegate =
    std::function<void(TMBNetwork* content, int32_t result, int64_t aguid, const std::string& userid)>;

class TMBNetwork : public NetworkServiceContent<_MsgDispatch> {
 public:
  static constexpr const char* VERSION = "0.1.66";
  static constexpr const char* KAKAO_SDK_VERSION = "1.1.4";
  static constexpr int32_t DEFAULT_PORT = 28100;

  // The game server's address, a deployment setting of the build.
  static std::string& ConfiguredServerAddress();
  // The state binding that a new front starts with (the layers above fill it at start).
  static std::shared_ptr<TMBNetworkState>& DefaultState();

  // ---- what the front asks of the layers above it, filled by their installs ----
  // The account sign-in's stored access token for the game server (never a plain setting).
  static inline TMBSeam<std::string()> accessToken{"TMBNetwork.accessToken"};
  // Forgets the sign-in's tokens and markers (account deletion).
  static inline TMBSeam<void()> clearAccountCredentials{"TMBNetwork.clearAccountCredentials"};
  // Hands a reconnect's log-in to the loading steps that reload the lists; false: nobody reloads them.
  static inline TMBSeam<bool(const MsgPtr<M_RpyLogin>&)> sessionRestore{"TMBNetwork.sessionRestore", false};
  static inline TMBSeam<bool()> isSessionRestoring{"TMBNetwork.isSessionRestoring", false};
  // True: new content must be fetched first.
  static inline TMBSeam<bool()> reloadCatalogue{"TMBNetwork.reloadCatalogue", false};
  static inline TMBSeam<void(const std::string& title, const std::string& message)> enqueueInGameNotice{
      "TMBNetwork.enqueueInGameNotice"};
  // The maintenance notice the version check read; empty: the standard text.
  static inline TMBSeam<std::string()> maintenanceText{"TMBNetwork.maintenanceText"};
  // The start-up popup queue; false: no queue took the popup.
  static inline TMBSeam<bool(int32_t seqid, const std::string& text)> addStringPopup{
      "TMBNetwork.addStringPopup", false};
  static inline TMBSeam<bool(int32_t seqid, const std::string& url)> addImagePopup{"TMBNetwork.addImagePopup",
                                                                                   false};
  // The house builders of the game scene.
  static inline TMBSeam<void(int32_t roomCountExceptLock)> creatingTree{"TMBNetwork.creatingTree"};
  // Render cat, collection cats, base cat object, then the cats.
  static inline TMBSeam<void()> createCats{"TMBNetwork.createCats"};

  using _MsgDispatch::OnDispatch;

  explicit TMBNetwork(NetworkService* service);
  ~TMBNetwork() override;

  std::string SERVER_ADDR;
  std::vector<int32_t> SERVER_PORTS;
  std::string DEVICE_INFO;
  int64_t AGUID = 0;
  std::string USERID;
  std::optional<std::string> KAKAOID;
  ContentState contentState = ContentState::STATE_NOT_CONNECTED;
  double deltaToServerTime = 0;
  double latency = 60.0;
  std::optional<std::string> connectingIP;
  int32_t connectingPort = 0;
  bool AwaitingPatchConfirmation = false;
  HandlerList<LoginDelegate> LoginCallback;
  bool noticeShown = false;

  std::shared_ptr<TMBNetworkState> state;
  // The quest context the quest replies go to; replies are dropped while there is none.
  std::weak_ptr<TMBQuestPort> quests;
  // The game scene's bistro, which takes the own orders the server accepted or refused; none while
  // the scene carries none.
  static inline TMBSeam<TMBBistroOrderTaker*()> bistroOrderTaker{"TMBNetwork.bistroOrderTaker"};
  // The game scene's visit controller, which stores the visited house the visit's messages carry.
  static inline TMBSeam<TMBFriendHouseStore*()> controllerVisitFriend{"TMBNetwork.controllerVisitFriend"};
  // The game scene's seed controller, which keeps the tree's seeds as the server last named them.
  static inline TMBSeam<TMBSeedKeeper*()> controllerSeed{"TMBNetwork.controllerSeed"};

  // ---- identity ----
  static std::string SavedUserId();
  static void SetSavedUserId(const std::string& id);
  void TemporarySetAGuid(int32_t aguid);
  int32_t GetRandomSeverPort() const;

  // ---- connection ----
  void Connect();
  void Disconnect();
  bool Reconnect();
  // Gives up a connect that has neither connected nor failed: the transport drops it and it ends as a
  // failed connect (ConnectFailCallback). Nothing while no connect is under way.
  void AbandonConnect();
  bool LoggedIn() const { return contentState == ContentState::STATE_LOGGED_IN; }
  void ExitGameCallback(int32_t msgType, int32_t msgResult);
  NetworkService* Facade() const { return facade_.get(); }

  // ---- server time ----
  static double GetSystemTime();
  double GetServerTime() const { return GetSystemTime() + deltaToServerTime; }
  double GetServerTime(double loctm) const { return loctm + deltaToServerTime; }
  double GetLocalTime(double gtime) const { return gtime - deltaToServerTime; }
  double GetCoolTime(double cool_time) const;
  static TMBDateTime GetDateTime(double totalSeconds);
  TMBDateTime GetServerUtcDateTime() const { return GetDateTime(GetServerTime()); }
  TMBDateTime GetServerDateTime() const;

  // ---- popups ----
  void showErrorMessage(const std::string& message, int32_t fieldNumber, int32_t errorCode);
  void showErrorMessage(int32_t fieldNumber, int32_t errorCode);

  // ---- session: log-in, data sync, notices, echo, checks ----
  bool ReqLogin();
  void ReqCheckData();
  void ReqGetData(const std::vector<TMBMetaData>& metas);
  void ReqEchoMsg();
  void ReqCheckUserInfo();
  void ReqCheckHeart();
  void ReqCheckTime();
  void ReqGetGiftBox();
  void processServerProperty(const std::vector<MsgPtr<ServerProperty>>& properties);
  // Whether a notice was handed to the start-up popups.
  bool _addRandomNoticePopup(int32_t seqid, const std::vector<std::string>& values, bool isImagePopup);
  void OnRPY_ECHO_MSG(const std::string& msg);

  void OnDispatch(const MsgPtr<M_NtfServerMsg>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyLogin>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyCheckData>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfUpdateDataBegin>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfUpdateData>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfUpdateDataEnd>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetData>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyEchoMsg>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyCheckUserInfo>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyCheckHeart>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyCheckTime>& msg) override;

  // ---- house lists ----
  void ReqGetTreeList();
  void ReqGetRoomList();
  void ReqGetCatList();
  void ReqGetFurnitureList();
  void ReqGetItemList();
  void ReqGetQuestList();
  void ReqGetQuestComponent(int64_t qguid);
  TMBFurniturePropertyPtr OnNTF_APPLIANCE(const Appliance& a, bool unused = false);
  void OnNTF_FARM(const Farm& f, bool unused = false);
  void OnNTF_DECORATION(const Decoration& d, bool unused = false);
  void OnNTF_UTILITY(const Utility& u, bool unused = false);
  void OnNTF_RESTORE_FARM(const Farm& f, bool unused = false);
  void CreateCatList(const M_RpyGetCatlist& msg);
  void RestoreCatList(const M_RpyGetCatlist& msg);

  void OnDispatch(const MsgPtr<M_RpyGetTreelist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetRoomlist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetCatlist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetFurniturelist>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfFurniture>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfFarm>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetItemlist>& msg) override;

  // ---- quest lists (senders above) ----
  void OnDispatch(const MsgPtr<M_RpyGetQuestlist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetQuestComponentlist>& msg) override;

  // ---- quests: start, progress, completion, time quests, quest sets, the weekly reward ----
  void ReqStartQuest(int32_t questid, int32_t numComponents, int32_t relativeQuestId = 0);
  // True when the update went out, so that its reply is to come.
  bool ReqUpdateQuestComponent(int32_t questId, int64_t qcguid, int64_t qguid, int32_t no,
                               const std::string& complete, int32_t cnt, int32_t arg1, int32_t arg2,
                               int32_t arg3, int32_t cash);
  void ReqUpdateQuest(int64_t qguid, int32_t cash);
  void ReqCompleteQuest(int64_t qguid);
  // The items in the order given: item id and count.
  void ReqStartTimeQuest(int32_t questid, int32_t catid,
                         const std::vector<std::pair<int32_t, int32_t>>& items);
  void ReqCompleteTimeQuest(int64_t tqguid);
  void ReqStartQuestSet(const std::vector<TMBWeeklyQuestComponentInfo>& infos);
  void ReqRewardWeeklyAchievement(const std::vector<int32_t>& questIds);

  void OnDispatch(const MsgPtr<M_RpyStartQuest>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyStartandCompleteQuest>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUpdateQuestComponent>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUpdateQuest>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyCompleteQuest>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyStartTimeQuest>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyCompleteTimeQuest>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyStartQuestSet>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyRewardWeeklyAchievement>& msg) override;

  // ---- the social, mail-box, fruit and pig-cat lists of the loading steps ----
  // The player's own friend list; the list held is emptied once the request is on its way.
  void ReqFriendList();
  // The friend list of `kakaoid`: the player's own when it is the player's Kakao id, otherwise that of
  // the house's owner on screen.
  void ReqFriendList(const std::string& kakaoid);
  void ReqGetHelplist();
  // The helps the friend `kakaoid` (the house's owner on screen) has received.
  void ReqGetFriendHelplist(const std::string& kakaoid);
  void ReqHelpFriend(const std::string& kakaoid, int32_t itemid);
  // False only without a connection (nothing was sent).
  bool ReqRewardHelp(int64_t hguid);
  // `vguid` / `gguid`: 0 for the first page, else the lowest id held.
  void ReqGetVisitorBookList(int64_t vguid);
  // The visitor book of the friend `kakaoid` (the house's owner on screen), from `vguid` on.
  void ReqGetFriendVisitorBookList(const std::string& kakaoid, int64_t vguid);
  // A pin, unpin or deletion, as the builder holds it.
  void ReqUpdateVisitorBook(const M_ReqUpdateVisitorBook& m);
  void ReqWriteVisitorBook(const std::string& kakaoid, const std::string& message);
  void ReqGetGiftList(int64_t gguid);
  // 0 opens every gift that can be opened.
  void ReqOpenGift(int64_t gguid);
  void ReqDeleteGifts(const std::vector<TMBGiftProperty*>& gifts);
  void ReqGetFruitlist();

  // ---- letters and notices ----
  // A letter's or notice's new state ("R" read, "D" deleted).
  struct MailUpdateInfo {
    int64_t mguid = 0;
    std::string state;
  };
  // `mguid`: 0 for the newest page, else the lowest id held.
  void ReqMailList(int64_t mguid);
  // One request for every change, in the order given; nothing for none.
  void ReqUpdateMail(const std::vector<MailUpdateInfo>& changes);
  void ReqSendMail(const std::string& kakaoid, const std::string& message, const std::string& mailtype);
  void ReqNoticeList(int64_t mguid);
  void ReqUpdateNotice(const std::vector<MailUpdateInfo>& changes);
  void OnDispatch(const MsgPtr<M_RpyGetMaillist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUpdateMail>& msg) override;
  void OnDispatch(const MsgPtr<M_RpySendMail>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfRecvMail>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetNoticelist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUpdateNotice>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfRecvNotice>& msg) override;

  void ReqPickFruit(int64_t frtguid);
  void ReqGetPigCatComponentlist();

  void OnDispatch(const MsgPtr<M_RpyGetFriendlist>& msg) override;

  // ---- friends: refreshing followed players, recommendations, followers, follow and unfollow ----
  // Fresh records of the followed players named, in the order given.
  void ReqRefreshFriendList(const std::vector<std::string>& kakaoids);
  void ReqRecommendFriendList();
  void ReqFollowerList();
  // The id as the caller gives it; whether it went out is LastSendWentOut().
  void ReqAddFriend(const std::string& kakaoid);
  void ReqRemoveFriend(const std::string& kakaoid);
  void OnDispatch(const MsgPtr<M_RpyRefreshFriendlist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetRecommendFriendlist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetFollowerlist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyAddFriend>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyRemoveFriend>& msg) override;
  // Another player started or stopped following the player.
  void OnDispatch(const MsgPtr<M_NtfFollower>& msg) override;

  // ---- invitations of Kakao friends ----
  void ReqGetInviteFriend();
  // After the Kakao message went to the friend; whether it went out is LastSendWentOut().
  void ReqInviteFriend(const std::string& kakaoid);
  void OnDispatch(const MsgPtr<M_RpyGetInviteFriendlist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyInviteFriend>& msg) override;

  // ---- lucky boxes: the purchase; its reply goes to the lucky box controller as it is ----
  void ReqGiveLuckyBox(int32_t boxId, int32_t cash);
  void OnDispatch(const MsgPtr<M_RpyGiveLuckyBox>& msg) override;

  // ---- the visit of a friend's house: the reply, then the rooms, cats and furniture pushed ----
  void ReqVisitFriend(const std::string& visit_kakaoid);
  void OnDispatch(const MsgPtr<M_RpyVisitFriend>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfFriendRoom>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfFriendCat>& msg) override;
  // The one marked last ends the transfer and switches the house shown.
  void OnDispatch(const MsgPtr<M_NtfFriendFurniture>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetHelplist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetFriendHelplist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyHelpFriend>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfHelp>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyRewardHelp>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetVisitorBooklist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetFriendVisitorBooklist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUpdateVisitorBook>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyWriteVisitorBook>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfRecvVisitorBook>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfDeleteVisitorBook>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetGiftlist>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfRecvGift>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyOpenGift>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyDeleteGifts>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetFruitlist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyPickFruit>& msg) override;
  // The tree's seeds, asked for or pushed: the seed controller keeps, places and grows them.
  void OnDispatch(const MsgPtr<M_RpyGetSeedlist>& msg) override;
  void OnDispatch(const MsgPtr<M_NtfSeed>& msg) override;

  // ---- special items ----
  // `cguid` or `fguid` is 0 for the kind of target not chosen.
  void ReqUseItem(int64_t iguid, int64_t cguid, int64_t fguid);
  void OnDispatch(const MsgPtr<M_RpyUseItem>& msg) override;

  // ---- profile, nickname and flags ----
  void ReqUploadProfileBegin(const std::string& filename, const std::string& delete_url, int32_t isThumbNail);
  void ReqUploadProfile(const std::string& filename, const std::vector<uint8_t>& buffer);
  void ReqUploadProfileEnd(const std::string& filename, const std::string& delete_url, int32_t isThumbNail);
  void ReqDeleteProfile(const std::string& url);
  void ReqCheckNickname(const std::string& nickname);
  void ReqSearchNickname(const std::string& nickname);
  void ReqUpdateProfile(const std::string& gender, int32_t birth, const std::string& message,
                        const std::string& url, const std::string& nickname);
  void ReqPresentMe(int32_t eventid);
  void ReqSetFlag(int32_t code);

  void OnDispatch(const MsgPtr<M_RpyUploadProfileBegin>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUploadProfileEnd>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyDeleteProfile>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyCheckNickname>& msg) override;
  void OnDispatch(const MsgPtr<M_RpySearchNickname>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUpdateProfile>& msg) override;
  // Another player's profile by Kakao id, for the profile window.
  void ReqGetProfile(const std::string& kakaoid);
  void OnDispatch(const MsgPtr<M_RpyGetProfile>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyPresentMe>& msg) override;

  // ---- account ----
  void ReqDeleteMe();
  void OnDispatch(const MsgPtr<M_RpyDeleteMe>& msg) override;
  // Whether the server sends the event push notices: a PushFlag value.
  void ReqUpdatePushFlag(int32_t flag);
  void OnDispatch(const MsgPtr<M_RpyUpdatePushFlag>& msg) override;
  // Forgets who played on this device: stored user id, tokens and markers.
  void ForgetAccount();

  // ---- cat decoration, names, updates and storage ----
  // For head, face, front and back in turn: the shop entry the item is bought through (0: owned) and
  // the item to wear (0: nothing).
  void ReqEquipCatDecoItem(int64_t cguid, int32_t head_shopid, int32_t head, int32_t face_shopid,
                           int32_t face, int32_t front_shopid, int32_t front, int32_t back_shopid,
                           int32_t back);
  void ReqUpdateCatName(int64_t cguid, const std::string& name);
  // `updateType` is a TMBCat::UpdateType. True only when the request went out (not held back by the
  // filter while an earlier update awaits its reply, nor refused for the connection).
  bool ReqUpdateCat(int64_t cguid, int32_t updateType, const std::string& name, int32_t cash, int32_t gift);
  void ReqInvenCat(int64_t cguid);
  void ReqDeployCat(int64_t cguid);

  void OnDispatch(const MsgPtr<M_RpyEquipCatDecoItem>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUpdateCatName>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUpdateCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyInvenCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyDeployCat>& msg) override;

  // ---- the pig cat: the own visit's plan, start, feeding, help and completion; the visited friend's ----
  // The plan of the next visit: its start as seconds from now, its length, its bells and its products
  // (item and count). Nothing goes out for the game's own non-player account.
  void ReqSettingPigCat(double startTime, double expireTime, int32_t bell,
                        const std::vector<TMBPigCatComponentEntryReq>& reqComponents);
  // `cash`: the gems paid to let the pig cat arrive now; 0 once its time has come.
  void ReqStartPigCat(int32_t cash);
  // From the inventory stack `iguid` (cash 0) or with gems (iguid 0).
  void ReqFeedPigCat(int64_t pcguid, int64_t iguid, int32_t cash);
  // "Y" asks friends for help with the component, "N" withdraws it.
  void ReqHelpPigCat(int64_t pcguid, const std::string& help);
  // Closes the finished visit; `bell` is its reward, the rest the plan of the next visit.
  void ReqCompletePigCat(double startTime, double expireTime, int32_t bell,
                         const std::vector<TMBPigCatComponentEntryReq>& reqComponents);
  void ReqGetFriendPigCat(const std::string& kakaoid);
  void ReqFeedFriendPigCat(const std::string& kakaoid, int64_t pcguid, int32_t itemid, int32_t cnt,
                           int64_t iguid, int32_t cash);
  // The own visit's components from a reply, sorted by pcguid in a new list, then announced.
  void _SetPigCatComponentList(const std::vector<TMBPigCatComponentRecord>& components);
  // The own pig cat's state, end and reward as a reply or a log-in gives them: an end that is no
  // number and a negative reward read as none, one left out keeps the one held.
  void SetOwnPigCatState(const std::string& pigcatState, std::optional<double> expireTime,
                         std::optional<int32_t> bell);
  // The same from a reply's pig cat fields, those it leaves out kept.
  template <class Reply>
  void TakeOwnPigCatState(const Reply& m) {
    SetOwnPigCatState(m.PigcatState(),
                      m.HasPigcatExpireTime() ? std::optional(m.PigcatExpireTime()) : std::nullopt,
                      m.HasPigcatBell() ? std::optional(m.PigcatBell()) : std::nullopt);
  }

  void OnDispatch(const MsgPtr<M_RpyGetPigCatComponentlist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpySettingPigCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyStartPigCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyFeedPigCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyHelpPigCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyCompletePigCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetFriendPigCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyFeedFriendPigCat>& msg) override;
  // A friend fed one of the own visit's components.
  void OnDispatch(const MsgPtr<M_NtfFeedPigCat>& msg) override;

  // ---- the bistro: lists, menu opening, orders and their notices ----
  void ReqGetBistrolist();
  // The orders of one menu of the own bistro, or of the visited friend's.
  void ReqGetBistroOrderlist(int32_t menuid);
  void ReqGetFriendBistroOrderlist(const std::string& kakaoid, int32_t menuid);
  // Opens a menu for gems.
  void ReqOpenMenu(int32_t menuid);
  // An order at a friend's bistro; whether it went out is LastSendWentOut().
  void ReqOrderMenu(const std::string& kakaoid, int32_t menuid, const std::string& message);
  // An order of the own bistro; the menu id goes as 64 bits.
  void ReqAcceptOrder(int32_t menuid, int64_t boguid);
  void ReqRefuseOrder(int32_t menuid, int64_t boguid);

  void OnDispatch(const MsgPtr<M_RpyGetBistrolist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetBistroOrderlist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyGetFriendBistroOrderlist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyOpenMenu>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyOrderMenu>& msg) override;
  // A new order in the own bistro.
  void OnDispatch(const MsgPtr<M_NtfBistroOrderlist>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyAcceptOrder>& msg) override;
  // The items an order the player placed brought, once its bistro's owner accepted it.
  void OnDispatch(const MsgPtr<M_NtfOrderItem>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyRefuseOrder>& msg) override;

  // Sends through the packet filter (the base's sendCommand) after logging the message redacted.
  // True when sent or held back by the filter; false without a connection.
  virtual bool Send(int32_t id, const Message& msg);
  // Whether the last Send went out (not held back by the filter, not refused for the connection).
  virtual bool LastSendWentOut() const;

  // ---- cat interactions, orders and their rewards ----
  // `cguid` is a fur tuft's number for CAT_INTERACT_TYPE_FUR; `itemId` the feed of a hungry cat, else 0.
  void ReqInteractCat(int64_t cguid, int32_t interactType, int32_t itemId);
  // Order id 0 cancels the cat's running order.
  void ReqOrderCat(int64_t cguid, int32_t orderId);
  // False only without a connection (nothing was sent); true also when the filter held it back.
  bool ReqRewardCat(int64_t cguid);

  void OnDispatch(const MsgPtr<M_RpyInteractCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyOrderCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyRewardCat>& msg) override;

  // ---- cat mini games and concerts ----
  // `gameid`: 1 direction timing, 2 jump timing. Only a won game asks for its reward.
  void ReqStartGameCat(int64_t cguid, int32_t gameid);
  void ReqRewardGameCat(int64_t cguid, int32_t gameid);
  void ReqEndGameCat(int64_t cguid);
  void ReqConcertCat(int64_t cguid);
  // The cats' ids in the order given.
  void ReqConcertCatAll(const std::vector<std::shared_ptr<TMBCatProperty>>& guids);

  void OnDispatch(const MsgPtr<M_RpyStartGameCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyRewardGameCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyEndGameCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyConcertCat>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyConcertCatAll>& msg) override;

  // ---- farms, furniture upgrades, placement and room-theme saves ----
  struct WorkFarmSlotRecord {
    int32_t slot = 0;  // 1-based index in the farm
    int32_t item = 0;  // the product chosen for it
  };
  // Starts production in the farm's waiting slots. False, sending nothing, without a waiting slot,
  // while an earlier start awaits its reply, or without a connection.
  bool ReqWorkFarm(int64_t fguid, const std::vector<WorkFarmSlotRecord>& waitingSlots);
  // Harvests a farm. False without a connection or when an earlier harvest still awaits its reply
  // (nothing was sent then).
  bool ReqRewardFarm(int64_t fguid);
  // Completes the listed slots now for the gem price the player accepted.
  void ReqUpdateFarm(int64_t fguid, const std::vector<int32_t>& slotIndices, int32_t cash);
  // False when not sent (no connection, or an upgrade still awaits its reply).
  bool ReqUpgradeFurniture(int32_t furnitureType, int64_t guid, int32_t useCash);
  // True only when the request went out (not when it was held back or the connection is down).
  bool ReqUpdateFurniture(const std::vector<TMBFurniturePropertySnapshot>& updateList);
  bool ReqUpdateRoomtheme(const M_ReqUpdateRoomtheme& m);

  void OnDispatch(const MsgPtr<M_RpyWorkFarm>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyRewardFarm>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUpdateFarm>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUpgradeFurniture>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUpdateFurniture>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUpdateRoomtheme>& msg) override;

  // ---- the tree's theme, room unlocking and buying from the shop tables ----
  // The theme item's guid travels as its low 32 bits. False when it did not go out.
  bool ReqUpdateTreeTheme(int64_t treeGuid, int32_t themeId, int64_t themeGuid);
  // `floor`: the locked room's number; `useCash` 1 pays the gem price, 0 the coin price.
  bool ReqUnlockRoom(int32_t floor, int32_t useCash);
  // A row of the shop table.
  bool ReqBuyItem(int32_t shopid);

  void OnDispatch(const MsgPtr<M_RpyUpdateTreetheme>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyUnlockRoom>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyBuyItem>& msg) override;
  // A bought cat with what comes with it: its record, what it wears, its appliance, the hearts and
  // eco points, then the cat's arrival.
  void TakeInBoughtCat(const M_RpyBuyItem& msg);

  // ---- selling, store purchases, gem-priced purchases and paid gifts ----
  // Products and room themes go as stacks (guid, item, count), decorations by guid; other kinds add
  // nothing, and the request goes out all the same.
  bool ReqSellItem(const std::vector<int64_t>& guids, int32_t itemid, int32_t cnt);
  // One store purchase, completed or not, with its receipt.
  bool ReqBuyGem(const TMBBillingResultParam& result);
  bool ReqBuyWithGem(int32_t cashshopid);
  bool ReqSendGift(const TMBBillingResultParam& result, const std::string& recipientKakaoId,
                   const std::string& nickName, const std::string& message);
  // `cashshopid` 0 only checks the recipient.
  bool ReqCheckSendGift(int32_t cashshopid, const std::string& kakaoid);

  void OnDispatch(const MsgPtr<M_RpySellItem>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyBuyGem>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyBuyWithGem>& msg) override;
  void OnDispatch(const MsgPtr<M_RpySendGift>& msg) override;
  void OnDispatch(const MsgPtr<M_RpyCheckSendGift>& msg) override;

 protected:
  void OnConnect(NetworkService* service) override;
  void OnConnectFail(NetworkService* service) override;
  void OnDisconnect(NetworkService* service) override;

  TMBGlobalEventRouter* router = nullptr;

 private:
  // The popup of a log-in failure or a server notice: title, body, OK quits.
  void ShowQuitPopup(const std::string& titleKey, const std::string& body);
  std::shared_ptr<TMBUIOKProcedure> MakeOK(std::function<void()> action) const;
  bool Restoring() const { return isSessionRestoring(); }
  static void SetUpdatingMap(bool on);
  void FirstLogin(const MsgPtr<M_RpyLogin>& msg);
  void RestoreAfterReconnect(const MsgPtr<M_RpyLogin>& msg);
  // What an order at a friend's bistro changes here, before its reply goes on.
  void ApplyOrderMenuReply(const MsgPtr<M_RpyOrderMenu>& msg);
  void CallLogin(int32_t result, int64_t aguid, const std::string& userid);
  // A reply's clock reading: both times, or the offset and latency held stay.
  void AfterTimeReply(std::optional<double> svrtime, std::optional<double> loctime);
  TMBFurniturePropertyPtr MakeFurniture(int64_t guid, int32_t furnitureId, int32_t map) const;

  engine::ObjectRef<NetworkService> facade_;
  // A redirect's own leave of the server that sent it, whose disconnect starts the connect to the other;
  // any later disconnect while that connect is tried fails it.
  bool leavingForRedirect_ = false;
  // The mini game last asked to start: its reply answers it, a field the reply leaves out being the
  // request's.
  int64_t startGameCat_ = 0;
  int32_t startGameId_ = 0;
  // Each placement save awaiting its reply: what it sent of each piece (its list, guid and location).
  struct SentPlacement {
    int32_t list = 0;
    int64_t guid = 0;
    int32_t map = 0;
  };
  std::vector<std::vector<SentPlacement>> sentPlacements_;
};

// Converts a cat of a reply into the state's record.
TMBNetworkState::Cat TMBNetworkCatRecord(const Cat& c);
// The one mapping of a cat onto the client's record, for the own house and a visited friend's alike:
// every field, in the record's restore order (the buffs are left to the record held).
void TMBCopyCatRecord(const TMBNetworkState::Cat& c, TMBCatProperty& p);
// A new record of the cat, its buffs too.
std::shared_ptr<TMBCatProperty> TMBNewCatRecord(const TMBNetworkState::Cat& c);

// A house's rooms as they are numbered 1, 2, ...: by ascending server id, a room named twice once (its
// first record).
std::vector<MsgPtr<Room>> TMBNumberedRooms(const FrozenList<MsgPtr<Room>>& rooms);

// Converts a log-in reply into the state's record; absent balances and counts stay unset.
TMBLoginRecord ToLoginRecord(const M_RpyLogin& msg);

// Installs TMBGlobalBinder::network: the binder then makes the front with the facade.
void InstallNetworkFrontSeams();

}  // namespace tmb
