// The reveal of one lucky box: the closed box (or, for the fortune box, its pocket) waits, shakes,
// opens with two turning lights, the reward grows out of it, and the count and the offer to open the
// same box again follow. A new result replaces the one shown at any time.

#include <algorithm>
#include <any>
#include <cmath>
#include <numbers>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/mail/lucky_box_windows.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/front/network.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;

namespace lucky_reveal_detail {

constexpr const char* kLuckyCatAtlas = "TMB_LuckyCat";
constexpr const char* kShakeSound = "Sounds/sfx/SFX_LuckyCat";

ui::Image* MakeImage(ui::RectTransform* parent, const std::string& name, Vector2 at, Vector2 size) {
  ui::RectTransform* r = TMBKilnUI::Rect(&parent->object(), name, at, size);
  ui::Image* image = TMBKilnUI::Image(r, nullptr, engine::Color::white(), false);
  image->set_enabled(false);
  return image;
}

void Place(ui::Graphic* g, Vector2 at) {
  if (g) ui::RectTransform::Of(g->object())->set_anchored_position(at);
}

void Alpha(ui::Graphic* g, float a) {
  if (!g) return;
  engine::Color c = g->color();
  c.a = a;
  g->set_color(c);
}

void Scale(ui::Graphic* g, float s) {
  if (g) g->object().transform().set_local_scale({s, s, s});
}

TMBCatProperty* WonCat(int32_t catId) {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  TMBGlobalCatContainer* cats = c ? c->catContainer() : nullptr;
  if (!cats) return nullptr;
  const auto& all = cats->CatProperties();
  // The newest record of the kind is the one the box brought.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (*it && (*it)->catId == catId) return it->get();
  return nullptr;
}

}  // namespace lucky_reveal_detail

namespace lrd = lucky_reveal_detail;

void TMBUIWindowLuckyBox::Awake() {
  TMBKilnUIMessageWindow::Awake();
  revealTitle = title;
  ui::RectTransform* card = Card();
  if (!card) return;
  rewardContent = TMBKilnUI::Rect(&card->object(), "RewardContent", {0, 30}, {460, 360});
  ui::RectTransform* content = rewardContent.get();
  backLight = lrd::MakeImage(content, "BackLight", {0, 40}, {360, 360});
  frontLight = lrd::MakeImage(content, "FrontLight", {0, 40}, {360, 360});
  boxBottom = lrd::MakeImage(content, "BoxBottom", {0, 0}, {200, 120});
  boxTop = lrd::MakeImage(content, "BoxTop", {0, 90}, {220, 110});
  pocket = lrd::MakeImage(content, "FortunePocket", {0, 40}, {220, 240});
  reward = lrd::MakeImage(content, "Reward", {0, 60}, {160, 160});
  boxTopOrigin = {0, 90};
  boxBottomOrigin = {0, 0};
  rewardNumber = TMBKilnUI::Rect(&content->object(), "RewardNumber", {0, -60}, {300, 60});
  description = TMBKilnUI::Text(TMBKilnUI::Rect(&content->object(), "Description", {0, -110}, {440, 40}),
                                MessageFont(), "", 24, messageColor, ui::TextAnchor::kMiddleCenter);
  inventoryHint = TMBKilnUI::Text(TMBKilnUI::Rect(&content->object(), "InventoryHint", {0, -150}, {440, 40}),
                                  MessageFont(), "", 20, messageColor, ui::TextAnchor::kMiddleCenter);
  TMBKilnUI::WrapLocalizedWords(inventoryHint.get(), 22);
  if (ui::Button* retry = CancelControl()) {
    retryPrice =
        TMBKilnUI::Text(TMBKilnUI::Rect(&retry->object(), "RetryPrice", {40, 0}, {80, 40}), MessageFont(), "",
                        22, engine::Color::white(), ui::TextAnchor::kMiddleCenter);
    TMBKilnUI::ApplyTextOutline(retryPrice.get(), engine::Color{0.2f, 0.1f, 0, 1}, 1.5f);
  }
  LoadArt(backLight.get(), lrd::kLuckyCatAtlas, "LuckyCat_Light2");
  LoadArt(frontLight.get(), lrd::kLuckyCatAtlas, "LuckyCat_Light");
  router = GlobalRouter();
  if (router)
    subscriptions_.On(router->evt_LuckyBoxRetryEffectRequested, this, &TMBUIWindowLuckyBox::Show)
        .On(router->evt_LuckyBoxTransactionEnded, this, &TMBUIWindowLuckyBox::OnTransactionEnded)
        .On(router->evt_ReconnectStarted, this, &TMBUIWindowLuckyBox::OnReconnectStarted);
}

