/*
 * Builds the reward window from a scene template, fills it with achievement icons and one reward,
 * animates it and fades it out. Awake resolves the template's children into references, so the
 * values SetField stores must be in before it runs, and Set must come after it because it fills
 * the places Awake collected. The first Update starts the clocks; until then LateUpdate moves
 * nothing and OnClickClose refuses. Once OnClickClose has set the closed flag, Update runs the
 * fade and destroys the object, and OnDestroy then releases the modal state and the sprites.
 */
#include "features/quests/weekly_reward_window.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/picture_marks.h"

namespace tmb {

namespace ui = engine::ui;
using engine::SceneObject;

namespace {

// An image already on the object is returned as it is: the color and raycast flag apply only to
// one made here. Null gives null, so a FindChild result can be passed straight in.
ui::Image* WeeklyImage(SceneObject* o, engine::Color color, bool raycast) {
  if (!o) return nullptr;
  if (auto* image = o->GetComponent<ui::Image>()) return image;
  return TMBKilnUI::Image(ui::RectTransform::Of(*o), nullptr, color, raycast);
}

// Writes to the output only once all three numbers have been checked, so a bad value leaves the
// earlier vector in place.
bool ReadVector3(const nlohmann::json& v, engine::Vector3* out) {
  if (!v.is_array() || v.size() != 3) return false;
  for (const auto& c : v)
    if (!c.is_number()) return false;
  *out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return true;
}

// Builds the keys in a local curve and moves it out at the end, so one malformed key leaves the
// previous curve whole.
bool ReadCurve(const nlohmann::json& v, ui::AnimationCurve* out) {
  if (!v.is_array() || v.empty()) return false;
  ui::AnimationCurve curve;
  for (const auto& key : v) {
    if (!key.is_array() || key.size() < 2 || key.size() > 4) return false;
    for (const auto& c : key)
      if (!c.is_number()) return false;
    // Tangents left out stay 0: a key [0.5, 1, 2] gets an in tangent of 2 and an out tangent of 0.
    ui::Keyframe k{key[0].get<float>(), key[1].get<float>(), 0, 0};
    if (key.size() > 2) k.in_tangent = key[2].get<float>();
    if (key.size() > 3) k.out_tangent = key[3].get<float>();
    curve.AddKey(k);
  }
  *out = std::move(curve);
  return true;
}

}  // namespace

TMBUIWeeklyAchievementReward* TMBUIWeeklyAchievementReward::Create() {
  SceneObject* root = engine::ObjectTemplate::Instantiate(TemplatePath, nullptr);
  if (!root) {
    engine::Log::Warning(std::string("The weekly reward window has no template at ") + TemplatePath);
    return nullptr;
  }
  auto* window = root->GetComponent<TMBUIWeeklyAchievementReward>();
  if (!window) window = root->AddComponent<TMBUIWeeklyAchievementReward>();
  return window;
}

bool TMBUIWeeklyAchievementReward::SetField(TMBUIWeeklyAchievementReward& w, std::string_view field,
                                            const nlohmann::json& v) {
  if (field == "bobStart") return ReadVector3(v, &w.bobStart);
  if (field == "bobEnd") return ReadVector3(v, &w.bobEnd);
  // The comma expression yields true whatever the number is, so a delay of 0 still counts as
  // accepted.
  if (field == "bobDelay" && v.is_number()) return (w.bobDelay = v.get<float>(), true);
  if (field == "lightCurve") return ReadCurve(v, &w.lightCurve);
  if (field == "bobCurve") return ReadCurve(v, &w.bobCurve);
  if (field == "art" && v.is_array()) {
    for (const auto& a : v) {
      if (!a.is_object() || !a.contains("image") || !a["image"].is_string()) return false;
      // The two vectors grow together because Awake pairs a path with its art entry by index. The
      // image stays null until then, since the child is looked up only there.
      w.artPaths_.push_back(a["image"].get<std::string>());
      w.art.push_back({nullptr, a.value("atlas", std::string()), a.value("sprite", std::string())});
    }
    return true;
  }
  return false;
}

void TMBUIWeeklyAchievementReward::Awake() {
  SceneObject& root = object();
  TMBKilnUI::Stretch(ui::RectTransform::Of(root));
  auto* canvas = root.GetComponent<ui::Canvas>();
  // A canvas that comes with the template keeps its own scaler and raycaster setup; the 640 by 960
  // layout is applied only when the canvas is made here.
  if (!canvas) {
    canvas = root.AddComponent<ui::Canvas>();
    auto* scaler = root.AddComponent<ui::CanvasScaler>();
    scaler->set_ui_scale_mode(ui::ScaleMode::kScaleWithScreenSize);
    scaler->set_reference_resolution({640, 960});
    scaler->set_screen_match_mode(ui::ScreenMatchMode::kExpand);
    root.AddComponent<ui::GraphicRaycaster>();
  }
  TMBUIBinder* binder = TMBUIBinder::Existing();
  if (engine::Camera* camera = binder ? binder->camera() : nullptr) {
    canvas->set_render_mode(ui::RenderMode::kScreenSpaceCamera);
    canvas->set_world_camera(camera);
  }
  // The fade works on this group's alpha, which dims the whole window at once.
  visibility = root.GetComponent<ui::CanvasGroup>();
  if (!visibility) visibility = root.AddComponent<ui::CanvasGroup>();

  if (SceneObject* dim = root.FindChild("Dim")) {
    TMBKilnUI::Stretch(ui::RectTransform::Of(*dim));
    WeeklyImage(dim, {0, 0, 0, 0.6f}, true);
    TMBPictureMark::ColorFill(dim);
  }
  if (SceneObject* light = root.FindChild("Light")) {
    WeeklyImage(light, engine::Color::white(), false);
    rotatingLight = light;
  }
  if (SceneObject* character = root.FindChild("Character")) {
    WeeklyImage(character, engine::Color::white(), false);
    bobbingCharacter = character;
  }
  // Child order matters: Set fills these places from the first child on.
  if (SceneObject* row = root.FindChild("Items"))
    for (int i = 0; i < row->transform().child_count(); ++i)
      items.emplace_back(WeeklyImage(&row->transform().GetChild(i)->object(), engine::Color::white(), false));
  rewardIcon = WeeklyImage(root.FindChild("RewardIcon"), engine::Color::white(), false);
  if (SceneObject* label = root.FindChild("RewardLabel")) {
    rewardLabel = label->GetComponent<ui::Text>();
    if (!rewardLabel)
      rewardLabel = TMBKilnUI::Text(ui::RectTransform::Of(*label), nullptr, "", 40, engine::Color::white(),
                                    ui::TextAnchor::kMiddleCenter);
    TMBKilnUI::ApplyFont(rewardLabel.get(), labelFont);
  }
  if (SceneObject* close = root.FindChild("Close")) {
    // Alpha 0 with raycasts on makes an unseen touch area, when the template gives the child no
    // image of its own.
    ui::Image* art = WeeklyImage(close, {1, 1, 1, 0}, true);
    closeButton = TMBKilnUI::Button(
        art, [this] { OnClickClose(); }, nullptr, nullptr);
  }
  // A path that matches no child gives a null image, which Bind turns down, so that entry is
  // skipped.
  for (size_t i = 0; i < art.size() && i < artPaths_.size(); ++i) {
    art[i].image = WeeklyImage(root.FindChild(artPaths_[i]), engine::Color::white(), false);
    Bind(art[i].image.get(), art[i].atlas, art[i].sprite);
  }
  // In front of the house and the windows it closed, and the world takes no touch while it shows.
  TMBKilnUI::BeginModal(&root, canvas);
}

bool TMBUIWeeklyAchievementReward::Bind(ui::Image* image, const std::string& atlas, const std::string& name) {
  if (!image) return false;
  std::shared_ptr<engine::Sprite> sprite = TMBNativeAtlas::CreateSprite(atlas, name, false);
  if (!sprite) return false;
  // The list keeps its own share before the other is moved into the image. Binding an image again
  // adds a sprite here and drops none before OnDestroy.
  ownedSprites.push_back(sprite);
  image->set_sprite(std::move(sprite));
  return true;
}

const char* TMBUIWeeklyAchievementReward::CategoryIcon(int32_t category) {
  switch (category) {
    case 1:
      return "Quest_Icon_Produce";
    case 2:
      return "Quest_Icon_Cat";
    case 3:
      return "Quest_Icon_Deco";
    case 4:
      return "Quest_Icon_Social";
    default:
      return "Quest_Icon_Etc";
  }
}

// Shows completed weekly achievements until the places run out, then a single reward, tried in the
// order bell, cash, money. Set(0, 5, 200) shows the gem with "+5" and not the 200 coins; with no
// amount of at least 1, the icon and label stay as they were.
void TMBUIWeeklyAchievementReward::Set(int32_t deltaBell, int32_t deltaCash, int32_t deltaMoney) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBQuestContext* context = b ? b->QuestContext() : nullptr;
  TMBQuestCollection* collection = TMBQuestCollection::instance();
  size_t shown = 0;
  if (context && collection)
    for (int32_t id : context->Completed()) {
      if (shown >= items.size()) break;
      // Other quest types are passed over without using up a place.
      if (TMBQuestCollection::Type(id) != TMBQuestCollection::Types::WeeklyAchievement) continue;
      const TMBQuestItem* def = collection->Get(id);
      // A quest without a definition goes in as category 0, which falls to the default icon.
      Bind(items[shown++].get(), QuestAtlas, CategoryIcon(def ? static_cast<int32_t>(def->Category()) : 0));
    }
  if (deltaBell >= 1)
    SetReward("LuckyCat_Bell_Big", deltaBell);
  else if (deltaCash >= 1)
    SetReward("LuckyCat_Gem", deltaCash);
  else if (deltaMoney >= 1)
    SetReward("LuckyCat_Coin", deltaMoney);
}

