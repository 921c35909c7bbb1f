#pragma once

// What the network front writes into and reads from the player's state. The handlers turn messages
// into the plain records below and hand them over here; the binding to the state containers lives
// behind this interface, so the handlers never see a container's insides. Every operation has a
// harmless default, so a binding that covers only part of the state still works.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/forward.h"
#include "data/state/house_records.h"
#include "data/state/records.h"
#include "engine/log.h"

namespace tmb {

class TMBNetworkState {
 public:
  // Records of the house lists as the front hands them over.
  struct Tree {
    int64_t guid = 0;
    int32_t themeId = 0;
  };
  struct Room {
    int64_t rguid = 0;
    int32_t roomNumber = 0;
    int32_t roofItemId = 0, wallItemId = 0, floorItemId = 0;
  };
  struct Buff {
    int32_t itemId = 0, buffType = 0;
    double expireTime = 0;
  };
  struct Cat {
    int64_t cguid = 0;
    std::string name;
    int32_t catId = 0, level = 0, exp = 0, dayCount = 0;
    bool stored = false;  // "inven" is "Y"
    int32_t head = 0, face = 0, front = 0, back = 0, orderId = 0, orderBuffItemId = 0;
    double coolTime = 0, giftExpireTime = 0, concertExpireTime = 0;
    std::vector<Buff> buffs;
  };
  // A user found by nickname or looked up by id.
  struct Profile {
    int64_t aguid = 0;
    std::string kakaoId, nickname, url, gender, message;
    int32_t level = 0, birth = 0;
    std::vector<std::string> pictures;
  };

  virtual ~TMBNetworkState() = default;

  // Player info and scene info.
  virtual void FillLogin(const TMBLoginRecord&) {}     // Fill, then FillMyDataToSceneInfo
  virtual void RestoreLogin(const TMBLoginRecord&) {}  // Restore after a reconnect
  virtual void SetAttendanceEventId(int32_t) {}
  virtual int32_t DisplayLevel() const { return 0; }
  virtual std::string MyKakaoId() const { return {}; }
  virtual int64_t MyAguid() const { return 0; }
  virtual bool IsMyScene() const { return true; }
  virtual int64_t SceneAguid() const { return 0; }
  virtual std::string SceneKakaoId() const { return {}; }
  // SceneInfo.Initialize(aguid, no Kakao id): a non-zero aguid replaces the scene's, friends emptied.
  virtual void InitializeScene(int64_t) {}
  virtual void ApplyBalances(const TMBBalanceRecord&) {}
  virtual int32_t Birth() const { return 0; }
  virtual std::string Memo() const { return {}; }
  virtual int32_t Gender() const { return 0; }  // TMBGenderType
  // Birth, memo, nickname, gender, then the main picture and the picture list.
  virtual void ApplyProfileUpdate(const TMBProfileUpdateRecord&, const std::string& /*url*/,
                                  const std::vector<std::string>& /*pictures*/) {}
  // Both replace the profile held for the id; a lookup gives back the profile held (none without a
  // state). Neither marks a picture as the main one: the main picture travels apart.
  virtual void StoreSearchedProfile(const Profile&) {}
  virtual TMBUserProfile* StoreLookedUpProfile(const Profile&) { return nullptr; }

  // Pig cat, mail, visitor book.
  virtual void SetPigCatState(const std::string&, double, int32_t) {}
  virtual void SetUnreadMailCount(int32_t) {}
  virtual void ClearMail() {}
  virtual void SetUnreadVisitorBookCount(int32_t) {}
  virtual void ClearVisitorBook() {}

  // Tree and rooms.
  virtual void AddTree(const Tree&) {}
  virtual void AddRoom(const Room&) {}
  virtual int32_t RoomCount() const { return 0; }

