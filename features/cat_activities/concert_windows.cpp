/*
 * Fills the windows that present a concert's rewards and sends the request that follows from the
 * group concert's offer. The Set of each reward window takes the server's reply out of the window
 * data, trims its lists and calls ShowConcert, which draws the speaking cat and the participants
 * and starts the Reveal routine. Reveal adds the reward cards one after another, with a pause that
 * Update cancels once the player presses. Awake has to come first, because the later steps only
 * fill the areas it builds and skip those that are not there. The amounts are reckoned for display
 * and change no total.
 */
#include "features/cat_activities/concert_windows.h"

#include <any>
#include <memory>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/input.h"
#include "engine/object_template.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "features/cat_activities/concert_shows.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {

namespace {

namespace ui = engine::ui;
using engine::SceneObject;

// Gives null while there is no game context, so callers test it: the reward windows then leave out
// the portrait and the participants, and the offer sends no request.
TMBGlobalCatContainer* RewardWindowCats() {
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  return c ? c->catContainer() : nullptr;
}

ui::Text* RewardWindowLabel(SceneObject* parent, const char* name, engine::Vector2 at, engine::Vector2 size,
                            float fontSize, const std::shared_ptr<ui::Font>& font) {
  ui::RectTransform* rect = TMBKilnUI::Rect(parent, name, at, size);
  return TMBKilnUI::Text(rect, font, "", fontSize, {0.306f, 0.047f, 0.047f, 1},
                         ui::TextAnchor::kMiddleCenter);
}

ui::Image* RewardWindowPicture(SceneObject* parent, const char* name, engine::Vector2 at,
                               engine::Vector2 size) {
  return TMBKilnUI::Image(TMBKilnUI::Rect(parent, name, at, size), nullptr, engine::Color::white(), false);
}

// The cast asks for exactly a shared_ptr to const T. Data holding another type, even a shared_ptr
// to non-const T, gives null instead of an exception, and the window then shows no concert.
template <class T>
std::shared_ptr<const T> RewardWindowReply(const TMBWindowData& data) {
  if (data.empty()) return nullptr;
  if (const auto* p = std::any_cast<std::shared_ptr<const T>>(&data[0])) return *p;
  return nullptr;
}

// Null means the kind has no shared picture. Reveal takes that as the sign to look for the item's
// own icon.
const char* RewardWindowSprite(TMBConcertRewardTable::rewardType type) {
  switch (type) {
    case TMBConcertRewardTable::exp:
      return "Exp";
    case TMBConcertRewardTable::money:
      return "Money";
    case TMBConcertRewardTable::bell:
      return "Bell";
    case TMBConcertRewardTable::cash:
      return "Gem";
    default:
      return nullptr;
  }
}

}  // namespace

// ---- the reward windows ----

void TMBKilnUIConcertRewardWindow::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* cardRect = Card();
  // Without a card none of the handles below is set. ShowConcert and Reveal test them before use,
  // so the window then stays without content.
  if (!cardRect) return;
  SceneObject* card = &cardRect->object();
  const auto font = MessageFont();
  ui::RectTransform* body =
      TMBKilnUI::Rect(card, IsGroup() ? "GroupConcertRewardBody" : "ConcertRewardBody", {0, 0}, dimension);
  SceneObject* b = &body->object();
  mainPortrait =
      RewardWindowPicture(b, "ConcertCat", {-dimension.x * 0.5f + 90, dimension.y * 0.5f - 120}, {120, 120});
  quote =
      RewardWindowLabel(b, "ConcertLine", {60, dimension.y * 0.5f - 120}, {dimension.x - 220, 100}, 20, font);
  TMBKilnUI::ApplyFont(quote.get(), font);
  // Five cards of 96 by two lines of 110 make an area of 480 by 220. Reveal measures its grid from
  // this size, so changing it moves the cards.
  rewards = TMBKilnUI::Rect(b, "ConcertRewards", {0, -40},
                            {RewardCardSize.x * RewardsPerRow, 2 * RewardCardSize.y});
  // Only the group window gets this row. ShowConcert reads an empty handle as the single concert
  // and makes no participant cards.
  if (IsGroup())
    participants = TMBKilnUI::Rect(b, "Participants", {0, dimension.y * 0.5f - 210}, {dimension.x - 60, 90});
  // On the window's canvas: the indicator takes its image slots.
  if (SceneObject* slot = engine::ObjectTemplate::Instantiate(SkillIndicatorTemplate, card, false)) {
    if (auto* r = ui::RectTransform::Of(*slot)) r->set_anchored_position({dimension.x * 0.5f - 60, 40});
    skillIndicator = slot->GetComponent<TMBUICatPassiveSkillIndicator>();
  }
}

