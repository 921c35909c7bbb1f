/*
 * Runs two windows about winning a new cat: one announces it and lists what its quest asks, the
 * other confirms the recruitment once the quest is complete. In both, Set receives the cat's id,
 * finds its table row and quest, and loads a made-up record into the shared preview cat. The
 * conditions come from the quest's trigger followed by its first component, and Update checks them
 * again at intervals, so progress shows while the window is open. The preview serves one picture
 * at a time, so each window switches it on when enabled and off when disabled.
 */
#include "features/cat_screens/recruit_windows.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "core/event_router.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/base/text.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/media/particles.h"
#include "engine/media/rendering.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_screens_support.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_condition.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/rewards/popup_event.h"
#include "protocol/quest.tmb.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/picture_marks.h"
#include "ui/windows/standard_dialogs.h"
#include "world/base/render_texture_cat.h"
#include "world/house/factory.h"

namespace tmb {

namespace ui = engine::ui;
namespace cs = cat_screens;

namespace {

constexpr const char* kRecruitAtlas = "TMB_PopUp2";
const engine::Color kRecruitInk{0.306f, 0.047f, 0.047f, 1};

// Sounds are requested through the router; without one the window simply stays silent.
void RecruitSound(const char* path) {
  if (TMBGlobalEventRouter* r = cs::Router()) r->evt_SoundPlayRequested.Fire(path);
}

// The quest elements a cat's conditions list: the trigger's, then the first component's completion's.
std::vector<const TMBQuestConditionElement*> RecruitTriggerElements(const TMBQuestItem* quest) {
  std::vector<const TMBQuestConditionElement*> out;
  // A cat without a quest gives an empty list, which both windows draw as no conditions. The
  // pointers collected here belong to the quest, so they must not outlive it.
  if (!quest) return out;
  if (const TMBQuestCondition* trigger = quest->TriggerCondition())
    for (const TMBQuestConditionElement* e : trigger->GetElements())
      if (e) out.push_back(e);
  return out;
}

// Only the first component counts, so conditions of later ones don't appear in either window,
// though CanRecruit asks for all components to be complete.
std::vector<const TMBQuestConditionElement*> RecruitCompletionElements(const TMBQuestItem* quest) {
  std::vector<const TMBQuestConditionElement*> out;
  if (!quest) return out;
  const auto& components = quest->Components();
  if (components.empty() || !components.front() || !components.front()->Condition()) return out;
  for (const TMBQuestConditionElement* e : components.front()->Condition()->GetElements())
    if (e) out.push_back(e);
  return out;
}

// A missing description becomes an empty text. In the recruitment window an empty text also hides
// the row's mark.
std::string RecruitElementText(const TMBQuestConditionElement& e) {
  return TMBKilnUIMessageWindow::ConvertMarkup(
      TMBControllerQuest::ReplaceTitle(e.Description().value_or("")));
}

// Gives no value when the argument is absent or isn't a whole number, and the row then shows its
// text without progress.
std::optional<int32_t> RecruitTarget(const std::optional<std::string>& arg) {
  return arg ? base::ParseWhole<int32_t>(*arg) : std::nullopt;
}

ui::Text* RecruitLabel(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                       engine::Vector2 size, const std::shared_ptr<ui::Font>& font, int fontSize,
                       ui::TextAnchor anchor = ui::TextAnchor::kMiddleLeft) {
  ui::RectTransform* r = TMBKilnUI::Rect(parent, name, at, size);
  return TMBKilnUI::Text(r, font, "", fontSize, kRecruitInk, anchor);
}

// Stop comes first so that clips still playing or queued for another window don't run on. With a
// loop given, that clip follows when the first ends; with null the clip plays once.
void PlayRecruitClip(const char* clip, const char* loop) {
  TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance();
  engine::SceneObject* root = cat ? cat->catAnimationRoot.get() : nullptr;
  auto* anim = root ? root->GetComponent<engine::Animation>() : nullptr;
  if (!anim) return;
  anim->Stop();
  anim->Play(clip);
  if (loop) anim->PlayQueued(loop);
}

}  // namespace

// ---- recruitment window ----

void TMBUIWindowGetCatOkCancel::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* card = Card();
  // Without a card nothing is built and the references stay empty, which is why the other methods
  // test each one before use.
  if (!card) return;
  ui::RectTransform* content = TMBKilnUI::Rect(&card->object(), "GetCatContent", {0, 20}, {520, 520});
  ui::RectTransform* backdrop = TMBKilnUI::Rect(&content->object(), "PortraitBackdrop", {0, 130}, {300, 220});
  TMBKilnUI::Image(backdrop, NamedSprite(kRecruitAtlas, "NewCat_AppearBg01", false), engine::Color::white(),
                   false);
  ui::RectTransform* shot = TMBKilnUI::Rect(&content->object(), "CatPortrait", {0, 130}, {300, 220});
  portrait = shot->object().AddComponent<ui::RawImage>();
  portrait->set_raycast_target(false);
  mainLabel = RecruitLabel(&content->object(), "MainLabel", {0, -5}, {480, 40}, MessageFont(), 24,
                           ui::TextAnchor::kMiddleCenter);
  ui::RectTransform* list = TMBKilnUI::Rect(&content->object(), "Conditions", {0, -130}, {480, 190});
  if (ui::Image* bg = TMBKilnUI::Image(list, NamedSprite(kRecruitAtlas, "NewCat_AppearBg02", true),
                                       engine::Color::white(), false))
    bg->set_type(ui::ImageType::kSliced);
  completeIcon = NamedSprite(kRecruitAtlas, "Collection_Check", false);
  // The empty box is a square of the atlas's texture that has no name of its own.
  if (completeIcon && completeIcon->texture())
    incompleteIcon = Slice(completeIcon->texture(), 546, 516, 12, 12);
  for (int i = 0; i < RowCount; ++i) {
    const size_t at = static_cast<size_t>(i);
    // Rows go down in steps of 44 from 66: row 0 at 66, row 1 at 22, row 2 at -22.
    ui::RectTransform* row = TMBKilnUI::Rect(&list->object(), "Requirement" + std::to_string(i),
                                             {0, 66.0f - 44.0f * i}, {460, 40});
    ui::RectTransform* mark = TMBKilnUI::Rect(&row->object(), "Completed", {-210, 0}, {24, 24});
    marks[at] = TMBKilnUI::Image(mark, incompleteIcon, engine::Color::white(), false);
    labels[at] = RecruitLabel(&row->object(), "Label", {-10, 0}, {360, 40}, MessageFont(), 20);
    progressLabels[at] = RecruitLabel(&row->object(), "Progress", {190, 0}, {80, 40}, MessageFont(), 20,
                                      ui::TextAnchor::kMiddleRight);
  }
  ui::RectTransform* burst = TMBKilnUI::Rect(&card->object(), "CompletionEffect", {0, 150}, {320, 320});
  completionImage = burst->object().AddComponent<ui::RawImage>();
  completionImage->set_raycast_target(false);
  // Stays off until PlayCompletionEffect has a texture to put in it.
  completionImage->set_enabled(false);
  // Added after the card's other parts so that it lies over them. It takes no raycasts, so the
  // shade doesn't block the controls below, and Update decides when it shows.
  ui::RectTransform* dim = TMBKilnUI::Rect(&card->object(), "TutorialDim", {0, 0}, {0, 0});
  TMBKilnUI::Stretch(dim);
  tutorialDim = TMBKilnUI::Image(dim, nullptr, engine::Color{0, 0, 0, 0.5f}, false);
  TMBPictureMark::ColorFill(&dim->object());
  tutorialDim->set_raycast_target(false);
  dim->object().SetActive(false);
  content->object().SetActive(true);
}