  // Furniture: the type of a furniture id from the item tables, none when it is not furniture.
  virtual std::optional<int32_t> FurnitureType(int32_t) const { return std::nullopt; }
  virtual bool IsDesireEntry(int32_t) const { return false; }
  // A new record of a furniture piece of that type (a farm's with its farm part); none when the item
  // tables have no furniture data for it. The world's binding takes it from the object factory.
  virtual TMBFurniturePropertyPtr CreateFurnitureProperty(int64_t guid, int32_t furnitureId, int32_t map,
                                                          int32_t type) const {
    auto r = std::make_shared<TMBFurnitureProperty>();
    r->fguid = guid;
    r->id = furnitureId;
    r->map = TMBMap(map);
    r->type = static_cast<::tmb::FurnitureType>(type);
    if (type == FURNITURE_TYPE_FARM) r->derivedProperty = std::make_shared<TMBFurnitureFarmProperty>();
    return r;
  }
  // Stores the record; one already held under the same server id and type is overwritten in place
  // (its object keeps pointing at it). Returns the record held.
  virtual TMBFurniturePropertyPtr AddFurniture(const TMBFurniturePropertyPtr& r) { return r; }
  // The record held under a server id and type, none when unknown.
  virtual TMBFurniturePropertyPtr GetFurnitureProperty(int64_t, int32_t) const { return nullptr; }

  // Furniture objects of the house on screen, as the furniture replies need them (the world's
  // binding answers; none without a world).
  virtual TMBFurnitureBase* PlacedFurniture(int64_t, int32_t) const { return nullptr; }
  // A farm's row: slots an upgrade adds.
  virtual int32_t FarmUpgradeIncrease(int32_t) const { return 0; }
  // Appends a slot record to a placed farm's record and gives its object a slot for it.
  virtual void AddFarmSlot(TMBFurnitureBase*, const std::shared_ptr<TMBFurnitureFarmSlotProperty>&) {}
  // A placed piece that the server filed into the inventory leaves the house: its record joins the
  // inventory and its object goes.
  virtual void StoreFurnitureFromHouse(TMBFurnitureBase*) {}

  // The player's money, gems, experience and bells now.
  virtual int32_t Money() const { return 0; }
  virtual int32_t Cash() const { return 0; }
  virtual int32_t Exp() const { return 0; }
  virtual int32_t Bell() const { return 0; }

  // Inventory. `itemEvent` is the protocol's item event (9: the item list).
  // The count held under an item guid, none when the pile is not held.
  virtual std::optional<int32_t> ItemCount(int64_t) const { return std::nullopt; }
  virtual bool KnowsItem(int32_t) const { return true; }
  virtual void UpdateItems(const std::vector<TMBItemRecord>&, int32_t) {}
  virtual void RestoreItems(const std::vector<TMBItemRecord>&) {}
  virtual void AddFurnitureToInventory(TMBFurnitureProperty&) {}
  // A sold decoration leaves the inventory and the furniture records; false when no decoration has
  // that guid.
  virtual bool RemoveSoldDecoration(int64_t) { return false; }

  // Cats.
  virtual void AddCat(const Cat&) {}
  virtual bool RestoreCat(const Cat&) { return false; }
  // Cats of the house on screen, as the cat replies need them (the world's binding answers; none
  // without a world).
  virtual TMBCatAI* PlacedCat(int64_t) const { return nullptr; }
  virtual std::shared_ptr<TMBCatProperty> CatRecord(int64_t) const { return nullptr; }
  // The cat takes the order and walks to the appliance; cancelling clears it and the cat plays on.
  virtual void StartCatOrder(TMBCatAI*, TMBFurnitureBase*, int32_t /*orderId*/, int32_t /*buffItemId*/,
                             double /*endTime*/) {}
  virtual void CancelCatOrder(TMBCatAI*) {}
  // The cat's waiting bar, if it shows one, runs out without its finish action and is forgotten.
  virtual void DropCatProgress(TMBCatAI*) {}

