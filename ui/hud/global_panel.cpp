/*
 * Writes the player's figures into the HUD labels and runs the change-over between the menus that
 * stand over world objects. The setters for hearts, gems, money, level and eco point compare the
 * new figure with the one last displayed, play their effects on a change, and store the figure for
 * the next call. ShowMenu folds the global menu and starts ChangeOver, a routine that ends the old
 * menu before it starts the new one. Router events, subscribed in Awake, hide and show the
 * notification strip, the bottom buttons and the expand button, and edit mode swaps whole groups
 * of parts.
 */
#include "ui/hud/global_panel.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "data/state/user_names.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/base_menu.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/slide_in_out.h"

namespace tmb {

namespace hud {

TMBGlobalUserInfo* UserInfo() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->UserInfo() : nullptr;
}

bool IsMyScene() {
  TMBGlobalUserInfo* u = UserInfo();
  return !u || u->IsMyScene();
}

bool DeploymentMode() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->State() && b->State()->IsDeploymentMode;
}

}  // namespace hud

namespace {

using hud::DeploymentMode;

// An unassigned part is skipped, so callers pass their handles unchecked and a layout may lack
// some of the parts.
void SetShown(engine::SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}
void SetShown(const TMBUINewGlobalPanel::Nav& n, bool shown) {
  if (n) n->object().SetActive(shown);
}

void Text(const TMBUINewGlobalPanel::Graphic& g, const std::string& text) {
  if (g) g->SetText(text);
}

// Yellow, the tint of the heart count once it reaches the maximum.
constexpr engine::Color kFullHearts{1, 1, 0, 1};
// The maximum's effect stands on the other side of the label from the count's.
constexpr engine::Vector3 kMaxHeartEffectOffset{15, 0, 0};

}  // namespace

TMBUINewGlobalPanel::TMBUINewGlobalPanel() {
  // TMBControllerUIGlobalUI sends this message by name when a seed is touched, with the seed's
  // scene object as the argument.
  AnswerMessage("ShowSeedPanel", &TMBUINewGlobalPanel::ShowSeedPanel);
}

void TMBUINewGlobalPanel::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router_ = b ? b->router() : nullptr;
  if (!router_) return;
  subscriptions_.On(router_->evt_ShowNotificationIcons, this,
                    &TMBUINewGlobalPanel::Evt_ShowNotificationIcons);
  subscriptions_.On(router_->evt_ShowGlobalBottomButtons, this,
                    &TMBUINewGlobalPanel::Evt_ShowGlobalBottomButtons);
  subscriptions_.On(router_->evt_GlobalDialogActivated, this,
                    &TMBUINewGlobalPanel::Evt_GlobalDialogActivated);
  subscriptions_.On(router_->evt_GlobalDialogDeactivated, this,
                    &TMBUINewGlobalPanel::Evt_GlobalDialogDeactivated);
}

void TMBUINewGlobalPanel::OnDestroy() {
  if (!router_ || !TMBGlobalBinder::Existing()) return;
  subscriptions_.Clear();
}

void TMBUINewGlobalPanel::Start() {
  SetShown(titlePanel, true);
  globalDialogActivated = false;
  SetShown(expPanel, true);
  if (expPanel)
    if (auto* slide = expPanel->GetComponent<TMBUISlideInOut>()) {
      // The slide keeps these callbacks, so they hold a handle and not `this`: once the panel is
      // gone, get() yields null and they do nothing.
      engine::ObjectRef<TMBUINewGlobalPanel> self(this);
      // The two buttons change places at different moments: the collapse button replaces the
      // expand button as soon as the bar starts to slide in, but the expand button returns only
      // when the bar has slid out completely.
      slide->onStartSlideIn = [self] {
        if (TMBUINewGlobalPanel* p = self.get())
          SetShown(p->collapseBtn.get(), true), SetShown(p->expandBtn.get(), false);
      };
      slide->onFinishSlideOut = [self] {
        if (TMBUINewGlobalPanel* p = self.get()) {
          SetShown(p->collapseBtn.get(), false);
          // A dialog may open while the bar is still sliding out. The expand button then stays
          // hidden until Evt_GlobalDialogDeactivated shows it.
          if (!p->globalDialogActivated) SetShown(p->expandBtn.get(), true);
        }
      };
    }
  SetShown(normalPanel, true);
  for (Nav* menu :
       {&applicanePanel, &catPanel, &decorationPanel, &desirePanel, &farmPanel, &deploymentPanel,
        &deployPanel, &deployPurchasePanel, &seedPanel, &bistroPanel, &themeDeploymentPanel, &manekiPanel})
    SetShown(*menu, false);
  // Comes after the callbacks are set, so that they are in place for this first slide-out. In a
  // friend's house the bar is left as it stands.
  if (hud::IsMyScene()) ShowExpPanel(false);
}

