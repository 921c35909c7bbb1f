/*
 * Drives a quest's description card, with its steps, rewards, remaining time and confirm action,
 * and a paged intro spoken by characters. The card builds its widgets once in Awake and fills them
 * from a quest id while it is enabled; an id set earlier waits for OnEnable. From then on router
 * events refresh the step rows, and Update runs the motion, the input state and the clock. Closing
 * the card takes two stages: a click only starts the motion, and Update hands the close to the
 * base window when the motion has ended. The intro turns pages on Next and, past the last one,
 * fires the quest's selection before it closes.
 */
#include "features/quests/quest_view_windows.h"

#include <algorithm>
#include <cmath>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/popup_event_type.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/base/text.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/quests/quest_variables.h"
#include "features/quests/quest_view_parts.h"
#include "features/quests/shortcut.h"
#include "features/quests/tutorial_controller.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/icon_road.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/window_base.h"
#include "world/base/tables.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

namespace quest_view_detail {

using namespace quest_view_parts;

// Marks a global that could not be read. It lies below any real count, so ProgressText's
// comparison with the target fails and the value is then shown as 0.
constexpr int32_t kUndefined = INT32_MIN;

const TMBQuestItem* Definition(int32_t questId) {
  const TMBQuestCollection* c = TMBQuestCollection::instance();
  return c ? c->Get(questId) : nullptr;
}
// The order matters: the placeholders are replaced first, so that what they become is inside the
// default colour too, and the markup is converted last, so that it covers the wrapping as well.
std::string Markup(const std::string& text) {
  return TMBKilnUIMessageWindow::ConvertMarkup(
      TMBGlobalUtil::WrapDefaultColorTag(TMBControllerQuest::ReplaceTitle(text)));
}

}  // namespace quest_view_detail

namespace qvd = quest_view_detail;

// Paired with TMBQuestCardGone, which must get the same object: the dialog is announced as active
// here and as inactive there, and the notification icons hidden here come back there.
void TMBQuestCardShown(engine::SceneObject& card) {
  if (TMBGlobalEventRouter* r = qvd::Router()) {
    r->evt_GlobalDialogActivated.Fire(&card);
    r->evt_SkyTouched.Fire();
    r->evt_ShowNotificationIcons.Fire(false);
  }
}

// Nothing is announced during shutdown. The popup close for QuestIntro fires only here; showing
// the card has no event to match it.
void TMBQuestCardGone(engine::SceneObject& card) {
  if (TMBGlobalBinder::IsShuttingDown()) return;
  if (TMBGlobalEventRouter* r = qvd::Router()) {
    r->evt_GlobalDialogDeactivated.Fire(&card);
    r->evt_ShowNotificationIcons.Fire(true);
    r->evt_PopupEventClose.Fire(TMBPopupEvent_Type::QuestIntro);
  }
}

// Gives the card's scale `t` seconds after it opened: it starts at half size, passes full size,
// dips slightly and rests at 1 from 0.35 seconds on. Halfway through the first segment, at t =
// 0.0833, the four terms are about 0.25 + 0.069 + 0.525 - 0.029, a scale of about 0.815.
float TMBQuestCardEntranceScale(float t) {
  // Cubic Hermite segments through the authored keys (time, value, tangent).
  struct Key {
    float t, v, m;
  };
  // The keys must stay in rising order of time, as the loop takes the first segment that does not
  // end before `t`. Two keys at the same time would make its length 0, which the interpolation
  // divides by.
  static constexpr Key keys[] = {
      {0, 0.5f, 3.3f}, {0.16666667f, 1.05f, 1.39f}, {0.28333333f, 0.99f, -0.18f}, {0.35f, 1, 0.15f}};
  if (t <= keys[0].t) return keys[0].v;
  for (size_t i = 0; i + 1 < std::size(keys); ++i) {
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    if (t > b.t) continue;
    // `s` runs from 0 to 1 within the segment. The tangents are per second, so each is multiplied
    // by the segment's length `d` to fit that range.
    const float d = b.t - a.t, s = (t - a.t) / d, s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * a.v + (s3 - 2 * s2 + s) * d * a.m + (-2 * s3 + 3 * s2) * b.v +
           (s3 - s2) * d * b.m;
  }
  return keys[std::size(keys) - 1].v;
}

// Sets closingAt_ to -1, the value Step also leaves when a close has finished. Called on a closing
// card, this cancels the close, gives it back its input and replays the entrance from the start.
void TMBQuestCardMotion::Open(ui::CanvasGroup* group, float now) {
  openedAt_ = now;
  closingAt_ = -1;
  if (group) {
    group->set_interactable(true);
    group->set_blocks_raycasts(true);
  }
}

// Starts the closing motion once: a second call answers false and leaves the start time alone, so
// repeated clicks cannot stretch the fade. Input is cut at once, not at the end, so that the
// fading card takes no more touches.
bool TMBQuestCardMotion::Close(ui::CanvasGroup* group, float now) {
  if (Closing()) return false;
  closingAt_ = now;
  if (group) {
    group->set_interactable(false);
    group->set_blocks_raycasts(false);
  }
  return true;
}

// Applies the motion for this moment and tells the caller where it stands; meant to be called
// every frame. Closed is reported a single time, because closingAt_ is reset with it, so the
// caller has to act on it then: the next Step treats the card as shown again.
TMBQuestCardMotion::Phase TMBQuestCardMotion::Step(ui::RectTransform* card, ui::CanvasGroup* group,
                                                   float now) {
  if (Closing()) {
    // The close lasts 1/12 of a second. After 0.05 seconds `a` is 0.6, which gives a scale of 1 -
    // 0.48 = 0.52 and an alpha of 0.4; it ends at scale 0.2 and alpha 0.
    const float a = std::clamp((now - closingAt_) * 12.0f, 0.0f, 1.0f);
    if (card) card->object().transform().set_local_scale(engine::Vector3::one() * (1 - 0.8f * a));
    if (group) group->set_alpha(1 - a);
    if (a < 1) return Phase::Closing;
    closingAt_ = -1;
    return Phase::Closed;
  }
  if (card)
    card->object().transform().set_local_scale(engine::Vector3::one() *
                                               TMBQuestCardEntranceScale(now - openedAt_));
  // The card is opaque after 0.1 seconds, well before its scale comes to rest.
  if (group) group->set_alpha(std::clamp((now - openedAt_) * 10.0f, 0.0f, 1.0f));
  return Phase::Shown;
}

