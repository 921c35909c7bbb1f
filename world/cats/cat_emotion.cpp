/*
 * Decides what floats above a cat in the own house, an emotion icon or a speech balloon. Requests
 * arrive as router events and end in the two widgets that the cat's view holds. An icon outranks a
 * balloon: showing one closes the balloon, and a balloon is refused while an icon is up. Among
 * icons the higher emotion number wins. Nothing is remembered here about what is showing; the
 * checks ask the widgets themselves.
 */
#include "world/cats/cat_emotion.h"

#include <charconv>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/records.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "world/house/cats.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

// Null for a cat that is not live or has no view, so callers can test this result instead of the
// cat.
TMBUICatEmotion* CatBubble(TMBCatAI* cat) {
  TMBCatView* v = TMBCatAI::IsLive(cat) ? cat->catView.get() : nullptr;
  return v ? v->uiEmotion.get() : nullptr;
}

TMBUICatDialog* CatBalloon(TMBCatAI* cat) {
  TMBCatView* v = TMBCatAI::IsLive(cat) ? cat->catView.get() : nullptr;
  return v ? v->uiDialog.get() : nullptr;
}

// A table's passive value as a whole number; text that is not one counts as 0.
int64_t CatPassiveNumber(const std::optional<std::string>& text) {
  if (!text) return 0;
  int64_t v = 0;
  const char* b = text->data();
  // from_chars reads a leading number and stops at the first other character: "12" and "12x" both
  // give 12, while "x12", " 12" and a value beyond 64 bits give 0.
  const auto r = std::from_chars(b, b + text->size(), v);
  return r.ec == std::errc() ? v : 0;
}

}  // namespace

void TMBControllerEmotion::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  if (!_router) return;
  subscriptions_.On(_router->evt_CatEmotionShow, this, &TMBControllerEmotion::OnCatEmotionShow);
  subscriptions_.On(_router->evt_CatEmotionHide, this, &TMBControllerEmotion::OnCatEmotionHide);
  subscriptions_.On(_router->evt_CatDialogShow, this, &TMBControllerEmotion::OnCatDialogShow);
  subscriptions_.On(_router->evt_CatDialogHide, this, &TMBControllerEmotion::OnCatDialogHide);
  subscriptions_.On(_router->evt_CameraZoomStarted, this, &TMBControllerEmotion::OnCameraZoomStarted);
}