// ---- menus ----

void TMBUINewGlobalPanel::SetActivePanel(TMBKilnUINavigation* panel) {
  // Compared before the handle is overwritten. The event goes out only on a real change and after
  // the new panel is stored, so a handler that asks ActivePanel() gets the new one.
  const bool changed = activePanel_.get() != panel;
  activePanel_ = panel;
  if (changed && router_) router_->evt_GlobalMenuActivated.Fire(panel);
}

void TMBUINewGlobalPanel::ShowMenu(TMBKilnUINavigation* panel, Callback callback, engine::SceneObject* target,
                                   bool bUseAnimation) {
  // Sent for every request, also for one that only closes a menu or finds none open.
  if (router_) router_->evt_CollapseAllGlobalMenu.Fire();
  // Nothing is open and nothing is asked for, so no routine is started.
  if (!activePanel_ && !panel) {
    SetActivePanel(nullptr);
    return;
  }
  StartRoutine(ChangeOver(activePanel_, panel, std::move(callback), target, bUseAnimation));
}

// The panels and the target come as handles held by value, because the routine goes on after
// ShowMenu has returned and any of them may be destroyed during a wait.
engine::Routine TMBUINewGlobalPanel::ChangeOver(Nav oldPanel, Nav newPanel, Callback onShow,
                                                engine::ObjectRef<engine::SceneObject> target, bool animate) {
  // Set before the first wait, so that a touch during the animations is judged by the menu being
  // opened, not by the one being closed.
  SetActivePanel(newPanel.get());
  if (TMBKilnUINavigation* old = oldPanel.get()) {
    if (auto* menu = old->GetComponent<TMBUIBaseMenu>()) {
      // Without `animate`, or when the animation reports no duration, the routine goes on without
      // waiting.
      if (animate)
        if (const float seconds = menu->PlayEndAnimation(); seconds > 0)
          co_await engine::WaitSeconds{seconds};
      menu->EndMenu();
    }
    // Read from the handle again, since the panel may have gone during the wait.
    if (TMBKilnUINavigation* o = oldPanel.get()) {
      o->transform().set_local_scale({0, 0, 0});
      // Old and new can be the same panel, as when a menu reopens for another target, and another
      // request may have chosen this one again during the wait. An active panel therefore stays
      // switched on.
      if (o != activePanel_.get()) o->object().SetActive(false);
    }
  }
  TMBKilnUINavigation* next = newPanel.get();
  if (!next) co_return;
  next->object().SetActive(true);
  // Runs when the panel is switched on but before StartMenu, so a controller that gets its subject
  // in this callback has it by the time the menu starts.
  if (onShow) onShow();
  TMBUIBaseMenu* menu = next->GetComponent<TMBUIBaseMenu>();
  if (menu) {
    menu->SetTarget(target.get());
    menu->StartMenu();
    if (animate)
      if (const float seconds = menu->PlayStartAnimation(); seconds > 0)
        co_await engine::WaitSeconds{seconds};
  }
  if (TMBKilnUINavigation* n = newPanel.get()) {
    // Undoes the zero scale the panel was given when it was last closed.
    n->transform().set_local_scale({1, 1, 1});
    if (router_) router_->evt_GlobalUIMenuEntranceAnimFinished.Fire(n->GetComponent<TMBUIBaseMenu>());
  }
}

void TMBUINewGlobalPanel::ShowSeedPanel(engine::SceneObject* seed) {
  if (seedPanel) ShowMenu(seedPanel.get(), nullptr, seed, true);
}

void TMBUINewGlobalPanel::ShowExpPanel(bool bShow) {
  if (!expPanel) return;
  if (auto* slide = expPanel->GetComponent<TMBUISlideInOut>()) {
    if (bShow)
      slide->SlideIn();
    else
      slide->SlideOut();
  }
}