// Centres `n` slots, 120 apart, around 0. Three slots stand at -120, 0 and 120, four at -180, -60,
// 60 and 180; the halving is done in floats because an even count needs the half steps.
float TMBQuestRewardSlotX(int i, int n) {
  return (static_cast<float>(i) - static_cast<float>(n - 1) / 2.0f) * 120.0f;
}

// ---- step rows ----

std::string TMBUIQuestViewDescElementLoader::ProgressText(const TMBQuestItem* quest, int index,
                                                          const QuestComponent* record) {
  // Gives "value/target" for a step that counts up to a number, and an empty text for an index out
  // of range, a step without a condition or an operator other than the two "greater" ones. With a
  // target of "5", a count of 3 gives "3/5", while a count of 7 or a completed record gives "5/5".
  if (!quest || index < 0 || index >= static_cast<int>(quest->Components().size())) return "";
  const TMBQuestComponent* step = quest->Components()[static_cast<size_t>(index)].get();
  const TMBQuestConditionElement* e =
      step && step->Condition() ? step->Condition()->GetFirstElement() : nullptr;
  if (!e) return "";
  // Decides where the count comes from: a step with local variables reads the first argument of
  // the server's record, any other step reads the global named by its condition's first argument.
  const bool locals = !step->LocalVariables().empty();
  const TMBQuestConditionElement* tested = e;
  if (locals && quest->Components().front() && quest->Components().front()->Condition())
    tested = quest->Components().front()->Condition()->GetFirstElement();
  using Op = TMBQuestConditionElement::Operator;
  if (!tested || (tested->Op() != Op::GreaterThan && tested->Op() != Op::GreaterThanOrEqualTo)) return "";
  const std::string targetText = e->Arg2().value_or("");
  // The parsed number serves the comparison only; the text after the slash stays as it is written
  // in the condition. A target that is not a whole number counts as 0.
  const int32_t target = base::ParseWhole<int32_t>(targetText).value_or(0);
  const bool done = record && record->Complete() == "Y";
  int32_t value = 0;
  if (!locals) {
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    TMBQuestVariables* v = b ? b->QuestVariables() : nullptr;
    value = v && e->Arg1() ? v->GetGlobal(*e->Arg1()) : qvd::kUndefined;
  } else {
    value = record ? record->Arg1() : 0;
  }
  // The target is also the upper limit of what is shown. Completion is tested before the undefined
  // mark, so a finished step shows its full count even when its global cannot be read.
  if (value >= target || done)
    value = target;
  else if (value == qvd::kUndefined)
    value = 0;
  return std::to_string(value) + "/" + targetText;
}

// Turns an existing child into a button, with `region` as the stem of its sprite names:
// "Quest_ShortCut" leads to the _normal, _touch and _disable sprites. It answers null when the
// owner or the child is missing, so Build has to set owner_ and create the child beforehand.
ui::Button* TMBUIQuestViewDescElementLoader::BindButton(const std::string& child, const std::string& region,
                                                        void (TMBUIQuestViewDescElementLoader::*action)()) {
  TMBUIQuestViewDescLoader* w = owner_.get();
  SceneObject* o = object().FindChild(child);
  if (!w || !o) return nullptr;
  ui::Image* image = o->GetComponent<ui::Image>();
  if (!image) image = TMBKilnUI::Image(ui::RectTransform::Of(*o), nullptr, engine::Color::white(), true);
  image->set_sprite(w->GetSprite(TMBUIQuestViewDescLoader::QuestAtlas, region + "_normal", false));
  // The handler holds a checked reference instead of `this`, so a click that arrives after the row
  // is gone does nothing.
  engine::ObjectRef<TMBUIQuestViewDescElementLoader> self(this);
  return TMBKilnUI::Button(
      image,
      [self, action] {
        if (TMBUIQuestViewDescElementLoader* s = self.get()) (s->*action)();
      },
      w->GetSprite(TMBUIQuestViewDescLoader::QuestAtlas, region + "_touch", false),
      w->GetSprite(TMBUIQuestViewDescLoader::QuestAtlas, region + "_disable", false));
}

// Runs once for each row, from the card's Awake. The owner is stored first because BindButton
// takes its sprites from it.
void TMBUIQuestViewDescElementLoader::Build(TMBUIQuestViewDescLoader* window) {
  owner_ = window;
  SceneObject* row = &object();
  const auto font = window->QuestFont();
  icon_ = qvd::Picture(row, "StepIcon", {-220, 0}, {60, 60});
  title_ = qvd::Label(row, "Title", {-30, 14}, {300, 30}, font, 22);
  progress_ = qvd::Label(row, "Progress", {-30, -18}, {300, 26}, font, 20);
  qvd::Rect(row, "Shortcut", {130, 0}, {90, 50});
  qvd::Label(row->FindChild("Shortcut"), "Label", {0, 0}, {90, 40}, font, 18);
  shortcut_ = BindButton("Shortcut", "Quest_ShortCut", &TMBUIQuestViewDescElementLoader::OnClickShortCut);
  qvd::Rect(row, "FinishNow", {225, 0}, {90, 50});
  immediate_ =
      BindButton("FinishNow", "Quest_CompleteNow", &TMBUIQuestViewDescElementLoader::OnClickFinishNow);
  immediateGemCount_ = qvd::Label(row->FindChild("FinishNow"), "Cost", {0, 0}, {90, 40}, font, 20);
  ui::Image* done = qvd::Picture(row, "Complete", {180, 0}, {80, 50});
  window->SetQuestSprite(done, "Quest_Complete");
  complete_ = &done->object();
}

