/*
 * Builds and runs two message windows: a celebration of a cat's new level and a short alert with a
 * cat's icon and a message. Both receive a cat id and look its record up when they are shown, so
 * both cope with a cat that is gone. In the celebration, Awake builds the rows, Set fills their
 * texts, and the Reveal routine then brings in the rows that have a highlight text, after which
 * the window counts as ready. Its effects are drawn by a separate camera into a texture laid over
 * the card; that layer is built when the first effect arrives and torn down in OnDisable.
 */
#include "features/cat_screens/cat_level_windows.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <regex>

#include "core/asset_sources.h"
#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/base/text.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/media/particles.h"
#include "engine/media/rendering.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_screens_support.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/base/render_texture_cat.h"

namespace tmb {

namespace ui = engine::ui;

namespace {

// Values of passiveTypeMaxLevel that Set treats apart: the first two show no value in the row, the
// third shows a product's name found through a menu id.
constexpr int32_t kPassiveBuffRangerCat = 281;
constexpr int32_t kPassiveHelpDoubleHeart = 351;
constexpr int32_t kPassiveBistroMenu = 631;

// Without a router the sound is dropped silently, so callers need no check of their own.
void PlayLevelUpSound(const char* path) {
  if (TMBGlobalEventRouter* r = cat_screens::Router()) r->evt_SoundPlayRequested.Fire(path);
}

// Absent text gives nullopt rather than zero, so Set leaves the skill row empty instead of showing
// a made-up value.
std::optional<double> LevelUpNumber(const std::optional<std::string>& text) {
  return text ? base::ParseWhole<double>(*text) : std::nullopt;
}

// Examples: 3.0 gives "3", 2.5 gives "2.5", 0.333 gives "0.33". The 1e12 bound keeps the cast to a
// 64-bit integer well within range.
std::string LevelUpValue(double v) {
  // Whole values show without a fraction; others with what they need of two places.
  if (v == std::floor(v) && std::fabs(v) < 1e12) return std::to_string(static_cast<int64_t>(v));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  std::string out = buffer;
  while (!out.empty() && out.back() == '0') out.pop_back();
  // The zeros go first, then a point left bare: 1.999 prints as "2.00", shrinks to "2." and ends
  // as "2".
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// Changes the alpha and keeps the text's own colour; a null text is ignored, so rows that were not
// bound need no check in the animation.
void SetLevelUpAlpha(ui::Text* t, float alpha) {
  if (!t) return;
  engine::Color c = t->color();
  c.a = alpha;
  t->set_color(c);
}

void SetLevelUpScale(ui::Text* t, float scale) {
  if (t) t->transform().set_local_scale({scale, scale, 1});
}

// The record of the cat whose id the window was given, found as it shows: it may have gone while the
// window waited its turn.
TMBCatPropertyPtr ShownCat(const TMBWindowData& datas) {
  // The pointer form of any_cast yields null for a value of another type instead of throwing, so
  // empty or unexpected data ends as a null record, which both Set methods handle.
  const int64_t* cuid = datas.empty() ? nullptr : std::any_cast<int64_t>(&datas[0]);
  TMBGlobalCatContainer* cats = cuid ? cat_screens::Cats() : nullptr;
  return cats ? cats->GetCatProperty(*cuid) : nullptr;
}

}  // namespace

// ---- level-up window ----

void TMBUIWindowCatLevelUp::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* card = Card();
  if (!card) return;
  const engine::Color ink{0.306f, 0.047f, 0.047f, 1};
  ui::RectTransform* layout = TMBKilnUI::Rect(&card->object(), "CatLevelUpLayout", {0, 0}, {560, 600});
  ui::RectTransform* shot = TMBKilnUI::Rect(&layout->object(), "CatPreview", {0, 170}, {320, 220});
  preview = shot->object().AddComponent<ui::RawImage>();
  preview->set_raycast_target(false);
  // Labels start empty and get their text in Set; the row titles' parent decides where the given
  // position is measured from.
  auto label = [&](engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                   engine::Vector2 size, int fontSize) {
    ui::RectTransform* r = TMBKilnUI::Rect(parent, name, at, size);
    return TMBKilnUI::Text(r, MessageFont(), "", fontSize, ink, ui::TextAnchor::kMiddleCenter);
  };
  catNameLabel = label(&layout->object(), "CatName", {0, 40}, {500, 40}, 28);
  catDescLabel = label(&layout->object(), "LevelDescription", {0, 0}, {500, 36}, 22);
  ui::RectTransform* reward = TMBKilnUI::Rect(&layout->object(), "Reward", {0, -150}, {520, 260});
  if (ui::Text* t = label(&reward->object(), "Title", {0, 110}, {500, 30}, 22))
    t->set_text(TMBLocalization::Get("@CatLevelUp_Effect"));
  // Previous and Highlight share one position because RevealRow fades the old value out where the
  // new one lands. The child names must match those BindRow looks for.
  auto row = [&](const std::string& name, engine::Vector2 at) {
    ui::RectTransform* r = TMBKilnUI::Rect(&reward->object(), name, at, {500, 60});
    label(&r->object(), "Description", {-120, 0}, {260, 56}, 20);
    label(&r->object(), "Previous", {110, 0}, {180, 40}, 20);
    label(&r->object(), "Highlight", {110, 0}, {180, 40}, 24);
  };
  row("SkillUp", {0, 50});
  row("MaxSkill", {0, -20});
  row("NewOrder", {0, -90});
  // An empty marker at the height of the middle row; Set moves the first row here when it is the
  // only reward.
  singleSkillPosition = TMBKilnUI::Rect(&reward->object(), "SingleSkillPosition", {0, -20}, {500, 60});
  // Binding needs catNameLabel and the three row objects, so it comes after all of them are
  // created.
  BindRow(skillUp1, "SkillUp");
  BindRow(skillUp2, "MaxSkill");
  BindRow(newOrder, "NewOrder");
  // Remembers the row's normal place, since Set may move the row to the marker and has to be able
  // to put it back.
  if (ui::RectTransform* r = skillUp1.Root.get()) skillUp1Position = r->anchored_position();
  if (ui::Text* h = newOrder.Highlight.get())
    TMBKilnUI::ApplyTextOutline(h, {0, 50.0f / 255, 162.0f / 255, 1}, 0.17f);
  ui::RectTransform* fx = TMBKilnUI::Rect(&card->object(), "Celebration", {0, 0}, {560, 600});
  celebration = fx->object().AddComponent<ui::RawImage>();
  celebration->set_raycast_target(false);
  // Stays disabled until EnsureEffectLayer gives it a texture and material.
  celebration->set_enabled(false);
  layout->object().SetActive(true);
}

// Climbs from the name label to its parent, so that label must sit directly under the layout that
// holds "Reward". If the path is not found the row keeps null references, which its users check.
void TMBUIWindowCatLevelUp::BindRow(RewardRow& row, const std::string& path) {
  engine::SceneObject* reward = catNameLabel ? catNameLabel->object().parent() : nullptr;
  engine::SceneObject* root = reward ? reward->FindChild("Reward/" + path) : nullptr;
  if (!root) return;
  row.Root = ui::RectTransform::Of(*root);
  auto text = [root](const char* name) -> ui::Text* {
    engine::SceneObject* o = root->FindChild(name);
    return o ? o->GetComponent<ui::Text>() : nullptr;
  };
  row.Description = text("Description");
  row.Previous = text("Previous");
  row.Highlight = text("Highlight");
}

// Falls back to the zero vector when the marker does not exist.
engine::Vector2 TMBUIWindowCatLevelUp::SingleSkillPosition() const {
  ui::RectTransform* r = singleSkillPosition.get();
  return r ? r->anchored_position() : engine::Vector2{};
}

void TMBUIWindowCatLevelUp::OnEnable() {
  TMBKilnUIMessageWindow::OnEnable();
  // The preview cat is a shared instance: it is switched on here and off again in OnDisable.
  if (TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance()) {
    cat->Assign(preview.get());
    cat->Enable(true);
  }
  PlayLevelUpSound("Sounds/sfx/SFX_Cat_LevelUp01");
  // The effect may be delivered after this window is gone. The callback therefore holds an object
  // reference instead of a bare pointer, and destroys an effect that has no window left to take
  // it.
  engine::ObjectRef<TMBUIWindowCatLevelUp> self(this);
  TMBAssetSources::CreateFXCatPrefab2(CelebrationEffectPath, [self](engine::SceneObject* fx) {
    if (TMBUIWindowCatLevelUp* w = self.get())
      w->ShowEffect(fx, {0, 0});
    else if (fx)
      fx->Destroy();
  });
}

void TMBUIWindowCatLevelUp::OnDisable() {
  if (TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance()) cat->Enable(false);
  // The effect camera is not created under this window, so disabling the window would not remove
  // it by itself.
  TearDownEffectLayer();
  TMBKilnUIMessageWindow::OnDisable();
}

// The effect camera is kept disabled, so this call is what draws the effects into the texture each
// frame while the layer exists.
void TMBUIWindowCatLevelUp::LateUpdate() {
  if (engine::Camera* c = effectCamera.get()) engine::RenderCamera(*c);
}

void TMBUIWindowCatLevelUp::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // Holds the window as not ready until Reveal finishes.
  ready = false;
  // A Reveal left from an earlier Set could otherwise mark the window ready in the middle of the
  // new display.
  StopRoutine("Reveal");
  const TMBCatPropertyPtr cat = ShownCat(datas);
  // Clearing the texts matters as much as hiding the rows: an empty Highlight is how the code
  // below and Reveal recognise a row that is not used.
  for (RewardRow* row : {&skillUp1, &skillUp2, &newOrder}) {
    if (ui::RectTransform* r = row->Root.get()) r->object().SetActive(false);
    for (ui::Text* t : {row->Description.get(), row->Previous.get(), row->Highlight.get()})
      if (t) t->set_text("");
  }
  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  const TMBCatMetaData* kind = cat ? tables.itemMetaData().GetCatData(cat->catId) : nullptr;
  if (!cat || !kind) {
    // Nothing to celebrate: the window may be closed at once.
    ready = true;
    return;
  }
  level = cat->Level();
  // Stays 0 when there is no preview cat or no clip; otherwise it becomes the clip's length, so
  // the rewards wait until the level-up animation has played once.
  float delay = 0;
  if (TMBUIRenderTextureCat* preview_cat = TMBUIRenderTextureCat::Instance()) {
    preview_cat->Assign(preview.get());
    preview_cat->Set(cat.get());
    engine::SceneObject* root = preview_cat->catAnimationRoot.get();
    auto* anim = root ? root->GetComponent<engine::Animation>() : nullptr;
    if (anim && anim->HasClip("C_LevelUp")) {
      anim->Stop();
      anim->Play("C_LevelUp");
      if (auto clip = anim->GetClip("C_LevelUp")) delay = clip->length();
      anim->PlayQueued("C_LevelUp_Loop");
    }
  }
  // The name is the player's: it goes into the markup escaped.
  if (ui::Text* t = catNameLabel.get())
    t->set_text(TMBGlobalUtil::EscapeMarkup(TMBGlobalUtil::AddKoreanIKA(cat->Name())));
  // The label's own colour is passed along so that coloured parts of the text can be tinted to
  // match it.
  if (ui::Text* t = catDescLabel.get())
    t->set_text(ApplyDescriptionTint(
        TMBLocalizedFormat("@CatHobbyLevelUp", kind->hobbyName.value_or(""), level), t->color()));
  const std::string format = TMBLocalization::Get("@PassiveSkill_EffectChangeFormat");
  const TMBGlobalPassiveSkillMetaData& skills = tables.passiveSkillMetaData();
  // The skill's strength is its base value times the level: with a base of 1.5 at level 3, the row
  // goes from 3 to 4.5. An unknown skill or a base that is not a number leaves the row empty, and
  // so hidden.
  if (const TMBPassiveSkillMetaData* skill = skills.GetData(kind->passiveType))
    if (const auto v = LevelUpNumber(kind->passiveValue))
      ApplySkillUpLabel(
          skillUp1, skill->description,
          TMBFormat(format, skill->value_prefix, LevelUpValue(*v * (level - 1)), skill->value_postfix),
          TMBFormat(format, skill->value_prefix, LevelUpValue(*v * level), skill->value_postfix_levelup));
  // Looked up only on reaching the top level. This skill has no earlier value, so Previous stays
  // empty.
  if (level == TMBCatProperty::MAX_LEVEL)
    if (const TMBPassiveSkillMetaData* skill = skills.GetData(kind->passiveTypeMaxLevel)) {
      std::string value;
      const int32_t type = static_cast<int32_t>(kind->passiveTypeMaxLevel);
      // Here the value is a menu id, resolved from menu to product to name. If a step fails, the
      // value stays empty and the row's text is formatted around it.
      if (type == kPassiveBistroMenu) {
        const std::optional<int32_t> menuId =
            base::ParseWhole<int32_t>(kind->passiveValueMaxLevel.value_or(""));
        if (menuId)
          if (const TMBBistroMenuMetaData* menu = tables.bistroMenuMetaData().GetBistroMenuData(*menuId))
            if (const TMBItemMetaDataBase* product = tables.itemMetaData().GetData(menu->productId))
              value = product->name;
      } else if (type != kPassiveBuffRangerCat && type != kPassiveHelpDoubleHeart) {
        // Other skill types show the table's text as it stands, without LevelUpNumber or any
        // scaling by level.
        value = kind->passiveValueMaxLevel.value_or("");
      }
      ApplySkillUpLabel(skillUp2, skill->description, "",
                        TMBFormat(format, skill->value_prefix, value, skill->value_postfix_levelup));
    }
  // The row is filled only when the hobby has an order for exactly this level.
  if (const TMBCatOrderMetaData* order = tables.catHobbyMetaData().GetOrderData(kind->hobbyAppliance, level))
    ApplySkillUpLabel(newOrder, TMBLocalization::Get("@CatHobbyNewOrder"), "", order->name.value_or(""));
  auto highlightOf = [](const RewardRow& row) {
    ui::Text* t = row.Highlight.get();
    return t ? t->text() : std::string();
  };
  // With neither other row in use, the first row moves from y 50 to the marker at y -20. The other
  // branch restores the stored place, in case an earlier Set had moved it.
  if (ui::RectTransform* r = skillUp1.Root.get())
    r->set_anchored_position(highlightOf(skillUp2).empty() && highlightOf(newOrder).empty()
                                 ? SingleSkillPosition()
                                 : skillUp1Position);
  // Started under a name so that the next Set can stop it.
  StartRoutine("Reveal", Reveal(delay));
}