void TMBUIWindowLuckyBox::OnReconnectStarted() {
  // A retry lost with the connection gets no answer: Retry may be pressed again once it is back.
  if (!retryRequested) return;
  retryRequested = false;
  if (ui::Button* b = CancelControl()) SetClickable(b, true);
}

void TMBUIWindowLuckyBox::OnTransactionEnded(const M_RpyGiveLuckyBox* reply) {
  // A retry the server refused brings no next result: Retry may be pressed again.
  if (!retryRequested || (reply && reply->Result() == M_RpyGiveLuckyBox::Types::Result::RESULT_SUCCESS))
    return;
  retryRequested = false;
  if (ui::Button* b = CancelControl()) SetClickable(b, true);
}

void TMBUIWindowLuckyBox::OnDestroy() {
  subscriptions_.Clear();
  router = nullptr;
  artwork.clear();
  TMBKilnUIMessageWindow::OnDestroy();
}

void TMBUIWindowLuckyBox::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  if (datas.empty()) return;
  if (const auto* p = std::any_cast<std::shared_ptr<TMBLuckyBoxEffectParam>>(&datas[0])) Show(*p);
}

void TMBUIWindowLuckyBox::LoadArt(ui::Image* image, const std::string& atlas, const std::string& name) {
  if (!image) return;
  image->set_sprite(nullptr);
  image->set_enabled(false);
  if (atlas.empty() || name.empty()) return;
  const std::string key = atlas + "/" + name;
  std::shared_ptr<engine::Sprite> sprite;
  if (auto it = artwork.find(key); it != artwork.end()) {
    sprite = it->second;
  } else {
    sprite = atlas == lrd::kLuckyCatAtlas ? NamedSprite(atlas, name, false)
                                          : TMBNativeAtlas::CreateIcon(atlas, name);
    if (sprite) artwork[key] = sprite;
  }
  image->set_sprite(sprite);
  image->set_enabled(sprite != nullptr);
}

void TMBUIWindowLuckyBox::Show(const std::shared_ptr<TMBLuckyBoxEffectParam>& record) {
  if (!record) return;
  StopRoutine("Reveal");
  ++generation;
  current = record;
  revealed = false;
  retryRequested = false;
  if (ui::Button* b = ConfirmControl()) b->object().SetActive(false);
  if (ui::Button* b = CancelControl()) b->object().SetActive(false);
  title = record->title;
  SetMessage("");
  if (ui::Text* d = description.get()) d->set_text(TMBLocalization::Get("@LuckyBoxDescription"));
  if (ui::Text* h = inventoryHint.get()) h->set_text("");
  if (ui::RectTransform* n = rewardNumber.get()) n->object().SetActive(false);
  shownDigits.clear();

  const bool fortune = record->boxid == FortuneBoxId;
  lrd::Place(boxTop.get(), boxTopOrigin);
  lrd::Place(boxBottom.get(), boxBottomOrigin);
  if (boxTop) boxTop->object().transform().set_local_rotation(engine::Quaternion::Euler(0, 0, 0));
  lrd::Alpha(boxTop.get(), 1);
  lrd::Alpha(boxBottom.get(), 1);
  for (ui::Image* half : {boxTop.get(), boxBottom.get()})
    if (half) half->object().SetActive(!fortune);
  if (pocket) pocket->object().SetActive(fortune);
  if (fortune) {
    LoadArt(pocket.get(), "TMB_LuckyBox1", "LuckyCat_Box12_0");
  } else {
    LoadArt(boxTop.get(), record->boxAtlas, record->boxSprite + "_1");
    LoadArt(boxBottom.get(), record->boxAtlas, record->boxSprite + "_2");
  }
  for (ui::Image* light : {frontLight.get(), backLight.get()}) {
    lrd::Scale(light, 0);
    if (light) light->object().SetActive(false);
  }
  if (reward) {
    reward->object().SetActive(false);
    switch (record->reward) {
      case TMBLuckyBoxReward::Bell:
        LoadArt(reward.get(), lrd::kLuckyCatAtlas, "LuckyCat_Bell");
        break;
      case TMBLuckyBoxReward::Cash:
        LoadArt(reward.get(), lrd::kLuckyCatAtlas, "LuckyCat_Gem");
        break;
      case TMBLuckyBoxReward::Money:
        LoadArt(reward.get(), lrd::kLuckyCatAtlas, "LuckyCat_Coin");
        break;
      default:
        SetAtlasIcon(reward.get(), TMBGlobalAtlasContainer::GetItemAtlasName(record->itemId),
                     record->itemIcon, true);
        break;
    }
  }
  StartRoutine("Reveal", Reveal(record, fortune, generation));
}