TMBTutorialInput TMBUIWindowGetCatOkCancel::InputMode() const {
  return static_cast<TMBTutorialInput>(recruitmentInput());
}

// Expects the cat's id in slot 0 and the procedure to run on confirmation in slot 1. The state of
// an earlier call is cleared before the lookups, so an unknown cat leaves a window that can't
// confirm.
void TMBUIWindowGetCatOkCancel::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  catId = 0;
  if (!datas.empty())
    if (const auto* id = std::any_cast<int32_t>(&datas[0])) catId = *id;
  previewReady = false;
  recruit = TMBWindowDataProcedure(datas, 1);
  quest = nullptr;
  // -1 stands for none; the checks below and in CanRecruit accept values from 1 up.
  questGuid = componentGuid = -1;
  description.clear();
  if (const TMBCatMetaData* kind = cs::Kind(catId)) {
    // Korean particles take a different form after a final consonant, so the sentence is chosen by
    // how the cat's name ends.
    description = TMBLocalizedFormat(
        TMBGlobalUtil::HasKoreanFinalConsonant(kind->name) ? "@AskGetCat1" : "@AskGetCat2", kind->name);
    quest = cs::QuestOf(kind->getQuestId);
    if (TMBQuestContext* quests = cs::Quests()) {
      questGuid = quests->FindQGuid(kind->getQuestId);
      if (quest && !quest->Components().empty() && questGuid >= 1)
        componentGuid = quests->FindQCGuid(questGuid, 1);
    }
    if (TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance()) {
      // The preview is given a bare pointer, so the window keeps the record alive in a member
      // while the cat loads and is shown.
      previewRecord = TMBGlobalFactory::CreateCatPropertyByCatId(catId);
      engine::ObjectRef<TMBUIWindowGetCatOkCancel> self(this);
      // The cat may be ready before or after the window is enabled, so PlayPreview is called from
      // here and from OnEnable; the call that finds both conditions met starts the picture. The
      // reference covers a window closed in the meantime.
      cat->Set(previewRecord.get(), [self] {
        if (TMBUIWindowGetCatOkCancel* w = self.get()) {
          w->previewReady = true;
          w->PlayPreview();
        }
      });
    }
  }
  Refresh();
}

