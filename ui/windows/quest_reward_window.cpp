/*
 * Fills a reward popup from whatever the opener passes in. Awake builds the widgets once, with a
 * fixed row of hidden slots; Set hides that row again and picks a path by the type of the first
 * datum: a timed quest message goes to ShowTimedReward, anything readEntry accepts goes to
 * ShowQuestReward. Both paths write the description and then call Reward for each slot they use,
 * passing the total so the row can be centred. The positions recorded in Awake are the fixed
 * points that later moves are measured from.
 */
#include "ui/windows/quest_reward_window.h"

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/records.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "net/message.h"
#include "protocol/quest.tmb.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/window_services.h"

namespace tmb {

namespace {

namespace ui = engine::ui;
using RewardType = TMBUIWindowQuestReward::Types;

// No font is given here; Awake applies one to the speech, description and Title labels once they
// exist.
ui::Text* RewardLabel(engine::SceneObject* parent, const char* name, engine::Vector2 at, engine::Vector2 size,
                      float fontSize) {
  return TMBKilnUI::Text(TMBKilnUI::Rect(parent, name, at, size), nullptr, "", fontSize,
                         {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kMiddleCenter);
}

std::string Replaced(const std::string& text) {
  return TMBUIWindowQuestReward::replaceTitle(text);
}

// Gives nothing for a missing index or for a value that is not exactly an int32_t: any_cast does
// not convert, so an int64_t or a float counts as absent too.
std::optional<int32_t> IntAt(const TMBWindowData& data, size_t i) {
  if (i >= data.size()) return std::nullopt;
  if (const int32_t* v = std::any_cast<int32_t>(&data[i])) return *v;
  return std::nullopt;
}

}  // namespace

void TMBUIWindowQuestReward::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* cardRect = Card();
  // Without a card the widget references stay empty, which is why the methods below test them
  // before use.
  if (!cardRect) return;
  ui::RectTransform* content = TMBKilnUI::Rect(&cardRect->object(), "QuestRewardContent", {0, 0}, dimension);
  engine::SceneObject* c = &content->object();
  ui::RectTransform* giver =
      TMBKilnUI::Rect(c, "Character", {0, dimension.y * 0.5f + 40}, {dimension.x, 160});
  character = &giver->object();
  ui::RectTransform* face =
      TMBKilnUI::Rect(character.get(), "Portrait", {-dimension.x * 0.5f + 80, 0}, {140, 140});
  portrait = TMBKilnUI::Image(face, nullptr, engine::Color::white(), false);
  speech = RewardLabel(character.get(), "Speech", {60, 0}, {dimension.x - 200, 120}, 20);
  description = RewardLabel(c, "QuestDescription", {0, 60}, {dimension.x - 60, 60}, 22);
  elements = TMBKilnUI::Rect(c, "Elements", {0, -40}, {elementWidth * SlotCount, 120});
  // The slots all start at x 0, as Reward spreads them once it knows how many are in use. Reward
  // finds the children by the names "Icon", "Amount" and "Title", so the names here and there must
  // stay the same.
  for (int i = 0; i < SlotCount; ++i) {
    ui::RectTransform* slot =
        TMBKilnUI::Rect(&elements->object(), "Element" + std::to_string(i), {0, 0}, {elementWidth, 120});
    TMBKilnUI::Image(TMBKilnUI::Rect(&slot->object(), "Icon", {0, 15}, {80, 80}), nullptr,
                     engine::Color::white(), false);
    RewardLabel(&slot->object(), "Amount", {0, -30}, {elementWidth, 26}, 20);
    ui::Text* title = RewardLabel(&slot->object(), "Title", {0, -52}, {elementWidth, 24}, 18);
    TMBKilnUI::ApplyFont(title, MessageFont());
    slot->object().SetActive(false);
  }
  TMBKilnUI::ApplyFont(speech.get(), MessageFont());
  TMBKilnUI::ApplyFont(description.get(), MessageBodyFont());
  // Taken before any sprite or shift has been applied. ShowQuestReward and ShowCharacter place
  // things from these two values, so showing a second quest does not add its shift to the first.
  portraitPosition = face->anchored_position();
  dialogPosition = cardRect->anchored_position();
}

void TMBUIWindowQuestReward::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // Hidden before the early returns below, so data that cannot be shown, or fewer rewards than
  // last time, leaves no old slot visible.
  if (elements)
    for (engine::SceneObject* slot : elements->object().children()) slot->SetActive(false);
  if (datas.empty() || !datas[0].has_value()) return;
  // Matches only if the datum holds exactly this message pointer type; a null message shows no
  // rewards.
  if (const auto* timed = std::any_cast<MsgPtr<TimeQuest>>(&datas[0])) {
    if (!*timed) return;
    // After the message come money, experience and bells, in that order. A missing or mistyped
    // amount becomes 0, and ShowTimedReward gives no slot to a 0.
    ShowTimedReward((*timed)->Questid(), (*timed)->Catid(), IntAt(datas, 1).value_or(0),
                    IntAt(datas, 2).value_or(0), IntAt(datas, 3).value_or(0));
    return;
  }
  if (std::optional<TMBQuestRewardEntry> entry = readEntry(datas[0])) ShowQuestReward(*entry);
}

