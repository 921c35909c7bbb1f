// The recruitment window as its popup event opens it, over a recruitment quest of five conditions: at
// most four rows, each step's progress held within 0 and its target and shown whole once the step is
// done, the question worded for the cat's name, and a confirm that runs the opener's step only when
// one is given and the quest is done, and in a full house shows the limit instead; a kind's detail
// window holds the progress of the same conditions alike.

#include "features/cat_screens/recruit_windows.h"

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ok_procedure.h"
#include "core/popup_event_type.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/component_registry.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "features/cat_screens/cat_detail_window.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_variables.h"
#include "protocol/quest.tmb.h"
#include "tests/support/recording_front.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/window_services.h"
#include "world/house/cats.h"

namespace tmb {
void InstallPlayerStateSeams();
void InstallStateWorldLinks();
// Named, not anonymous: a unity batch holds the other tests' tables too.
namespace recruit_window_test {

// 나비's recruitment (its table's quest 101): two described trigger conditions, then a step of three,
// the first two counted by the step's own counters. A cat of this test's own, 호랑, whose name ends in a
// final consonant, with a quest of one condition.
constexpr const char* kQuests = R"(<Quests>
  <quest id="101" title="나비 데려오기">
    <triggers auto="true"><condition><and><ge arg1="UserLevel" arg2="1" desc="레벨 1 달성"/><false arg1="QuestCompleted#101" desc="처음 만나기"/></and></condition></triggers>
    <components><component><completes><condition><and><ge arg1="@Sell" arg2="10" desc="물건 팔기"/><ge arg1="@Buy" arg2="3" desc="물건 사기"/><ge arg1="UserLevel" arg2="1" desc="다섯째 조건"/></and></condition></completes></component></components>
  </quest>
  <quest id="6800" title="호랑 데려오기">
    <components><component><completes><condition><ge arg1="@Sell" arg2="2" desc="하나 팔기"/></condition></completes></component></components>
  </quest>
</Quests>)";
constexpr const char* kCats = R"(<?xml version="1.0" encoding="utf-8"?>
<Table>
  <Element ID="6800" name="호랑" cat_type="0" collection_order="0" limit_level="-1" hobby_appliance="0" get_quest_id="6800" />
</Table>)";

