// Quest texts name the player's cats: a name is shown as written whatever it holds, with the
// particle its own last letter calls for.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "features/quests/quest_controller.h"

namespace tmb {
void InstallPlayerStateSeams();
namespace {

TEST(QuestTitles, ACatsNameIsShownAsWrittenWithItsParticle) {
  engine::Application::Reset();
  TMBGlobalBinder::ResetSingletonForTesting();
  TMBGameContextBinder::ResetSingletonForTesting();
  InstallPlayerStateSeams();
  auto rt = std::make_unique<engine::Runtime>();
  TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
  ASSERT_NE(cats, nullptr);
  auto cat = std::make_shared<TMBCatProperty>();
  cat->cuid = 9;
  cat->catId = 3;
  const std::string name = "<size=300>모[ff0000]모";
  cat->SetName(name);
  cats->AddCatProperty(cat);

  const std::string title = TMBControllerQuest::ReplaceTitle("{CatNameIKA#3} 당근을 좋아해요!");
  EXPECT_EQ(title, TMBMarkup::Escape(name) +
                       TMBGlobalUtil::AddKoreanIKA("모").substr(std::string("모").size()) +
                       " 당근을 좋아해요!");
  std::u32string shown;
  for (const auto& c : engine::ui::ParseRichText(title, true)) {
    shown.push_back(c.ch);
    EXPECT_LT(c.size, 0);
    EXPECT_FALSE(c.has_color);
  }
  EXPECT_EQ(engine::ui::Utf32ToUtf8(shown),
            name + TMBGlobalUtil::AddKoreanIKA("모").substr(std::string("모").size()) + " 당근을 좋아해요!");

  rt.reset();
  TMBGameContextBinder::ResetSingletonForTesting();
  TMBGlobalBinder::ResetSingletonForTesting();
  engine::Application::Reset();
}

}  // namespace
}  // namespace tmb