void TMBKilnUIConcertRewardWindow::ShowConcert(const std::vector<int64_t>& catIds,
                                               const std::vector<int32_t>& rewardIds) {
  // The state of an earlier showing is cleared before anything is drawn, the skip flag included,
  // or a press made before would rob this reveal of its pauses.
  skipRevealDelay = false;
  speaking_ = 0;
  participantCats_.clear();
  shown_.clear();
  revealDone_ = false;
  TMBGlobalCatContainer* cats = RewardWindowCats();
  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  if (!catIds.empty()) {
    // A single concert passes one id, so the draw matters only for a group, where any of the cats
    // may be the one with the portrait and the line.
    speaking_ = catIds[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(catIds.size())))];
    if (TMBCatPropertyPtr record = cats ? cats->GetCatProperty(speaking_) : nullptr) {
      if (const TMBCatMetaData* kind = record->CatData(); kind && mainPortrait)
        SetAtlasIcon(mainPortrait.get(), TMBGlobalAtlasContainer::GetItemAtlasName(record->catId), kind->icon,
                     true);
      if (quote)
        quote->set_text(
            TMBKilnUI::ConvertColorMarkup(tables.catLinesMetaData().GetLines(record->catId, "concert")));
    }
    if (ui::RectTransform* row = participants.get()) {
      const float w = ParticipantCardSize.x;
      for (int64_t cguid : catIds) {
        // The speaking cat already has the large portrait, so it gets no card in the row.
        if (cguid == speaking_) continue;
        TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cguid) : nullptr;
        if (!record) continue;
        // Placed by the cards made so far, not by the loop's position, so a cat without a record
        // leaves no gap. With cards 90 wide the first centre lies 45 from the row's left edge and
        // the second 135.
        const float x =
            -row->size_delta().x * 0.5f + w * (static_cast<float>(participantCats_.size()) + 0.5f);
        SceneObject* cardObject =
            TMBKilnUI::Rect(row->object_ptr(), "ConcertRewardParticipant", {x, 0}, ParticipantCardSize)
                ->object_ptr();
        ui::Image* icon = RewardWindowPicture(cardObject, "CatIcon", {0, 0}, ParticipantCardSize);
        if (const TMBCatMetaData* kind = record->CatData())
          SetAtlasIcon(icon, TMBGlobalAtlasContainer::GetItemAtlasName(record->catId), kind->icon, true);
        participantCats_.push_back(cguid);
      }
    }
  }
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  TMBGlobalCatSkillContainer* skills = c ? c->catSkillContainer() : nullptr;
  if (TMBUICatPassiveSkillIndicator* indicator = skillIndicator.get()) {
    // The indicator appears only for a player who has a skill from RewardSkills. That list is a
    // static member, so the pointer handed to the indicator outlives this call.
    const bool owned = skills && skills->IsContainPassiveSkill(RewardSkills);
    indicator->object().SetActive(owned);
    if (owned) indicator->Set(&RewardSkills, nullptr);
  }
  // The count is that of the ids passed in, cats without a record included, and is held to at
  // least one so that an empty list still shows the amounts of one cat.
  StartRoutine("Reveal", Reveal(rewardIds, std::max<int32_t>(1, static_cast<int32_t>(catIds.size()))));
}

// The ids are taken by value because the routine goes on after ShowConcert has returned and the
// caller's list is gone.
engine::Routine TMBKilnUIConcertRewardWindow::Reveal(std::vector<int32_t> rewardIds, int32_t catCount) {
  const TMBGlobalConcertRewardTableMetaData& table = TMBMetaDataBinder::instance().concertRewardMetaData();
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  for (size_t i = 0; i < rewardIds.size(); ++i) {
    const TMBConcertRewardTable* row = table.GetRewardTable(rewardIds[i]);
    if (!row || !rewards) continue;  // its cell stays empty
    const float w = RewardCardSize.x, h = RewardCardSize.y;
    const auto col = static_cast<float>(i % RewardsPerRow), line = static_cast<float>(i / RewardsPerRow);
    const engine::Vector2 at{-rewards->size_delta().x * 0.5f + w * (col + 0.5f),
                             rewards->size_delta().y * 0.5f - h * (line + 0.5f)};
    SceneObject* cardObject =
        TMBKilnUI::Rect(rewards->object_ptr(), "ConcertReward" + std::to_string(i), at, RewardCardSize)
            ->object_ptr();
    ui::Image* icon = RewardWindowPicture(cardObject, "GiftIcon", {0, 12}, {80, 80});
    if (const char* sprite = RewardWindowSprite(row->reward_type)) {
      SetAtlasIcon(icon, "TMB_ProductIcon", sprite, true);
    } else if (row->reward_type == TMBConcertRewardTable::item) {
      if (const TMBItemMetaDataBase* item = items.GetData(row->itemId))
        SetAtlasIcon(icon, TMBGlobalAtlasContainer::GetItemAtlasName(row->itemId), item->icon, true);
    }
    // The same reckoning that the show offers for its rows, given the number of cats, so the
    // amount is not read from the reply.
    const int32_t amount = TMBConcertShow::RewardAmount(*row, catCount);
    ui::Text* count = RewardWindowLabel(cardObject, "GiftCount", {0, -42}, {w, 26}, 20, MessageFont());
    count->set_text(std::to_string(amount));
    shown_.emplace_back(rewardIds[i], amount);
    // The flag is read again after each card, so a press halfway ends the pauses to come, while
    // one already begun runs out. Thirty rewards take about three seconds when nobody presses.
    if (!skipRevealDelay) co_await engine::WaitSeconds{0.1f};
  }
  revealDone_ = true;
}