// Sets texts only and activates nothing; a highlight that is not empty is what makes Reveal show
// the row.
void TMBUIWindowCatLevelUp::ApplySkillUpLabel(RewardRow& row, const std::string& description,
                                              const std::string& previous, const std::string& highlight) {
  if (ui::Text* t = row.Description.get()) t->set_text(ConvertMarkup(description));
  if (ui::Text* t = row.Previous.get()) t->set_text(ConvertMarkup(previous));
  if (ui::Text* t = row.Highlight.get()) t->set_text(ConvertMarkup(highlight));
}

// Multiplies each six-digit colour tag by the tint, channel by channel. With the tint 0.306,
// 0.047, 0.047, the colour FF8000 becomes 4E0600: 255 * 0.306 rounds to 78, and 128 * 0.047 to 6.
// Colour tags in other forms pass through unchanged.
std::string TMBUIWindowCatLevelUp::ApplyDescriptionTint(const std::string& text, engine::Color tint) {
  static const std::regex tag("<color=#([0-9a-fA-F]{6})>");
  // Kept in a named variable because the regex iterators and matches point into this string for
  // the whole loop.
  const std::string converted = ConvertMarkup(text);
  std::string out;
  auto begin = std::sregex_iterator(converted.begin(), converted.end(), tag);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    // Copies the plain text between the previous tag and this one; last marks the end of what has
    // been consumed.
    out.append(converted, last, static_cast<size_t>(m.position(0)) - last);
    const unsigned long rgb = std::stoul(m[1].str(), nullptr, 16);
    auto channel = [&](int shift, float f) {
      const float v = static_cast<float>((rgb >> shift) & 0xff) * f;
      // The clamp holds a channel to two hex digits, so the six digits and the terminator fit in
      // the buffer even for a tint above 1.
      return static_cast<unsigned>(std::clamp(std::lround(v), 0L, 255L));
    };
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", channel(16, tint.r), channel(8, tint.g),
                  channel(0, tint.b));
    out += "<color=#";
    out += hex;
    out += ">";
    last = static_cast<size_t>(m.position(0) + m.length(0));
  }
  // Adds the rest after the last tag, or the whole text when no tag matched.
  out.append(converted, last, std::string::npos);
  return out;
}

