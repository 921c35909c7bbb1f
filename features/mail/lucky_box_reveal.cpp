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
#include "ui/windows/framework/icon_road.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;

namespace lucky_reveal_detail {

// LoadArt also tests for this name: a picture of this atlas is looked up on the spot, while one of
// another atlas that is not yet in `artwork` goes by the icon road.
constexpr const char* kLuckyCatAtlas = "TMB_LuckyCat";
constexpr const char* kShakeSound = "Sounds/sfx/SFX_LuckyCat";

// The image starts disabled and without a sprite. LoadArt enables it when a sprite is found, so a
// missing picture draws nothing.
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

// Returns a plain pointer into the container, which keeps ownership. It is null when there is no
// container or no cat of that kind, and the caller has to allow for both.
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
  // The title the base class set up is kept here because Show replaces it with the box's name;
  // Reveal puts it back when the reward is out.
  revealTitle = title;
  ui::RectTransform* card = Card();
  if (!card) return;
  rewardContent = TMBKilnUI::Rect(&card->object(), "RewardContent", {0, 30}, {460, 360});
  ui::RectTransform* content = rewardContent.get();
  // The order of creation is the order of drawing: lights at the back, then the two halves and the
  // pocket, and the reward over them all.
  backLight = lrd::MakeImage(content, "BackLight", {0, 40}, {360, 360});
  frontLight = lrd::MakeImage(content, "FrontLight", {0, 40}, {360, 360});
  boxBottom = lrd::MakeImage(content, "BoxBottom", {0, 0}, {200, 120});
  boxTop = lrd::MakeImage(content, "BoxTop", {0, 90}, {220, 110});
  pocket = lrd::MakeImage(content, "FortunePocket", {0, 40}, {220, 240});
  reward = lrd::MakeImage(content, "Reward", {0, 60}, {160, 160});
  // These repeat the positions given to boxTop and boxBottom above. Show returns the halves to
  // them and Reveal moves the halves away from them, so a changed position must be changed in both
  // places.
  boxTopOrigin = {0, 90};
  boxBottomOrigin = {0, 0};
  // One parent holds the "x" and the digits, so centring and the rise at the end move the whole
  // number together.
  rewardNumber = TMBKilnUI::Rect(&content->object(), "RewardNumber", {0, -60}, {300, 60});
  // The number reads as "x" and its digits, the first digit one spacing right of the "x".
  numberMultiplier = lrd::MakeImage(rewardNumber.get(), "Multiplier", {0, 0}, {28, 40});
  numberDigit = lrd::MakeImage(rewardNumber.get(), "Digit0", {rewardDigitSpacing, 0}, {28, 40});
  description = TMBKilnUI::Text(TMBKilnUI::Rect(&content->object(), "Description", {0, -110}, {440, 40}),
                                MessageFont(), "", 24, messageColor, ui::TextAnchor::kMiddleCenter);
  inventoryHint = TMBKilnUI::Text(TMBKilnUI::Rect(&content->object(), "InventoryHint", {0, -150}, {440, 40}),
                                  MessageFont(), "", 20, messageColor, ui::TextAnchor::kMiddleCenter);
  TMBKilnUI::WrapLocalizedWords(inventoryHint.get(), 22);
  LoadArt(backLight.get(), lrd::kLuckyCatAtlas, "LuckyCat_Light2");
  LoadArt(frontLight.get(), lrd::kLuckyCatAtlas, "LuckyCat_Light");
  LoadArt(numberMultiplier.get(), lrd::kLuckyCatAtlas, "LuckyCat_NumX");
  // Read before the first Show, which scales both lights to 0. StepLights multiplies these values
  // by its growth, so reading them later would leave the lights at nothing.
  if (frontLight) frontLightScale = frontLight->transform().local_scale();
  if (backLight) backLightScale = backLight->transform().local_scale();
  numberOrigin = rewardNumber->anchored_position();
  digitOrigin = ui::RectTransform::Of(numberDigit->object())->anchored_position();
  // The digit built above is the first entry and also the pattern that ShowRewardNumber copies
  // when a number needs more digits.
  rewardDigits.clear();
  rewardDigits.emplace_back(numberDigit.get());
  BuildRetryContent();
  router = GlobalRouter();
  // The first result reaches the window through Set. The result of a retry comes by this event
  // straight to Show, so the open window is used again.
  if (router)
    subscriptions_.On(router->evt_LuckyBoxRetryEffectRequested, this, &TMBUIWindowLuckyBox::Show)
        .On(router->evt_LuckyBoxTransactionEnded, this, &TMBUIWindowLuckyBox::OnTransactionEnded)
        .On(router->evt_ReconnectStarted, this, &TMBUIWindowLuckyBox::OnReconnectStarted);
}

