/*
 * Builds and runs the card of a timed quest: the cat that asks, the wanted products, the rewards
 * and the time left. Awake lays out the fixed frame with empty slots. OnEnable fills it from
 * quest_, so the quest has to be set before the card is enabled. While the card is shown, Update
 * renews the clock text about once a second and inventory events renew the rows. Closing has two
 * steps: OnClickClose starts the closing motion, and Update hands over to the window framework
 * once that motion reports Closed. Null checks throughout let a card with no quest or a partly
 * built frame do nothing.
 */
#include "features/quests/daily_quest_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/popup_event_type.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_view_parts.h"
#include "features/quests/quest_view_windows.h"
#include "features/quests/shortcut.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/base/tables.h"
#include "world/house/camera_controller.h"
#include "world/house/cats.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

namespace daily_view_detail {

using namespace quest_view_parts;

// Null while no game context exists. ComputeRewards passes that null straight on to the reckoning,
// whereas ShowSkillBadge does its own lookup and leaves the badge hidden.
const TMBGlobalCatSkillContainer* Skills() {
  TMBGameContextBinder* g = TMBGameContextBinder::Existing();
  return g ? g->catSkillContainer() : nullptr;
}

// A reward worked out from the server's counts, held to what 32 bits carry.
int32_t Whole(float v) {
  return TMBWhole32(v);
}

}  // namespace daily_view_detail

namespace dvd = daily_view_detail;

std::vector<const TimeQuestItem*> TMBUIDailyQuestView::ShownItems(const TimeQuest& quest) {
  // The list is the server's: however long it comes, the card holds only so many rows.
  std::vector<const TimeQuestItem*> shown;
  // Null entries are skipped without using up a row, so a list of four with one null gives three
  // rows, provided MaxRows allows them. The pointers returned belong to the quest and must not
  // outlive it.
  for (const auto& wanted : quest.ItemList()) {
    if (shown.size() == MaxRows) break;
    if (wanted) shown.push_back(wanted.get());
  }
  return shown;
}

// Works over the quest's full list rather than ShownItems, so products beyond MaxRows still count
// towards the pay even though they have no row. Null entries are left out here as well.
TMBUIDailyQuestView::Rewards TMBUIDailyQuestView::ComputeRewards(const TimeQuest& quest) {
  std::vector<reckon::WantedProduct> wanted;
  for (const auto& w : quest.ItemList())
    if (w) wanted.push_back({world::Items().GetProductData(w->Itemid()), w->Cnt()});
  return reckon::DailyQuestPay(wanted, dvd::Skills());
}

// Rounds to the nearest second instead of cutting off, so 89.6 shows as 90. With 0.4 left the card
// shows 0 while Confirm, which tests the unrounded time, still accepts the quest.
int32_t TMBUIDailyQuestView::ShownSeconds(double secondsLeft) {
  // The time left comes of the server's expiry: one past 32-bit seconds is shown held to them.
  return TMBWhole32(std::nearbyint(secondsLeft));
}

TMBUIDailyQuestView::TMBUIDailyQuestView() {
  // Awake sizes QuestContent by this, and the fixed offsets there are laid out for it: measured
  // from the centre, the bottom edge is at -360 and the clock at -322 sits just above it.
  dimension = {560, 720};
}

// Of this class's own members only the shade and the quest are carried over. The references to
// built parts, the rows and the subscriptions start afresh, so a copy builds its own in Awake and
// does not point at the children of the card it was copied from.
TMBUIDailyQuestView::TMBUIDailyQuestView(const TMBUIDailyQuestView& o)
    : engine::ComponentOf<TMBUIDailyQuestView, TMBKilnUIMessageWindow>(o),
      worldShade(o.worldShade),
      quest_(o.quest_) {}

// The motion and the clock refresh both take their time from here, so their stored times can be
// compared with one another.
float TMBUIDailyQuestView::Now() const {
  return engine::Time::Current().time();
}

