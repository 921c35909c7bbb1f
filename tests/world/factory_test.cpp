/*
 * Pins down the factory's contract: creation with a callback answers once, before the call
 * returns, and passes null when nothing can be made. Furniture takes two steps, a property built
 * from a guid and an item id, then the object built from that property.
 */
#include "world/factory.h"

#include <gtest/gtest.h>

#include <vector>

#include "world_fixture.h"

namespace tmb {
namespace {

class FactoryTest : public testing::WorldTest {};

TEST_F(FactoryTest, RoomThemesComeFromTheThemeFolderAndAnUnknownItemStillAnswers) {
  struct Case {
    int32_t itemId;
    bool made;
  } cases[] = {{7020001, true}, {7999999, false}, {5000001, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.itemId);
    // Counted apart from the pointer, since a null result alone would look the same as a callback
    // that never ran.
    int calls = 0;
    engine::SceneObject* got = nullptr;
    TMBGlobalFactory::CreateRoomTheme(c.itemId, [&](engine::SceneObject* o) {
      ++calls;
      got = o;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got != nullptr, c.made);
  }
}

TEST_F(FactoryTest, FurnitureIsMadeOnceFromItsTemplateAndJoinsTheContainer) {
  TMBMap at;
  auto p = TMBGlobalFactory::CreateFurnitureProperty(77, 3000001, &at);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, FURNITURE_TYPE_APPLIANCE);
  EXPECT_EQ(p->deployType, ROOM_PARTTYPE_FLOOR);
  EXPECT_EQ(TMBGlobalFactory::CreateFurnitureProperty(1, 2000001, &at), nullptr);  // not furniture

  TMBFurnitureBase* f = TMBGlobalFactory::CreateFurniture(p);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->property, p);
  // The lookup needs both the guid and the type taken from the template.
  EXPECT_EQ(house::Furnitures()->Get(77, FURNITURE_TYPE_APPLIANCE), f);

  // A house build copies each template once per batch.
  ScenePrefabBatch batch;
  // The batch is not passed to the factory, so it has to be in scope while the pieces are made.
  // Guids 78 and 79 share item 3000001: two distinct objects, one template entry.
  std::vector<TMBFurnitureBase*> made;
  for (int64_t guid : {78, 79})
    TMBGlobalFactory::CreateFurniture2(TMBGlobalFactory::CreateFurnitureProperty(guid, 3000001, &at),
                                       [&](TMBFurnitureBase* m) { made.push_back(m); });
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0], made[1]);
  EXPECT_EQ(batch.templates.size(), 1u);

  int calls = 0;
  TMBGlobalFactory::CreateFurniture2(nullptr, [&](TMBFurnitureBase* m) {
    ++calls;
    EXPECT_EQ(m, nullptr);
  });
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tmb