// Turns the message window's cancel button into the button that opens the same box again. Without
// such a button nothing is built and the retry parts stay null, which is why ShowRetryPrice checks
// each one before use.
void TMBUIWindowLuckyBox::BuildRetryContent() {
  ui::Button* retry = CancelControl();
  if (!retry) return;
  // The retry button's own look is the standard art, for bells and scissors.
  standardRetryArt = retry->image();
  // Kept because ShowRetryPrice gives the button other sprites and another transition for gems,
  // and needs these to restore the usual look for bells and scissors.
  standardRetrySprites = retry->sprite_state();
  standardRetryTransition = retry->transition();
  // Looked up before the price texts are made under the same button, so the text found cannot be
  // one of them.
  if (ui::Text* caption = retry->object().GetComponentInChildren<ui::Text>(true)) retryCaption = caption;
  const Vector2 size = ui::RectTransform::Of(retry->object())->size_delta();
  retryContent = TMBKilnUI::Rect(&retry->object(), "RetryContent", {0, 0}, size);
  SceneObject* content = &retryContent->object();
  // The gem art covers the whole button, behind the caption and the price.
  retryGemArt = lrd::MakeImage(retryContent.get(), "GemArt", {0, 0}, size);
  retryGemArt->transform().SetAsFirstSibling();
  retryCaptionSlot = TMBKilnUI::Rect(content, "CaptionSlot", {-30, 0}, {110, 40});
  if (ui::Text* caption = retryCaption.get()) {
    caption->object().SetParent(&retryCaptionSlot->object(), false);
    TMBKilnUI::Stretch(ui::RectTransform::Of(caption->object()));
  }
  // The two marks share one place, and so do the three prices below. ShowRetryPrice turns on the
  // set of a single currency, so they do not cover one another.
  retryBellMark = lrd::MakeImage(retryContent.get(), "BellMark", {34, 0}, {28, 28});
  retryScissorMark = lrd::MakeImage(retryContent.get(), "ScissorMark", {34, 0}, {28, 28});
  auto price = [this, content](const char* name, const engine::Color& outline) {
    ui::Text* t = TMBKilnUI::Text(TMBKilnUI::Rect(content, name, {62, 0}, {60, 40}), MessageFont(), "", 22,
                                  engine::Color::white(), ui::TextAnchor::kMiddleCenter);
    TMBKilnUI::ApplyTextOutline(t, outline, retryPriceOutlineWidth);
    return t;
  };
  retryGemPrice = price("GemPrice", retryGemPriceOutline);
  retryBellPrice = price("BellPrice", retryItemPriceOutline);
  retryScissorPrice = price("ScissorPrice", retryItemPriceOutline);
  LoadArt(retryGemArt.get(), lrd::kLuckyCatAtlas, "PopUp_Btn03_normal");
  gemRetrySprites.highlighted_sprite = NamedSprite(lrd::kLuckyCatAtlas, "PopUp_Btn03_touch", false);
  gemRetrySprites.pressed_sprite = gemRetrySprites.highlighted_sprite;
  gemRetrySprites.disabled_sprite = NamedSprite(lrd::kLuckyCatAtlas, "PopUp_Btn03_disable", false);
  LoadArt(retryBellMark.get(), lrd::kLuckyCatAtlas, "LuckyCat_Bell_Btn2");
  LoadArt(retryScissorMark.get(), lrd::kLuckyCatAtlas, "LuckyCat_Scissors");
  // Everything tied to a currency stays hidden until ShowRetryPrice knows how the box was paid
  // for.
  for (ui::Image* part : {retryGemArt.get(), retryBellMark.get(), retryScissorMark.get()})
    part->object().SetActive(false);
  for (ui::Text* part : {retryGemPrice.get(), retryBellPrice.get(), retryScissorPrice.get()})
    part->object().SetActive(false);
}

