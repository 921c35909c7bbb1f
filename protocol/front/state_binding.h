/*
 * Declares the object through which the network front's handlers read and change the player's
 * state, without seeing the containers behind it. A handler flattens its message into a plain
 * record and calls the matching method through TMBNetworkState. The visit reply, for instance,
 * builds a TMBFriendDataRecord and passes it to FillVisitedPlayer. The rest of a visited house
 * takes another path: its rooms, cats, seeds and furniture go from the handlers to
 * TMBFriendHouseStore.
 */
#pragma once

// The network front's state port bound onto the player-state containers: the player's info, friend
// lists and gem fruits in the global binder, the inventory, cats, mail and gifts, pig cat, helps and
// visitor book, the tree and the furniture records in the game context. What needs the world's object
// factory (new furniture and room records) and the quests, kept by the quest context above, come
// from the layers that extend this binding.
// Containers are looked up on every call, so a binder rebuilt after a reset is picked up.

#include <memory>

#include "protocol/front/state_port.h"

namespace tmb {

// The class declares no data members of its own, so nothing is cached here between calls. Keep
// `override` on each method: the ports supply defaults, so a method whose signature drifted from
// its port would otherwise still compile, and calls through the port would quietly reach the
// default.
class TMBStateBinding : public TMBNetworkState {
 public:
  void FillLogin(const TMBLoginRecord& r) override;
  void RestoreLogin(const TMBLoginRecord& r) override;
  void SetAttendanceEventId(int32_t id) override;
  int32_t DisplayLevel() const override;
  std::string MyKakaoId() const override;
  int64_t MyAguid() const override;
  bool IsMyScene() const override;
  int64_t SceneAguid() const override;
  std::string SceneKakaoId() const override;
  void InitializeScene(int64_t aguid) override;
  // The visit reply's handler calls this only for a successful result that carries the friend's
  // record, and before it hands the pig cat and bistro to the visit controller. A failed reply
  // returns earlier, leaving the scene's previous player in place.
  void FillVisitedPlayer(const TMBFriendDataRecord& r) override;
  void ApplyBalances(const TMBBalanceRecord& b) override;
  int32_t Birth() const override;
  std::string Memo() const override;
  int32_t Gender() const override;
  // The address and pictures travel beside the record. An empty optional means no address was
  // supplied, which differs from one holding an empty string.
  void ApplyProfileUpdate(const TMBProfileUpdateRecord& u, const std::optional<std::string>& url,
                          const std::vector<std::string>& pictures) override;
  void StoreSearchedProfile(const Profile& p) override;
  // The result is a plain pointer that keeps nothing alive, so look the profile up again after a
  // reset instead of holding on to it.
  TMBUserProfile* StoreLookedUpProfile(const Profile& p) override;

  // Test the two optionals for presence, not for zero: a bell count of 0 is a value, while an
  // empty optional is none at all.
  void SetPigCatState(const std::string& state, std::optional<double> expireTime,
                      std::optional<int32_t> bell) override;
  void SetUnreadMailCount(int32_t count) override;
  void ClearMail() override;
  void SetUnreadVisitorBookCount(int32_t count) override;
  void ClearVisitorBook() override;

  void AddTree(const Tree& t) override;
  int32_t RoomCount() const override;

  std::optional<int32_t> FurnitureType(int32_t furnitureId) const override;
  bool IsDesireEntry(int32_t furnitureId) const override;
  TMBFurniturePropertyPtr AddFurniture(const TMBFurniturePropertyPtr& r) override;
  TMBFurniturePropertyPtr GetFurnitureProperty(int64_t guid, int32_t type) const override;
  // Takes the record by non-const reference, so the caller's own object may be changed by the
  // call.
  void AddFurnitureToInventory(TMBFurnitureProperty& r) override;
  bool RemoveSoldDecoration(int64_t dguid) override;

  int32_t Money() const override;
  int32_t Cash() const override;
  int32_t Exp() const override;
  int32_t Bell() const override;
  std::shared_ptr<TMBCatProperty> CatRecord(int64_t cguid) const override;
  // Keyed by a 64-bit guid, while KnowsItem and IsCashCatDeco take a 32-bit item id. The compiler
  // converts between the two without an error, so a mix-up goes unnoticed: guid 4294967297 passed
  // as an item id arrives as 1. An empty result also differs from a count of 0.
  std::optional<int32_t> ItemCount(int64_t iguid) const override;
  bool KnowsItem(int32_t itemId) const override;
  bool IsCashCatDeco(int32_t itemId) const override;
  void UpdateItems(const std::vector<TMBItemRecord>& items, int32_t itemEvent) override;
  void RestoreItems(const std::vector<TMBItemRecord>& items) override;

  void AddCat(const Cat& c) override;
  bool RestoreCat(const Cat& c) override;