void TMBUINewGlobalPanel::ShowExpandButton(bool isShow) {
  SetShown(expandBtn.get(), isShow);
}

// ---- status values ----

void TMBUINewGlobalPanel::PlayCount(TMBKilnUIHudGraphic* g) {
  if (g) g->PlayCount();
}

// Callers ask for this only when the figure differs, so `rose` being false means that it fell.
void TMBUINewGlobalPanel::PlayChange(TMBKilnUIHudGraphic* g, bool rose, engine::Vector3 offset) {
  if (!g) return;
  g->PlayCount();
  if (rose)
    TMBGlobalUtil::PlayPlusEffect(g->object_ptr(), offset);
  else
    TMBGlobalUtil::PlayMinusEffect(g->object_ptr(), offset);
}

std::string TMBUINewGlobalPanel::HeartTimeText(int32_t remainTime) {
  if (remainTime < 1) return "";
  // 125 seconds give "(02:05)" and 6000 give "(100:00)".
  return TMBFormat("({0:D2}:{1:D2})", remainTime / 60, remainTime % 60);
}

// The comparisons need the old figures, so both are stored only at the end. With 4 of 5 displayed,
// SetHeart(5, 5, 0) turns the count yellow, plays the plus effect beside it, leaves the maximum
// still and empties the timer.
void TMBUINewGlobalPanel::SetHeart(int32_t heart, int32_t maxHeart, int32_t remainTime) {
  if (heartLabelCurrent) {
    heartLabelCurrent->SetText(std::to_string(heart));
    heartLabelCurrent->SetTint(heart >= maxHeart ? kFullHearts : engine::Color::white());
    if (heart != _displayHeart) PlayChange(heartLabelCurrent.get(), heart > _displayHeart, HeartEffectOffSet);
  }
  if (heartLabelMax) {
    heartLabelMax->SetText("/" + std::to_string(maxHeart));
    if (maxHeart != _displayMaxHeart)
      PlayChange(heartLabelMax.get(), maxHeart > _displayMaxHeart, kMaxHeartEffectOffset);
  }
  Text(heartRemainTime, HeartTimeText(remainTime));
  _displayMaxHeart = maxHeart;
  _displayHeart = heart;
}

int64_t TMBUINewGlobalPanel::HelpsLeft(int32_t max, int32_t given) {
  // A negative count is taken as none given: of 5 helps, -3 given leaves 5, 2 leaves 3 and 7
  // leaves 0. Subtracting in 64 bits cannot overflow, whatever the table holds.
  return std::max<int64_t>(0, int64_t{max} - std::max<int32_t>(0, given));
}

// The first argument, the visit count, has no part in the figure. Where help is not allowed the
// label reads "0", whatever was given.
void TMBUINewGlobalPanel::SetHelp(int32_t, int32_t helpCount) {
  if (!helpLabel) return;
  if (canHelpHere()) {
    const int32_t max =
        TMBMetaDataBinder::instance().constTableMetaData().GetConstantInt("DEFAULT_MAX_HELP_COUNT");
    helpLabel->SetText(std::to_string(HelpsLeft(max, helpCount)));
  } else {
    helpLabel->SetText("0");
  }
}

// Both labels get the text every time, but a change plays the plus or minus effect only beside the
// main one; the edit mode's label just pulses.
void TMBUINewGlobalPanel::SetGem(int32_t v) {
  const std::string text = TMBGlobalUtil::MakeDividedCount(v);
  Text(gemDigits, text);
  Text(deploymentGemLabel, text);
  if (v != _displayGem) {
    PlayChange(gemDigits.get(), v > _displayGem, GemEffectOffset);
    PlayCount(deploymentGemLabel.get());
  }
  _displayGem = v;
}

void TMBUINewGlobalPanel::SetMoney(int32_t v) {
  const std::string text = TMBGlobalUtil::MakeDividedCount(v);
  Text(moneyDigits, text);
  Text(deploymentMoneyLabel, text);
  if (v != _displayMoney) {
    PlayChange(moneyDigits.get(), v > _displayMoney, MoneyEffectOffset);
    PlayCount(deploymentMoneyLabel.get());
  }
  _displayMoney = v;
}