// The answer comes from the quest context by quest id, not from the marks on the rows. Without a
// quest or a context it is no.
bool TMBUIDailyQuestView::CanConfirm() const {
  TMBQuestContext* c = dvd::Context();
  return quest_ && c && c->IsTimeQuestCompleted(quest_->Questid());
}

void TMBUIDailyQuestView::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* cardRect = Card();
  // With no card nothing below is built or subscribed, and the references stay empty. The later
  // methods test them for that reason.
  if (!cardRect) return;
  cardGroup_ = cardRect->object().AddComponent<ui::CanvasGroup>();
  // The backdrop shades the world behind the card, drawn with the quest atlas's white.
  if (ui::Image* shade = worldShade.get(); shade && cardRect->object().parent()) {
    // The copy is placed beside the card, not inside it, and moved to first sibling so that it is
    // drawn before the card and therefore behind it. As a child of the card it would cover the
    // card's own background.
    SceneObject* copy = object().runtime().Instantiate(shade->object(), cardRect->object().parent());
    copy->set_name("WorldShade");
    copy->transform().SetAsFirstSibling();
    if (ui::Image* image = copy->GetComponent<ui::Image>()) {
      const std::shared_ptr<engine::Sprite> white = NamedSprite(QuestAtlas, "Quest_White", true);
      image->set_sprite(white);
      // Slicing needs a border in the sprite; without one the image keeps the type it was copied
      // with.
      if (white && white->HasBorder()) image->set_type(ui::ImageType::kSliced);
      worldShadeCopy_ = image;
      // If the atlas has no such sprite the shade is hidden, since an image without a sprite would
      // be drawn as a plain filled rectangle.
      copy->SetActive(white != nullptr);
    } else {
      copy->SetActive(false);
    }
  }
  SceneObject* content = &dvd::Rect(&cardRect->object(), "QuestContent", {0, 0}, dimension)->object();
  const auto font = messageFont;
  skillSlot_ = &dvd::Rect(content, "QuestPassiveSkills", {230, 310}, {60, 60})->object();
  // Stays hidden until ShowSkillBadge finds that a cat has one of the skills concerned.
  skillSlot_->SetActive(false);
  SceneObject* guide = &dvd::Rect(content, "Guide", {0, 210}, {520, 180})->object();
  dvd::Picture(guide, "CatSeat", {-180, -40}, {160, 60})
      ->set_sprite(NamedSprite(QuestAtlas, "Daily_CatSeat", false));
  portrait_ = dvd::Picture(guide, "Portrait", {-180, 10}, {140, 140});
  SceneObject* bubble = &dvd::Rect(guide, "QuestSpeechBubble", {80, 0}, {340, 150})->object();
  description_ = dvd::Label(bubble, "Description", {0, 0}, {320, 140}, font, 22);
  // The wanted products stand in a list below the cat that asks, three rows whole and the rest a scroll
  // away, clear of the rewards below it.
  requirements_ = dvd::Rect(content, "Requirements", {0, -30}, {520, RowHeight + 2 * RowStride});
  // A clear face, so that a finger drawn between the rows takes the list along.
  TMBKilnUI::Image(requirements_.get(), nullptr, engine::Color::clear(), true);
  requirementList_ = TMBKilnUI::VerticalList(requirements_.get());
  // The list above has limited room. Measured from centres, Guide ends at 210 - 90 = 120 and this
  // panel begins at -240 + 55 = -185, so the list, centred on -30, may be at most 300 high before
  // it runs into Guide. Check this when RowHeight or RowStride changes.
  rewardPanel_ = dvd::Rect(content, "Rewards", {0, -240}, {520, 110});
  TMBKilnUI::Image(rewardPanel_.get(), NamedSprite(QuestAtlas, "Quest_RewardBox", true),
                   engine::Color::white(), false);
  // ShowReward finds the slots by these names and their parts by "Icon" and "Value", so a name
  // changed here must be changed there too. All three start at x 0 and are spread out once the
  // rewards are known.
  for (const char* child : {"Experience", "Money", "Bells"}) {
    SceneObject* slot = &dvd::Rect(&rewardPanel_->object(), child, {0, 0}, {110, 100})->object();
    dvd::Picture(slot, "Icon", {0, 15}, {60, 60});
    dvd::Label(slot, "Value", {0, -35}, {110, 30}, font, 20);
  }
  SceneObject* clock = &dvd::Rect(content, "Clock", {-120, -322}, {36, 36})->object();
  TMBKilnUI::Image(ui::RectTransform::Of(*clock), NamedSprite(QuestAtlas, "Quest_Time", false),
                   engine::Color::white(), false);
  remainingTime_ = dvd::Label(content, "RemainingTime", {20, -322}, {260, 36}, font, 20);
  // Subscribed last, when the parts the handler writes to exist. The subscription lasts until
  // OnDestroy, through any time the card is disabled, which is why the handler checks opened_
  // itself.
  if (TMBGlobalEventRouter* r = dvd::Router())
    subscriptions_.On(r->evt_InventoryUpdated, this, &TMBUIDailyQuestView::OnInventoryUpdated);
}

