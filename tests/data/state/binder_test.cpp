/*
 * Checks the game context that the fixture has set up: the order in which its containers were
 * created, which of them sit on one shared object, and what Clear removes. The test first reads
 * the untouched context, then fills several containers and clears it, so the order of these two
 * halves matters.
 */
#include "state_test_util.h"

namespace tmb {
namespace {

using testing::PlayerState;

TEST_F(PlayerState, ContextMakesContainersInOrderAndClearsOnlyPlayerState) {
  const std::vector<std::string> expected = {"treeContainer",
                                             "furnitureContainer",
                                             "catContainer",
                                             "catSkillContainer",
                                             "inventory",
                                             "friendGamePropertyContainer",
                                             "bistroContainer",
                                             "pigcatContainer",
                                             "soundContainer",
                                             "visitorBookContainer",
                                             "socialActivityContainer",
                                             "miniGameContext",
                                             "mailContainer",
                                             "atlasContainer",
                                             "u2uContainer"};
  // The whole sequence is compared, so adding, removing or moving a container means changing the
  // expected list too.
  EXPECT_EQ(context->CreationOrder(), expected);
  // A repeated Create returns the existing context, and the unchanged count shows that no
  // container was made twice.
  EXPECT_EQ(TMBGameContextBinder::Create(), context);
  EXPECT_EQ(context->CreationOrder().size(), expected.size());  // no second set-up
  EXPECT_EQ(&context->inventory()->object(), &context->mailContainer()->object());
  ASSERT_NE(context->soundContainer(), nullptr);
  ASSERT_NE(context->atlasContainer(), nullptr);
  EXPECT_EQ(&context->soundContainer()->object(), &context->atlasContainer()->object());
  const auto& steps = binder->SetupSteps();
  EXPECT_NE(std::find(steps.begin(), steps.end(), "UserInfo"), steps.end());
  EXPECT_NE(binder->GemFruit(), nullptr);

  // The containers are filled first, so that finding them empty or unchanged after Clear proves
  // something.
  auto cat = std::make_shared<TMBCatProperty>();
  context->catContainer()->AddCatProperty(cat);
  context->catSkillContainer()->AddPassiveSkill(PASSIVE_DECO_POINT, {PASSIVE_DECO_POINT, 1, 1, 2});
  context->inventory()->UpdateItem(5, 2000001, 3, ItemEvent::BuyItem);
  context->u2uContainer()->Message = "hi";
  context->miniGameContext()->playCnt = 2;
  context->Clear();
  EXPECT_TRUE(context->catContainer()->CatProperties().empty());
  EXPECT_TRUE(context->inventory()->Items().empty());
  // Clear empties the cats and the inventory, but passive skills, the message and the play count
  // outlive it.
  EXPECT_TRUE(context->catSkillContainer()->IsContainPassiveSkill(PASSIVE_DECO_POINT));
  EXPECT_EQ(context->u2uContainer()->Message, "hi");
  EXPECT_EQ(context->miniGameContext()->playCnt, 2);
}

}  // namespace
}  // namespace tmb