void TMBUINewGlobalPanel::SetLevel(int32_t v) {
  const std::string text = TMBGlobalUtil::MakeDividedCount(v);
  Text(levelDigits, text);
  Text(levelDigits2, text);
  // A friend's level is shown and stored without a pulse.
  if (v != _displayLevel && hud::IsMyScene()) {
    PlayCount(levelDigits.get());
    PlayCount(levelDigits2.get());
  }
  _displayLevel = v;
}

// The result starts as "MAX" with a full bar, and each early return leaves it so. With 30 points
// at level 4 and a level 5 row asking for 120, the fill is 0.25 and the label "30/120". The test
// for a positive requirement also guards the division.
TMBUINewGlobalPanel::ExpShown TMBUINewGlobalPanel::ExpFor(int32_t e, int32_t level,
                                                          const TMBGlobalLevelTableMetaData& table) {
  ExpShown shown;
  if (table.IsMaxLevel(level)) return shown;
  const TMBLevelData* next = table.GetLevelTable(level + 1);
  if (!next || next->exp <= 0) return shown;
  shown.fill = static_cast<float>(e) / static_cast<float>(next->exp);
  shown.label = std::to_string(e) + "/" + std::to_string(next->exp);
  return shown;
}

// The level is the player's own even in a friend's house, since the points are too. Without a user
// record level 0 is used.
void TMBUINewGlobalPanel::SetExp(int32_t e) {
  TMBGlobalUserInfo* u = hud::UserInfo();
  const ExpShown shown =
      ExpFor(e, u ? u->MyInfo.Level() : 0, TMBMetaDataBinder::instance().levelTableMetaData());
  if (expProgressBar1) expProgressBar1->SetFill(shown.fill);
  if (expProgressBar2) expProgressBar2->SetFill(shown.fill);
  Text(expPercentageLabel, shown.label);
}

void TMBUINewGlobalPanel::SetEcoPoint(int32_t v) {
  TMBGlobalUserInfo* u = hud::UserInfo();
  // What is shown is the shown house's eco point; the argument only says whether it changed.
  const int32_t shown = u ? u->SceneInfo.EcoPoint() : v;
  const bool changed = v != _displayEcoPoint;
  // The figures pulse only in edit mode, where placing furniture changes them in view.
  const bool animate = changed && DeploymentMode();
  for (const Graphic* g : {&ecoPointDigits, &ecoPointDigits2}) {
    Text(*g, std::to_string(shown));
    if (animate) PlayCount(g->get());
  }
  Text(deploymentEcoLabel, TMBGlobalUtil::MakeDividedCount(shown));
  if (animate) PlayCount(deploymentEcoLabel.get());
  // Ten eco points make one percent, and whole-number division drops the rest: 47 points read
  // "4%".
  Text(furnitureBonusLabel, std::to_string(shown / 10) + "%");
  _displayEcoPoint = shown;
}

void TMBUINewGlobalPanel::SetGender(TMBGenderType gender) {
  if (!genderSprite) return;
  const char* name = nullptr;
  switch (gender) {
    case TMBGenderType::Female:
      name = "Friend_Female";
      break;
    case TMBGenderType::Male:
      name = "Friend_Male";
      break;
    case TMBGenderType::Unspecified:
      name = "Friend_Closed";
      break;
    default:
      // An unknown value leaves the name null, and the sprite shown before stays.
      break;
  }
  // A visited house uses the variant ending in "2", such as "Friend_Female2".
  if (name) genderSprite->SetSpriteName(std::string(name) + (hud::IsMyScene() ? "" : "2"));
  genderSprite->UseNativeSize();
}

void TMBUINewGlobalPanel::SetBirthday(int32_t birth) {
  if (!ageLabel) return;
  // A value from 100000000 up to, but not including, 200000000 hides the age. Any other switches
  // the label on again, so a hidden one comes back with the next such value.
  if (birth >= 100000000 && birth < 200000000) {
    ageLabel->object().SetActive(false);
    return;
  }
  ageLabel->object().SetActive(true);
  ageLabel->SetText(TMBGlobalUtil::GetProfileAgeText(birth));
}