// Plays the first row alone, pauses, then plays the other two together. With no rows to show, it
// still sets ready after the delay and the pause.
engine::Routine TMBUIWindowCatLevelUp::Reveal(float delay) {
  if (delay > 0) co_await engine::WaitSeconds{delay};
  auto shown = [](const RewardRow& row) {
    ui::Text* t = row.Highlight.get();
    return t && !t->text().empty();
  };
  if (shown(skillUp1)) {
    // Must be set before the routine starts: RevealRow may finish at once when its root is
    // missing, and setting the counter afterwards would leave the wait below without an end.
    revealsRunning = 1;
    StartRoutine(RevealRow(&skillUp1));
    co_await engine::WaitUntil{[this] { return revealsRunning == 0; }};
  }
  co_await engine::WaitSeconds{0.6f};
  bool started = false;
  for (RewardRow* row : {&skillUp2, &newOrder})
    if (shown(*row)) {
      StartRoutine(RevealRow(row));
      started = true;
    }
  // Waits a fixed time, because only the first row reports its end through revealsRunning.
  if (started) co_await engine::WaitSeconds{RewardRevealTime};
  ready = true;
  // Called after ready is set, so that the refresh sees the new state.
  RefreshInput();
}

engine::Routine TMBUIWindowCatLevelUp::RevealRow(RewardRow* row) {
  ui::RectTransform* root = row->Root.get();
  if (!root) {
    // Releases the wait in Reveal even though nothing was animated.
    revealsRunning = 0;
    co_return;
  }
  root->object().SetActive(true);
  engine::Vector2 at;
  if (ui::RawImage* c = celebration.get()) {
    // Converts the row's place into the celebration image's coordinates, which the effect root
    // shares in scale, so the effect appears at the row.
    const engine::Vector3 local = c->transform().InverseTransformPoint(root->transform().position());
    at = {local.x, local.y};
  }
  engine::ObjectRef<TMBUIWindowCatLevelUp> self(this);
  TMBAssetSources::CreateFXPrefab2(RewardEffectPath, [self, at](engine::SceneObject* fx) {
    if (TMBUIWindowCatLevelUp* w = self.get())
      w->ShowEffect(fx, at);
    else if (fx)
      fx->Destroy();
  });
  PlayLevelUpSound("Sounds/sfx/SFX_Cat_LevelUp02");
  auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  float t = 0;
  // Description fades in until 0.1 s, Previous fades and shrinks from 0.4 to 0.6 s, and Highlight
  // fades in from 0.5 s while shrinking from 2.5 to normal size by 0.8 s. At 0.65 s, Highlight has
  // alpha 0.75 and scale 1.75.
  while (t < RewardRevealTime) {
    const float d = clamp01(t / 0.1f);
    SetLevelUpAlpha(row->Description.get(), d);
    const float a = clamp01((t - 0.4f) / 0.2f);
    // The factor d makes the old value fade in together with the description before it fades out.
    SetLevelUpAlpha(row->Previous.get(), (1 - a) * d);
    SetLevelUpScale(row->Previous.get(), 1 - 0.5f * a);
    SetLevelUpAlpha(row->Highlight.get(), clamp01((t - 0.5f) / 0.2f));
    SetLevelUpScale(row->Highlight.get(), 2.5f - 1.5f * clamp01((t - 0.5f) / 0.3f));
    co_await engine::WaitNextFrame{};
    t += engine::Time::Current().delta_time();
  }
  // The loop ends on whatever frame passes the limit, so the final values are set outright rather
  // than left at the last step.
  SetLevelUpAlpha(row->Description.get(), 1);
  SetLevelUpAlpha(row->Previous.get(), 0);
  SetLevelUpAlpha(row->Highlight.get(), 1);
  SetLevelUpScale(row->Highlight.get(), 1);
  if (row == &skillUp1) revealsRunning = 0;
}

