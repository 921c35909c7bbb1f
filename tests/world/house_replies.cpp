/*
 * Builds server replies by hand and sends them through a real network front, so that tests start
 * from state made the way the client makes it. Each function fills one or more messages and passes
 * them to Deliver, which sets up a front for that one message and takes it down again. The house
 * state filled by a reply outlives the front, so calls can be chained to build up a scene. Map
 * values follow room * 100 + index.
 */
#include "house_replies.h"

#include <memory>

#include "core/seam_registry.h"
#include "data/state/cat_containers.h"
#include "protocol/front/network.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "tests/support/dispatch.h"
#include "world/house_install.h"
#include "world/state_house.h"

namespace tmb::testing {

template <class M>
static void Deliver(const MsgPtr<M>& msg) {
  // The front the client starts with: the world's binding and house builder installed.
  InstallWorldStateBinding();
  {
    // The inner block ends the front's life before the default state and the network seams are
    // cleared below, so it never runs with its binding already gone. Clearing them after each
    // message leaves the next call, or the next test, to install its own.
    TMBNetwork front(nullptr);
    DispatchTo(front, msg);
  }
  TMBNetwork::DefaultState() = nullptr;
  TMBSeamRegistry::Clear("TMBNetwork.");
}

void DeliverTreeList(int32_t theme) {
  Deliver(M_RpyGetTreelist::CreateBuilder()
              .SetResult(GlobalResult::RESULT_GET_START)
              .AddTree(Tree::CreateBuilder().SetTguid(1).SetTheme(theme))
              .Build());
}

void DeliverFurnitureAndItems() {
  Farm::Builder farm = Farm::CreateBuilder();
  // Map 250 is room 2, index 50. The farm announces five slots but lists two, and the second has
  // neither cool time nor item.
  farm.SetFguid(7).SetFurnitureid(4000002).SetLev(1).SetMap(250).SetSlotCnt(5);
  farm.AddSlot(FarmSlot::CreateBuilder().SetSlot(1).SetCoolTime(1.5).SetItem(2000001));
  farm.AddSlot(FarmSlot::CreateBuilder().SetSlot(2));
  auto list = M_RpyGetFurniturelist::CreateBuilder();
  list.AddAppliance(Appliance::CreateBuilder().SetApguid(5).SetFurnitureid(3000001).SetLev(1).SetMap(101));
  list.AddFarm(farm);
  list.AddDecoration(Decoration::CreateBuilder().SetDguid(9).SetFurnitureid(5000001).SetMap(105));
  // Map 1013 is room 10, index 13, a room that DeliverThreeRooms does not send.
  list.AddDecoration(Decoration::CreateBuilder().SetDguid(11).SetFurnitureid(5000003).SetMap(1013));
  list.AddDecoration(Decoration::CreateBuilder().SetDguid(12).SetFurnitureid(5999999).SetMap(301));
  list.AddUtility(Utility::CreateBuilder().SetUguid(21).SetFurnitureid(10000002).SetMap(201));
  Deliver(list.Build());
  auto items = M_RpyGetItemlist::CreateBuilder();
  items.SetResult(GlobalResult::RESULT_GET_START);
  // Both floor guids are wider than 32 bits and share the low half 5, so they differ only in the
  // high half.
  items.AddItem(Item::CreateBuilder().SetIguid(0x100000005LL).SetItemid(7020001).SetCnt(1));
  items.AddItem(Item::CreateBuilder().SetIguid(0x200000005LL).SetItemid(7020002).SetCnt(1));
  Deliver(items.Build());
}

void DeliverItemsWithTreeTheme() {
  auto items = M_RpyGetItemlist::CreateBuilder();
  items.SetResult(GlobalResult::RESULT_GET_START);
  items.AddItem(Item::CreateBuilder().SetIguid(0x100000005LL).SetItemid(7020001).SetCnt(1));
  items.AddItem(Item::CreateBuilder().SetIguid(0x200000005LL).SetItemid(7020002).SetCnt(1));
  // Adds a tree theme to the same two floor items. Its guid also needs more than 32 bits, and its
  // low half is 7.
  items.AddItem(Item::CreateBuilder().SetIguid(0x300000007LL).SetItemid(6000002).SetCnt(1));
  Deliver(items.Build());
}

void DeliverThreeRooms() {
  auto rooms = M_RpyGetRoomlist::CreateBuilder();
  rooms.SetResult(GlobalResult::RESULT_GET_START);
  // The rooms arrive in the order 1, 3, 2, and their guids 30, 10 and 20 fall as the room number
  // rises. A reader that took the list position or the guid order for the room number would mix
  // them up.
  rooms.AddRoom(
      Room::CreateBuilder().SetRguid(30).SetRoomNo(1).SetRoof(7000002).SetWall(7010002).SetFloor(7020002));
  rooms.AddRoom(
      Room::CreateBuilder().SetRguid(10).SetRoomNo(3).SetRoof(7000001).SetWall(7010017).SetFloor(7020001));
  rooms.AddRoom(
      Room::CreateBuilder().SetRguid(20).SetRoomNo(2).SetRoof(7000001).SetWall(7010001).SetFloor(7020001));
  Deliver(rooms.Build());
}

void DeliverFiveRoomsWithUpperDecorations() {
  auto list = M_RpyGetFurniturelist::CreateBuilder();
  // Maps 505 and 508 lie in room 5, so five rooms are needed for both decorations to have a place.
  list.AddDecoration(Decoration::CreateBuilder().SetDguid(91).SetFurnitureid(5000001).SetMap(505));
  list.AddDecoration(Decoration::CreateBuilder().SetDguid(92).SetFurnitureid(5000001).SetMap(508));
  Deliver(list.Build());
  DeliverRooms(5);
}

void DeliverRooms(int32_t count) {
  auto rooms = M_RpyGetRoomlist::CreateBuilder();
  rooms.SetResult(GlobalResult::RESULT_GET_START);
  // Room numbers start at 1 and guids are ten times the number. A count of 0 sends a room list
  // without rooms.
  for (int32_t n = 1; n <= count; ++n)
    rooms.AddRoom(
        Room::CreateBuilder().SetRguid(n * 10).SetRoomNo(n).SetRoof(7000001).SetWall(7010001).SetFloor(
            7020001));
  Deliver(rooms.Build());
}

void DeliverOneOddRoom() {
  auto rooms = M_RpyGetRoomlist::CreateBuilder();
  rooms.SetResult(GlobalResult::RESULT_GET_START);
  // No room number is set here, and the wall id is 0.
  rooms.AddRoom(Room::CreateBuilder().SetRguid(1).SetRoof(7999999).SetWall(0).SetFloor(7020001));
  Deliver(rooms.Build());
}

void DeliverDecorationPush() {
  auto push = M_NtfFurniture::CreateBuilder();
  // Uses guid 9 again, the decoration that DeliverFurnitureAndItems puts at 105, so after that
  // call the push moves a known piece by one index to 106.
  push.AddDecoration(Decoration::CreateBuilder().SetDguid(9).SetFurnitureid(5000001).SetMap(106));
  Deliver(push.Build());
}

int32_t UpdateFurnitureId() {
  return M_ReqUpdateFurniture::MsgFieldNumber;
}

void DeliverOneCatHouse(TMBGlobalCatContainer& cats) {
  auto p = std::make_shared<TMBCatProperty>();
  p->cuid = 1;
  p->catId = 1;
  p->SetLevel(1);
  // The cat is added before the tree and rooms are delivered, so it is already in the container
  // when those replies are handled.
  cats.AddCatProperty(p);
  DeliverTreeList(6000001);
  DeliverThreeRooms();
}

}  // namespace tmb::testing
