// The speech balloon over a cat: a line shown for a time hides itself once the time is up; one shown
// for no time stays until it is hidden; a line's colour markup goes through the interface's
// conversion onto its label; the interface's follower keeps it over its cat while it shows. The emotion
// bubble: its icon and bubble art asked of the icon road by the kind of emotion, the icon's height, the
// count only when there is one, the billboard that keeps it over the cat, and its place far below
// while hidden.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/icons.h"
#include "core/scene_components.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/world/world_fixture.h"
#include "world/base/cat_view.h"
#include "world/component_types.h"

namespace tmb {
namespace {

class CatDialogTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    owner_ = rt_->CreateObject("Cat");
    dialog_ = rt_->CreateObject("Balloon")->AddComponent<TMBUICatDialog>();
  }
  engine::SceneObject* owner_ = nullptr;
  TMBUICatDialog* dialog_ = nullptr;
};

TEST_F(CatDialogTest, ALineShownForATimeHidesItselfAndOneShownForNoTimeStays) {
  struct Case {
    float seconds;
    bool shownAfterTwo, shownAfterFour;
  };
  for (const Case c : {Case{3, true, false}, Case{0, true, true}, Case{-1, true, true}}) {
    dialog_->Show(owner_, "안녕", c.seconds);
    for (int i = 0; i < 20; ++i) rt_->StepFor(0.1);
    EXPECT_EQ(dialog_->IsShown(), c.shownAfterTwo) << c.seconds << " s, after 2 s";
    for (int i = 0; i < 20; ++i) rt_->StepFor(0.1);
    EXPECT_EQ(dialog_->IsShown(), c.shownAfterFour) << c.seconds << " s, after 4 s";
    dialog_->Hide();
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_FALSE(dialog_->object().active_self());
  }
}

TEST_F(CatDialogTest, ALinesColourMarkupGoesThroughTheInterfacesConversion) {
  auto converted = TMBUICatDialog::convertMarkup.Replace([](const std::string& t) { return "<" + t + ">"; });
  std::vector<engine::SceneObject*> followed;
  auto follow = TMBUICatDialog::follow.Replace(
      [&followed](engine::SceneObject&, engine::SceneObject* owner) { followed.push_back(owner); });
  dialog_->Show(owner_, "[FF0000]안녕[-]", 0);
  EXPECT_EQ(dialog_->text, "<[FF0000]안녕[-]>");
  ASSERT_NE(dialog_->contentLabel.get(), nullptr);
  EXPECT_EQ(dialog_->contentLabel->text(), "<[FF0000]안녕[-]>") << "the label shows the line";
  ASSERT_FALSE(followed.empty());
  EXPECT_EQ(followed.back(), owner_) << "the balloon follows its cat while it shows";
  dialog_->Hide();
  EXPECT_EQ(followed.back(), nullptr) << "and stops following when hidden";
  EXPECT_EQ(dialog_->contentLabel->text(), "");
  EXPECT_EQ(dialog_->transform().local_position(), TMBUICatDialog::hideLocalPosition);
}

TEST_F(CatDialogTest, TheEmotionBubbleShowsItsIconByTheKindOfEmotion) {
  RegisterSceneComponents();
  RegisterWorldSceneComponents();
  engine::SceneObject* o = engine::ObjectTemplate::Instantiate("Prefabs/UI/Cat/TMBUICatEmotionIcon");
  ASSERT_NE(o, nullptr);
  auto* bubble = o->GetComponent<TMBUICatEmotion>();
  auto* billboard = o->GetComponent<TMBBillboard>();
  ASSERT_NE(bubble, nullptr);
  ASSERT_NE(billboard, nullptr);
  EXPECT_FALSE(bubble->IsShown()) << "made hidden";
  billboard->SetTarget(&owner_->transform());
  // What the bubble asks of the icon road, by the image it asks for.
  std::map<const engine::ui::Image*, std::pair<std::string, std::string>> asked;
  auto icons = TMBIcons::show.Replace(
      [&asked](engine::ui::Image* image, const std::string& atlas, const std::string& name, bool) {
        asked[image] = {atlas, name};
      });
  owner_->transform().set_position({3, 4, 0});
  bubble->Show(TMBCat::EmotionType::Normal, "Emo_New");
  rt_->StepFor(1.0 / 30);
  EXPECT_EQ(o->transform().local_scale(), engine::Vector3::one() * TMBUICatEmotion::bubbleScale);
  struct Case {
    TMBCat::EmotionType type;
    std::string count;
    float iconY;
    const char* background;
    bool description;
  } cases[] = {
      {TMBCat::EmotionType::Interaction, "", 14, "Interaction_Bubble", true},
      {TMBCat::EmotionType::Concert, "3", 6, "", false},
      {TMBCat::EmotionType::Hobby, "", 6, "TalkBubble", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    bubble->Show(c.type, "Emo_New", 0.65f, c.count);
    EXPECT_TRUE(bubble->IsShown());
    EXPECT_TRUE(billboard->enabled());
    EXPECT_FLOAT_EQ(o->FindChild("Icon")->transform().local_position().y, c.iconY);
    EXPECT_FLOAT_EQ(o->FindChild("Icon")->transform().local_scale().x, 0.65f);
    EXPECT_EQ(bubble->backgroundName, c.background);
    ASSERT_NE(bubble->icon.get(), nullptr);
    ASSERT_NE(bubble->background.get(), nullptr);
    EXPECT_EQ(asked[bubble->icon.get()], (std::pair<std::string, std::string>{"TMB_Emoticon", "Emo_New"}));
    EXPECT_EQ(bubble->background->object().active_self(), *c.background != '\0');
    if (*c.background) {
      EXPECT_EQ(asked[bubble->background.get()],
                (std::pair<std::string, std::string>{"TMB_Emoticon", c.background}));
    }
    EXPECT_EQ(bubble->countLabel->text(), c.count);
    EXPECT_EQ(o->FindChild("Description")->active_self(), c.description);
    EXPECT_EQ(o->FindChild("CountLabel")->active_self(), !c.count.empty());
    EXPECT_FLOAT_EQ(o->transform().position().x, 3) << "snapped over the cat at once";
  }
  bubble->Hide();
  EXPECT_FALSE(bubble->IsShown());
  EXPECT_FALSE(billboard->enabled());
  EXPECT_EQ(o->transform().position(), TMBUICatEmotion::hidePosition);
}

}  // namespace
}  // namespace tmb