  void ClearFriends(bool own) override;
  // Both lists have the same type, so swapping them still compiles; NPCs come first. Unlike the
  // visitor book pages, a friend page carries no flag for the start of a list, so emptying the
  // list is the separate ClearFriends call, with the same `own` value.
  void AddFriendPage(bool own, const std::vector<TMBFriendRecord>& npcs,
                     const std::vector<TMBFriendRecord>& friends) override;
  TMBFriendProperty* RefreshFriend(const TMBFriendRecord& r) override;
  void SetRecommendFriends(const std::vector<TMBFriendRecord>& records) override;
  void SetFollowers(const std::vector<TMBFriendRecord>& records) override;
  void FollowAccepted(const TMBFriendRecord& r) override;
  void RemoveKakaoFriend(const std::string& kakaoId) override;
  bool MoveMutualFriendToFollowers(const std::string& kakaoId) override;
  bool RemoveFriend(const std::string& kakaoId) override;
  bool SetFriendMutual(const std::string& kakaoId, bool both) override;
  void AddFollower(const TMBFriendRecord& r) override;
  bool RemoveFollower(const std::string& kakaoId) override;
  void SetInviteFriends(const std::vector<TMBInviteFriendRecord>& records) override;
  void AddInviteFriend(const TMBInviteFriendRecord& r) override;
  void ApplyInviteCounters(const TMBInviteCounters& c) override;
  void AddGift(const TMBGiftRecord& g) override;
  void SetHelpLists(const std::vector<TMBHelpRecord>& helps, const std::vector<TMBMyHelpRecord>& myHelps,
                    std::optional<double> expireTime) override;
  void AddMyVisitorBookPage(const std::vector<TMBVisitorBookRecord>& page, bool startsBook,
                            const std::string& announcement, double announcementTime) override;
  // Differs from the player's own book by the closing `ends` flag. A book that fits on a single
  // page has both `startsBook` and `ends` true, so the two can't be treated as alternatives.
  void AddFriendVisitorBookPage(const std::vector<TMBVisitorBookRecord>& page, bool startsBook,
                                const std::string& announcement, double announcementTime, bool ends) override;
  void AddWrittenVisitorBookComment(const TMBVisitorBookRecord& record) override;
  bool AddReceivedVisitorBookComment(const TMBVisitorBookRecord& record) override;
  void RemoveMyVisitorBookComment(int64_t vguid) override;
  bool ApplyVisitorBookUpdate(const TMBVisitorBookUpdate& u) override;
  void AddGiftPage(const std::vector<TMBGiftRecord>& gifts) override;
  void DeleteGifts(const std::vector<int64_t>& gguids) override;
  void AddMailPage(const std::vector<TMBMailRecord>& page) override;
  void AddMail(const TMBMailRecord& mail) override;
  void UpdateMails(const std::vector<TMBMailRecord>& mails) override;
  void AddNoticePage(const std::vector<TMBMailRecord>& page, bool pushed) override;
  void UpdateNotices(const std::vector<TMBMailRecord>& notices) override;
  void AddFruits(const std::vector<TMBFruitRecord>& fruits) override;
  void ReleaseCatsFromQuests() override;
  void AddFlags(const std::string& flags) override;
  void SetWeeklyQuestRewardExpireTime(double t) override;
  bool KnowsBistroMenu(int32_t menuId) const override;
  void SetBistroExpireTime(double t) override;
  bool OpenBistroMenu(int32_t menuId, std::optional<double> expireTime, bool add) override;
  bool MarkBistroMenuOpened(int32_t menuId) override;
  void InitBistroOrders(const std::vector<TMBBistroOrderRecord>& orders) override;
  void SetMyBistroOrders(const std::vector<TMBBistroMyOrderRecord>& orders) override;
  // A friend id and a menu id together select the orders, so one menu id can occur under several
  // friends.
  bool ReplaceBistroMenuOrders(const std::string& friendId, int32_t menuId,
                               const std::vector<TMBBistroOrderRecord>& orders) override;
  void PutBistroOrder(const TMBBistroOrderRecord& order) override;
  // The order may be absent, so an implementation has to check it before reading it.
  void AddMyBistroOrder(const std::string& friendId, int32_t menuId,
                        const std::optional<TMBBistroOrderRecord>& order) override;
  void AddMailNotice(const TMBMailRecord& mail) override;
  bool KnowsPigCatDish(int32_t itemId) const override;
  void SetPigCatComponents(const std::vector<TMBPigCatComponentRecord>& components) override;
  bool RefreshPigCatComponent(const TMBPigCatComponentRecord& r) override;
  bool SetFriendPigCatComponents(const std::string& kakaoId,
                                 const std::vector<TMBPigCatComponentRecord>& components) override;
  bool RefreshFriendPigCatComponent(const std::string& kakaoId, const TMBPigCatComponentRecord& r) override;
};

// Returns the port type, so callers depend on the operations and not on this class, and an
// extension can stand in its place.
std::shared_ptr<TMBNetworkState> MakeStateBinding();

// Makes every new network front write into the containers (the world layer installs its own
// extension of this binding on top).
void InstallNetworkStateBinding();

}  // namespace tmb