// Only a visited house shows the substitute text for a blank greeting; in the own house the label
// stays blank.
void TMBUINewGlobalPanel::SetMemo(const std::string& memo) {
  if (!memoLabel) return;
  // A greeting of wide spaces alone is no greeting either.
  const bool blank = TMBGlobalUtil::IsBlank(memo);
  // The greeting is the player's own text: shown as written.
  memoLabel->SetText(!hud::IsMyScene() && blank ? TMBLocalization::Get("@ProfileMemoEmpty")
                                                : TMBMarkup::Escape(memo));
}

// The argument is ignored: name and picture come from the user record, so callers pass an empty
// string just to refresh them.
void TMBUINewGlobalPanel::SetUserID(const std::string&) {
  TMBGlobalUserInfo* u = hud::UserInfo();
  if (!u) return;
  const bool mine = hud::IsMyScene();
  // The name other screens give the player: a known profile's before the one the house came with, cut
  // first, then escaped, so the cut never splits an escape.
  if (IdLabel)
    IdLabel->SetText(
        TMBMarkup::Escape(mine ? GetDisplayNickName("", u->MyInfo.NickName())
                               : GetDisplayNickName(u->SceneInfo.KakaoId(), u->SceneInfo.KakaoName())));
  // The picture comes from the web: the generic portrait at once, the picture when it is in. A load of
  // the house shown before is stopped, so that its late picture never covers this one.
  TMBKilnUIHudGraphic* picture = profileImage.get();
  if (!picture || !object().active_in_hierarchy()) return;
  // Start and stop use the same routine name, which is how the earlier load is found.
  StopRoutine(kProfileImageLoad);
  engine::ObjectRef<TMBKilnUIHudGraphic> shown(picture);
  StartRoutine(kProfileImageLoad,
               TMBGlobalUtil::LoadProfileImage(
                   mine ? u->MyInfo.GetMyMainProfileImage() : u->SceneInfo.KakaoProfileImageURL(),
                   [shown](std::shared_ptr<engine::Texture> texture) {
                     if (TMBKilnUIHudGraphic* g = shown.get()) g->SetTexture(std::move(texture));
                   }));
}

// LeaveDeployMode reverses this list exactly, so a part added to one belongs in the other too.
void TMBUINewGlobalPanel::EnterDeployMode() {
  for (const Nav* n : {&normalPanel, &titlePanel, &expPanel}) SetShown(*n, false);
  SetShown(notificationPanel.get(), false);
  SetShown(editModeTopPanel, true);
  SetShown(editModeBottomPanel, true);
}

void TMBUINewGlobalPanel::LeaveDeployMode() {
  SetShown(editModeTopPanel, false);
  SetShown(editModeBottomPanel, false);
  for (const Nav* n : {&normalPanel, &titlePanel, &expPanel}) SetShown(*n, true);
  SetShown(notificationPanel.get(), true);
}

// Also used during edit mode, to bring the title and experience bars back while a dialog is open.
void TMBUINewGlobalPanel::ShowInformationUI() {
  SetShown(titlePanel, true);
  SetShown(expPanel, true);
}

void TMBUINewGlobalPanel::HideInformationUI() {
  SetShown(titlePanel, false);
  SetShown(expPanel, false);
}

// ---- events ----

void TMBUINewGlobalPanel::Evt_ShowNotificationIcons(bool show) {
  if (!show) {
    SetShown(notificationPanel.get(), false);
    return;
  }
  // Hiding is obeyed at once, but showing is refused while the whole house is in view, in edit
  // mode, or while a quest view is open.
  if (isOverviewMode() || DeploymentMode() || questDetailOrDailyOpen()) return;
  SetShown(notificationPanel.get(), true);
}

void TMBUINewGlobalPanel::Evt_ShowGlobalBottomButtons(bool show) {
  SetShown(globalBottomButtonsPanel.get(), show);
}

void TMBUINewGlobalPanel::Evt_GlobalDialogActivated(engine::SceneObject*) {
  // The slide-out callback set in Start reads this flag, so a bar that finishes sliding later does
  // not bring the button back.
  globalDialogActivated = true;
  SetShown(expandBtn.get(), false);
}

void TMBUINewGlobalPanel::Evt_GlobalDialogDeactivated(engine::SceneObject*) {
  globalDialogActivated = false;
  SetShown(expandBtn.get(), true);
}

}  // namespace tmb