void TMBUIWindowCatLevelUp::EnsureEffectLayer() {
  // A second effect reuses the layer that is already there.
  if (effectCamera) return;
  ui::RawImage* shown = celebration.get();
  auto shader = engine::Resources::Load<engine::Shader>(EffectShader);
  if (!shown || !shader) return;
  const engine::Rect rect = shown->rect_transform().rect();
  const int w = static_cast<int>(std::nearbyint(rect.width));
  const int h = static_cast<int>(std::nearbyint(rect.height));
  // A rect without area still gives a texture of at least 1 by 1.
  effectTexture = std::make_shared<engine::RenderTexture>(std::max(w, 1), std::max(h, 1), 24);
  effectTexture->Create();
  engine::SceneObject* cameraObject = runtime().CreateObject("Cat Level Up Effect Camera");
  cameraObject->transform().set_position({0, -11000, -600});
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  // LateUpdate renders it by hand.
  camera->set_enabled(false);
  camera->set_orthographic(true);
  // Half the visible height in world units. Together with the root's scale of 1/480, one unit
  // under the root equals one unit of the image: a height of 600 gives size 0.625, a view 1.25
  // high, and 600 / 480 is also 1.25. Change both together.
  camera->set_orthographic_size(rect.height / 960);
  camera->set_clear_flags(engine::CameraClearFlags::kSolidColor);
  // Clears to full transparency, so the image carries nothing but the effects.
  camera->set_background_color({0, 0, 0, 0});
  camera->set_culling_mask(engine::LayerMask::Bit(engine::LayerMask::NameToLayer("UIEffect")));
  camera->set_target_texture(effectTexture);
  effectCamera = camera;
  engine::SceneObject* root = runtime().CreateObject("Cat Level Up Effect Root");
  root->transform().SetParent(&cameraObject->transform(), false);
  root->transform().set_local_position({0, 0, 600});
  root->transform().set_local_scale({1.0f / 480, 1.0f / 480, 1.0f / 480});
  effectRoot = root;
  effectMaterial = std::make_shared<engine::Material>(shader);
  effectMaterial->SetFloat("_SrcBlend", 1);
  shown->set_material(effectMaterial);
  shown->set_texture(effectTexture);
  shown->set_enabled(true);
}