void TMBUIDailyQuestView::OnDestroy() {
  // During shutdown, or once the router is gone, the event's owner may no longer be there, so the
  // subscriptions are left alone.
  if (!TMBGlobalBinder::IsShuttingDown())
    if (dvd::Router()) subscriptions_.Clear();
  // Another card may have been enabled since and have taken instance_ over; clearing it
  // unconditionally would lose that one.
  if (instance_.get() == this) instance_.reset();
  TMBKilnUIMessageWindow::OnDestroy();
}

void TMBUIDailyQuestView::OnEnable() {
  instance_ = this;
  opened_ = true;
  motion_.Open(cardGroup_.get(), Now());
  // The rows have to exist before RefreshRequirements can fill in their counts. On a later
  // enabling the first call returns at once and the other two bring the counts and the time up to
  // date.
  if (quest_) {
    BuildQuestContent();
    RefreshRequirements();
    RefreshTime();
  }
  TMBKilnUIMessageWindow::OnEnable();
  TMBQuestCardShown(object());
}

void TMBUIDailyQuestView::OnDisable() {
  // Cleared first, so that an inventory event or a close request arriving from here on is ignored.
  opened_ = false;
  TMBKilnUIMessageWindow::OnDisable();
  NotifyQuestClosed();
}

void TMBUIDailyQuestView::NotifyQuestClosed() {
  // Answers the TMBQuestCardShown of OnEnable. It is left out when the application quits, as the
  // objects that would be told may already be going down.
  if (!quitting) TMBQuestCardGone(object());
}