// Confirm moves recruit out, so this turns false after the first confirmation and the procedure
// can't run twice.
bool TMBUIWindowGetCatOkCancel::CanRecruit() const {
  if (!recruit || !quest || questGuid < 1) return false;
  TMBQuestContext* quests = cs::Quests();
  return quests && quests->IsAllComponentsCompleted(questGuid);
}

// Redraws everything from the current quest state and may be called at any time. One row counter
// runs through trigger and completion elements, so two trigger elements put the first completion
// element in row 2.
void TMBUIWindowGetCatOkCancel::Refresh() {
  if (ui::Text* t = mainLabel.get()) t->set_text(description);
  if (ui::RawImage* p = portrait.get()) {
    TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance();
    p->set_texture(previewReady && cat ? cat->PreviewTexture() : nullptr);
  }
  int row = 0;
  for (const TMBQuestConditionElement* e : RecruitTriggerElements(quest)) {
    if (row >= RowCount) break;
    // Trigger elements belong to no component, so -1 is passed and no progress is shown.
    SetRow(row++, RecruitElementText(*e), "", e->Result(-1));
  }
  const auto completion = RecruitCompletionElements(quest);
  if (!completion.empty()) {
    TMBQuestContext* quests = cs::Quests();
    // A quest without a component record gives null here; its rows then have a text and a mark but
    // no numbers.
    MsgPtr<QuestComponent> component =
        quests && componentGuid >= 1 ? quests->FindComponent(componentGuid) : nullptr;
    const bool completed = component && component->Complete() == "Y";
    const TMBQuestConditionEnv& env = TMBQuestConditionEnv::Game();
    for (const TMBQuestConditionElement* e : completion) {
      if (row >= RowCount) break;
      std::string progress;
      if (component)
        if (const auto target = RecruitTarget(e->Arg2())) {
          const std::string name = e->Arg1().value_or("");
          int32_t value = *target;
          if (!completed)
            value = !name.empty() && name[0] == '@' ? env.GetLocal(componentGuid, name) : env.GetGlobal(name);
          // With a target of 10, a value of 13 shows as 10/10 and -1 as 0/10. The inner max keeps
          // the upper bound from falling below 0, as std::clamp is undefined when its bounds are
          // reversed.
          value = std::clamp(value, 0, std::max(*target, 0));
          progress = std::to_string(value) + "/" + std::to_string(*target);
        }
      // A completed component marks all of its rows as done, even if an element would no longer
      // hold when tested now.
      SetRow(row++, RecruitElementText(*e), progress, completed || e->Result(componentGuid));
    }
  }
  // Rows left over are emptied, so texts from an earlier draw don't remain.
  for (; row < RowCount; ++row) SetRow(row, "", "", false);
}

