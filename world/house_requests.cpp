/*
 * Turns furniture moves and room themes into request messages and gives each, with its field
 * number, to the send function the caller supplies. With an empty send function the message is
 * built and then dropped.
 */
#include <cstdint>

#include "protocol/furniture.tmb.h"
#include "world/house_wire.h"

namespace tmb::wire {

void SendUpdateFurniture(const std::vector<FurnitureMove>& moves,
                         const std::function<void(int32_t, const Message&)>& send) {
  auto b = M_ReqUpdateFurniture::CreateBuilder();
  for (auto& m : moves) {
    auto info = UpdateFurnitureInfo::CreateBuilder().SetGuid(m.guid).SetMap(m.map).Build();
    // Kinds 0 and 3 share the appliance list, and any kind not named here, such as 4, goes out as
    // a utility.
    switch (m.kind) {
      case 0:
      case 3:
        b.AddAppliance(info);
        break;
      case 1:
        b.AddFarm(info);
        break;
      case 2:
        b.AddDecoration(info);
        break;
      default:
        b.AddUtility(info);
        break;
    }
  }
  auto msg = b.Build();
  if (send) send(M_ReqUpdateFurniture::MsgFieldNumber, *msg);
}

void SendUpdateRoomTheme(const std::vector<RoomThemeUpdate>& rooms,
                         const std::function<void(int32_t, const Message&)>& send) {
  if (rooms.empty()) return;
  auto b = M_ReqUpdateRoomtheme::CreateBuilder();
  int n = 0;
  for (auto& r : rooms) {
    // The room-theme request carries 32-bit item guids; a guid that does not fit is not sent cut short.
    auto fits = [](int64_t g) { return g >= INT32_MIN && g <= INT32_MAX; };
    // One guid out of range, such as 2147483648, leaves out the whole room, while the other rooms
    // still go.
    if (!fits(r.roof) || !fits(r.wall) || !fits(r.floor)) continue;
    ++n;
    b.AddRoom(RoomTheme::CreateBuilder()
                  .SetRguid(r.rguid)
                  .SetRoofIguid(static_cast<int32_t>(r.roof))
                  .SetWallIguid(static_cast<int32_t>(r.wall))
                  .SetFloorIguid(static_cast<int32_t>(r.floor))
                  .Build());
  }
  // Rooms may have been given and all left out, so the count is checked again to avoid an empty
  // request.
  if (n == 0) return;
  auto msg = b.Build();
  if (send) send(M_ReqUpdateRoomtheme::MsgFieldNumber, *msg);
}

}  // namespace tmb::wire