// Ties the row to one step: `guid` is the component's id in the server's records, `index` its
// place in the definition, counted from 0 and never negative. Both are kept, since Refresh and the
// two buttons work from them later.
void TMBUIQuestViewDescElementLoader::Set(int64_t guid, const TMBQuestItem* quest, int index) {
  componentId_ = guid;
  quest_ = quest;
  componentIndex_ = index;
  const TMBQuestComponent* step = quest && index < static_cast<int>(quest->Components().size())
                                      ? quest->Components()[static_cast<size_t>(index)].get()
                                      : nullptr;
  if (ui::Text* t = title_.get()) t->set_text(qvd::Markup(step ? step->Title().value_or("") : ""));
  if (TMBUIQuestViewDescLoader* w = owner_.get(); w && icon_ && step) {
    // Three fixed names have sprites of their own. Any other icon text is tried as an item id, and
    // a text that is not the id of a known item falls back to the money sprite.
    const std::string& kind = step->Icon();
    const char* region = kind == "joy"       ? "Quest_Reward_Fun"
                         : kind == "comfort" ? "Quest_Reward_Comf"
                         : kind == "health"  ? "Quest_Reward_Health"
                                             : nullptr;
    const std::optional<int32_t> item = region ? std::nullopt : base::ParseWhole<int32_t>(kind);
    if (item && world::Items().GetData(*item))
      w->SetQuestItemIcon(icon_.get(), *item);
    else
      w->SetQuestSprite(icon_.get(), region ? region : "Quest_Reward_Money");
  }
  TMBQuestContext* c = qvd::Context();
  MsgPtr<QuestComponent> record = c ? c->FindComponent(guid) : nullptr;
  Refresh(record.get());
}

// Brings the row in line with a server record. The id is compared first, so a record of another
// component cannot write into this row.
void TMBUIQuestViewDescElementLoader::Refresh(const QuestComponent* record) {
  if (!record || record->Qcguid() != componentId_) return;
  const bool done = record->Complete() == "Y";
  if (ui::Text* p = progress_.get()) p->set_text(ProgressText(quest_, componentIndex_, record));
  if (SceneObject* c = complete_.get()) c->SetActive(done);
  if (ui::Button* s = shortcut_.get()) s->object().SetActive(!done);
  if (ui::Button* f = immediate_.get()) f->object().SetActive(!done);
  // Both buttons are hidden by now, so neither the shortcut nor the price needs working out for a
  // finished step.
  if (done) return;
  const TMBQuestComponent* step = quest_ && componentIndex_ < static_cast<int>(quest_->Components().size())
                                      ? quest_->Components()[static_cast<size_t>(componentIndex_)].get()
                                      : nullptr;
  const bool hasShortcut = step && step->ShortCut() && step->ShortCut()->Type() != TMBShortCut::Types::None;
  TMBKilnUIMessageWindow::SetClickable(shortcut_.get(), hasShortcut);
  TMBQuestContext* c = qvd::Context();
  // A price of 0 means there is nothing to buy: the button stops taking clicks and the cost is
  // hidden.
  const int32_t price = c ? c->GetFinishNowComponentCash(componentId_) : 0;
  TMBKilnUIMessageWindow::SetClickable(immediate_.get(), price > 0);
  if (ui::Text* cost = immediateGemCount_.get()) {
    cost->set_text(std::to_string(price));
    cost->object().SetActive(price > 0);
  }
}

void TMBUIQuestViewDescElementLoader::OnClickShortCut() {
  // The shortcut leads away from the card; the card goes first.
  const TMBQuestComponent* step =
      quest_ && componentIndex_ >= 0 && componentIndex_ < static_cast<int>(quest_->Components().size())
          ? quest_->Components()[static_cast<size_t>(componentIndex_)].get()
          : nullptr;
  // The shortcut belongs to the quest's definition, not to the card, so it can still be used after
  // the close has been started below.
  const TMBShortCut* shortcut = step ? step->ShortCut() : nullptr;
  if (TMBUIQuestViewDescLoader* w = owner_.get()) w->OnClickClose();
  if (TMBUIShortCut* s = TMBUIShortCut::instance(); s && shortcut) s->Execute(*shortcut);
}

// Offers to finish the step for cash. The cash on hand is compared with the price first: with a
// price of 10, a player holding 9 gets the NotEnoughCash window, and one holding exactly 10 gets
// the FinishNow window.
void TMBUIQuestViewDescElementLoader::OnClickFinishNow() {
  const int64_t guid = componentId_;
  // The price is a function, not a number: it is asked for the test below and then handed to the
  // window, which can ask again while it is open. It and the action capture only the id, so they
  // do not depend on this row still being there when the player answers.
  auto price = [guid]() -> int32_t {
    TMBQuestContext* c = qvd::Context();
    return c ? c->GetFinishNowComponentCash(guid) : 0;
  };
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  if (!windows || !u) return;
  using Types = TMBControllerModalWindow::Types;
  if (u->MyInfo.Cash() < price()) {
    windows->EnqueueWindow(Types::NotEnoughCash, std::make_shared<TMBWindowData>());
    return;
  }
  std::function<int32_t()> provider = price;
  std::function<void()> action = [guid] {
    if (TMBQuestContext* c = qvd::Context()) c->ReqFinishNowComponent(guid);
  };
  windows->EnqueueWindow(Types::FinishNow, std::make_shared<TMBWindowData>(TMBWindowData{provider, action}));
}

// ---- the description card ----

TMBUIQuestViewDescLoader::TMBUIQuestViewDescLoader() {
  _identifier = "QuestView";
  dimension = {560, 720};
  AnswerMessage("OnOpen", &TMBUIQuestViewDescLoader::OnOpen);
}

TMBUIQuestViewDescLoader::TMBUIQuestViewDescLoader(const TMBUIQuestViewDescLoader& o)
    : engine::ComponentOf<TMBUIQuestViewDescLoader, TMBKilnUIMessageWindow>(o) {
  // Only the base is copied. This class's own members are not in the initialiser list, so they
  // start from their defaults instead of taking the values of `o`, and the answer to OnOpen is
  // registered for the copy itself.
  _identifier = "QuestView";
  AnswerMessage("OnOpen", &TMBUIQuestViewDescLoader::OnOpen);
}