class RecruitWindowTest : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&tables.itemMetaData(), &tables.constTableMetaData()});
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("tmb-recruit-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "Quest.xml") << kQuests;
    TMBTableEnv::SetDataFolder(dir_.string());
    // The test's own cat joins the sample cats once a process; it is in no collection tab.
    static const bool ownCatLoaded = [&] {
      std::ofstream(dir_ / "Cat.xml") << kCats;
      tables.itemMetaData().Load();
      return tables.itemMetaData().GetCatData(6800) != nullptr;
    }();
    ASSERT_TRUE(ownCatLoaded);
    TMBGameContextBinder::ResetSingletonForTesting();
    InstallPlayerStateSeams();
    InstallStateWorldLinks();
    TMBGlobalBinder::questContext.Fill([this](TMBGlobalBinder& b) {
      TMBQuestContext::Links links;
      links.network = [this] { return &front_; };
      links.clock = [] { return 100.0f; };
      return std::make_shared<TMBQuestContext>(b.router(), b.PacketFilter(), links);
    });
    TMBGlobalBinder::questVariables.Fill(
        [](TMBGlobalBinder& b) { return std::make_shared<TMBQuestVariables>(b.router(), b.QuestContext()); });
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGlobalBinder::instance()->QuestVariables()->SetAvailable(true);
    auto& registry = engine::ComponentRegistry::Default();
    if (!registry.Has<TMBUIWindowGetCatOkCancel>())
      registry.Register<TMBUIWindowGetCatOkCancel>(SetMessageWindowField);
    if (!registry.Has<TMBUIWindowCatDetailInfo>())
      registry.Register<TMBUIWindowCatDetailInfo>(SetMessageWindowField);
    TMBWindowServices::hasPortraits.Fill([] { return true; });
    rt.CreateObject("Quests")->AddComponent<TMBQuestCollection>();
    ASSERT_NE(TMBQuestCollection::instance()->Get(6800), nullptr);
    TMBLocalization::SetTable({{"AskGetCat1", "{0}을 데려올까요?"},
                               {"AskGetCat2", "{0}를 데려올까요?"},
                               {"GlobalPopupTitle", "알림"},
                               {"Collection_Message_Notice2", "고양이는 {0}마리까지 살 수 있어요."},
                               {"BtnText_OK", "확인"},
                               {"BtnText_Cancel", "취소"}});
    windows_ = MakeModalController(
        {{TMBControllerModalWindow::Types::GetCatOkCancel,
          TMBControllerModalWindow::InstantiateTypes::Dynamic, "UI/Windows/GetCatOkCancel", true},
         {TMBControllerModalWindow::Types::CatDetailInfo, TMBControllerModalWindow::InstantiateTypes::Dynamic,
          "UI/Windows/CatDetailInfo", false}});
    router().evt_NotifyPopupShow.Register({&notices_, &Notices::On});
  }
  void TearDown() override {
    // The windows and the quests go before the services they use.
    for (engine::SceneObject* o : rt.RootObjects()) rt.DestroyImmediate(o);
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGlobalBinder::questContext.Clear();
    TMBGlobalBinder::questVariables.Clear();
    // As the sample tables left it, for the tests after this one.
    TMBTableEnv::SetDataFolder(TMB_SOURCE_DIR "/tools/sample_data");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    WindowTest::TearDown();
  }
  TMBUIWindowGetCatOkCancel* Window() const {
    engine::SceneObject* w = windows_->ActiveWindow();
    auto* recruit = w && w->active_in_hierarchy() ? w->GetComponent<TMBUIWindowGetCatOkCancel>() : nullptr;
    return recruit && !recruit->Closing() ? recruit : nullptr;
  }
  // The cat's recruitment quest running, its step done or not, with the step's counters.
  void Start(int32_t questId, const char* complete, int32_t arg1, int32_t arg2) {
    TMBQuestContext* quests = TMBGlobalBinder::instance()->QuestContext();
    const int64_t qguid = 7000 + questId;
    quests->_onStart(Quest::CreateBuilder().SetQguid(qguid).SetQuestid(questId).SetComplete("N").Build(),
                     {QuestComponent::CreateBuilder()
                          .SetQcguid(qguid + 1)
                          .SetQguid(qguid)
                          .SetQuestid(questId)
                          .SetNo(1)
                          .SetComplete(complete)
                          .SetCnt(complete[0] == 'Y' ? 1 : 0)
                          .SetArg1(arg1)
                          .SetArg2(arg2)
                          .Build()});
  }
  void FillTheHouse() {
    TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
    for (int32_t i = cats->CatCount(); i < cats->MaxCatCount(); ++i) {
      engine::SceneObject* o = rt.CreateObject("HouseCat");
      o->AddComponent<TMBCatAI>();
      cats->AddMyCat(o);
    }
    ASSERT_TRUE(cats->IsMaxCatCount());
  }

  struct Notices : TMBSubscriber {
    std::vector<std::string> texts;
    void On(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
      texts.push_back(text);
    }
  } notices_;
  std::filesystem::path dir_;
  testing::RecordingFront front_;
  TMBControllerModalWindow* windows_ = nullptr;
};