engine::Routine TMBUIWindowLuckyBox::Reveal(std::shared_ptr<TMBLuckyBoxEffectParam> record, bool fortune,
                                            int gen) {
  co_await engine::WaitSeconds{0.5f};
  if (TMBControllerSound* sound = TMBControllerSound::instance()) sound->Play(std::string(lrd::kShakeSound));
  co_await engine::WaitSeconds{fortune ? 1.0f : shakeSeconds};
  engine::Time& clock = engine::Time::Current();
  const double lightStartedAt = clock.unscaled_time();
  for (ui::Image* light : {frontLight.get(), backLight.get()})
    if (light) light->object().SetActive(light->sprite() != nullptr);
  if (reward) {
    lrd::Scale(reward.get(), 0);
    reward->object().SetActive(true);
  }
  const double textAt = clock.time_double() + TextDelay;
  double settleStart = -1;
  while (clock.time_double() < textAt) {
    const double t = clock.unscaled_time() - lightStartedAt;
    if (!fortune) {
      const float p = static_cast<float>(std::clamp(t / 0.2, 0.0, 1.0));
      lrd::Place(boxTop.get(), boxTopOrigin + Vector2{0, 100 * p});
      lrd::Place(boxBottom.get(), boxBottomOrigin - Vector2{0, 100 * p});
      const float a = std::clamp(static_cast<float>(std::cos(p * std::numbers::pi / 2)), 0.0f, 1.0f);
      lrd::Alpha(boxTop.get(), a);
      lrd::Alpha(boxBottom.get(), a);
    }
    double s;
    if (t < 0.15) {
      s = (1 - std::cos(t / 0.15 * std::numbers::pi / 2)) * 1.2;
    } else {
      if (settleStart < 0) settleStart = t;
      const double q = std::clamp((t - settleStart) / 0.05, 0.0, 1.0);
      s = 1.2 - 0.2 * std::clamp(1 - std::cos(q * std::numbers::pi / 2), 0.0, 1.0);
    }
    lrd::Scale(reward.get(), static_cast<float>(s));
    const float f = static_cast<float>(1 - std::cos(std::clamp(t / 0.2, 0.0, 1.0) * std::numbers::pi / 2));
    lrd::Scale(frontLight.get(), f);
    lrd::Scale(backLight.get(), f);
    co_await engine::WaitNextFrame{};
  }
  for (ui::Image* half : {boxTop.get(), boxBottom.get()})
    if (half) half->object().SetActive(false);
  lrd::Scale(reward.get(), 1);
  if (ui::Text* d = description.get()) d->set_text(ConvertMarkup(record->description));
  if (record->reward != TMBLuckyBoxReward::Cat) {
    ShowRewardNumber(record->rewardCount);
    if (record->reward == TMBLuckyBoxReward::Decoration || record->reward == TMBLuckyBoxReward::Item) {
      const bool catDeco = TMBGlobalItemMetaData::GetItemType(record->itemId) == ITEM_TYPE_CAT_DECO;
      if (ui::Text* h = inventoryHint.get())
        h->set_text(TMBLocalization::Get(catDeco ? "@LuckyBoxGoToCatDeco" : "@LuckyBoxGoToInven"));
    }
  }
  if (record->finishCB) record->finishCB();
  if (gen != generation || !object().active_in_hierarchy()) co_return;
  if (TMBControllerSound* sound = TMBControllerSound::instance())
    sound->Play(TMBControllerSound::ClipTypes::RewardCelebration01);
  title = revealTitle;
  SetMessage("");
  const bool cat = record->reward == TMBLuckyBoxReward::Cat;
  if (!cat) ShowRetryPrice(*record);
  SetSingleAction(cat);
  if (ui::Button* b = ConfirmControl()) b->object().SetActive(true);
  if (ui::Button* b = CancelControl()) {
    b->object().SetActive(!cat);
    SetClickable(b, true);
  }
  revealed = true;
  RefreshInput();
}