float TMBUIQuestViewDescLoader::Now() const {
  return engine::Time::Current().time();
}

std::shared_ptr<engine::Sprite> TMBUIQuestViewDescLoader::GetSprite(const std::string& atlas,
                                                                    const std::string& name, bool sliced) {
  // The key leaves out `sliced`, so one sprite must be asked for with the same flag each time; the
  // first request decides. A null result is stored too, so a missing sprite is looked up once and
  // not on every refresh.
  const std::string key = atlas + "/" + name;
  auto it = questSprites_.find(key);
  if (it != questSprites_.end()) return it->second;
  auto sprite = NamedSprite(atlas, name, sliced);
  questSprites_.emplace(key, sprite);
  return sprite;
}

void TMBUIQuestViewDescLoader::SetQuestSprite(ui::Image* image, const std::string& name) {
  if (!image) return;
  // A fixed sprite in place of an item's icon: an icon still on its way is no longer wanted.
  TMBIconRoad::Drop(image);
  auto sprite = GetSprite(QuestAtlas, name, false);
  image->set_sprite(sprite);
  // An image without a sprite is switched off, so that no blank picture shows, and switched on
  // again when a later name is found.
  image->set_enabled(sprite != nullptr);
}

// An unknown item leaves the picture as it was. The icon may arrive later, which is why
// SetQuestSprite drops a pending one before it sets a fixed sprite.
void TMBUIQuestViewDescLoader::SetQuestItemIcon(ui::Image* image, int32_t itemId) {
  const TMBItemMetaDataBase* data = world::Items().GetData(itemId);
  if (!image || !data) return;
  SetAtlasIcon(image, TMBGlobalAtlasContainer::GetItemAtlasName(itemId), data->icon, false);
}

// Needs the quest's record as well as its finished components. Confirm asks this again before it
// sends the request, and a true answer also proves that the context exists.
bool TMBUIQuestViewDescLoader::CanConfirm() const {
  TMBQuestContext* c = qvd::Context();
  return quest_ && c && c->IsAllComponentsCompleted(qguid_);
}

// Builds all widgets inside the card of the base window, so the base's Awake has to run first.
// Without a card it stops early: nothing is built and no event is subscribed.
void TMBUIQuestViewDescLoader::Awake() {
  TMBKilnUIMessageWindow::Awake();
  instance_ = this;
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  // The motion fades the card and cuts its input through this group, so one is added when the card
  // has none.
  cardGroup_ = cardRect->object().GetComponent<ui::CanvasGroup>();
  if (!cardGroup_) cardGroup_ = cardRect->object().AddComponent<ui::CanvasGroup>();
  SceneObject* content = &qvd::Rect(&cardRect->object(), "QuestContent", {0, 0}, dimension)->object();
  const auto font = QuestFont();
  skillSlot_ = &qvd::Rect(content, "QuestPassiveSkills", {230, 310}, {60, 60})->object();
  SceneObject* guide = &qvd::Rect(content, "Guide", {0, 210}, {520, 180})->object();
  character_ = qvd::Picture(guide, "Portrait", {-180, 0}, {160, 160});
  // Remembers where the portrait is authored, (-180, 0). SetPortrait moves the picture and needs
  // this fixed point to start from each time.
  portraitOrigin_ = ui::RectTransform::Of(character_->object())->anchored_position();
  SceneObject* bubble = &qvd::Rect(guide, "QuestSpeechBubble", {80, 0}, {340, 150})->object();
  description_ = qvd::Label(bubble, "Description", {0, 0}, {320, 140}, font, 22);
  // The rows stand 100 apart, at heights 70, -30 and -130. Their number has to match the loop in
  // RefreshSteps and the index test in OnQuestUpdateComponent.
  for (int i = 0; i < 3; ++i) {
    SceneObject* step =
        &qvd::Rect(content, "QuestStep" + std::to_string(i + 1), {0, 70 - 100.0f * i}, {520, 90})->object();
    TMBKilnUI::Image(ui::RectTransform::Of(*step), GetSprite(QuestAtlas, "Quest_List", true),
                     engine::Color::white(), false);
    auto* row = step->AddComponent<TMBUIQuestViewDescElementLoader>();
    row->Build(this);
    elements_[static_cast<size_t>(i)] = row;
  }
  SceneObject* rewards = &qvd::Rect(content, "Rewards", {0, -240}, {520, 110})->object();
  TMBKilnUI::Image(ui::RectTransform::Of(*rewards), GetSprite(QuestAtlas, "Quest_RewardBox", true),
                   engine::Color::white(), false);
  // All slots start at x = 0; SetRewards spreads them when it knows how many are in use.
  for (int i = 0; i < 4; ++i) {
    SceneObject* slot = &qvd::Rect(rewards, "Reward" + std::to_string(i + 1), {0, 0}, {110, 100})->object();
    rewardIcons_[static_cast<size_t>(i)] = qvd::Picture(slot, "Icon", {0, 15}, {60, 60});
    rewardLabels_[static_cast<size_t>(i)] = qvd::Label(slot, "Value", {0, -35}, {110, 30}, font, 20);
  }
  remainTime_ = qvd::Rect(content, "RemainingTime", {0, -310}, {300, 40});
  SetQuestSprite(qvd::Picture(&remainTime_->object(), "Clock", {-120, 0}, {36, 36}), "Quest_Time");
  remainTimeLabel_ = qvd::Label(&remainTime_->object(), "Time", {20, 0}, {240, 36}, font, 20);
  content->FindChild("QuestPassiveSkills")->SetActive(false);
  if (TMBGlobalEventRouter* r = qvd::Router()) {
    // These last from Awake to OnDestroy, also while the card is disabled, which is why both
    // handlers test opened_ first.
    subscriptions_.On(r->evt_QuestComponents, this, &TMBUIQuestViewDescLoader::OnQuestComponents);
    subscriptions_.On(r->evt_QuestUpdateComponent, this, &TMBUIQuestViewDescLoader::OnQuestUpdateComponent);
  }
  contentBuilt_ = true;
}