void TMBUIWindowLuckyBox::OnReconnectStarted() {
  // A retry lost with the connection gets no answer: Retry may be pressed again once it is back.
  if (!retryRequested) return;
  // The controller drops its own wait on the same event. Both have to: with this flag left set,
  // Dismiss returns at once; with the controller still waiting, it ignores the request and the
  // button locks again.
  retryRequested = false;
  if (ui::Button* b = CancelControl()) SetClickable(b, true);
}

// A null reply counts as a refusal. After a success the flag is left as it is, and Show clears it
// when the next result arrives.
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
  // The first entry must hold exactly a shared_ptr to a non-const TMBLuckyBoxEffectParam. For any
  // other type the cast gives null and no reveal starts.
  if (const auto* p = std::any_cast<std::shared_ptr<TMBLuckyBoxEffectParam>>(&datas[0])) Show(*p);
}

// Clears the image first, so the picture of the previous result is not seen while a new one is on
// its way. An empty atlas or name leaves it blank.
void TMBUIWindowLuckyBox::LoadArt(ui::Image* image, const std::string& atlas, const std::string& name) {
  if (!image) return;
  image->set_sprite(nullptr);
  image->set_enabled(false);
  if (atlas.empty() || name.empty()) return;
  const std::string key = atlas + "/" + name;
  std::shared_ptr<engine::Sprite> sprite;
  if (auto it = artwork.find(key); it != artwork.end()) {
    sprite = it->second;
  } else if (atlas == lrd::kLuckyCatAtlas) {
    sprite = NamedSprite(atlas, name, false);
    // A sprite that was not found is not stored, so the next call looks for it again.
    if (sprite) artwork[key] = sprite;
  } else {
    // The item icon atlases: the resources, else (the bundle road) the atlas's bundle; an answer for a
    // result the window has moved on from finds a newer request of the image and is dropped.
    engine::ObjectRef<TMBUIWindowLuckyBox> self(this);
    // The answer may come after the window is gone, so the callback holds an ObjectRef and checks
    // it instead of capturing `this`. The stored sprite lets a later result with the same icon
    // skip the request.
    TMBIconRoad::Show(
        image, atlas, name,
        TMBIconRoad::Shown{false, std::nullopt, [self, key](ui::Image*, const TMBIconRoad::SpritePtr& s) {
                             if (TMBUIWindowLuckyBox* w = self.get(); w && s) w->artwork[key] = s;
                           }});
    return;
  }
  // The reward image may still have an icon request open from the last result. It is dropped
  // first, so that a late answer does not replace, say, the coin set here.
  TMBIconRoad::Drop(image);
  image->set_sprite(sprite);
  image->set_enabled(sprite != nullptr);
}