void TMBUIDailyQuestView::BuildQuestContent() {
  // Runs once per card: a second run would add the rows again on top of the first. The rows, the
  // rewards and the skill badge therefore stay those of the quest held at that moment, and giving
  // the card another quest later would not change them.
  if (contentBuilt_ || !quest_) return;
  contentBuilt_ = true;
  const TMBGlobalItemMetaData& items = world::Items();
  if (const TMBCatMetaData* cat = items.GetCatData(quest_->Catid()); cat && portrait_)
    SetAtlasIcon(portrait_.get(), TMBGlobalAtlasContainer::GetItemAtlasName(cat->itemId), cat->icon, false);
  if (ui::Text* d = description_.get())
    d->set_text(ConvertMarkup(TMBGlobalUtil::WrapDefaultColorTag(
        TMBMetaDataBinder::instance().catLinesMetaData().GetLines(quest_->Catid(), "quest_long"))));
  ui::ScrollRect* scroll = requirementList_.get();
  ui::RectTransform* listContent = scroll ? scroll->content() : nullptr;
  SceneObject* list = listContent ? &listContent->object() : nullptr;
  const std::vector<const TimeQuestItem*> shown = ShownItems(*quest_);
  // The list grows downwards from its top, as far as its rows reach and no less than its viewport.
  if (listContent && scroll->viewport()) {
    // The empty case is tested first because size() is unsigned and 0 - 1 would wrap to a huge
    // number. Five rows give RowHeight + 4 * RowStride, while none or one gives RowHeight, which
    // the next line raises to the viewport's height.
    const float rows = RowHeight + static_cast<float>(shown.empty() ? 0 : shown.size() - 1) * RowStride;
    listContent->set_size_delta({0, std::max(scroll->viewport()->size().y, rows)});
  }
  const auto font = messageFont;
  int i = 0;
  for (const TimeQuestItem* wanted : shown) {
    if (!list) break;
    // May be null for an id the tables do not know. The row is still made, with no icon, an empty
    // name and a shortcut that does nothing, so the count stays visible.
    const TMBItemMetaDataBase* data = items.GetData(wanted->Itemid());
    ui::RectTransform* rowRect =
        dvd::Rect(list, "Requirement" + std::to_string(i + 1), {0, 0}, {520, RowHeight});
    rowRect->set_anchors({0.5f, 1}, {0.5f, 1});
    // Measured from the top edge set by the anchors: the first row's centre lies half a RowHeight
    // down and each further one a RowStride lower, so the third is at RowHeight / 2 + 2 *
    // RowStride.
    rowRect->set_anchored_position({0, -(RowHeight * 0.5f + static_cast<float>(i) * RowStride)});
    SceneObject* row = &rowRect->object();
    TMBKilnUI::Image(ui::RectTransform::Of(*row), NamedSprite(QuestAtlas, "Daily_List", true),
                     engine::Color::white(), false);
    ui::Image* icon = dvd::Picture(row, "ItemIcon", {-210, 0}, {70, 70});
    if (data) SetAtlasIcon(icon, TMBGlobalAtlasContainer::GetItemAtlasName(data->itemId), data->icon, false);
    dvd::Label(row, "ItemName", {-60, 15}, {220, 30}, font, 22)->set_text(data ? data->name : "");
    RequirementRow r;
    r.itemId = wanted->Itemid();
    r.needed = wanted->Cnt();
    r.root = row;
    r.Progress = dvd::Label(row, "Progress", {-60, -20}, {220, 30}, font, 20);
    ui::RectTransform* shortcut = dvd::Rect(row, "Shortcut", {170, 0}, {120, 56});
    ui::Image* shortcutImage = TMBKilnUI::Image(
        shortcut, NamedSprite(QuestAtlas, "Quest_ShortCut_normal", false), engine::Color::white(), true);
    // Null for an item that is not a product as well as for an unknown one; OpenShortcut ignores
    // both.
    const auto* product = dynamic_cast<const TMBProductMetaData*>(data);
    // The button holds a reference instead of a bare this, so a click that comes after the view is
    // gone finds null and does nothing.
    engine::ObjectRef<TMBUIDailyQuestView> self(this);
    TMBKilnUI::Button(
        shortcutImage,
        [self, product] {
          if (TMBUIDailyQuestView* v = self.get()) v->OpenShortcut(product);
        },
        NamedSprite(QuestAtlas, "Quest_ShortCut_touch", false), nullptr);
    dvd::Label(&shortcut->object(), "Label", {0, 0}, {120, 40}, font, 20)
        ->set_text(TMBLocalization::Get("@DailyQuestShortcut"));
    r.Shortcut = &shortcut->object();
    // Shares the shortcut's place at x 170. RefreshRequirements shows one or the other, never
    // both.
    ui::Image* done = dvd::Picture(row, "Complete", {170, 0}, {80, 56});
    done->set_sprite(NamedSprite(QuestAtlas, "Quest_Complete_Daily", false));
    r.Complete = &done->object();
    rows_.push_back(std::move(r));
    ++i;
  }
  ShowRewards();
}