// The shift is set from dialogPosition rather than added to the current place, so repeated calls
// with the same value leave the card where it is.
void TMBUIWindowQuestReward::ShowCharacter(bool visible) {
  if (character) character->SetActive(visible);
  if (ui::RectTransform* cardRect = Card())
    cardRect->set_anchored_position(visible ? dialogPosition + engine::Vector2{0, -50} : dialogPosition);
}

// Title and name are put into the sentence first, then placeholders are replaced, then markup is
// converted over the whole. Text that must appear literally therefore has to be escaped by the
// caller, as ShowTimedReward does with the cat's name.
void TMBUIWindowQuestReward::SetDescription(const std::string& title, const std::string& name) {
  if (description)
    description->set_text(
        ConvertMarkup(Replaced(TMBLocalizedFormat("@QuestRewardPopUpDescription", title, name))));
}

void TMBUIWindowQuestReward::ShowQuestReward(const TMBQuestRewardEntry& entry) {
  const TMBNpcInfo* npcs = TMBNpcInfo::instance;
  const TMBNpcProperty* npc = npcs ? npcs->Get(static_cast<TMBNpcProperty::Types>(entry.portrait)) : nullptr;
  if (npc) {
    ShowCharacter(true);
    if (ui::Image* image = portrait.get()) {
      image->set_sprite(NamedSprite(npc->atlasPath, npc->spriteName, false));
      // With no such sprite the image is switched off and the sizing below is skipped.
      image->set_enabled(image->sprite() != nullptr);
      if (image->enabled()) {
        auto& rect = image->rect_transform();
        TMBNativeAtlas::ApplyOriginalSpriteSize(image, "UI/Atlas/" + npc->atlasPath, npc->spriteName,
                                                portraitPosition, true);
        // A scaled portrait keeps its sprite offset in proportion.
        const engine::Vector2 offset = rect.anchored_position() - portraitPosition;
        const engine::Vector3 scale = image->object().transform().local_scale();
        // For example, with a base of (-100, 0), a rect placed at (-90, 4) and a scale of 0.5, the
        // offset (10, 4) shrinks to (5, 2) and the portrait ends at (-95, 2).
        rect.set_anchored_position(portraitPosition +
                                   engine::Vector2{offset.x * scale.x, offset.y * scale.y});
      }
    }
    if (speech) speech->set_text(ConvertMarkup(Replaced(entry.description)));
  } else {
    // An unknown giver hides the portrait and speech, but the description still needs a name, so
    // this entry lends its own. If that is missing as well, the name is empty.
    npc = npcs ? npcs->Get(TMBNpcProperty::Popoki00) : nullptr;
    ShowCharacter(false);
  }
  constexpr int32_t kWeeklyAchievement = 5;
  const std::string title =
      entry.kind == kWeeklyAchievement ? weeklyTitle(entry.questId, entry.title) : entry.title;
  SetDescription(title, npc ? npc->name : std::string());

  // Held to the slots that exist: an entry with five elements shows its first three, and the row
  // is centred for three.
  const int count = std::min(static_cast<int>(entry.elements.size()),
                             elements ? static_cast<int>(elements->object().children().size()) : 0);
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  const TMBGlobalCatSkillContainer* skills = context ? context->catSkillContainer() : nullptr;
  for (int i = 0; i < count; ++i) {
    const TMBQuestRewardEntry::Element& e = entry.elements[static_cast<size_t>(i)];
    // The table's value may be any number, not one at all, or grow past 32 bits with the cats' bonus:
    // held to what 32 bits carry, as converting it would be undefined.
    int32_t value = TMBWhole32(e.value);
    const auto type = static_cast<RewardType>(e.type);
    // Money and experience alone take the bonus, because an item's value is its id and changing it
    // would show another item. The second call works on the result of the first; with no skill
    // container the table's value is shown.
    if (skills && (type == RewardType::GameMoney || type == RewardType::Exp)) {
      float v = static_cast<float>(value);
      skills->ApplySkillValue(PASSIVE_QUEST_ALL, v);
      skills->ApplySkillValue(PASSIVE_QUEST_ALL_PER, v);
      value = TMBWhole32(v);
    }
    Reward(type, value, i, count);
  }
}