// Takes a row from 0 to RowCount - 1 without checking it; Refresh keeps to that range. The state
// is also stored in done, which RowDone reads.
void TMBUIWindowGetCatOkCancel::SetRow(int row, const std::string& text, const std::string& progress,
                                       bool isDone) {
  const size_t at = static_cast<size_t>(row);
  done[at] = isDone;
  if (ui::Image* mark = marks[at].get()) {
    mark->object().SetActive(!text.empty());
    mark->set_sprite(isDone ? completeIcon : incompleteIcon);
  }
  if (ui::Text* t = labels[at].get()) t->set_text(text);
  if (ui::Text* t = progressLabels[at].get()) t->set_text(progress);
}

void TMBUIWindowGetCatOkCancel::PlayPreview() {
  TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance();
  // Needs both the loaded cat and an enabled window. Called too early it does nothing, and the
  // later of its two callers does the work.
  if (!previewReady || !is_active_and_enabled() || !cat) return;
  cat->Enable(true);
  cat->Assign(portrait.get());
  PlayRecruitClip("C_Complete", "C_Complete_Loop");
}

void TMBUIWindowGetCatOkCancel::OnEnable() {
  TMBKilnUIMessageWindow::OnEnable();
  PlayPreview();
  PlayCompletionEffect();
  RecruitSound("Sounds/sfx/SFX_Popup_P3");
}

// Undoes OnEnable, with the base class last. Since the preview is shared, it isn't left running
// behind a closed window.
void TMBUIWindowGetCatOkCancel::OnDisable() {
  StopCompletionEffect();
  if (TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance()) cat->Enable(false);
  TMBKilnUIMessageWindow::OnDisable();
}

// Draws the particle effect into a texture with a camera of its own and shows that texture as a
// picture on the card, since the particles themselves are not part of the canvas. It gives up
// before creating anything if the shader, the template or the image is missing, or if an effect is
// already running.
void TMBUIWindowGetCatOkCancel::PlayCompletionEffect() {
  ui::RawImage* shown = completionImage.get();
  auto shader = engine::Resources::Load<engine::Shader>(EffectShader);
  if (!shown || !shader || effectCamera ||
      !engine::Resources::Load<engine::ObjectTemplate>(CompletionEffectPath))
    return;
  engine::SceneObject* fx = engine::ObjectTemplate::Instantiate(CompletionEffectPath);
  if (!fx) return;
  // The texture is square, as wide as the picture and at least 1 pixel, so a picture without a
  // size doesn't ask for an empty texture.
  const int w = std::max(1, static_cast<int>(std::nearbyint(shown->rect_transform().rect().width)));
  effectTexture = std::make_shared<engine::RenderTexture>(w, w, 0);
  effectTexture->Create();
  engine::SceneObject* cameraObject = runtime().CreateObject("Recruitment Effect Camera");
  cameraObject->transform().set_position({0, -10000, -600});
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  // The camera stays disabled and LateUpdate renders it by hand.
  camera->set_enabled(false);
  camera->set_orthographic(true);
  // The orthographic size is half the height seen: a width of 320 gives 160, so one world unit
  // covers one pixel.
  camera->set_orthographic_size(w * 0.5f);
  camera->set_clear_flags(engine::CameraClearFlags::kSolidColor);
  // Clears to full transparency, so the card shows through wherever there are no particles.
  camera->set_background_color({0, 0, 0, 0});
  camera->set_culling_mask(engine::LayerMask::Bit(fx->layer()));
  camera->set_target_texture(effectTexture);
  effectCamera = camera;
  fx->transform().SetParent(&cameraObject->transform(), false);
  // The camera stands at z = -600, so 600 in front of it puts the effect at z = 0. As the camera's
  // child, the effect is also destroyed together with it.
  fx->transform().set_local_position({0, 0, 600});
  for (auto* particles : fx->GetComponentsInChildren<engine::ParticleSystem>(true)) {
    for (auto* renderer : particles->object().GetComponents<engine::Renderer>()) {
      // Each renderer gets a material of its own with the effect shader and keeps its old main
      // texture. Setting the shader on the shared material would change everything else that uses
      // it.
      auto m = std::make_shared<engine::Material>(shader);
      if (auto old = renderer->shared_material()) m->SetTexture("_MainTex", old->main_texture());
      renderer->set_shared_material(m);
      effectMaterials.push_back(std::move(m));
    }
    // Clears particles already emitted, so that the burst begins from its start. The false leaves
    // children alone, because the loop visits every system itself.
    particles->Stop(false, engine::ParticleStopBehavior::kStopEmittingAndClear);
    particles->Play(false);
  }
  effectCompositeMaterial = std::make_shared<engine::Material>(shader);
  effectCompositeMaterial->SetFloat("_SrcBlend", 1);
  shown->set_material(effectCompositeMaterial);
  shown->set_texture(effectTexture);
  shown->set_enabled(true);
}