void TMBUIQuestViewDescLoader::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown())
    if (qvd::Router()) {
      subscriptions_.Clear();
    }
  // Cleared only if it still points here: another card that has put itself in its place since then
  // must stay registered.
  if (instance_.get() == this) instance_.reset();
  questSprites_.clear();
  TMBKilnUIMessageWindow::OnDestroy();
}

// opened_ is set first, so that a Set coming from now on shows its quest at once. The quest is
// filled in before the base's OnEnable runs, so the window's title is in place by then.
void TMBUIQuestViewDescLoader::OnEnable() {
  opened_ = true;
  motion_.Open(cardGroup_.get(), Now());
  // An id of 0 means that no quest has been set yet; the card then stays unfilled until Set is
  // called.
  if (questId_ != 0) ShowQuest();
  TMBKilnUIMessageWindow::OnEnable();
  TMBQuestCardShown(object());
}

// However the card comes to be disabled, the events that undo those of OnEnable are sent from
// here, except while quitting.
void TMBUIQuestViewDescLoader::OnDisable() {
  opened_ = false;
  TMBKilnUIMessageWindow::OnDisable();
  NotifyQuestClosed();
}

void TMBUIQuestViewDescLoader::NotifyQuestClosed() {
  if (!quitting) TMBQuestCardGone(object());
}

void TMBUIQuestViewDescLoader::OnOpen() {
  // Asked again while it goes: it comes back.
  if (motion_.Closing()) motion_.Open(cardGroup_.get(), Now());
}

void TMBUIQuestViewDescLoader::Set(int32_t questId) {
  questId_ = questId;
  if (opened_) ShowQuest();
}

// Refills the whole card from questId_. The record and its id are fetched first because the later
// steps depend on them: RefreshSteps searches by qguid_, while RefreshTime and CanConfirm read
// quest_. The definition and the record can each be missing; the parts that need them then stay
// empty or hidden.
void TMBUIQuestViewDescLoader::ShowQuest() {
  const TMBQuestItem* item = qvd::Definition(questId_);
  TMBQuestContext* c = qvd::Context();
  qguid_ = c ? c->FindQGuid(questId_) : 0;
  quest_ = c ? c->FindQuestByQuestId(questId_) : nullptr;
  title = item ? TMBControllerQuest::ReplaceTitle(item->Title()) : "";
  SetMessage("");
  const TMBQuestView* view = item && !item->Views().empty() ? &item->Views().front() : nullptr;
  if (ui::Text* d = description_.get())
    d->set_text(view ? qvd::Markup(view->Description().value_or("")) : "");
  SetPortrait(item, view);
  RefreshSteps(item);
  SetRewards(item);
  // Only a quest with an expiry time shows the clock. This has to come before RefreshTime, which
  // skips a hidden clock.
  if (ui::RectTransform* rt = remainTime_.get()) rt->object().SetActive(quest_ && quest_->ExpireTime() > 0);
  RefreshTime();
  if (is_active_and_enabled()) RefreshInput();
}

// The quest's own cat for a cat view, at its native size; else the view's quest giver at its original
// size times 0.6, shrunk towards where it is authored.
void TMBUIQuestViewDescLoader::SetPortrait(const TMBQuestItem* item, const TMBQuestView* view) {
  ui::Image* portrait = character_.get();
  if (!portrait) return;
  auto* rect = ui::RectTransform::Of(portrait->object());
  // An earlier quest's giver may have left the picture shrunk and shifted. Starting again from the
  // authored place and full size keeps such changes from adding up.
  rect->set_anchored_position(portraitOrigin_);
  rect->transform().set_local_scale(engine::Vector3::one());
  if (view && item && view->Portrait() == TMBNpcProperty::Cat) {
    // The definition's CatHobby is matched against the catId of the cats in the container. Without
    // a match, or without table data for the matched cat, a fixed cat sprite is shown instead.
    const int32_t kind = item->CatHobby();
    TMBGameContextBinder* g = TMBGameContextBinder::Existing();
    TMBGlobalCatContainer* cats = g ? g->catContainer() : nullptr;
    const TMBCatProperty* owned = nullptr;
    if (cats)
      for (const auto& cat : cats->CatProperties())
        if (cat && cat->catId == kind) owned = cat.get();
    if (const TMBCatMetaData* meta = owned ? world::Items().GetCatData(owned->catId) : nullptr) {
      SetAtlasIcon(portrait, TMBGlobalAtlasContainer::GetItemAtlasName(meta->itemId), meta->icon, true);
      return;
    }
    TMBIconRoad::Drop(portrait);
    std::shared_ptr<engine::Sprite> unowned = GetSprite("TMB_Cat01", "Icon_Cat_N0001", false);
    portrait->set_sprite(unowned);
    portrait->set_enabled(unowned != nullptr);
    if (unowned) portrait->SetNativeSize();
    return;
  }
  const TMBNpcProperty* npc =
      view && TMBNpcInfo::instance ? TMBNpcInfo::instance->Get(view->Portrait()) : nullptr;
  // An item icon requested for an earlier quest could still arrive and cover the giver, so it is
  // dropped before the sprite is set.
  TMBIconRoad::Drop(portrait);
  std::shared_ptr<engine::Sprite> giver = npc ? GetSprite(npc->atlasPath, npc->spriteName, false) : nullptr;
  portrait->set_sprite(giver);
  portrait->set_enabled(giver != nullptr);
  if (!giver) return;
  TMBNativeAtlas::ApplyOriginalSpriteSize(portrait, "UI/Atlas/" + npc->atlasPath, npc->spriteName,
                                          portraitOrigin_, true);
  constexpr float kScale = 0.6f;
  rect->transform().set_local_scale({kScale, kScale, kScale});
  // Shrinks the shift along with the picture. Had the size step moved it from (-180, 0) to (-170,
  // 10), the shift of (10, 10) would become (6, 6) and the picture would stand at (-174, 6).
  rect->set_anchored_position(portraitOrigin_ + (rect->anchored_position() - portraitOrigin_) * kScale);
}