// The amounts are shown as received, with no skill bonus added here.
void TMBUIWindowQuestReward::ShowTimedReward(int32_t questId, int32_t catId, int32_t money, int32_t exp,
                                             int32_t bell) {
  ShowCharacter(false);
  std::string title;
  if (std::optional<TMBQuestRewardEntry> entry = readEntry(TMBWindowServices::questItem(questId)))
    title = entry->title;
  std::string name;
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  // A cat that is not found leaves the name empty. The name is escaped because SetDescription
  // converts markup in the finished sentence.
  if (TMBGlobalCatContainer* cats = context ? context->catContainer() : nullptr)
    if (TMBCatPropertyPtr cat =
            cats->GetCatProperty([catId](const TMBCatProperty& p) { return p.catId == catId; }))
      name = TMBMarkup::Escape(cat->Name());
  SetDescription(title, name);
  // Counted before the first Reward call, since each slot's place depends on the total. With money
  // 500, experience 0 and bells 2 the count is 2: money takes index 0 and bells index 1, leaving
  // no gap for experience.
  const int count = (bell > 0) + (exp > 0) + (money > 0);
  int index = 0;
  if (exp >= 1) Reward(RewardType::Exp, exp, index++, count);
  if (money >= 1) Reward(RewardType::GameMoney, money, index++, count);
  if (bell > 0) Reward(RewardType::Bell, bell, index++, count);
}

void TMBUIWindowQuestReward::Reward(Types type, int32_t value, int index, int count) {
  if (!elements) return;
  const std::vector<engine::SceneObject*> slots = elements->object().children();
  // An index beyond the built slots is ignored.
  if (index < 0 || index >= static_cast<int>(slots.size())) return;
  engine::SceneObject* slot = slots[static_cast<size_t>(index)];
  auto* rect = slot->GetComponent<ui::RectTransform>();
  // Centres the row around x 0 and keeps the slot's height. At a width of 132, three slots stand
  // at -132, 0 and 132, two at -66 and 66, and a single one at 0.
  rect->set_anchored_position({(static_cast<float>(index) - static_cast<float>(count - 1) / 2) * elementWidth,
                               rect->anchored_position().y});
  slot->SetActive(true);
  auto* image = slot->FindChild("Icon")->GetComponent<ui::Image>();
  auto* amount = slot->FindChild("Amount")->GetComponent<ui::Text>();
  auto* title = slot->FindChild("Title")->GetComponent<ui::Text>();
  // Shared by the kinds whose icon lies in the TMB_Quest atlas. A missing sprite switches off the
  // icon alone; amount and title are still written.
  auto named = [&](const char* sprite, const char* key) {
    image->set_sprite(NamedSprite("TMB_Quest", sprite, false));
    image->set_enabled(image->sprite() != nullptr);
    if (image->enabled())
      TMBNativeAtlas::ApplyOriginalSpriteSize(image, "UI/Atlas/TMB_Quest", sprite,
                                              image->rect_transform().anchored_position(), true);
    amount->set_text(std::to_string(value));
    title->set_text(TMBLocalization::Get(key));
  };
  switch (type) {
    case Types::GameMoney:
      named("Quest_Reward_Money", "@GameMoney");
      break;
    case Types::Exp:
      named("Tuto_Exp", "@ExpPoint");
      break;
    case Types::Bell:
      named("Bell", "@Bell");
      break;
    case Types::Item: {
      // Here value is an item id, not a quantity, hence the fixed "x1" below. An id without a
      // table row gives an empty title and skips the padding step.
      const TMBItemMetaDataBase* item = TMBMetaDataBinder::instance().itemMetaData().GetData(value);
      SetItemIcon(image, item);
      if (item)
        TMBNativeAtlas::ApplyOriginalFixedSpritePadding(
            image, "UI/Atlas/Icon/" + TMBGlobalAtlasContainer::GetItemAtlasName(value), item->icon);
      amount->set_text("x1");
      title->set_text(item ? item->name : std::string());
      break;
    }
    case Types::Cash:
      SetAtlasIcon(image, "TMB_ProductIcon", "Gem", true);
      amount->set_text(std::to_string(value));
      title->set_text(TMBLocalization::Get("@CashCurrencyCode"));
      break;
    default:
      // ShowQuestReward casts the table's number to Types unchecked, so an unknown kind arrives
      // here and its slot, activated above, is hidden again.
      slot->SetActive(false);
      break;
  }
}

void TMBUIWindowQuestReward::OnClickClose() {
  // A press while the window is inactive or disabled neither closes it nor fires the event.
  if (!is_active_and_enabled()) return;
  TMBKilnUIMessageWindow::OnClickClose();
  if (TMBGlobalBinder* b = TMBGlobalBinder::Existing())
    if (TMBGlobalEventRouter* r = b->router()) r->evt_QuestRewardPopUpClose.Fire();
}

}  // namespace tmb