  // Cats kept, renamed, dressed and given their daily gift. A placed cat lives in the house on
  // screen; a record exists for placed and stored cats alike. The world's binding answers.
  struct CatGift {
    std::optional<int32_t> cash;  // absent: the reply left it out
    int32_t deltaCash = 0;
    std::optional<int32_t> bell;
    int32_t deltaBell = 0;
    std::vector<TMBItemRecord> items;
  };
  enum class CatRemoval { NotPlaced, Removed, RemovedWithOrder };
  // False when no record has that id.
  virtual bool RenameCat(int64_t /*cguid*/, const std::string& /*name*/) { return false; }
  virtual bool MarkCatStored(int64_t /*cguid*/, bool /*stored*/) { return false; }
  virtual bool IsCatPlaced(int64_t) const { return false; }
  // The placed cat's record wears the four parts (head, face, front, back; a part not given keeps
  // what it wears) and its figure is dressed anew; false when the cat is not placed.
  virtual bool DressPlacedCat(int64_t, const std::array<std::optional<int32_t>, 4>&) { return false; }
  // The placed cat ends its order at once (server time); false when the cat is not placed.
  virtual bool FinishCatOrder(int64_t, double /*coolTime*/) { return false; }
  // The placed cat's record takes the gift's expiry (none: kept), its bubble goes and the gift is
  // shown as its reward; false when the cat is not placed.
  virtual bool GiveCatDailyGift(int64_t, std::optional<double> /*giftExpireTime*/, const CatGift&) {
    return false;
  }
  // Hearts fly from the placed cat to the counter, carrying the totals they write on landing (a
  // total not given is not written).
  virtual void FlyCatHearts(int64_t, int32_t /*delta*/, std::optional<int32_t> /*heart*/,
                            std::optional<double> /*heartCoolTime*/) {}
  // The placed cat says its line of that kind from the cat lines table, when it has one.
  virtual void ShowCatLine(int64_t, const std::string& /*kind*/, float /*seconds*/) {}
  // The placed cat leaves the house (a running order is cancelled first).
  virtual CatRemoval RemoveCatFromHouse(int64_t) { return CatRemoval::NotPlaced; }
  // A figure is made for the record and put on a free way point of the current tree's first room;
  // evt_CatDeployed follows once it stands there.
  virtual void DeployCatToHouse(int64_t) {}

  // Friend lists: `own` is the player's list, otherwise the one of the house's owner on screen.
  virtual void ClearFriends(bool /*own*/) {}
  // One page: its NPC entries first, then its friends, appended in order.
  virtual void AddFriendPage(bool /*own*/, const std::vector<TMBFriendRecord>& /*npcs*/,
                             const std::vector<TMBFriendRecord>& /*friends*/) {}

  // The player's own lists of other players. A record whose id is held in the list it goes to
  // replaces that entry's values (the entry stays the same object); otherwise it is appended.
  // The followed player's entry, filled again; none when the player does not follow that id.
  virtual TMBFriendProperty* RefreshFriend(const TMBFriendRecord&) { return nullptr; }
  virtual void SetRecommendFriends(const std::vector<TMBFriendRecord>&) {}
  virtual void SetFollowers(const std::vector<TMBFriendRecord>&) {}
  // A follow the server accepted: the entry joins the friend list and the id leaves the
  // recommended, Kakao and follower lists.
  virtual void FollowAccepted(const TMBFriendRecord&) {}
  virtual void RemoveKakaoFriend(const std::string&) {}
  // An unfollow: a mutual entry, no longer mutual, joins the followers (true when it did); then the
  // entry leaves the friend list (true when one did).
  virtual bool MoveMutualFriendToFollowers(const std::string&) { return false; }
  virtual bool RemoveFriend(const std::string&) { return false; }
  // The followed player's mutual mark; false when the player does not follow that id.
  virtual bool SetFriendMutual(const std::string&, bool) { return false; }
  virtual void AddFollower(const TMBFriendRecord&) {}
  // True when an entry went.
  virtual bool RemoveFollower(const std::string&) { return false; }
  virtual void SetInviteFriends(const std::vector<TMBInviteFriendRecord>&) {}
  virtual void AddInviteFriend(const TMBInviteFriendRecord&) {}
  virtual void ApplyInviteCounters(const TMBInviteCounters&) {}
  // A gift into the gift box; one whose id is held is not added twice.
  virtual void AddGift(const TMBGiftRecord&) {}

  // Helps received and given, rebuilt whole, with the server time at which the help day ends.
  virtual void SetHelpLists(const std::vector<TMBHelpRecord>&, const std::vector<TMBMyHelpRecord>&, double) {}

  // One page of the player's own visitor book; the page that starts the book carries the
  // announcement (text and time).
  virtual void AddMyVisitorBookPage(const std::vector<TMBVisitorBookRecord>&, bool /*startsBook*/,
                                    const std::string& /*announcement*/, double /*announcementTime*/) {}

  // Letters and notices. A page of 9 or fewer ends its paging (a push never does); a record whose
  // id is held is not filed again. An update changes the held ones' states and non-empty senders.
  virtual void AddMailPage(const std::vector<TMBMailRecord>&) {}
  virtual void AddMail(const TMBMailRecord&) {}
  virtual void UpdateMails(const std::vector<TMBMailRecord>&) {}
  virtual void AddNoticePage(const std::vector<TMBMailRecord>&, bool /*pushed*/) {}
  virtual void UpdateNotices(const std::vector<TMBMailRecord>&) {}

