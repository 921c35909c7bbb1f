// Quest texts name the player's cats: a name is shown as written whatever it holds, with the
// particle its own last letter calls for.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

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

  // A name that reads as another tag is not taken for one by the tags replaced after it.
  for (const auto& [cuid, id, cat_name] : {std::tuple{10, 4, "{CatName#5}"}, std::tuple{11, 5, "나비"}}) {
    auto other = std::make_shared<TMBCatProperty>();
    other->cuid = cuid;
    other->catId = id;
    other->SetName(cat_name);
    cats->AddCatProperty(other);
  }
  std::u32string named;
  for (const auto& c : engine::ui::ParseRichText(TMBControllerQuest::ReplaceTitle("{CatName#4}!"), true))
    named.push_back(c.ch);
  EXPECT_EQ(engine::ui::Utf32ToUtf8(named), "{CatName#5}!");

  rt.reset();
  TMBGameContextBinder::ResetSingletonForTesting();
  TMBGlobalBinder::ResetSingletonForTesting();
  engine::Application::Reset();
}

}  // namespace
}  // namespace tmb