// Puts every part back to the closed box, whatever point the last reveal had reached, and starts a
// new one. The steps must undo all that Reveal changes: positions, alpha, scales, texts, buttons
// and flags.
void TMBUIWindowLuckyBox::Show(const std::shared_ptr<TMBLuckyBoxEffectParam>& record) {
  if (!record) return;
  StopRoutine("Reveal");
  // Reveal carries the number it was started with and compares it after running outside code, so
  // it can tell that a newer result has taken the window.
  ++generation;
  // This lets go of the previous record. If its reveal was cut short, its part of the purse lands
  // when the last holder releases it.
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
  // Minus infinity means "not started". Update calls the step functions every frame, and they
  // return at once on a value that is not finite; lightStartedAt below works the same way.
  rewardNumberStartedAt = -std::numeric_limits<double>::infinity();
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
    // The two halves are separate pictures named after the box's icon: an icon "Box" gives "Box_1"
    // for the lid and "Box_2" for the bottom.
    LoadArt(boxTop.get(), record->boxAtlas, record->boxSprite + "_1");
    LoadArt(boxBottom.get(), record->boxAtlas, record->boxSprite + "_2");
  }
  lightStartedAt = -std::numeric_limits<double>::infinity();
  for (ui::Image* light : {frontLight.get(), backLight.get()}) {
    lrd::Scale(light, 0);
    if (light) light->object().SetActive(false);
  }
  if (reward) {
    // Hidden but given its picture now, so an icon that must be fetched has the wait and the shake
    // in which to arrive.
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
      // Cats, decorations and items carry an item id, and their icon comes from the atlas that
      // belongs to that id.
      default:
        SetAtlasIcon(reward.get(), TMBGlobalAtlasContainer::GetItemAtlasName(record->itemId),
                     record->itemIcon, true);
        break;
    }
  }
  StartRoutine("Reveal", Reveal(record, fortune, generation));
}