  // One page of the gift box.
  virtual void AddGiftPage(const std::vector<TMBGiftRecord>&) {}

  // Gem fruits of the tree: a known guid is updated, a new one appended.
  virtual void AddFruits(const std::vector<TMBFruitRecord>&) {}

  // Quests themselves go to the quest context (TMBQuestPort); the player's state keeps what the cats
  // and the player record hold of them. Every cat leaves the quest it was assigned to.
  virtual void ReleaseCatsFromQuests() {}
  virtual void SetWeeklyQuestRewardExpireTime(double) {}
  // Flags a reply grants, one character each; those already held stay as they are.
  virtual void AddFlags(const std::string&) {}

  // The bistro: the player's own and the friends' as visits stored them. Menu ids the bistro menu
  // table lacks are for the caller to leave out.
  virtual bool KnowsBistroMenu(int32_t) const { return true; }
  virtual void SetBistroExpireTime(double) {}
  // Marks an own menu open until `expireTime` (server time); a menu not held is added when `add`,
  // else nothing changes. True when a menu was marked.
  virtual bool OpenBistroMenu(int32_t /*menuId*/, double /*expireTime*/, bool /*add*/) { return false; }
  // Marks an own menu open, keeping its expiry; false when the menu is not held.
  virtual bool MarkBistroMenuOpened(int32_t /*menuId*/) { return false; }
  // Rebuilds the own bistro's orders, sorted by boguid.
  virtual void InitBistroOrders(const std::vector<TMBBistroOrderRecord>&) {}
  // Rebuilds the orders the player placed in friends' bistros today.
  virtual void SetMyBistroOrders(const std::vector<TMBBistroMyOrderRecord>&) {}
  // The orders of one menu of the own bistro (an empty friend id) or of a friend's as stored on a
  // visit: the held ones of the menu go, then each order refills the entry held under its boguid or
  // joins. False, changing nothing, when no bistro of that friend is held.
  virtual bool ReplaceBistroMenuOrders(const std::string& /*friendId*/, int32_t /*menuId*/,
                                       const std::vector<TMBBistroOrderRecord>&) {
    return false;
  }
  // A new order in the own bistro; one held under the same boguid takes its values instead.
  virtual void PutBistroOrder(const TMBBistroOrderRecord&) {}
  // A notice for the mail box; one held under the same mail guid is not added twice.
  virtual void AddMailNotice(const TMBMailRecord&) {}

  // Pig cat: whether the dish table knows an item, and the current pig cat's components (in the
  // order given), replacing the held list with a new one.
  virtual bool KnowsPigCatDish(int32_t) const { return true; }
  virtual void SetPigCatComponents(const std::vector<TMBPigCatComponentRecord>&) {}
  // The held entry of the record's pcguid takes its values (its place and pcguid stay); false when no
  // entry has that pcguid.
  virtual bool RefreshPigCatComponent(const TMBPigCatComponentRecord&) { return false; }
  // The visited friend's pig cat as the visit stored it under the friend's id: its list replaced, or
  // one entry refreshed. False, changing nothing, when no pig cat of that friend is held (or, for a
  // refresh, no entry has the pcguid).
  virtual bool SetFriendPigCatComponents(const std::string&, const std::vector<TMBPigCatComponentRecord>&) {
    return false;
  }
  virtual bool RefreshFriendPigCatComponent(const std::string&, const TMBPigCatComponentRecord&) {
    return false;
  }
  // The bells a completed visit paid fly from the pig cat beside the tree (from the HUD's reward
  // target without one) to the bell counter; `bell` is the total already written.
  virtual void FlyPigCatBells(int32_t /*delta*/, std::optional<int32_t> /*bell*/) {}
};

// The reply's item stacks the item tables know: an unknown id is logged and skipped, so that the rest
// of the reply still applies.
template <class List>
std::vector<TMBItemRecord> KnownItemRecords(const TMBNetworkState& state, const List& items,
                                            int32_t replyId) {
  std::vector<TMBItemRecord> out;
  for (const auto& i : items) {
    if (!state.KnowsItem(i->Itemid())) {
      engine::Log::Warning("Reply " + std::to_string(replyId) + ": item id " + std::to_string(i->Itemid()) +
                           " is not in the item tables; skipped");
      continue;
    }
    out.push_back(TMBItemRecord{i->Iguid(), i->Itemid(), i->Cnt()});
  }
  return out;
}

}  // namespace tmb
