/*
 * Connects the quest features to the rest of the game by filling callback slots that other classes
 * declare, so those classes can ask about quests and the tutorial through the slots. Most
 * callbacks capture nothing and look up the binder, the quest context, the collection or the
 * tutorial controller when called, falling back to a neutral answer if it is absent. InstallQuests
 * fills the slots first, then registers two scene steps: one adds the quest controllers, the other
 * puts the quest screens on the player's panel. The condition environment is separate: it is
 * created on the first call of Game.
 */
#include "features/quests/quests_install.h"

#include <cstdlib>

#include "core/global_binder.h"
#include "core/scene_parts.h"
#include "core/state_machine.h"
#include "features/cat_activities/hobby_window.h"
#include "features/quests/achievement_window.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/quests/quest_screens.h"
#include "features/quests/quest_variables.h"
#include "features/quests/shortcut.h"
#include "features/quests/startup_event.h"
#include "features/quests/still_cut.h"
#include "features/quests/tutorial_controller.h"
#include "features/quests/tutorial_view.h"
#include "features/rewards/popup_event.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "ui/hud/cat_menu.h"
#include "ui/hud/deployment_menus.h"
#include "ui/hud/farm_reward_icons.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/window_services.h"
#include "ui/windows/quest_reward_window.h"
#include "world/cats/cat_candidate.h"
#include "world/cats/cat_controller.h"
#include "world/house/cats.h"
#include "world/scene/input_controller.h"

namespace tmb {

namespace {

// Answers quest conditions from the live game. It holds no data of its own: each query goes
// through the binder again, so an answer follows whatever services exist at that moment.
class QuestGameEnv : public TMBQuestConditionEnv {
 public:
  int32_t GetLocal(int64_t qcguid, const std::string& name) const override {
    TMBQuestVariables* v = Binder() ? Binder()->QuestVariables() : nullptr;
    // Without a variable store the answer is the undefined value and not 0, so a condition can
    // tell a missing value from a real zero.
    return v ? v->GetLocal(qcguid, name) : kQuestUndefinedValue;
  }
  int32_t GetGlobal(const std::string& name) const override {
    TMBQuestVariables* v = Binder() ? Binder()->QuestVariables() : nullptr;
    return v ? v->GetGlobal(name) : kQuestUndefinedValue;
  }
  bool IsCompleted(int32_t questId) const override {
    TMBQuestContext* c = Binder() ? Binder()->QuestContext() : nullptr;
    // With no context a quest counts as not completed.
    return c && c->IsCompleted(questId);
  }
  // Gives the first and third arguments kept on the player's component record, or nothing when
  // there is no such record.
  std::optional<ComponentArgs> DynamicArgs(int64_t qcguid) const override {
    TMBQuestContext* c = Binder() ? Binder()->QuestContext() : nullptr;
    MsgPtr<QuestComponent> record = c ? c->FindComponent(qcguid) : nullptr;
    const TMBQuestCollection* quests = TMBQuestCollection::instance();
    // A record is found only through a context, so c is not null once the record test has passed.
    // The component's quest must also still have a definition, otherwise its arguments are not
    // used.
    if (!record || !quests || !quests->Get(c->FindQuestId(record->Qguid()))) return std::nullopt;
    return ComponentArgs{record->Arg1(), record->Arg3()};
  }
  double ServerTime() const override {
    TMBNetwork* n = Binder() ? Binder()->Network() : nullptr;
    // Time reads as 0 while there is no network, so a comparison with a real server time sees a
    // very early moment.
    return n ? n->GetServerTime() : 0;
  }

 private:
  static TMBGlobalBinder* Binder() { return TMBGlobalBinder::Existing(); }
};

// Shared by the callbacks below, which call it each time they run instead of keeping the context.
// A null result means there is no binder or it has no context yet.
TMBQuestContext* SeamContext() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestContext() : nullptr;
}

}  // namespace

const TMBQuestConditionEnv& TMBQuestConditionEnv::Game() {
  // Made on the first call and kept until the program ends, so callers may hold the reference. One
  // object serves all because it has no state.
  static const QuestGameEnv env;
  return env;
}