// The record is taken by value: the routine goes on long after Show has returned, and a reference
// to Show's argument could be left dangling.
engine::Routine TMBUIWindowLuckyBox::Reveal(std::shared_ptr<TMBLuckyBoxEffectParam> record, bool fortune,
                                            int gen) {
  co_await engine::WaitSeconds{0.5f};
  if (TMBControllerSound* sound = TMBControllerSound::instance()) sound->Play(std::string(lrd::kShakeSound));
  co_await engine::WaitSeconds{fortune ? 1.0f : shakeSeconds};
  engine::Time& clock = engine::Time::Current();
  if (ui::Image* f = frontLight.get()) f->transform().set_local_rotation(engine::Quaternion::identity());
  if (ui::Image* b = backLight.get()) b->transform().set_local_rotation(LightHalfTurn);
  lightStartedAt = clock.unscaled_time();
  // At time 0 this sets both lights to scale 0, the front one at 0 degrees and the back one at
  // 180, before they are switched on below.
  StepLights(lightStartedAt);
  for (ui::Image* light : {frontLight.get(), backLight.get()})
    if (light) light->object().SetActive(light->sprite() != nullptr);
  if (reward) {
    // Scaled to 0 before it is switched on, so it does not appear at full size for a frame.
    lrd::Scale(reward.get(), 0);
    reward->object().SetActive(true);
  }
  // The end of the loop is measured on time_double, but the movements inside it on unscaled_time,
  // so a changed time scale shifts one against the other.
  const double textAt = clock.time_double() + TextDelay;
  double settleStart = -1;
  while (clock.time_double() < textAt) {
    const double t = clock.unscaled_time() - lightStartedAt;
    if (!fortune) {
      // The halves part over 0.2 seconds while they fade. At 0.1 seconds p is 0.5: each has moved
      // 50 units and its alpha is cos(45°), about 0.71.
      const float p = static_cast<float>(std::clamp(t / 0.2, 0.0, 1.0));
      lrd::Place(boxTop.get(), boxTopOrigin + Vector2{0, 100 * p});
      lrd::Place(boxBottom.get(), boxBottomOrigin - Vector2{0, 100 * p});
      const float a = std::clamp(static_cast<float>(std::cos(p * std::numbers::pi / 2)), 0.0f, 1.0f);
      lrd::Alpha(boxTop.get(), a);
      lrd::Alpha(boxBottom.get(), a);
    }
    double s;
    // The reward swells to 1.2 times its size in 0.15 seconds, then settles to 1 in another 0.05.
    // At 0.075 seconds the scale is (1 - 0.71) * 1.2, about 0.35.
    if (t < 0.15) {
      s = (1 - std::cos(t / 0.15 * std::numbers::pi / 2)) * 1.2;
    } else {
      // The settling starts from the first frame past 0.15, not from 0.15 itself, so a slow frame
      // still shows the peak. With frames at 0.19 and 0.21 the scales are 1.2 and then, with q at
      // 0.4, about 1.16.
      if (settleStart < 0) settleStart = t;
      const double q = std::clamp((t - settleStart) / 0.05, 0.0, 1.0);
      s = 1.2 - 0.2 * std::clamp(1 - std::cos(q * std::numbers::pi / 2), 0.0, 1.0);
    }
    lrd::Scale(reward.get(), static_cast<float>(s));
    co_await engine::WaitNextFrame{};
  }
  for (ui::Image* half : {boxTop.get(), boxBottom.get()})
    if (half) half->object().SetActive(false);
  // Sets the final size outright, since the loop may end before the settling has reached it.
  lrd::Scale(reward.get(), 1);
  if (ui::Text* d = description.get()) d->set_text(ConvertMarkup(record->description));
  // A cat is a single prize, so it gets neither a number nor a hint about where to find it.
  if (record->reward != TMBLuckyBoxReward::Cat) {
    ShowRewardNumber(record->rewardCount);
    if (record->reward == TMBLuckyBoxReward::Decoration || record->reward == TMBLuckyBoxReward::Item) {
      const bool catDeco = TMBGlobalItemMetaData::GetItemType(record->itemId) == ITEM_TYPE_CAT_DECO;
      if (ui::Text* h = inventoryHint.get())
        h->set_text(TMBLocalization::Get(catDeco ? "@LuckyBoxGoToCatDeco" : "@LuckyBoxGoToInven"));
    }
  }
  // The prize joins the purse here, ahead of the check below, so it lands even when the window has
  // been hidden or has moved on.
  if (record->finishCB) record->finishCB();
  // The callback runs code outside this window that may bring a new result. Going on would then
  // show the buttons and the price of the old one over it.
  if (gen != generation || !object().active_in_hierarchy()) co_return;
  if (TMBControllerSound* sound = TMBControllerSound::instance())
    sound->Play(TMBControllerSound::ClipTypes::RewardCelebration01);
  title = revealTitle;
  SetMessage("");
  const bool cat = record->reward == TMBLuckyBoxReward::Cat;
  // The price is filled in before the button is shown. A cat offers no retry: its one button is
  // the confirmation that hands the cat over.
  if (!cat) ShowRetryPrice(*record);
  SetSingleAction(cat);
  if (ui::Button* b = ConfirmControl()) b->object().SetActive(true);
  if (ui::Button* b = CancelControl()) {
    b->object().SetActive(!cat);
    SetClickable(b, true);
  }
  // Dismiss and Confirm ignore presses until this is set, so it comes after the buttons and the
  // price are ready.
  revealed = true;
  RefreshInput();
}