// The cats' quest skills, shown on the badge with what they add to the rewards' unadjusted sums.
void TMBUIQuestViewDescLoader::ShowSkillBadge(int32_t expSum, int32_t moneySum) {
  TMBGameContextBinder* g = TMBGameContextBinder::Existing();
  const TMBGlobalCatSkillContainer* skills = g ? g->catSkillContainer() : nullptr;
  SceneObject* slot = skillSlot_.get();
  if (!slot) return;
  // Without a fitting skill the slot is hidden, and the badge is not even created until it is
  // first needed; after that the same badge is used again.
  if (!skills || !skills->IsContainPassiveSkill(passiveTypes)) {
    slot->SetActive(false);
    return;
  }
  if (!skillIndicator_) skillIndicator_ = TMBUICatPassiveSkillIndicator::OnCanvas(slot);
  const std::vector<std::string> lines = TMBUICatPassiveSkillIndicator::SkillLines(
      *skills, passiveTypes, static_cast<float>(expSum), static_cast<float>(moneySum));
  slot->SetActive(true);
  if (TMBUICatPassiveSkillIndicator* badge = skillIndicator_.get()) badge->Set(&passiveTypes, &lines);
}

// Shows a row for each of the first three steps that has a component on the server and hides the
// others.
void TMBUIQuestViewDescLoader::RefreshSteps(const TMBQuestItem* item) {
  TMBQuestContext* c = qvd::Context();
  for (int i = 0; i < 3; ++i) {
    TMBUIQuestViewDescElementLoader* row = elements_[static_cast<size_t>(i)].get();
    if (!row) continue;
    // Rows count from 0 but the context counts steps from 1, so row 0 asks for step 1. Anything
    // without a positive id, including the -1 for a step that does not exist, hides its row.
    const int64_t guid =
        item && c && i < static_cast<int>(item->Components().size()) ? c->FindQCGuid(qguid_, i + 1) : -1;
    row->object().SetActive(guid > 0);
    if (guid > 0) row->Set(guid, item, i);
  }
}

void TMBUIQuestViewDescLoader::SetRewards(const TMBQuestItem* item) {
  const TMBQuestReward* reward = item ? item->Reward() : nullptr;
  // Stands in when there is no reward, so that the loop below still runs and hides all four slots.
  const std::vector<TMBQuestRewardElement> none;
  const auto& elements = reward ? reward->Elements() : none;
  // The card has four slots; further rewards are not shown.
  const int n = std::min(static_cast<int>(elements.size()), 4);
  TMBGameContextBinder* g = TMBGameContextBinder::Existing();
  const TMBGlobalCatSkillContainer* skills = g ? g->catSkillContainer() : nullptr;
  using T = TMBQuestRewardElement::Types;
  int32_t expSum = 0, moneySum = 0;
  for (int i = 0; i < 4; ++i) {
    ui::Image* icon = rewardIcons_[static_cast<size_t>(i)].get();
    ui::Text* label = rewardLabels_[static_cast<size_t>(i)].get();
    SceneObject* slot = label ? label->object().parent() : nullptr;
    if (!slot) continue;
    slot->SetActive(i < n);
    if (i >= n) continue;
    // Only x depends on how many slots are in use; the height stays as it was built.
    if (auto* r = ui::RectTransform::Of(*slot))
      r->set_anchored_position({TMBQuestRewardSlotX(i, n), r->anchored_position().y});
    const TMBQuestRewardElement& e = elements[static_cast<size_t>(i)];
    std::string shown = e.Value();
    if (e.Type() == T::GameMoney || e.Type() == T::Exp) {
      // The sums are taken before the skills change `v`, because the badge works out the skills'
      // share from the plain amounts. Two Exp rewards of 100 and 50 give an expSum of 150 whatever
      // the skills add, while the labels show the adjusted amounts.
      float v = base::ParseWhole<float>(e.Value()).value_or(0);
      (e.Type() == T::Exp ? expSum : moneySum) += TMBWhole32(v);
      if (skills) {
        skills->ApplySkillValue(PASSIVE_QUEST_ALL, v);
        skills->ApplySkillValue(PASSIVE_QUEST_ALL_PER, v);
      }
      shown = std::to_string(TMBWhole32(v));
    }
    switch (e.Type()) {
      case T::GameMoney:
        SetQuestSprite(icon, "Quest_Reward_Money");
        label->set_text(shown + TMBLocalization::Get("@CurrencyCode"));
        break;
      case T::Exp:
        SetQuestSprite(icon, "Tuto_Exp");
        label->set_text(TMBLocalization::Get("@ExpPoint") + " " + shown);
        break;
      case T::Item: {
        // For an item the value is its id, not an amount, so the label carries the item's name.
        const std::optional<int32_t> id = base::ParseWhole<int32_t>(shown);
        const TMBItemMetaDataBase* data = id ? world::Items().GetData(*id) : nullptr;
        if (data) SetQuestItemIcon(icon, *id);
        label->set_text(data ? data->name : "");
        break;
      }
      case T::Bell:
        SetQuestSprite(icon, "Bell");
        label->set_text(shown + TMBLocalization::Get("@BellCurrencyCode"));
        break;
      case T::Cash:
        icon->set_sprite(GetSprite("TMB_ProductIcon", "Gem", false));
        label->set_text(shown + TMBLocalization::Get("@CashCurrencyCode"));
        break;
      default:
        // A type without a picture here keeps its place in the row but shows neither icon nor
        // text.
        icon->set_enabled(false);
        label->set_text("");
    }
  }
  ShowSkillBadge(expSum, moneySum);
}

void TMBUIQuestViewDescLoader::RefreshTime() {
  // Set before the early return, so that a card without a clock is tried again once a second and
  // not on every frame.
  nextTimeRefresh_ = Now() + 1.0f;
  ui::RectTransform* rt = remainTime_.get();
  if (!rt || !rt->object().active_self() || !quest_) return;
  const int32_t left = state::CountdownSeconds(qvd::CoolTime(quest_->ExpireTime()));
  if (ui::Text* t = remainTimeLabel_.get())
    t->set_text(TMBGlobalUtil::MakeTimeString(left) + " " +
                TMBLocalization::Get("@WorkshopRemainTimePostfix"));
}