// Takes over the effect: it ends up under the effect root or is destroyed.
void TMBUIWindowCatLevelUp::ShowEffect(engine::SceneObject* effect, engine::Vector2 at) {
  if (!effect) return;
  auto shader = engine::Resources::Load<engine::Shader>(EffectShader);
  // An effect may arrive after the window was disabled; building the layer then would leave it
  // standing after OnDisable had already torn it down.
  if (!is_active_and_enabled() || !shader) {
    effect->Destroy();
    return;
  }
  EnsureEffectLayer();
  engine::SceneObject* root = effectRoot.get();
  // EnsureEffectLayer can return without building anything, for instance when the celebration
  // image is missing.
  if (!root) {
    effect->Destroy();
    return;
  }
  effect->transform().SetParent(&root->transform(), false);
  const int layer = engine::LayerMask::NameToLayer("UIEffect");
  effect->set_layer(layer);
  engine::Vector3 p = effect->transform().local_position();
  // The offset is added to the effect's own position, so a placement built into the prefab is
  // kept.
  effect->transform().set_local_position({p.x + at.x, p.y + at.y, p.z});
  for (auto* particles : effect->GetComponentsInChildren<engine::ParticleSystem>(true)) {
    // The effect camera draws only this layer, so each particle object needs it as well as the
    // effect's top object.
    particles->object().set_layer(layer);
    for (auto* renderer : particles->object().GetComponents<engine::Renderer>()) {
      std::shared_ptr<engine::Material> source = renderer->shared_material();
      // Renderers that share a source material also share one replacement. A renderer without a
      // material uses the entry for null, which gets no texture.
      std::shared_ptr<engine::Material>& m = particleMaterials[source.get()];
      if (!m) {
        m = std::make_shared<engine::Material>(shader);
        if (source) m->SetTexture("_MainTex", source->main_texture());
      }
      renderer->set_shared_material(m);
    }
    // Restarts the particles from nothing with the new layer and material. Children are left out
    // of both calls because the loop visits them itself.
    particles->Stop(false, engine::ParticleStopBehavior::kStopEmittingAndClear);
    particles->Play(false);
  }
}