void TMBUIWindowLuckyBox::ShowRewardNumber(int32_t count) {
  ui::RectTransform* number = rewardNumber.get();
  if (!number) return;
  // A negative count is shown as 0, so the text holds digits alone and each character has a
  // picture name, such as "LuckyCat_Num7".
  const std::string digits = std::to_string(std::max(0, count));
  shownDigits.clear();
  for (size_t i = 0; i < digits.size(); ++i) {
    // The digits are visited in order, so at most one is missing at a time and the new copy lands
    // at index i. Copies are kept for later numbers.
    if (rewardDigits.size() <= i) {
      engine::SceneObject* copy = object().runtime().Instantiate(numberDigit->object(), &number->object());
      copy->set_name("Digit" + std::to_string(i));
      rewardDigits.emplace_back(copy->GetComponent<ui::Image>());
    }
    ui::Image* image = rewardDigits[i].get();
    if (!image) continue;
    const std::string name = std::string("LuckyCat_Num") + digits[i];
    LoadArt(image, lrd::kLuckyCatAtlas, name);
    const Vector2 at = digitOrigin + Vector2{rewardDigitSpacing * static_cast<float>(i), 0};
    lrd::Place(image, at);
    // The sprite can be read right after LoadArt because digits come from the lucky cat atlas,
    // which is not loaded through the icon road.
    if (image->sprite()) image->SetNativeSize();
    image->object().SetActive(image->sprite() != nullptr);
    shownDigits.push_back(name);
  }
  // A shorter number after a longer one leaves digits over: after 1200, a 50 hides the third and
  // fourth.
  for (size_t i = digits.size(); i < rewardDigits.size(); ++i)
    if (ui::Image* extra = rewardDigits[i].get()) extra->object().SetActive(false);
  // Centred under the reward, "x" and digits together, whatever the number of digits.
  centeredNumberPosition =
      numberOrigin -
      Vector2{(digitOrigin.x + rewardDigitSpacing * static_cast<float>(digits.size() - 1)) * 0.5f, 0};
  // With spacing s and the three digits of 120, the last digit stands 3s right of the "x". The
  // shift is 1.5s to the left, which puts the "x" and the last digit equally far from the centre.
  number->set_anchored_position(centeredNumberPosition);
  rewardNumberStartedAt = engine::Time::Current().unscaled_time();
  number->object().SetActive(true);
}

void TMBUIWindowLuckyBox::Update() {
  TMBKilnUIMessageWindow::Update();
  const double now = engine::Time::Current().unscaled_time();
  StepLights(now);
  StepRewardNumber(now);
}

void TMBUIWindowLuckyBox::StepLights(double now) {
  if (!std::isfinite(lightStartedAt)) return;
  const double t = std::max(0.0, now - lightStartedAt);
  // The front light turns from none to the half turn each second, the back light the other way.
  const float c = static_cast<float>(t - std::floor(t));
  if (ui::Image* f = frontLight.get())
    f->transform().set_local_rotation(engine::Quaternion::Euler(0, 0, 180 * c));
  if (ui::Image* b = backLight.get())
    b->transform().set_local_rotation(engine::Quaternion::Euler(0, 0, 180 * (1 - c)));
  // The lights grow to their own scale in the first 0.2 seconds, slowly at first: at 0.1 seconds
  // they have 1 - cos(45°), about 0.29 of it. After that they go on turning at full size.
  const float grow = static_cast<float>(1 - std::cos(std::clamp(t / 0.2, 0.0, 1.0) * std::numbers::pi / 2));
  if (ui::Image* f = frontLight.get()) f->transform().set_local_scale(frontLightScale * grow);
  if (ui::Image* b = backLight.get()) b->transform().set_local_scale(backLightScale * grow);
}

void TMBUIWindowLuckyBox::StepRewardNumber(double now) {
  ui::RectTransform* number = rewardNumber.get();
  if (!number || !std::isfinite(rewardNumberStartedAt)) return;
  // The lower bound prevents a division by zero. With a step time of 0 the number goes almost at
  // once to its final height.
  const double step = std::max(1e-6, static_cast<double>(rewardNumberStepSeconds));
  // Counts steps since the number appeared. In the first it rises towards offsets.x, in the second
  // from the resting height towards offsets.y; at 0.5 and 1.5 it has about 0.71 of the respective
  // offset. From 2 on it stays at offsets.y.
  const double b = (now - rewardNumberStartedAt) / step;
  float rise = rewardNumberOffsets.y;
  if (b < 1) {
    rise = rewardNumberOffsets.x * static_cast<float>(std::sin(std::max(0.0, b) * std::numbers::pi / 2));
  } else if (b < 2) {
    rise = rewardNumberOffsets.y * static_cast<float>(std::sin((b - 1) * std::numbers::pi / 2));
  } else {
    // Ends the movement; the line below still sets the final position this last time.
    rewardNumberStartedAt = -std::numeric_limits<double>::infinity();
  }
  number->set_anchored_position(centeredNumberPosition + Vector2{0, rise});
}