void TMBUIWeeklyAchievementReward::SetReward(const std::string& sprite, int32_t amount) {
  ui::Image* icon = rewardIcon.get();
  // The icon is resized only when the sprite was found; the amount is written either way.
  if (Bind(icon, LuckyCatAtlas, sprite)) icon->SetNativeSize();
  if (ui::Text* label = rewardLabel.get()) label->set_text(TMBFormat("+{0}", amount));
}

void TMBUIWeeklyAchievementReward::Update() {
  const engine::Time& t = runtime().time();
  // Times count from the first Update rather than from Awake, so time spent between the two
  // shortens neither the close guard nor the animation.
  if (!started_) {
    started_ = true;
    startTime = t.time();
    unscaledStartTime = t.unscaled_time();
    if (TMBControllerSound* sound = TMBControllerSound::instance()) sound->Play(RewardSound);
    return;
  }
  if (!closed) return;
  // The fade runs on unscaled time: it ends even while the game is paused.
  fadeElapsed_ += t.unscaled_delta_time();
  // The factor 2 is one over FadeSeconds, so alpha reaches 0 just as the window is destroyed;
  // change them together. From alpha 1, 0.25 seconds in gives 0.5.
  if (ui::CanvasGroup* g = visibility.get()) g->set_alpha(fadeFrom_ * (1 - std::min(fadeElapsed_ * 2, 1.0f)));
  if (fadeElapsed_ >= FadeSeconds) object().Destroy();
}