void InstallQuestCatTalk() {
  // Collects, in definition order, only the pages spoken by the given cat. For views of cats 5, 7
  // and 5, cat 5 gets two pages and cat 7 one. A view without a description still adds an empty
  // page, so the number of pages matches the number of that cat's views. An unknown quest gives an
  // empty list.
  TMBControllerCat::QuestTalk::introPages.Fill([](int64_t qguid, int32_t catId) {
    std::vector<std::string> pages;
    TMBQuestContext* c = SeamContext();
    const TMBQuestCollection* quests = TMBQuestCollection::instance();
    MsgPtr<Quest> quest = c ? c->FindQuestByQguid(qguid) : nullptr;
    const TMBQuestItem* def = quest && quests ? quests->Get(quest->Questid()) : nullptr;
    if (def)
      for (const TMBQuestView& view : def->IntroViews())
        if (view.CatId() == catId) pages.push_back(view.Description().value_or(""));
    return pages;
  });
  TMBControllerCat::QuestTalk::questIdOfQuest.Fill([](int64_t qguid) {
    TMBQuestContext* c = SeamContext();
    const int32_t id = c ? c->FindQuestId(qguid) : -1;
    // Callers get 0 for no quest: the -1 used without a context, and any other id below 1, become
    // 0.
    return id > 0 ? id : 0;
  });
  TMBControllerCat::QuestTalk::questIdOfTimeQuest.Fill([](int64_t tqguid) {
    TMBQuestContext* c = SeamContext();
    MsgPtr<TimeQuest> quest = c ? c->FindTimeQuestByTqguid(tqguid) : nullptr;
    // Zero stands for no quest here as well, as in the lookup above.
    return quest ? quest->Questid() : 0;
  });
  // Counts the views of all speakers, so it can exceed the pages introPages gives for one cat: 3
  // against 2 in a quest whose views belong to cats 5, 7 and 5.
  TMBControllerCat::QuestTalk::introViewCount.Fill([](int32_t questId) {
    const TMBQuestCollection* quests = TMBQuestCollection::instance();
    const TMBQuestItem* def = quests ? quests->Get(questId) : nullptr;
    return def ? static_cast<int32_t>(def->IntroViews().size()) : 0;
  });
}