// Takes the effect apart from the outside in: the picture drops the texture, then the camera does,
// and only then is it released. It may be called when no effect is running, and afterwards
// PlayCompletionEffect can start again.
void TMBUIWindowGetCatOkCancel::StopCompletionEffect() {
  if (ui::RawImage* shown = completionImage.get()) {
    shown->set_enabled(false);
    shown->set_texture(nullptr);
    shown->set_material(nullptr);
  }
  if (engine::Camera* c = effectCamera.get()) {
    c->object().SetActive(false);
    c->set_target_texture(nullptr);
    c->object().Destroy();
  }
  effectCamera = nullptr;
  if (effectTexture) effectTexture->Release();
  effectTexture.reset();
  effectCompositeMaterial.reset();
  effectMaterials.clear();
}

void TMBUIWindowGetCatOkCancel::LateUpdate() {
  // Rendered after the frame's updates. With no effect running there is no camera and nothing to
  // do.
  if (engine::Camera* c = effectCamera.get()) engine::RenderCamera(*c);
}

void TMBUIWindowGetCatOkCancel::Update() {
  if (closing) return;
  TMBKilnUIMessageWindow::Update();
  if (ui::Image* dim = tutorialDim.get()) dim->object().SetActive(recruitmentInput() != 0);
  // Unscaled time keeps the four checks a second going while game time is slowed or stopped.
  const float now = engine::Time::Current().unscaled_time();
  if (now < nextRefresh) return;
  nextRefresh = now + 0.25f;
  Refresh();
}

// The confirm button works in modes 0 and 3 and is ignored in the others. The window closes
// whatever follows; with a full house a notice replaces the procedure.
void TMBUIWindowGetCatOkCancel::Confirm() {
  const int mode = recruitmentInput();
  if (closing || !CanRecruit() || (mode != 0 && mode != 3)) return;
  // Taken out before closing, so the procedure is still at hand afterwards and a second press
  // finds nothing to confirm.
  std::shared_ptr<TMBUIOKProcedure> step = std::move(recruit);
  recruit.reset();
  OnClickClose();
  TMBGlobalCatContainer* cats = cs::Cats();
  if (cats && cats->IsMaxCatCount()) {
    cs::Notice("@GlobalPopupTitle", TMBLocalizedFormat("@Collection_Message_Notice2", cats->MaxCatCount()),
               true);
    return;
  }
  // Reported only when the recruitment goes ahead, so a guided step doesn't count as done if the
  // house was full.
  if (mode == 3)
    if (TMBGlobalEventRouter* r = cs::Router()) r->evt_TutorialUIButtonClicked.Fire(&object(), "*OnClickOK");
  if (step) step->Call();
}