void TMBKilnUIConcertRewardWindow::Update() {
  TMBKilnUIMessageWindow::Update();
  // A finger that is still held down counts as well as a new press. The flag stays set until the
  // next ShowConcert.
  if (engine::Input::GetMouseButtonDown(0) || engine::Input::TouchCount() > 0) skipRevealDelay = true;
}

// Confirm leads here too, so both ways of leaving the window call ZoomOut before it closes.
void TMBKilnUIConcertRewardWindow::OnClickClose() {
  TMBGlobalUtil::ZoomOut();
  TMBKilnUIMessageWindow::OnClickClose();
}

void TMBUIWindowCatConcertReward::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  std::shared_ptr<const M_RpyConcertCat> reply = RewardWindowReply<M_RpyConcertCat>(datas);
  if (!reply) return;
  std::vector<int32_t> ids;
  for (int32_t id : reply->ConcertRewardIdList()) {
    // Only the first MaxRewards ids are kept, in the reply's order, which is also the order of the
    // grid.
    if (ids.size() == TMBConcertShow::MaxRewards) break;
    ids.push_back(id);
  }
  ShowConcert({reply->Cguid()}, ids);
}

void TMBUIWindowCatGroupConcertReward::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  std::shared_ptr<const M_RpyConcertCatAll> reply = RewardWindowReply<M_RpyConcertCatAll>(datas);
  if (!reply) return;
  std::vector<int32_t> ids;
  for (int32_t id : reply->ConcertRewardIdList()) {
    if (ids.size() == TMBConcertShow::MaxRewards) break;
    ids.push_back(id);
  }
  // Each cat that took part once, as the show counted them.
  std::vector<int64_t> cats;
  for (int64_t cguid : reply->CatsCguidList()) {
    // Repeats are dropped because the number of cats goes into the amounts: the ids 7, 7, 9 count
    // as two cats. The test stands before the limit, so a repeat never uses up a place.
    if (std::find(cats.begin(), cats.end(), cguid) != cats.end()) continue;
    if (cats.size() == TMBControllerConcertGroup::MaxParticipants) break;
    cats.push_back(cguid);
  }
  ShowConcert(cats, ids);
}

// ---- the group concert's offer ----

void TMBUIWindowConcertGroupAlert::Awake() {
  TMBKilnUIMessageWindow::Awake();
  if (ui::RectTransform* cardRect = Card()) {
    ui::Image* art = RewardWindowPicture(&cardRect->object(), "ConcertIllustration", {0, 40}, {300, 160});
    SetAtlasIcon(art, "TMB_PopUp3", "Concert_BigConcert", false);
  }
}

void TMBUIWindowConcertGroupAlert::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  SetMessage(TMBLocalization::Get("@Concert_GroupDescription"));
}

void TMBUIWindowConcertGroupAlert::Confirm() {
  // The ready cats are gathered at the press and not when the offer opened, so a cat that was
  // stored or became ready in between is counted as it is now.
  TMBGlobalCatContainer* cats = RewardWindowCats();
  std::vector<TMBCatPropertyPtr> ready;
  if (cats)
    ready =
        cats->GetCatProperties([](const TMBCatProperty& c) { return !c.isStored && c.IsConcertAvailable(); });
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (TMBNetwork* n = b ? b->Network() : nullptr) {
    if (static_cast<int32_t>(ready.size()) >= TMBControllerConcertGroup::MinConcertAvailableCatCount)
      n->ReqConcertCatAll(ready);
    else if (ready.size() == 1)
      n->ReqConcertCat(ready.front()->cuid);
  }
  // Closes in each case, also when no request went out, and does not wait for the reply.
  OnClickClose();
}

}  // namespace tmb
