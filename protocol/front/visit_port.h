#pragma once

// What the network front hands the visit controller itself rather than by an event: the visited
// house as the visit's reply and its three pushes deliver it. The controller implements it; the front
// reaches it through TMBNetwork::controllerVisitFriend, which the house's install fills.

#include "data/state/records.h"

namespace tmb {

class FriendData;
class M_RpyVisitFriend;
class M_NtfFriendRoom;
class M_NtfFriendCat;
class M_NtfFriendFurniture;

// The visited player's record as the visit's reply carries it.
TMBFriendDataRecord FriendDataRecordOf(const FriendData& d);

class TMBFriendHouseStore {
 public:
  virtual ~TMBFriendHouseStore() = default;
  // A successful reply: the visited player's pig cat, then their bistro.
  virtual void StoreFriendProperties(const M_RpyVisitFriend& msg) = 0;
  // The trees in list order, then the rooms numbered from 1 by ascending id.
  virtual void StoreFriendRooms(const M_NtfFriendRoom& msg) = 0;
  virtual void StoreFriendCats(const M_NtfFriendCat& msg) = 0;
  virtual void StoreFriendSeeds(const M_NtfFriendCat& msg) = 0;
  // Appliances, farms, decorations, then utilities, added to what earlier pushes stored.
  virtual void StoreFriendFurnitures(const M_NtfFriendFurniture& msg) = 0;
};

}  // namespace tmb