TEST_F(RecruitWindowTest, TheConditionsShowHeldProgressAndTheConfirmRecruitsOnlyWhenItMay) {
  using Rows = std::vector<std::pair<std::string, std::string>>;  // text, progress
  struct Case {
    const char* name;
    int32_t catId;
    const char* complete;
    int32_t sold, bought;  // the step's counters
    bool withStep, houseFull;
    std::string question;
    Rows rows;
    bool confirmable, recruited;
    std::vector<std::string> notices;
  };
  const Rows kTriggers{{"레벨 1 달성", ""}, {"처음 만나기", ""}};
  auto rows = [&](const char* sold, const char* bought) {
    Rows r = kTriggers;
    r.push_back({"물건 팔기", sold});
    r.push_back({"물건 사기", bought});
    return r;
  };
  const std::vector<Case> cases{
      {"counts past their targets show the targets",
       1,
       "N",
       15,
       4,
       true,
       false,
       "나비를 데려올까요?",
       rows("10/10", "3/3"),
       false,
       false,
       {}},
      {"negative counts show nothing done",
       1,
       "N",
       -3,
       -1,
       true,
       false,
       "나비를 데려올까요?",
       rows("0/10", "0/3"),
       false,
       false,
       {}},
      {"a step done shows every target whole and the confirm recruits",
       1,
       "Y",
       4,
       0,
       true,
       false,
       "나비를 데려올까요?",
       rows("10/10", "3/3"),
       true,
       true,
       {}},
      {"without a step the confirm never takes",
       1,
       "Y",
       10,
       3,
       false,
       false,
       "나비를 데려올까요?",
       rows("10/10", "3/3"),
       false,
       false,
       {}},
      {"a full house shows the limit and keeps the cat out",
       1,
       "Y",
       10,
       3,
       true,
       true,
       "나비를 데려올까요?",
       rows("10/10", "3/3"),
       true,
       false,
       {"고양이는 5마리까지 살 수 있어요."}},
      {"a name ending in a final consonant",
       6800,
       "N",
       1,
       0,
       true,
       false,
       "호랑을 데려올까요?",
       {{"하나 팔기", "1/2"}, {"", ""}, {"", ""}, {"", ""}},
       false,
       false,
       {}},
  };
  TMBQuestContext* quests = TMBGlobalBinder::instance()->QuestContext();
  TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quests->ClearAllQuestContext();
    for (TMBCatAI* cat : std::vector<TMBCatAI*>(cats->Cats())) cats->RemoveCat(cat);
    notices_.texts.clear();
    const TMBCatMetaData* kind = TMBMetaDataBinder::instance().itemMetaData().GetCatData(c.catId);
    ASSERT_NE(kind, nullptr);
    Start(kind->getQuestId, c.complete, c.sold, c.bought);
    if (c.houseFull) FillTheHouse();
    bool recruited = false;
    std::any step;
    if (c.withStep) step = std::make_shared<TMBUIOKProcedure>([&recruited] { recruited = true; });
    router().evt_PopupEventStarted.Fire(TMBPopupEvent_Type::GetCatWindow,
                                        std::vector<std::any>{c.catId, step});
    Step(2);
    TMBUIWindowGetCatOkCancel* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->MainText(), c.question);
    Rows shown;
    for (int row = 0; row < TMBUIWindowGetCatOkCancel::RowCount; ++row) {
      shown.push_back({w->RowText(row), w->RowProgress(row)});
      EXPECT_EQ(w->RowMarked(row), !w->RowText(row).empty()) << "row " << row;
    }
    EXPECT_EQ(shown, c.rows);
    ASSERT_NE(w->ConfirmControl(), nullptr);
    EXPECT_EQ(w->ConfirmControl()->interactable(), c.confirmable);
    // The player's press, and a confirm reaching the window by any other way.
    w->ConfirmControl()->Press();
    if (!c.confirmable) w->Confirm();
    Step(10);
    EXPECT_EQ(recruited, c.recruited);
    EXPECT_EQ(Window() == nullptr, c.confirmable) << "a confirm that takes closes the window";
    EXPECT_EQ(notices_.texts, c.notices);
    if (TMBUIWindowGetCatOkCancel* open = Window()) open->OnClickClose();
    Step(10);
    ASSERT_EQ(Window(), nullptr);
  }
}

// A kind's detail window lists the same conditions: their progress is held within 0 and the target as
// the recruitment window holds it.
TEST_F(RecruitWindowTest, TheDetailWindowHoldsTheProgressOfTheSameConditions) {
  const struct {
    int32_t sold, bought;
    const char *soldShown, *boughtShown;
  } cases[] = {{4, 1, "4/10", "1/3"}, {15, 4, "10/10", "3/3"}, {-3, -1, "0/10", "0/3"}};
  TMBQuestContext* quests = TMBGlobalBinder::instance()->QuestContext();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sold);
    quests->ClearAllQuestContext();
    Start(101, "N", c.sold, c.bought);
    auto cat = std::make_shared<TMBCatProperty>();
    cat->catId = 1;  // 나비, not owned
    windows_->EnqueueWindow(TMBControllerModalWindow::Types::CatDetailInfo,
                            std::make_shared<TMBWindowData>(TMBWindowData{cat}));
    Step(2);
    engine::SceneObject* o = windows_->ActiveWindow();
    auto* w = o && o->active_in_hierarchy() ? o->GetComponent<TMBUIWindowCatDetailInfo>() : nullptr;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ConditionText(2), "물건 팔기");
    EXPECT_EQ(w->ProgressText(2), c.soldShown);
    EXPECT_EQ(w->ConditionText(3), "물건 사기");
    EXPECT_EQ(w->ProgressText(3), c.boughtShown);
    EXPECT_TRUE(windows_->CloseActiveWindow());
    Step(10);
  }
}

}  // namespace recruit_window_test
}  // namespace tmb