void TMBUIWindowGetCatOkCancel::Dismiss() {
  // The guided recruitment keeps the window until its confirm.
  if (recruitmentInput() == 0) OnClickClose();
}

std::string TMBUIWindowGetCatOkCancel::MainText() const {
  ui::Text* t = mainLabel.get();
  return t ? t->text() : std::string();
}
// This and the other row readers accept any number and answer with an empty or false value outside
// the range.
std::string TMBUIWindowGetCatOkCancel::RowText(int row) const {
  ui::Text* t = row >= 0 && row < RowCount ? labels[static_cast<size_t>(row)].get() : nullptr;
  return t ? t->text() : std::string();
}
std::string TMBUIWindowGetCatOkCancel::RowProgress(int row) const {
  ui::Text* t = row >= 0 && row < RowCount ? progressLabels[static_cast<size_t>(row)].get() : nullptr;
  return t ? t->text() : std::string();
}
bool TMBUIWindowGetCatOkCancel::RowMarked(int row) const {
  ui::Image* m = row >= 0 && row < RowCount ? marks[static_cast<size_t>(row)].get() : nullptr;
  return m && m->object().active_self();
}
bool TMBUIWindowGetCatOkCancel::RowDone(int row) const {
  return row >= 0 && row < RowCount && done[static_cast<size_t>(row)];
}
bool TMBUIWindowGetCatOkCancel::DimShown() const {
  ui::Image* d = tutorialDim.get();
  return d && d->object().active_self();
}
// False before the effect starts and again after StopCompletionEffect, which takes both the
// texture and the enabled state away.
bool TMBUIWindowGetCatOkCancel::BurstShown() const {
  ui::RawImage* b = completionImage.get();
  return b && b->enabled() && b->texture();
}

// ---- new-cat window ----

void TMBUIWindowNewCat::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* card = Card();
  if (!card) return;
  ui::RectTransform* content = TMBKilnUI::Rect(&card->object(), "NewCatContent", {0, 20}, {540, 600});
  ui::RectTransform* backdrop = TMBKilnUI::Rect(&content->object(), "PortraitBackdrop", {0, 170}, {300, 220});
  TMBKilnUI::Image(backdrop, NamedSprite(kRecruitAtlas, "NewCat_AppearBg01", false), engine::Color::white(),
                   false);
  ui::RectTransform* shot = TMBKilnUI::Rect(&content->object(), "CatPreview", {0, 170}, {300, 220});
  preview = shot->object().AddComponent<ui::RawImage>();
  preview->set_raycast_target(false);
  ui::RectTransform* title = TMBKilnUI::Rect(&content->object(), "TitleLine", {0, 40}, {500, 40});
  catName = RecruitLabel(&title->object(), "CatName", {-120, 0}, {200, 40}, MessageFont(), 26,
                         ui::TextAnchor::kMiddleRight);
  catTitle = RecruitLabel(&title->object(), "CatTitle", {110, 0}, {260, 40}, MessageFont(), 22);
  ui::RectTransform* storyBack = TMBKilnUI::Rect(&content->object(), "StoryBackground", {0, -40}, {480, 110});
  if (ui::Image* bg = TMBKilnUI::Image(storyBack, NamedSprite(kRecruitAtlas, "NewCat_AppearBg03", true),
                                       engine::Color::white(), false))
    bg->set_type(ui::ImageType::kSliced);
  ui::RectTransform* viewport = TMBKilnUI::Rect(&content->object(), "StoryScroll", {0, -40}, {460, 100});
  storyScroll = TMBKilnUI::VerticalList(viewport);
  if (ui::ScrollRect* scroll = storyScroll.get())
    if (ui::RectTransform* body = scroll->content()) {
      story = TMBKilnUI::Text(body, MessageFont(), "", 20, kRecruitInk, ui::TextAnchor::kUpperLeft);
      TMBKilnUI::WrapLocalizedWords(story.get(), 24);
    }
  ui::RectTransform* list = TMBKilnUI::Rect(&content->object(), "Conditions", {0, -200}, {480, 190});
  if (ui::Image* bg = TMBKilnUI::Image(list, NamedSprite(kRecruitAtlas, "NewCat_AppearBg02", true),
                                       engine::Color::white(), false))
    bg->set_type(ui::ImageType::kSliced);
  completeIcon = NamedSprite(kRecruitAtlas, "Collection_Check", false);
  incompleteIcon = NamedSprite(kRecruitAtlas, "Collection_NoCheck", false);
  for (int i = 0; i < RowCount; ++i) {
    const size_t at = static_cast<size_t>(i);
    // Mark and label share a parent row, so DrawConditions can hide both by switching off the
    // label's parent.
    ui::RectTransform* row =
        TMBKilnUI::Rect(&list->object(), "Row" + std::to_string(i), {0, 66.0f - 44.0f * i}, {460, 40});
    ui::RectTransform* mark = TMBKilnUI::Rect(&row->object(), "Mark", {-210, 0}, {24, 24});
    marks[at] = TMBKilnUI::Image(mark, incompleteIcon, engine::Color::white(), false);
    conditions[at] =
        RecruitLabel(&row->object(), "Condition" + std::to_string(i), {20, 0}, {400, 40}, MessageFont(), 20);
  }
  // The label's own colour is remembered here, because DrawConditions overwrites it and needs it
  // again for a condition that isn't met.
  if (ui::Text* t = conditions[0].get()) normalConditionColor = t->color();
  content->object().SetActive(true);
}