// The list can hold components of several quests. One that belongs to this quest is enough to
// rebuild all the rows, so the search stops there.
void TMBUIQuestViewDescLoader::OnQuestComponents(const std::vector<const QuestComponent*>& records) {
  if (!opened_) return;
  for (const QuestComponent* r : records)
    if (r && r->Qguid() == qguid_) {
      RefreshSteps(qvd::Definition(questId_));
      RefreshInput();
      return;
    }
}

void TMBUIQuestViewDescLoader::OnQuestUpdateComponent(const QuestComponent* record) {
  if (!opened_ || !record || record->Qguid() != qguid_) return;
  // The record's number counts from 1, so number 2 belongs to row 1. A number without a row still
  // reaches RefreshInput, because confirming depends on all of the quest's components.
  const int index = record->No() - 1;
  if (index >= 0 && index < 3)
    if (TMBUIQuestViewDescElementLoader* row = elements_[static_cast<size_t>(index)].get())
      row->Refresh(record);
  RefreshInput();
}

void TMBUIQuestViewDescLoader::Confirm() {
  TMBQuestContext* c = qvd::Context();
  // quest_ was fetched when the card was filled. Looking the quest up again shows whether it has
  // left the context while the card was open.
  MsgPtr<Quest> now = c ? c->FindQuestByQuestId(questId_) : nullptr;
  // An expiry time of 0 means no limit, so it must not be put through CoolTime. A quest that is
  // gone or has run out brings up the notice and closes the card without a request.
  if (!quest_ || !now || (quest_->ExpireTime() != 0 && qvd::CoolTime(quest_->ExpireTime()) <= 0)) {
    if (TMBGlobalEventRouter* r = qvd::Router())
      r->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                  TMBLocalization::Get("@QuestTimeExpired"), nullptr, false);
    OnClickClose();
    return;
  }
  // With steps still unfinished nothing is sent and the card stays open.
  if (!CanConfirm()) return;
  c->ReqCompleteQuest(qguid_);
  // The tutorial is told before the close starts, while the card it is handed is still fully
  // shown.
  if (TMBControllerTutorial* tutorial = TMBControllerTutorial::instance())
    tutorial->OnMessageDialogConfirmed(*this);
  OnClickClose();
}

// Only starts the motion, and only on an open card; the window itself is closed from Update.
void TMBUIQuestViewDescLoader::OnClickClose() {
  if (opened_) motion_.Close(cardGroup_.get(), Now());
}

// Moves the card first, then refreshes what it shows. A closing card returns early, so its input
// state is not switched on again during the fade.
void TMBUIQuestViewDescLoader::Update() {
  const float now = Now();
  switch (motion_.Step(Card(), cardGroup_.get(), now)) {
    case TMBQuestCardMotion::Phase::Closing:
      return;
    case TMBQuestCardMotion::Phase::Closed:
      object().SendMessage("OnClose");
      // The base is named on purpose: a plain OnClickClose would reach this class's own version,
      // which starts the motion over, and the window would never close.
      TMBKilnUIMessageWindow::OnClickClose();
      return;
    case TMBQuestCardMotion::Phase::Shown:
      break;
  }
  RefreshInput();
  if (now >= nextTimeRefresh_) RefreshTime();
}

// ---- the intro ----

void TMBUIQuestViewIntroLoader::Awake() {
  ui::RectTransform* canvas = TMBKilnUI::CreateModal("QuestIntroCanvas");
  canvas->object().SetParent(&object(), false);
  nativeCanvas_ = canvas->object().GetComponent<ui::Canvas>();
  SceneObject* root = &canvas->object();
  auto font = ui::Font::Default();
  // The size of zero is only a start; stretching makes the backdrop fill the canvas. It takes
  // touches, so that they do not reach what lies behind the intro.
  ui::RectTransform* dim = qvd::Rect(root, "Backdrop", {0, 0}, {0, 0});
  TMBKilnUI::Stretch(dim);
  TMBKilnUI::Image(dim, nullptr, {0, 0, 0, 0.5f}, true);
  // The speaker stands above the talk box; its portrait is placed within this stand by its kind.
  SceneObject* stand = &qvd::Rect(root, "CharacterStand", {0, -60}, {220, 220})->object();
  nativeCharacter_ = qvd::Picture(stand, "Portrait", {40, 0}, {220, 220});
  SceneObject* box = &qvd::Rect(root, "TalkBox", {0, -300}, {600, 260})->object();
  TMBKilnUI::Image(ui::RectTransform::Of(*box), nullptr, {1, 0.96f, 0.88f, 1}, true);
  // The animation sits on the talk box, above the description, where OnClickNext finds it by
  // searching the parents. It does not play by itself, so the first page appears without it.
  auto* notify = box->AddComponent<engine::Animation>();
  notify->set_play_automatically(false);
  notify->AddClip(NotifyClip, notifyClipName);
  nativeSpeaker_ = qvd::Label(box, "Speaker", {-180, 100}, {220, 40}, font, 24);
  nativeDescription_ = qvd::Label(box, "Description", {0, 0}, {540, 150}, font, 24);
  ui::RectTransform* next = qvd::Rect(box, "Next", {220, -95}, {120, 50});
  ui::Image* image = TMBKilnUI::Image(next, nullptr, {1, 0.8f, 0.7f, 1}, true);
  qvd::Label(&next->object(), "Label", {0, 0}, {120, 40}, font, 22)
      ->set_text(TMBLocalization::Get("@BtnText_Next"));
  engine::ObjectRef<TMBUIQuestViewIntroLoader> self(this);
  nativeNext_ = TMBKilnUI::Button(
      image,
      [self] {
        if (TMBUIQuestViewIntroLoader* s = self.get()) s->OnClickNext();
      },
      nullptr, nullptr);
  // An animation component that is already there keeps its own close behaviour; one added here
  // destroys the intro after closing.
  if (!object().GetComponent<TMBUIOpenCloseAnimation>())
    object().AddComponent<TMBUIOpenCloseAnimation>()->closeEvent =
        TMBUIOpenCloseAnimation::CloseEvent::DestroyAfterClose;
}