void TMBUIWindowCatLevelUp::TearDownEffectLayer() {
  if (engine::Camera* c = effectCamera.get()) {
    engine::SceneObject& o = c->object();
    o.SetActive(false);
    c->set_target_texture(nullptr);
    // The effect root is a child of the camera object, so it and the effects under it go too.
    o.Destroy();
  }
  // Cleared so that the next effect builds a new layer.
  effectCamera = nullptr;
  effectRoot = nullptr;
  if (ui::RawImage* shown = celebration.get()) {
    // The image lets go of the texture and material before they are released below.
    shown->set_enabled(false);
    shown->set_texture(nullptr);
    shown->set_material(nullptr);
  }
  effectMaterial.reset();
  // The keys are bare addresses of source materials; kept longer, a key could match an unrelated
  // material created later at the same address.
  particleMaterials.clear();
  if (effectTexture) effectTexture->Release();
  effectTexture.reset();
}

// ---- top-level alert ----

void TMBUIWindowCatMaxLevelAlert::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* card = Card();
  if (!card) return;
  ui::RectTransform* content = TMBKilnUI::Rect(&card->object(), "MaxLevelContent", {0, 20}, {440, 220});
  ui::RectTransform* shot = TMBKilnUI::Rect(&content->object(), "ScreenShot", {0, 50}, {120, 120});
  // Created without a picture; Set supplies the icon.
  catIcon = TMBKilnUI::Image(shot, nullptr, engine::Color::white(), false);
  ui::RectTransform* message = TMBKilnUI::Rect(&content->object(), "Message", {0, -60}, {420, 90});
  description = TMBKilnUI::Text(message, MessageFont(), "", 24, engine::Color{0.306f, 0.047f, 0.047f, 1},
                                ui::TextAnchor::kMiddleCenter);
  content->object().SetActive(true);
}

void TMBUIWindowCatMaxLevelAlert::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  const TMBCatPropertyPtr cat = ShownCat(datas);
  // Without a record, the icon and text stay as they were.
  if (!cat) return;
  // The icon depends on the cat's table row, but the message does not: it is shown even when the
  // row is missing.
  if (const TMBCatMetaData* kind = TMBMetaDataBinder::instance().itemMetaData().GetCatData(cat->catId))
    SetAtlasIcon(catIcon.get(), TMBGlobalAtlasContainer::GetItemAtlasName(kind->itemId), kind->icon, false);
  // The name is the player's: it goes into the markup escaped.
  if (ui::Text* t = description.get())
    t->set_text(ConvertMarkup(
        TMBLocalizedFormat("@Concert_MaxLevelAlert",
                           TMBGlobalUtil::EscapeMarkup(TMBGlobalUtil::AddKoreanEULREUL(cat->Name())))));
}

}  // namespace tmb