void TMBUIWindowNewCat::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  catId = 0;
  if (!datas.empty())
    if (const auto* id = std::any_cast<int32_t>(&datas[0])) catId = *id;
  const TMBCatMetaData* kind = cs::Kind(catId);
  // An unknown cat leaves the texts, the preview and the conditions as they were.
  if (!kind) return;
  if (TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance()) {
    cat->Assign(preview.get());
    // The picture is hidden while the preview has no texture to give; OnEnable checks this again.
    if (ui::RawImage* p = preview.get()) p->set_enabled(cat->PreviewTexture() != nullptr);
    previewRecord = TMBGlobalFactory::CreateCatPropertyByCatId(catId);
    engine::ObjectRef<TMBUIWindowNewCat> self(this);
    // The greeting plays once, with no loop after it, and only if the window is still there and
    // enabled when the cat is ready.
    cat->Set(previewRecord.get(), [self] {
      if (TMBUIWindowNewCat* w = self.get(); w && w->is_active_and_enabled())
        PlayRecruitClip("C_Hi", nullptr);
    });
  }
  if (ui::Text* t = catName.get()) t->set_text(kind->name);
  if (ui::Text* t = catTitle.get())
    t->set_text(TMBLocalization::Get(TMBGlobalUtil::HasKoreanFinalConsonant(kind->name) ? "@NewCatTitle1"
                                                                                        : "@NewCatTitle2"));
  if (ui::Text* t = story.get())
    t->set_text(ConvertMarkup(TMBMetaDataBinder::instance().catLinesMetaData().GetLines(catId, "story")));
  // Returns the story to its first line, and stops any movement first so that it doesn't carry the
  // new text along.
  if (ui::ScrollRect* s = storyScroll.get()) {
    s->StopMovement();
    if (ui::RectTransform* body = s->content()) body->set_anchored_position({0, 0});
  }
  // Emptied first, so a cat with fewer conditions than the one before leaves null slots, whose
  // rows DrawConditions hides.
  elements.fill(nullptr);
  const TMBQuestItem* quest = cs::QuestOf(kind->getQuestId);
  size_t slot = 0;
  // One slot counter runs through both lists: with two trigger elements the completion elements
  // begin at slot 2. Elements beyond the last slot are left out.
  for (const auto& list : {RecruitTriggerElements(quest), RecruitCompletionElements(quest)})
    for (const TMBQuestConditionElement* e : list)
      if (slot < elements.size()) {
        elements[slot] = e;
        if (ui::Text* t = conditions[slot].get()) t->set_text(RecruitElementText(*e));
        ++slot;
      }
  DrawConditions();
}