void TMBUIWindowLuckyBox::ShowRewardNumber(int32_t count) {
  ui::RectTransform* number = rewardNumber.get();
  if (!number) return;
  const std::string digits = std::to_string(std::max(0, count));
  shownDigits.clear();
  for (size_t i = 0; i < digits.size(); ++i) {
    if (rewardDigits.size() <= i) {
      ui::RectTransform* r = TMBKilnUI::Rect(&number->object(), "Digit" + std::to_string(i), {}, {28, 40});
      rewardDigits.emplace_back(TMBKilnUI::Image(r, nullptr, engine::Color::white(), false));
    }
    ui::Image* image = rewardDigits[i].get();
    const std::string name = std::string("LuckyCat_Num") + digits[i];
    LoadArt(image, lrd::kLuckyCatAtlas, name);
    lrd::Place(image, {rewardDigitSpacing * static_cast<float>(i), 0});
    image->object().SetActive(true);
    shownDigits.push_back(name);
  }
  for (size_t i = digits.size(); i < rewardDigits.size(); ++i)
    if (ui::Image* extra = rewardDigits[i].get()) extra->object().SetActive(false);
  // Centred under the reward whatever the number of digits.
  number->set_anchored_position({-rewardDigitSpacing * static_cast<float>(digits.size() - 1) * 0.5f, -60});
  number->object().SetActive(true);
}

void TMBUIWindowLuckyBox::ShowRetryPrice(const TMBLuckyBoxEffectParam& record) {
  int32_t price = record.bellCount;
  if (record.aType == TMBControllerLuckyBox_AssetType::Cash) price = record.cashCount;
  if (record.aType == TMBControllerLuckyBox_AssetType::Scissor) price = record.scissorCount;
  if (ui::Text* t = retryPrice.get()) t->set_text(std::to_string(price));
  if (ui::Button* b = CancelControl())
    if (ui::Text* caption = b->object().GetComponentInChildren<ui::Text>(true);
        caption && caption != retryPrice.get())
      caption->set_text(TMBLocalization::Get("@LuckyBoxBottomBtnRetry"));
}

void TMBUIWindowLuckyBox::Dismiss() {
  if (!revealed || retryRequested || !router) return;
  // The next result comes through Show; until then a second tap would buy twice.
  retryRequested = true;
  if (ui::Button* b = CancelControl()) SetClickable(b, false);
  router->evt_LuckyBoxOpenRetryRequested.Fire();
  // A retry the controller refused (the purse is short) leaves the window as it was.
  const auto* controller = object().runtime().FindObjectOfType<TMBControllerLuckyBox>();
  if (!controller || !controller->Waiting()) {
    retryRequested = false;
    if (ui::Button* b = CancelControl()) SetClickable(b, true);
  }
}

void TMBUIWindowLuckyBox::Confirm() {
  if (!revealed || !object().active_in_hierarchy() || !enabled()) return;
  if (current && current->reward == TMBLuckyBoxReward::Cat) {
    TMBGameContextBinder* c = TMBGameContextBinder::instance();
    TMBGlobalCatContainer* cats = c ? c->catContainer() : nullptr;
    if (TMBCatProperty* cat = lrd::WonCat(current->itemId); cat && cats) {
      if (cats->IsMaxCatCount()) {
        // The house is full: the cat waits in storage.
        TMBGlobalBinder* binder = TMBGlobalBinder::Existing();
        if (TMBNetwork* network = binder ? binder->Network() : nullptr) network->ReqInvenCat(cat->cuid);
        if (router)
          router->evt_NotifyPopupShow.Fire(
              TMBLocalization::Get("@GlobalPopupTitle"),
              TMBLocalizedFormat("@Collection_Message_Notice4", std::to_string(cats->MaxCatCount()),
                                 TMBGlobalUtil::EscapeMarkup(TMBGlobalUtil::AddKoreanEUNNEUN(cat->Name()))),
              nullptr, true);
      } else if (router) {
        router->evt_GetCatSucceeded.Fire(cat);
      }
    }
  }
  current.reset();
  TMBKilnUIMessageWindow::OnClickClose();
}

}  // namespace tmb
