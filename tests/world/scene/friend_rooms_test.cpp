// A friend's rooms as a visit files them: numbered by server id, like the player's own.

#include <gtest/gtest.h>

#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "protocol/friends.tmb.h"
#include "protocol/house.tmb.h"
#include "tests/world/world_fixture.h"
#include "world/scene/visit_friend.h"

namespace tmb {
namespace {

class FriendRoomsTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    WorldTest::SetUp();
  }
  void TearDown() override {
    WorldTest::TearDown();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
};

// A room the friend's list names twice is one room, its first record, and the numbers go on without
// a gap (it made a room too many).
TEST_F(FriendRoomsTest, ARoomNamedTwiceIsFiledOnceInOrder) {
  auto* visit = engine::SceneObject::Create("Visit")->AddComponent<TMBControllerVisitFriend>();
  ASSERT_NE(visit, nullptr);
  auto msg = M_NtfFriendRoom::CreateBuilder();
  for (auto [guid, roof] : {std::pair{30, 31}, {20, 21}, {10, 11}, {20, 99}})
    msg.AddRoom(Room::CreateBuilder().SetRguid(guid).SetRoof(roof).Build());
  visit->StoreFriendRooms(*msg.Build());
  const auto& rooms = TMBGameContextBinder::instance()->friendGamePropertyContainer()->TreeRoomProperties();
  ASSERT_EQ(rooms.size(), 3u);
  for (size_t i = 0; i < rooms.size(); ++i) {
    EXPECT_EQ(rooms[i]->rguid, static_cast<int64_t>(10 * (i + 1)));
    EXPECT_EQ(rooms[i]->floorNum, static_cast<int32_t>(i + 1));
    EXPECT_EQ(rooms[i]->roofItemId, static_cast<int32_t>(10 * (i + 1) + 1));
  }
}

}  // namespace
}  // namespace tmb