void TMBUIWeeklyAchievementReward::LateUpdate() {
  if (!started_) return;
  const float t = runtime().time().unscaled_time() - unscaledStartTime;
  if (SceneObject* light = rotatingLight.get()) {
    // One turn takes two seconds: at t = 3, x is 1.5 and the phase 0.5, which the default linear
    // curve turns into 180 degrees.
    const float x = t * 0.5f;
    const float phase = std::clamp(x - std::floor(x), 0.0f, 1.0f);
    light->transform().set_local_rotation(engine::Quaternion::Euler(0, 0, lightCurve.Evaluate(phase) * 360));
  }
  if (SceneObject* character = bobbingCharacter.get()) {
    // Held at 0 until the delay has passed, so the character waits at the curve's starting value.
    const float b = std::max(t - bobDelay, 0.0f);
    // Folds time into a two-second there-and-back: b = 0.5 and b = 1.5 both evaluate the curve at
    // 0.5, and b = 1 at its far end, 1.
    const float m = std::clamp(b - 2 * std::floor(b / 2), 0.0f, 2.0f);
    const float e = bobCurve.Evaluate(1 - std::abs(m - 1));
    character->transform().set_local_position(bobStart + (bobEnd - bobStart) * e);
  }
}

void TMBUIWeeklyAchievementReward::OnClickClose() {
  // The guard is strict: with a start at 10, a touch at exactly 15 is still refused. A second
  // touch after closing is ignored too, so the fade's starting alpha is taken once.
  if (closed || !started_ || runtime().time().time() <= startTime + CloseGuardSeconds) return;
  closed = true;
  // Fading from the current alpha avoids a jump when the window was not fully opaque.
  if (ui::CanvasGroup* g = visibility.get()) fadeFrom_ = g->alpha();
}

void TMBUIWeeklyAchievementReward::OnDestroy() {
  // Pairs with the BeginModal call in Awake, on the same root object.
  TMBKilnUI::EndModal(&object());
  ownedSprites.clear();
}

}  // namespace tmb