void TMBUIWindowLuckyBox::ShowRetryPrice(const TMBLuckyBoxEffectParam& record) {
  using Asset = TMBControllerLuckyBox_AssetType;
  // Exactly one of the three is true for any value: 1 is gems, anything above it scissors, and the
  // rest bells.
  const bool gems = record.aType == Asset::Cash;
  const bool scissors = !gems && static_cast<int32_t>(record.aType) > 1;
  const bool bells = !gems && !scissors;
  if (ui::Button* retry = CancelControl()) {
    // Gems are paid on the gem art, which then takes the touches; bells and scissors on the button's own.
    ui::Image* gemArt = retryGemArt.get();
    ui::Image* standard = standardRetryArt.get();
    if (gemArt) gemArt->object().SetActive(gems);
    if (gems && gemArt) {
      retry->set_target_graphic(gemArt);
      // The graphic that takes touches follows the button's present state, so a button that is
      // locked does not begin to catch them.
      gemArt->set_raycast_target(retry->interactable());
      retry->set_transition(ui::Transition::kSpriteSwap);
      retry->set_sprite_state(gemRetrySprites);
    } else if (standard) {
      retry->set_target_graphic(standard);
      standard->set_raycast_target(retry->interactable());
      retry->set_transition(standardRetryTransition);
      retry->set_sprite_state(standardRetrySprites);
    }
    // The button's own picture is turned off for gems, or it would be drawn along with the gem
    // art.
    if (standard) standard->set_enabled(!gems);
  }
  auto show = [](ui::Graphic* g, bool on) {
    if (g) g->object().SetActive(on);
  };
  show(retryGemPrice.get(), gems);
  show(retryBellMark.get(), bells);
  show(retryBellPrice.get(), bells);
  show(retryScissorMark.get(), scissors);
  show(retryScissorPrice.get(), scissors);
  // All three are written, though one is shown. The controller fills the count of the currency
  // paid and leaves the others at 0.
  if (ui::Text* t = retryGemPrice.get()) t->set_text(std::to_string(record.cashCount));
  if (ui::Text* t = retryBellPrice.get()) t->set_text(std::to_string(record.bellCount));
  if (ui::Text* t = retryScissorPrice.get()) t->set_text(std::to_string(record.scissorCount));
  if (ui::Text* caption = retryCaption.get())
    caption->set_text(TMBLocalization::Get("@LuckyBoxBottomBtnRetry"));
}

// In this window the cancel button buys the same box again and does not close anything. Presses
// before the reveal has ended, or while a retry is on its way, are ignored.
void TMBUIWindowLuckyBox::Dismiss() {
  if (!revealed || retryRequested || !router) return;
  // The next result comes through Show; until then a second tap would buy twice.
  retryRequested = true;
  if (ui::Button* b = CancelControl()) SetClickable(b, false);
  router->evt_LuckyBoxOpenRetryRequested.Fire();
  // A retry the controller refused (the purse is short) leaves the window as it was.
  const auto* controller = object().runtime().FindObjectOfType<TMBControllerLuckyBox>();
  // This is read right after Fire and so relies on the controller having handled the event by
  // then. A request that was not sent also leaves it not waiting, and the button is released.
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
    // If the cat is not in the container, nothing is announced and the window simply closes.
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
  // With the record gone, a second press during closing finds no cat and cannot announce or store
  // it again.
  current.reset();
  // The base's close is called directly, because Dismiss here would ask for another box.
  TMBKilnUIMessageWindow::OnClickClose();
}

}  // namespace tmb