// Clears the screen before the intro takes over: the active modal window is asked to close and the
// full-screen window is closed, and only then does the intro begin its own modal state, which
// OnDisable ends.
void TMBUIQuestViewIntroLoader::OnEnable() {
  if (TMBControllerSound* sound = TMBControllerSound::instance()) sound->Play(std::string(ClickSound));
  if (TMBControllerModalWindow* modal = TMBControllerModalWindow::instance())
    if (SceneObject* w = modal->ActiveWindow()) w->SendMessage("OnClickClose");
  if (TMBControllerFullScreenWindow* full = TMBControllerFullScreenWindow::instance()) full->Close();
  if (ui::Button* n = nativeNext_.get()) n->set_interactable(true);
  TMBKilnUI::BeginModal(&object(), nativeCanvas_.get());
}

void TMBUIQuestViewIntroLoader::OnDisable() {
  TMBKilnUI::EndModal(&object());
}

void TMBUIQuestViewIntroLoader::OnDestroy() {
  portraitSprite_.reset();
}

// Starts at the first page and records the quest's id in a shared set under NewRemovedKey. The
// badge event fires only when Add answers true.
void TMBUIQuestViewIntroLoader::Set(int32_t questId) {
  questId_ = questId;
  currentPage_ = 0;
  SetPage(0);
  const std::string key = std::to_string(questId);
  if (TMBGlobalUtil::SharedStringSet::Add(NewRemovedKey, key))
    if (TMBGlobalEventRouter* r = qvd::Router()) r->evt_QuestBadgeUpdate.Fire();
}

// Opens at a chosen page and, unlike the version without a page, leaves the shared set and the
// badge alone.
void TMBUIQuestViewIntroLoader::Set(int32_t questId, int page) {
  questId_ = questId;
  currentPage_ = page;
  SetPage(page);
}

// Answers false and changes nothing for a page that does not exist, which is how OnClickNext
// notices the end. With three pages, Next on page 2 asks for page 3, gets false and closes. It
// does not store the page number; that is left to the caller.
bool TMBUIQuestViewIntroLoader::SetPage(int page) {
  const TMBQuestItem* item = qvd::Definition(questId_);
  if (!item || page < 0 || page >= static_cast<int>(item->IntroViews().size())) return false;
  const TMBQuestView& view = item->IntroViews()[static_cast<size_t>(page)];
  // A page whose speaker is not found keeps the name and portrait of the page before.
  if (const TMBNpcProperty* npc = TMBNpcInfo::instance ? TMBNpcInfo::instance->Get(view.Portrait()) : nullptr)
    SetNativePortrait(*npc);
  if (ui::Text* d = nativeDescription_.get())
    d->set_text(TMBKilnUI::ConvertColorMarkup(TMBGlobalUtil::WrapDefaultColorTag(
        TMBControllerQuest::ReplaceTitle(view.Description().value_or("")))));
  return true;
}

void TMBUIQuestViewIntroLoader::SetNativePortrait(const TMBNpcProperty& npc) {
  const std::string atlas = "UI/Atlas/" + npc.atlasPath;
  // Kept in a member as well as in the image; OnDestroy lets go of it.
  portraitSprite_ = TMBNativeAtlas::CreateSprite(atlas, npc.spriteName, false);
  if (ui::Text* s = nativeSpeaker_.get()) s->set_text(npc.name);
  ui::Image* c = nativeCharacter_.get();
  if (!c) return;
  c->set_sprite(portraitSprite_);
  c->set_enabled(portraitSprite_ != nullptr);
  // The mail man faces the other way, the pumpkin (and the rangers, who stand as it does) a little
  // smaller and lower; every other speaker stands a little right of the stand's middle.
  Vector2 at{40, 0};
  engine::Vector3 scale{1, 1, 1};
  switch (npc.Type) {
    case TMBNpcProperty::SMailMan00:
    case TMBNpcProperty::MailMan00:
      at = {0, 0};
      scale = {-1, 1, 1};
      break;
    case TMBNpcProperty::Pumpkin:
      at = {40, -10};
      scale = {0.9f, 0.9f, 1};
      break;
    default:
      break;
  }
  ui::RectTransform* r = ui::RectTransform::Of(c->object());
  r->set_anchored_position(at);
  c->transform().set_local_scale(scale);
  if (!portraitSprite_) return;
  TMBNativeAtlas::ApplyOriginalSpriteSize(c, atlas, npc.spriteName, at, true);
  // A trimmed margin moves the picture; turned or shrunk, it moves as the picture does.
  const Vector2 moved = r->anchored_position() - at;
  // With the pumpkin at (40, -10), a size step that moved it to (50, 10) gives a shift of (10,
  // 20), scaled to (9, 18), so it ends at (49, 8). For the mail man the x scale of -1 turns a
  // shift of 10 to the right into 10 to the left.
  r->set_anchored_position({at.x + moved.x * scale.x, at.y + moved.y * scale.y});
}

void TMBUIQuestViewIntroLoader::OnClickNext() {
  if (closing_) return;
  if (!SetPage(currentPage_ + 1)) {
    OnClickClose();
    return;
  }
  // Counted on only after the page has been shown, so currentPage_ always names a page that exists
  // after a turn.
  ++currentPage_;
  ui::Text* d = nativeDescription_.get();
  if (engine::Animation* a = d ? d->object().GetComponentInParent<engine::Animation>(true) : nullptr)
    if (a->HasClip(notifyClipName)) a->Play(notifyClipName);
}

void TMBUIQuestViewIntroLoader::OnClickClose() {
  if (closing_) return;
  // Set before the event fires, so a handler that leads back here, or another click on Next, stops
  // at the guard.
  closing_ = true;
  if (ui::Button* n = nativeNext_.get()) n->set_interactable(false);
  // The selection is announced before the close begins, while the intro and its quest id are
  // certain to be there.
  if (TMBGlobalEventRouter* r = qvd::Router()) r->evt_QuestSelect.Fire(questId_);
  TMBUIOpenCloseAnimation::Close(&object());
}

}  // namespace tmb