namespace {

// The quest services in their places of the global binder's set-up, the context tied to the network
// front, and what the popup queue and the windows ask of the quests.
void InstallQuestServices() {
  TMBGlobalBinder::questContext.Fill([](TMBGlobalBinder& b) {
    TMBQuestContext::Links links;
    // Delayed steps run as child routines of the quest controller. When no controller exists the
    // step runs at once and the delay is dropped, so the work is not lost: a step asked for in 2
    // seconds then runs immediately, inside the call.
    links.later = [](float seconds, std::function<void()> step) {
      if (TMBControllerQuest* c = TMBControllerQuest::instance())
        c->StartChildRoutine(seconds, std::move(step));
      else
        step();
    };
    auto context = std::make_shared<TMBQuestContext>(b.router(), b.PacketFilter(), std::move(links));
    // The network front receives the same context object that the binder gets back, so both work
    // on one set of quests. Without a front the context is still made.
    if (TMBNetwork* front = b.Network()) front->quests = context;
    return context;
  });
  // The variables are built on the binder's context, so that context has to be obtainable when
  // this callback runs.
  TMBGlobalBinder::questVariables.Fill(
      [](TMBGlobalBinder& b) { return std::make_shared<TMBQuestVariables>(b.router(), b.QuestContext()); });
  TMBGlobalBinder::destroyQuestVariables.Fill([](TMBQuestVariables& v) { v.Destroy(); });

  // Text popups report success whatever happens, while image popups pass on the answer of the
  // startup controller.
  TMBNetwork::addStringPopup.Fill([](int32_t id, const std::string& text) {
    TMBControllerStartupEvent::AddStringPopUp(id, text);
    return true;
  });
  TMBNetwork::addImagePopup.Fill(
      [](int32_t id, const std::string& url) { return TMBControllerStartupEvent::AddImagePopUp(id, url); });

  TMBControllerPopupEvent::isTutorialCompleted.Fill([] {
    TMBQuestContext* c = SeamContext();
    // A missing context counts as a tutorial not completed.
    return c && c->IsTutorialCompleted();
  });

  TMBWindowServices::questKind.Fill([](int32_t questId) -> int32_t {
    const TMBQuestCollection* quests = TMBQuestCollection::instance();
    // Type works from the id alone, so the definition is checked first; otherwise an id without a
    // quest would get a kind instead of -1.
    if (!quests || !quests->Get(questId)) return -1;
    return static_cast<int32_t>(TMBQuestCollection::Type(questId));
  });
  TMBWindowServices::questHasReward.Fill([](int32_t questId) {
    const TMBQuestCollection* quests = TMBQuestCollection::instance();
    const TMBQuestItem* q = quests ? quests->Get(questId) : nullptr;
    // A reward entry with an empty element list counts as no reward.
    return q && q->Reward() && !q->Reward()->Elements().empty();
  });
  TMBWindowServices::questItem.Fill([](int32_t questId) -> std::any {
    const TMBQuestCollection* quests = TMBQuestCollection::instance();
    const TMBQuestItem* q = quests ? quests->Get(questId) : nullptr;
    // The any holds a plain const TMBQuestItem pointer, not a copy of the item. readEntry casts to
    // exactly this type, so a change to the stored type here must be made there too, or its cast
    // yields null and the entry is skipped.
    return q ? std::any(q) : std::any();
  });
  // The reward window reads a collection entry as the windows' queue hands it (the quest item).
  TMBUIWindowQuestReward::readEntry.Fill([](const std::any& entry) -> std::optional<TMBQuestRewardEntry> {
    const TMBQuestItem* const* item = std::any_cast<const TMBQuestItem*>(&entry);
    const TMBQuestItem* q = item ? *item : nullptr;
    if (!q) return std::nullopt;
    TMBQuestRewardEntry out;
    out.questId = q->Id();
    // Same numbering as questKind, since both cast the collection's type to an integer.
    out.kind = static_cast<int32_t>(TMBQuestCollection::Type(q->Id()));
    out.title = q->Title();
    // A quest without a reward still gives an entry with its id, kind and title; portrait,
    // description and elements keep their defaults.
    if (const TMBQuestReward* reward = q->Reward()) {
      out.portrait = static_cast<int32_t>(reward->Portrait());
      out.description = reward->Description();
      for (const TMBQuestRewardElement& e : reward->Elements()) {
        // A value that is not a number pays nothing rather than stopping the window.
        char* end = nullptr;
        // strtod reads as far as it can and leaves end behind the last character used: "12abc"
        // gives 12, while text that does not start with a number leaves end at the beginning.
        const double value = std::strtod(e.Value().c_str(), &end);
        out.elements.push_back({static_cast<int32_t>(e.Type()), end && end != e.Value().c_str() ? value : 0});
      }
    }
    return out;
  });
  // The any carries the shared message pointer of the time quest; it is empty when the quest is
  // not found, so callers can test has_value.
  TMBWindowServices::timeQuest.Fill([](int32_t questId) -> std::any {
    TMBQuestContext* c = SeamContext();
    MsgPtr<TimeQuest> q = c ? c->FindTimeQuestByQuestId(questId) : nullptr;
    return q ? std::any(q) : std::any();
  });
}

// The interface asks whether the still cut shows; the reward window names cats and the week's products
// as the quest screens do.
void InstallQuestAnswers() {
  TMBKilnUINavigation::isStillCutShowing.Fill([] { return TMBControllerStillCut::IsShowing(); });
  TMBKilnUIWorldPanel::isStillCutShowing.Fill([] { return TMBControllerStillCut::IsShowing(); });
  TMBUIWindowQuestReward::replaceTitle.Fill(
      [](const std::string& text) { return TMBControllerQuest::ReplaceTitle(text); });
  // The title is looked up by quest id; the text passed along is ignored.
  TMBUIWindowQuestReward::weeklyTitle.Fill(
      [](int32_t questId, const std::string&) { return TMBUIWeeklyAchievementListItem::GetTitle(questId); });
}

void AddQuestControllers(TMBSceneBuild& b) {
  // The quest definitions load as the collection wakes, before the controller that reads them.
  b.controllers->AddComponent<TMBQuestCollection>();
  b.controllers->AddComponent<TMBControllerQuest>();
  b.controllers->AddComponent<TMBControllerStartupEvent>();
  // The tutorial's windows and the intro still cut hang under a root of their own.
  b.controllers->AddComponent<TMBControllerTutorial>()->tutorialTarget = b.rt.CreateObject("TMBTutorialRoot");
}

// The quest icons and the achievements' toast on the own house's panel, which the interface made.
void AddQuestPanels(TMBSceneBuild& b) {
  // Needs the global interface controller on the same controllers object. If it is absent, no
  // quest screens are added.
  if (auto* hub = b.controllers->GetComponent<TMBControllerUIGlobalUI>()) AddQuestScreens(hub->MyPanel.get());
}

// The tutorial's answers to the layers below it: what the HUD, the windows, the world input, the
// candidate cats, the popup queue, the hobby screen and the state machine ask of the current step.
// (The production list sits above the quests and asks from its own install.) Every answer reads the
// live controller and is "no tutorial" once it has gone.
using Tutorial = TMBControllerTutorial;

// Tells only that the controller exists, not that the tutorial is unfinished.
bool TutorialLive() {
  return Tutorial::instance() != nullptr;
}

// A step query of the live controller; false without one.
template <bool (Tutorial::*Query)() const>
bool TutorialAsk() {
  // The query is a template argument, so each use becomes a separate plain function without
  // parameters whose address can fill a slot directly.
  const Tutorial* t = Tutorial::instance();
  return t && (t->*Query)();
}

// Clicks are dropped when there is no controller to hear them.
void TutorialClick(engine::SceneObject* control, const std::string& name) {
  if (Tutorial* t = Tutorial::instance()) t->OnUIButtonClick(control, name);
}

void InstallTutorialHud() {
  using N = TMBKilnUINavigation;
  N::tutorialExists.Fill(&TutorialLive);
  // This slot and the two after it take the controller's functions directly, without TutorialAsk,
  // so the case of a missing controller is left to those functions.
  N::shouldRestrictHud.Fill(&Tutorial::ShouldRestrictHud);
  N::hideBottomMenus.Fill(&Tutorial::ShouldHideBottomMenus);
  N::messageWindowOwnsTutorialPointer.Fill(&Tutorial::DialogOwnsTutorialPointer);
  N::isTutorialInputControl.Fill([](const engine::SceneObject* o) {
    const Tutorial* t = Tutorial::instance();
    return t && t->IsTutorialInputControl(o);
  });
  N::isTutorialHudHighlight.Fill([](const engine::SceneObject* o) {
    const Tutorial* t = Tutorial::instance();
    return t && t->IsTutorialHudHighlight(o);
  });
  N::allowsFarmControl.Fill([](const engine::SceneObject* o) {
    const Tutorial* t = Tutorial::instance();
    // A permission defaults the other way from the step queries: without a tutorial every farm
    // control is allowed, while the highlight query below answers false.
    return !t || t->AllowsFarmControl(o);
  });
  N::isHighlightedFarmControl.Fill([](const engine::SceneObject* o) {
    const Tutorial* t = Tutorial::instance();
    return t && t->IsHighlightedFarmControl(o);
  });

  using G = TMBControllerUIGlobalUI;
  G::tutorialExists.Fill(&TutorialLive);
  G::shouldRestrictHud.Fill(&Tutorial::ShouldRestrictHud);
  G::isInteriorShopIntroDialogue.Fill(&TutorialAsk<&Tutorial::IsInteriorShopIntroDialogue>);
  G::isCatFurnitureDialogueStep.Fill(&TutorialAsk<&Tutorial::IsCatFurnitureDialogueStep>);
  G::isRecruitmentPostSaveDialogue.Fill(&TutorialAsk<&Tutorial::IsRecruitmentPostSaveDialogue>);

  TMBKilnUIFarmRewardIcons::isInteriorShopGuide.Fill(&TutorialAsk<&Tutorial::IsInteriorShopGuide>);

  using D = TMBDeploymentMenuTutorial;
  D::isFurniturePlacementGuided.Fill(&TutorialAsk<&Tutorial::IsFurniturePlacementGuided>);
  D::canMoveGuidedFurniture.Fill([](TMBFurnitureBase* f) {
    const Tutorial* t = Tutorial::instance();
    // Also a permission, so furniture moves freely when no tutorial is there to limit it.
    return !t || t->CanMoveGuidedFurniture(f);
  });
  D::isDeploymentSaveStep.Fill(&TutorialAsk<&Tutorial::IsDeploymentSaveStep>);
  D::isPurchaseConfirmStep.Fill(&TutorialAsk<&Tutorial::IsPurchaseConfirmStep>);
  D::isDeploymentPanelGuided.Fill(&TutorialAsk<&Tutorial::IsDeploymentPanelGuided>);
  D::isCatFurnitureDeploymentGuide.Fill(&TutorialAsk<&Tutorial::IsCatFurnitureDeploymentGuide>);

  TMBControllerUIShop::isDeploymentPanelGuided.Fill(&TutorialAsk<&Tutorial::IsDeploymentPanelGuided>);
  TMBControllerUIShop::isShopItemStep.Fill(&TutorialAsk<&Tutorial::IsShopItemStep>);
  TMBControllerUIShop::onTutorialButtonClick.Fill(&TutorialClick);

  TMBUICatInfoPanel::Seams::isFinishCatHobbyStep.Fill(&TutorialAsk<&Tutorial::IsFinishCatHobbyStep>);
  TMBUICatInfoPanel::Seams::onTutorialClick.Fill(&TutorialClick);
}

void InstallTutorialWindows() {
  TMBWindowServices::messageDialogInput.Fill([](const TMBKilnUIMessageWindow& window) {
    const Tutorial* t = Tutorial::instance();
    // The mode crosses to the windows as an int, so reordering the TutorialInput values changes
    // what its readers receive. Without a controller the dialog gets Normal.
    return static_cast<int>(t ? t->GetMessageDialogInput(window) : Tutorial::TutorialInput::Normal);
  });

  TMBUIFSWindowCatHobby::TutorialSeams::isHobbySelectionStep.Fill(
      &TutorialAsk<&Tutorial::IsHobbySelectionStep>);
  TMBUIFSWindowCatHobby::TutorialSeams::onUIButtonClick.Fill(&TutorialClick);
  TMBUIFSWindowCatHobby::TutorialSeams::tutorialExists.Fill(&TutorialLive);
  TMBUIFSWindowCatHobby::TutorialSeams::presentCatHobbyOrder.Fill([](engine::SceneObject* control) {
    if (Tutorial* t = Tutorial::instance()) t->PresentCatHobbyOrder(control);
  });
}

void InstallTutorialWorld() {
  using I = TMBControllerInput;
  I::tutorialExists.Fill(&TutorialLive);
  I::isCatHobbyMenuActionStep.Fill(&TutorialAsk<&Tutorial::IsCatHobbyMenuActionStep>);
  I::isInteriorShopIntroDialogue.Fill(&TutorialAsk<&Tutorial::IsInteriorShopIntroDialogue>);
  I::isCatFurnitureDeploymentGuide.Fill(&TutorialAsk<&Tutorial::IsCatFurnitureDeploymentGuide>);
  I::isCatFurnitureDialogueStep.Fill(&TutorialAsk<&Tutorial::IsCatFurnitureDialogueStep>);
  // A step's "$" control takes its taps through the click relay the step wired to its colliders.
  I::hearsClicks.Fill(
      [](const engine::SceneObject* o) { return o && o->GetComponent<TMBUITutorialButtonEventSender>(); });
  // Reports a hit only when a live tutorial finds a target along the ray; without one the result
  // is false and hit is left untouched.
  I::tutorialRaycastWorldInputTarget.Fill(
      [](const engine::Ray& ray, float distance, engine::RaycastHit* hit) {
        const Tutorial* t = Tutorial::instance();
        return t && t->RaycastWorldInputTarget(ray, distance, hit);
      });

  // One test serves both the candidate cats and the popup queue, so the two agree on which cat is
  // being guided.
  auto guided = [](int32_t catId) {
    const Tutorial* t = Tutorial::instance();
    return t && t->IsGuidedRecruitment(catId);
  };
  TMBCatCandidate::isGuidedRecruitment.Fill(guided);

  // The queue holds its popups while a tutorial runs that has not finished.
  TMBControllerPopupEvent::tutorialExists.Fill(&TutorialLive);
  TMBControllerPopupEvent::isGuidedRecruitment.Fill(guided);
  TMBControllerPopupEvent::hideBottomMenusForRecruitment.Fill(
      &TutorialAsk<&Tutorial::HideBottomMenusForRecruitment>);

  // Asks the quest context and not the tutorial controller, so it can be true before the
  // controller has been added to the scene, and it stays false without a binder or context.
  TMBGlobalStateMachine::isTutorial.Fill([] {
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    TMBQuestContext* quests = b ? b->QuestContext() : nullptr;
    return quests && quests->IsTutorial();
  });
}

void InstallTutorial() {
  RegisterTutorialViewComponents();
  // The house's world panels stay hidden under the first tutorial quest's intro.
  TMBKilnUIWorldPanel::isOpeningTutorialDialogue.Fill(
      &TMBUITutorialViewIntroLoader::IsOpeningTutorialDialogue);
  InstallTutorialHud();
  InstallTutorialWindows();
  InstallTutorialWorld();
}

}  // namespace

// The slots are filled now, but the two scene steps are only registered here; controllers and
// panels are added when the main scene is built.
void InstallQuests() {
  InstallQuestScreens();
  InstallQuestCatTalk();
  InstallQuestServices();
  InstallQuestAnswers();
  InstallQuestShortcuts();
  InstallTutorial();
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "quests", AddQuestControllers);
  // Belongs to the panels stage because AddQuestPanels reads MyPanel from the interface
  // controller, which must already exist by then.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Panels, "quest screens", AddQuestPanels);
}

}  // namespace tmb