void TMBUIDailyQuestView::RefreshRequirements() {
  TMBGameContextBinder* g = TMBGameContextBinder::Existing();
  TMBGlobalInventory* inventory = g ? g->inventory() : nullptr;
  for (RequirementRow& r : rows_) {
    // An item the player does not hold gives null and reads as an uncoloured 0, not met. With 3
    // needed, 2 held reads 2/3 with the 2 in red and the shortcut showing; 3 held turns the number
    // blue and puts the completion mark in its place.
    const TMBInventoryItem* held = inventory ? inventory->GetItemUsingItemId(r.itemId) : nullptr;
    bool met = false;
    std::string owned = "0";
    if (held) {
      met = held->cnt >= r.needed;
      owned = TMBFormat("<color=#{0}>{1}</color>", met ? "00A0FF" : "E0153B", held->cnt);
    }
    if (ui::Text* p = r.Progress.get()) p->set_text(TMBFormat("{0}/{1}", owned, r.needed));
    if (SceneObject* s = r.Shortcut.get()) s->SetActive(!met);
    if (SceneObject* c = r.Complete.get()) c->SetActive(met);
  }
}

void TMBUIDailyQuestView::OnInventoryUpdated() {
  // A closing card keeps the counts it had. Confirming a quest can change the inventory, and
  // without this test the rows could turn back to unmet while the card is still leaving.
  if (!opened_ || motion_.Closing() || !quest_) return;
  RefreshRequirements();
  RefreshInput();
}

void TMBUIDailyQuestView::RefreshTime() {
  // Set before the early return, so a card without a quest or label also waits a second before the
  // next try instead of trying each frame.
  nextTimeRefresh_ = Now() + 1.0f;
  if (!quest_ || !remainingTime_) return;
  remainingTime_->set_text(TMBGlobalUtil::MakeTimeString(ShownSeconds(dvd::CoolTime(quest_->ExpireTime()))) +
                           " " + TMBLocalization::Get("@WorkshopRemainTimePostfix"));
}

void TMBUIDailyQuestView::ShowReward(const std::string& child, const std::string& sprite,
                                     const std::string& text, float x, bool shown) {
  SceneObject* slot = RewardSlot(child);
  if (!slot) return;
  slot->SetActive(shown);
  if (!shown) return;
  // Only x changes; the height given in Awake is kept.
  if (auto* r = ui::RectTransform::Of(*slot)) r->set_anchored_position({x, r->anchored_position().y});
  if (SceneObject* icon = slot->FindChild("Icon"))
    if (auto* image = icon->GetComponent<ui::Image>())
      image->set_sprite(NamedSprite(QuestAtlas, sprite, false));
  if (ui::Text* value = RewardValue(child)) value->set_text(text);
}

void TMBUIDailyQuestView::ShowRewards() {
  if (!quest_) return;
  const Rewards r = ComputeRewards(*quest_);
  // With bells the three slots stand at -120, 0 and 120. Without them the Bells slot is hidden and
  // the other two close up to -60 and 60, so the row stays centred either way.
  const bool bells = r.bells >= 1;
  ShowReward("Experience", "Tuto_Exp", TMBLocalization::Get("@ExpPoint") + " " + std::to_string(r.exp),
             bells ? -120 : -60, true);
  ShowReward("Money", "Quest_Reward_Money", std::to_string(r.money) + TMBLocalization::Get("@CurrencyCode"),
             bells ? 0 : 60, true);
  ShowReward("Bells", "Bell", std::to_string(r.bells) + TMBLocalization::Get("@BellCurrencyCode"), 120,
             bells);
  ShowSkillBadge(r);
}

// The cats' quest skills on the badge, each with what it adds to the products' experience and money.
void TMBUIDailyQuestView::ShowSkillBadge(const Rewards& r) {
  TMBGameContextBinder* g = TMBGameContextBinder::Existing();
  const TMBGlobalCatSkillContainer* skills = g ? g->catSkillContainer() : nullptr;
  SceneObject* slot = skillSlot_.get();
  if (!slot || !skills || !skills->IsContainPassiveSkill(passiveTypes)) return;
  // Made on first need and kept for later calls, so that indicators do not pile up in the slot.
  if (!skillIndicator_) skillIndicator_ = TMBUICatPassiveSkillIndicator::OnCanvas(slot);
  const std::vector<std::string> lines =
      TMBUICatPassiveSkillIndicator::SkillLines(*skills, passiveTypes, r.skillExp, r.skillMoney);
  slot->SetActive(true);
  if (TMBUICatPassiveSkillIndicator* badge = skillIndicator_.get()) badge->Set(&passiveTypes, &lines);
}