void TMBControllerEmotion::OnDestroy() {
  // Without a router, Awake subscribed to nothing, so there is nothing to clear.
  if (!_router || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
}

void TMBControllerEmotion::OnCatEmotionShow(TMBCatAI* cat, TMBCat_EmotionType type) {
  // The cast keeps the number, so the event's enum and TMBCat::EmotionType must give an emotion
  // the same value; the priority test in ShowEmotion relies on it too.
  ShowEmotion(cat, static_cast<TMBCat::EmotionType>(type));
}

void TMBControllerEmotion::ShowEmotion(TMBCatAI* cat, TMBCat::EmotionType type) {
  using E = TMBCat::EmotionType;
  if (!house::IsMyScene() || !TMBCatAI::IsLive(cat) || !cat->IsEmotionAvailable()) return;
  TMBUICatEmotion* bubble = CatBubble(cat);
  // The enum's number is the priority. With type 3 showing, a request for 3 or 2 is dropped and 4
  // replaces it. This comes before the balloon is closed, so a dropped request leaves the balloon
  // alone.
  if (bubble && bubble->IsShown() && static_cast<int>(bubble->emotionType) >= static_cast<int>(type)) return;
  if (TMBUICatDialog* balloon = CatBalloon(cat); balloon && balloon->IsShown()) balloon->Hide();
  if (!bubble) return;
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  switch (type) {
    case E::Concert:
      bubble->Show(type, "Concert_Icon", 1);
      break;
    case E::Workable:
      bubble->Show(type, "Emo_Empty", 1);
      break;
    case E::Unlock:
      bubble->Show(type, "Emo_NewHobby", 1);
      break;
    case E::Hobby:
      bubble->Show(type, "Emo_OnHobby", 1);
      break;
    case E::Reward:
      bubble->Show(type, "Emo_Exp", 1);
      break;
    case E::NewQuest:
      bubble->Show(type, "Emo_New", 1);
      break;
    case E::Interaction:
      switch (cat->interactionType) {
        case CAT_INTERACT_TYPE_HUNTING:
          bubble->Show(type, "Interaction_Icon2", 1);
          break;
        case CAT_INTERACT_TYPE_HIDE:
          bubble->Show(type, "Interaction_Icon3", 1);
          break;
        case CAT_INTERACT_TYPE_HUNGRY:
          // A feed with product data shows that product's icon from its item's atlas; an id
          // without any falls back to the general icon.
          if (const TMBProductMetaData* p = items.GetProductData(cat->interactionFeedId))
            bubble->Show(type, p->icon, 0.65f, {}, TMBGlobalAtlasContainer::GetItemAtlasName(p->itemId));
          else
            bubble->Show(type, "Interaction_Icon4", 1);
          break;
        case CAT_INTERACT_TYPE_THIRSTY:
          bubble->Show(type, "Interaction_Icon5", 1);
          break;
        case CAT_INTERACT_TYPE_DEFECATION:
          bubble->Show(type, "Interaction_Icon6", 1);
          break;
        default:
          bubble->Show(type, "", 1);
          break;
      }
      break;
    case E::DailyGift: {
      const TMBCatMetaData* kind = cat->property ? cat->property->CatData() : nullptr;
      // Null covers a cat without a record as well, which the property access below depends on.
      if (!kind) break;
      const int32_t level = cat->property->Level();
      struct Row {
        PassiveType type;
        const char* icon;
      };
      static const Row kRows[] = {{PASSIVE_HEART_DAILY, "Emo_Heart"},
                                  {PASSIVE_BELL_DAILY, "Emo_Bell"},
                                  {PASSIVE_GEM_DAILY, "Emo_Gem"},
                                  {PASSIVE_RANDOM_PRODUCT_DAILY, "Emo_Rudolf"}};
      // The first row that matches either passive wins, so row order counts before the choice
      // between them: a kind with a bell passive and a heart max-level passive shows the heart.
      // Without a match nothing new is shown.
      for (const Row& row : kRows) {
        if (kind->passiveType == row.type) {
          // The ordinary passive grows with the level: a value of "3" at level 4 shows "12". The
          // max-level one below shows its table text unmultiplied.
          bubble->Show(
              type, row.icon, 0.8f,
              std::to_string(TMBWhole32(static_cast<double>(CatPassiveNumber(kind->passiveValue)) * level)));
          return;
        }
        if (kind->passiveTypeMaxLevel == row.type) {
          bubble->Show(type, row.icon, 0.8f, kind->passiveValueMaxLevel.value_or(std::string()));
          return;
        }
      }
      break;
    }
    default:
      break;
  }
}

void TMBControllerEmotion::OnCatEmotionHide(TMBCatAI* cat) {
  if (TMBUICatEmotion* bubble = CatBubble(cat)) bubble->Hide();
}

void TMBControllerEmotion::OnCatDialogShow(TMBCatAI* cat, const std::string& text, float seconds) {
  if (!house::IsMyScene() || !TMBCatAI::IsLive(cat) || !cat->IsDialogAvailable()) return;
  if (TMBUICatEmotion* bubble = CatBubble(cat); bubble && bubble->IsShown()) return;
  TMBUICatDialog* balloon = CatBalloon(cat);
  // A balloon already up is kept, and the new text is dropped, not queued.
  if (balloon && !balloon->IsShown()) balloon->Show(cat->ViewObject(), text, seconds);
}

void TMBControllerEmotion::OnCatDialogHide(TMBCatAI* cat) {
  if (TMBUICatDialog* balloon = CatBalloon(cat)) balloon->Hide();
}

void TMBControllerEmotion::OnCameraZoomStarted() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  if (!cats) return;
  // Only balloons close when a zoom starts; emotion icons stay up.
  for (TMBCatAI* cat : cats->Cats())
    if (TMBUICatDialog* balloon = CatBalloon(cat); balloon && balloon->IsShown()) balloon->Hide();
}

}  // namespace tmb