// Repaints marks and colours from the elements kept by Set; the texts don't change here. A
// condition that stops being met goes back to the normal colour.
void TMBUIWindowNewCat::DrawConditions() {
  for (int i = 0; i < RowCount; ++i) {
    const size_t at = static_cast<size_t>(i);
    const TMBQuestConditionElement* e = elements[at];
    ui::Text* t = conditions[at].get();
    if (t) t->object().parent()->SetActive(e != nullptr);
    if (!e) continue;
    // All elements are tested with -1, completion ones too, as this window looks up no component
    // of the quest.
    const bool isDone = e->Result(-1);
    if (t) t->set_color(isDone ? completedConditionColor : normalConditionColor);
    if (ui::Image* mark = marks[at].get()) {
      const auto& sprite = isDone ? completeIcon : incompleteIcon;
      // The mark is resized to its sprite only when the sprite changes, which spares the layout on
      // the repeated calls from Update.
      if (mark->sprite() != sprite) {
        mark->set_sprite(sprite);
        mark->SetNativeSize();
      }
    }
  }
}

void TMBUIWindowNewCat::Update() {
  TMBKilnUIMessageWindow::Update();
  // Checks once a second in game time, so the conditions stand still while that time does.
  const float now = engine::Time::Current().time();
  if (now < nextRefresh) return;
  nextRefresh = now + 1;
  DrawConditions();
}

void TMBUIWindowNewCat::OnEnable() {
  TMBKilnUIMessageWindow::OnEnable();
  if (TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance()) {
    // Another window may have taken over the preview since Set, so the picture is assigned again
    // before the cat is switched on.
    cat->Assign(preview.get());
    if (ui::RawImage* p = preview.get()) p->set_enabled(cat->PreviewTexture() != nullptr);
    cat->Enable(true);
  }
  RecruitSound("Sounds/sfx/SFX_Popup_P2");
}

void TMBUIWindowNewCat::OnDisable() {
  if (TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance()) cat->Enable(false);
  TMBKilnUIMessageWindow::OnDisable();
}

// closing is read after the base class has handled the touch, so a touch that closes the window
// isn't reported as one on an open window.
void TMBUIWindowGetCatOkCancel::OnBackdropTouch() {
  TMBKilnUIMessageWindow::OnBackdropTouch();
  if (!closing) recruitmentTouched();
}

void TMBUIWindowNewCat::Confirm() {
  // A second press while the window is closing would queue the info window twice.
  if (closing) return;
  if (TMBGlobalEventRouter* r = cs::Router()) r->evt_TutorialMessageConfirmed.Fire(this);
  // A new record is made for the info window instead of passing on the one the preview uses. The
  // queued event shares ownership of it, so it lives on after this window has gone.
  std::shared_ptr<TMBCatProperty> record = TMBGlobalFactory::CreateCatPropertyByCatId(catId);
  OnClickClose();
  // Without a record the window has still closed and the tutorial has been told; there is just no
  // info window to queue.
  if (!record) return;
  if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
    queue->AddEvent(TMBPopupEvent(TMBPopupEvent::Type::NewCatInfoWindow, {std::any(record)}));
}

std::string TMBUIWindowNewCat::ConditionText(int row) const {
  ui::Text* t = row >= 0 && row < RowCount ? conditions[static_cast<size_t>(row)].get() : nullptr;
  return t ? t->text() : std::string();
}
// Goes by the element kept for the row, not by what is on screen, so it can be true before the row
// has been drawn.
bool TMBUIWindowNewCat::ConditionShown(int row) const {
  return row >= 0 && row < RowCount && elements[static_cast<size_t>(row)] != nullptr;
}
// Tests the condition at the time of the call, so it may be ahead of the mark, which is redrawn
// once a second.
bool TMBUIWindowNewCat::ConditionDone(int row) const {
  const TMBQuestConditionElement* e =
      row >= 0 && row < RowCount ? elements[static_cast<size_t>(row)] : nullptr;
  return e && e->Result(-1);
}

}  // namespace tmb