SceneObject* TMBUIDailyQuestView::RewardSlot(const std::string& child) const {
  // Null when Awake found no card, or when no slot has that name.
  return rewardPanel_ ? rewardPanel_->object().FindChild(child) : nullptr;
}

ui::Text* TMBUIDailyQuestView::RewardValue(const std::string& child) const {
  SceneObject* slot = RewardSlot(child);
  SceneObject* value = slot ? slot->FindChild("Value") : nullptr;
  return value ? value->GetComponent<ui::Text>() : nullptr;
}

void TMBUIDailyQuestView::OpenShortcut(const TMBProductMetaData* product) {
  // The way to where the product is made leads away from the card; the card goes first.
  if (!product) return;
  // This only starts the closing motion, so the shortcut below runs while the card is still
  // fading. The card closes even when there is no shortcut object to carry on.
  OnClickClose();
  TMBUIShortCut* shortcut = TMBUIShortCut::instance();
  if (!shortcut) return;
  // The bistro is no farm object in the house, so it has a shortcut type of its own. Other farms
  // are passed by id as text, so farm 4000003 is sent as "4000003".
  if (product->farm == BistroFarmId)
    shortcut->Execute(TMBShortCut::Types::Friend);
  else
    shortcut->Execute(TMBShortCut::Types::Obj, std::to_string(product->farm));
}

void TMBUIDailyQuestView::Confirm() {
  TMBGlobalEventRouter* r = dvd::Router();
  // The quest may run out while the card is open, so the expiry is tested again at the click. A
  // missing quest is treated like an expired one: a notice if there is a router, and the card
  // closes either way.
  if (!quest_ || dvd::CoolTime(quest_->ExpireTime()) <= 0) {
    if (r)
      r->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                  TMBLocalization::Get("@QuestTimeExpired"), nullptr, false);
    OnClickClose();
    return;
  }
  TMBCatAI* cat = nullptr;
  if (engine::Runtime* rt = engine::Runtime::Current())
    for (TMBCatAI* c : rt->FindObjectsOfType<TMBCatAI>())
      if (c && c->property && c->property->catId == quest_->Catid()) {
        // The first cat in the house with the quest's cat id is taken. cat stays null when there
        // is none or no runtime exists.
        cat = c;
        break;
      }
  // The feeding sounds once: a cat in the house that starts to eat sounds it itself.
  if (!cat || !cat->Feed())
    if (TMBControllerSound* sound = TMBControllerSound::instance())
      sound->Play(TMBControllerSound::ClipTypes::CatFeed);
  if (cat) {
    // The feeding's end asks for the completion.
    if (engine::Runtime* rt = engine::Runtime::Current())
      if (auto* camera = rt->FindObjectOfType<TMBControllerCamera>())
        camera->Focus(&cat->object().transform(), TMBControllerCamera::FocusTypes::Cat, true);
  } else if (r) {
    // No cat to feed here: the completion is asked for at once, with no feeding to watch.
    r->evt_ReqTimeQuestComplete.Fire(nullptr);
  }
  OnClickClose();
}

void TMBUIDailyQuestView::OnClickClose() {
  // Works only between OnEnable and OnDisable. The window itself stays until Update sees the
  // motion finished.
  if (opened_) motion_.Close(cardGroup_.get(), Now());
}

void TMBUIDailyQuestView::Update() {
  const float now = Now();
  // While closing, neither input nor clock is refreshed. Once closed, the base version is named
  // explicitly, because this class's own OnClickClose would only start the motion again and the
  // window would never go away.
  switch (motion_.Step(Card(), cardGroup_.get(), now)) {
    case TMBQuestCardMotion::Phase::Closing:
      return;
    case TMBQuestCardMotion::Phase::Closed:
      TMBKilnUIMessageWindow::OnClickClose();
      return;
    case TMBQuestCardMotion::Phase::Shown:
      break;
  }
  RefreshInput();
  if (quest_ && now >= nextTimeRefresh_) RefreshTime();
}

}  // namespace tmb
