/*
 * Builds, fills and moves the tutorial's windows: a talk layout shared by the talk box and the
 * intro, the pointer, and the relay that hands a control's clicks to the tutorial controller. Both
 * talk windows prepare the layout in Awake, so a page can be set as soon as the window exists, and
 * each turns a quest's view into a portrait, a name and a text through SetPage. The talk box
 * reports by a false return that its pages have run out and leaves it to the controller to begin
 * the steps, while the intro begins them itself when it is destroyed. The pointer keeps one target
 * and the choice of camera made for it, and places itself again in each LateUpdate.
 */
#include "features/quests/tutorial_view.h"

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_controller.h"
#include "features/quests/quest_view_windows.h"
#include "features/quests/tutorial_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/tutorial_arrow.h"
#include "ui/windows/framework/window_base.h"
#include "world/house/cats.h"

namespace tmb {

namespace ui = engine::ui;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace {

engine::Camera* TutorialUiCamera() {
  TMBUIBinder* binder = TMBUIBinder::Existing();
  return binder ? binder->camera() : nullptr;
}

const TMBNpcProperty* TutorialNpc(int32_t type) {
  return TMBNpcInfo::instance ? TMBNpcInfo::instance->Get(static_cast<TMBNpcProperty::Types>(type)) : nullptr;
}

void TutorialClickSound() {
  if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(TMBUITutorialViewLoader::ClickSound);
}

// Looks in three places, from the narrowest to the widest: the root itself, then the transform's
// own Find, then every RectTransform below, inactive ones included. The first match wins, so a
// name that occurs twice in a template resolves to the earlier one, and null means that no place
// had it.
SceneObject* FindPart(SceneObject& root, const std::string& name) {
  if (root.name() == name) return &root;
  engine::Transform* t = root.transform().Find(name);
  if (t) return &t->object();
  for (ui::RectTransform* r : root.GetComponentsInChildren<ui::RectTransform>(true))
    if (r && r->object().name() == name) return &r->object();
  return nullptr;
}

// A text the template already has is returned untouched; size and anchor count only for one made
// here. A missing part gives null, which the callers store and test before use.
ui::Text* PartText(SceneObject* o, float size, ui::TextAnchor anchor) {
  if (!o) return nullptr;
  if (auto* t = o->GetComponent<ui::Text>()) return t;
  return TMBKilnUI::Text(ui::RectTransform::Of(*o), nullptr, "", size, engine::Color::white(), anchor);
}

ui::Image* PartImage(SceneObject* o, engine::Color color, bool raycast) {
  if (!o) return nullptr;
  if (auto* i = o->GetComponent<ui::Image>()) return i;
  return TMBKilnUI::Image(ui::RectTransform::Of(*o), nullptr, color, raycast);
}

// A window of its own over the house and the windows below it, laid out on the screen.
ui::Canvas* TutorialCanvas(SceneObject& root) {
  // A canvas from the template is kept with its own scaling. The 640 by 960 layout and the
  // raycaster are added only together with a canvas made here.
  auto* canvas = root.GetComponent<ui::Canvas>();
  if (canvas) return canvas;
  canvas = root.AddComponent<ui::Canvas>();
  auto* scaler = root.AddComponent<ui::CanvasScaler>();
  scaler->set_ui_scale_mode(ui::ScaleMode::kScaleWithScreenSize);
  scaler->set_reference_resolution({640, 960});
  scaler->set_screen_match_mode(ui::ScreenMatchMode::kExpand);
  root.AddComponent<ui::GraphicRaycaster>();
  return canvas;
}

}  // namespace

// ---- the talk layout ----

bool TMBTutorialPresentation::SetField(TMBTutorialPresentation& p, std::string_view field,
                                       const nlohmann::json& v) {
  // Both lists grow together, so artPaths_[i] stays the path of art[i], which FindParts relies on.
  // The image reference is empty until then, and a missing atlas or sprite name becomes an empty
  // string. An entry without an image path ends the reading with false.
  if (field != "art" || !v.is_array()) return false;
  for (const auto& a : v) {
    if (!a.is_object() || !a.contains("image") || !a["image"].is_string()) return false;
    p.artPaths_.push_back(a["image"].get<std::string>());
    p.art.push_back({nullptr, a.value("atlas", std::string()), a.value("sprite", std::string())});
  }
  return true;
}

void TMBTutorialPresentation::FindParts() {
  // Both Awake and Prepare come through here, and a window's Awake may call Prepare before this
  // component's own Awake has run. The flag makes the second call a no-op, so no part is created
  // twice.
  if (partsFound_) return;
  partsFound_ = true;
  SceneObject& root = object();
  canvas = TutorialCanvas(root);
  character = PartImage(FindPart(root, "Character"), engine::Color::white(), false);
  speaker = PartText(FindPart(root, "Speaker"), 26, ui::TextAnchor::kMiddleLeft);
  description = PartText(FindPart(root, "Description"), 24, ui::TextAnchor::kUpperLeft);
  if (SceneObject* a = FindPart(root, "Action")) {
    // The action's image is made to take raycasts, unlike the portrait and the decorations,
    // because it becomes the graphic of the button made below. That button gets no handler here;
    // the window that owns the layout adds its own listener.
    ui::Image* art = PartImage(a, engine::Color::white(), true);
    if (art && !art->sprite()) frame_parts::NoArtYet(a);
    action = a->GetComponent<ui::Button>();
    if (!action) action = TMBKilnUI::Button(art, nullptr, nullptr, nullptr);
    actionCaption = PartText(FindPart(*a, "Caption"), 22, ui::TextAnchor::kMiddleCenter);
  }
  for (size_t i = 0; i < art.size() && i < artPaths_.size(); ++i)
    art[i].image = PartImage(FindPart(root, artPaths_[i]), engine::Color::white(), false);
}

void TMBTutorialPresentation::Awake() {
  FindParts();
}

void TMBTutorialPresentation::Start() {
  // A world-space window sits halfway into an orthographic camera's depth.
  ui::Canvas* c = canvas.get();
  // BindInput must have given the canvas its camera by now, otherwise the window keeps its place.
  // The same holds for a screen canvas, a perspective camera or an object without a parent.
  engine::Camera* camera = c ? c->world_camera() : nullptr;
  if (!c || c->render_mode() != ui::RenderMode::kWorldSpace || !camera || !camera->orthographic() ||
      !object().parent())
    return;
  const engine::Transform& eye = camera->transform();
  const Vector3 forward = eye.forward();
  // With a far plane of 100 and a near plane of 20 the depth is 60; a negative near plane counts
  // as 0, which gives 50.
  const float depth = (camera->far_clip_plane() + std::max(camera->near_clip_plane(), 0.0f)) / 2;
  const Vector3 from = transform().position() - eye.position();
  // The window's present distance along the view direction. Only the difference is added, along
  // that same direction, so under an orthographic camera the window keeps its place on the screen:
  // at distance 10 with a wanted depth of 60 it moves 50 forward.
  const float now = from.x * forward.x + from.y * forward.y + from.z * forward.z;
  transform().set_position(transform().position() + forward * (depth - now));
}

// Runs once, and before the first page: the portrait's origin has to be read while the portrait
// still stands where the template put it, since SetPage moves it afterwards.
void TMBTutorialPresentation::Prepare() {
  if (prepared) return;
  prepared = true;
  FindParts();
  if (ui::Image* c = character.get())
    portraitOrigin = ui::RectTransform::Of(c->object())->anchored_position();
  for (Art& a : art) {
    ui::Image* image = a.image.get();
    if (!image) continue;
    auto sprite = TMBNativeAtlas::CreateSprite(a.atlas, a.sprite, image->type() == ui::ImageType::kSliced);
    // A sprite that cannot be made leaves the image as the template has it.
    if (!sprite) continue;
    ownedSprites.push_back(sprite);
    image->set_sprite(sprite);
  }
  if (ui::Text* s = speaker.get()) TMBKilnUI::ApplyFont(s, speakerFont);
  if (ui::Text* caption = actionCaption.get()) {
    TMBKilnUI::ApplyFont(caption, actionFont);
    caption->set_text(TMBLocalization::Get(SkipLabel));
  }
  if (ui::Text* d = description.get()) TMBKilnUI::ApplyFont(d, descriptionFont);
}

void TMBTutorialPresentation::BindInput(engine::Camera* camera) {
  if (ui::Canvas* c = canvas.get()) c->set_world_camera(camera);
  TMBKilnUI::EnsureEventSystem();
}

void TMBTutorialPresentation::SetPage(const TMBNpcProperty* npc, const std::string& text, bool flipPostman) {
  // Makes sure that the parts and the portrait's origin exist, whichever window calls first. A
  // null npc is allowed: the portrait is switched off and the name emptied, but the text is still
  // shown.
  Prepare();
  portrait.reset();
  ui::Image* c = character.get();
  const std::string atlas = npc ? AtlasFolder + npc->atlasPath : std::string();
  if (npc) portrait = TMBNativeAtlas::CreateSprite(atlas, npc->spriteName, false);
  if (c) {
    c->set_sprite(portrait);
    c->set_enabled(portrait != nullptr);
    engine::Transform& t = c->transform();
    const Vector3 scale = t.local_scale();
    const bool postman =
        npc && (npc->Type == TMBNpcProperty::SMailMan00 || npc->Type == TMBNpcProperty::MailMan00);
    // The sign is set anew from the absolute value on each page, so two mail man pages in a row
    // both come out as -1 instead of flipping back, and the next speaker returns to a positive
    // scale.
    const float x = std::abs(scale.x) * (flipPostman && postman ? -1.0f : 1.0f);
    t.set_local_scale({x, scale.y, scale.z});
    if (portrait) {
      TMBNativeAtlas::ApplyOriginalSpriteSize(c, atlas, npc->spriteName, portraitOrigin, true);
      ui::RectTransform* r = ui::RectTransform::Of(c->object());
      // A portrait facing the other way is mirrored about its authored place.
      if (x < 0) {
        // Reflects the position about the origin: with an origin at x 100 and a portrait placed at
        // 130, the mirrored one goes to 70.
        const Vector2 at = r->anchored_position();
        r->set_anchored_position({2 * portraitOrigin.x - at.x, at.y});
      }
    }
  }
  if (ui::Text* s = speaker.get()) s->set_text(npc ? TMBLocalization::Get(npc->name) : std::string());
  // The default colour tag is wrapped around the text first, so that the markup conversion
  // translates it together with the tags in the text.
  if (ui::Text* d = description.get())
    d->set_text(TMBKilnUI::ConvertColorMarkup(TMBGlobalUtil::WrapDefaultColorTag(text)));
}

// ---- the talk box ----

void TMBUITutorialViewLoader::Awake() {
  presentation = object().GetComponent<TMBTutorialPresentation>();
  if (!presentation) presentation = object().AddComponent<TMBTutorialPresentation>();
  // A reference set beforehand wins, then a part named "Box". Without either, the whole object
  // serves as the box, and hiding the box then deactivates the window itself.
  if (!rootGO) rootGO = FindPart(object(), "Box");
  if (!rootGO) rootGO = &object();
  presentation->Prepare();
  if (ui::Button* skip = presentation->action.get()) {
    // The listener keeps a handle instead of a bare pointer and does nothing once the window is
    // gone.
    engine::ObjectRef<TMBUITutorialViewLoader> self(this);
    skip->on_click().AddListener([self] {
      if (TMBUITutorialViewLoader* s = self.get()) s->OnClickSkip();
    });
  }
}

void TMBUITutorialViewLoader::OnEnable() {
  if (TMBTutorialPresentation* p = presentation.get()) p->BindInput(TutorialUiCamera());
  TutorialClickSound();
}

void TMBUITutorialViewLoader::OnDestroy() {
  // The overlay is a modal root of its own, so it has to be removed explicitly. A box that still
  // stands on it goes with it.
  if (ui::RectTransform* overlay = catalogOverlay.get()) overlay->object().Destroy();
  catalogOverlay = nullptr;
}

ui::RectTransform* TMBUITutorialViewLoader::Box() const {
  SceneObject* box = rootGO.get();
  return box ? ui::RectTransform::Of(*box) : nullptr;
}

std::string TMBUITutorialViewLoader::Text() const {
  TMBTutorialPresentation* p = presentation.get();
  ui::Text* d = p ? p->description.get() : nullptr;
  return d ? d->parsed_text() : std::string();
}

// The flag is more than a record of visibility: the controller turns pages by touch only while it
// is true, so a touch does not page while the box is hidden for a cat's talk.
void TMBUITutorialViewLoader::SetShowingDescriptions(bool shown) {
  _showingDescriptions = shown;
  if (SceneObject* box = rootGO.get()) box->SetActive(shown);
}

void TMBUITutorialViewLoader::Show() {
  SetShowingDescriptions(true);
}

void TMBUITutorialViewLoader::Hide() {
  SetShowingDescriptions(false);
}

void TMBUITutorialViewLoader::Set(const std::vector<TMBQuestView>& views) {
  _currentPage = 0;
  _views = views;
  // Shown before the page is set, because a first page that belongs to the cat hides the box
  // again.
  SetShowingDescriptions(true);
  _setPage(0);
  // Cleared last, since _setPage raises it for an empty list. The controller can then still call
  // Next, get false and begin the steps.
  _lastView = false;
}

void TMBUITutorialViewLoader::Set(int32_t portraitType, const std::string& text) {
  // Marks the text as the end of the talk, which stops the controller from paging on a touch.
  _lastView = true;
  SetShowingDescriptions(true);
  const TMBNpcProperty* npc = TutorialNpc(portraitType);
  // An unknown portrait falls back to Popoki00. If that is not found either, SetPage shows the
  // text without a speaker.
  if (!npc) npc = TutorialNpc(TMBNpcProperty::Popoki00);
  if (TMBTutorialPresentation* p = presentation.get()) p->SetPage(npc, text, false);
}

// Shows one page and returns true, or returns false and raises _lastView when the index is out of
// range. Pages of ordinary speakers go into the box; pages of the cat are handed to the cat's own
// talk.
bool TMBUITutorialViewLoader::_setPage(int page) {
  if (!_views || page < 0 || static_cast<size_t>(page) >= _views->size()) {
    _lastView = true;
    return false;
  }
  _currentPage = page;
  const TMBQuestView& view = (*_views)[static_cast<size_t>(page)];
  if (view.Portrait() != TMBNpcProperty::Cat) {
    // The text overload of Set raises _lastView, which would end the paging after this page, so
    // the earlier value is put back.
    const bool last = _lastView;
    Set(static_cast<int32_t>(view.Portrait()), view.Description().value_or(std::string()));
    _lastView = last;
    return true;
  }
  // A run of the cat's pages is the cat's to say, all at once.
  std::vector<std::string> lines;
  // Collects from this page up to the first one that is not the cat's. With the pages Popoki, Cat,
  // Cat, Popoki, page 1 gives two lines. _currentPage stays at 1, and OnFocusedCatTalkFinished
  // searches on from there.
  for (size_t i = static_cast<size_t>(page); i < _views->size(); ++i) {
    if ((*_views)[i].Portrait() != TMBNpcProperty::Cat) break;
    lines.push_back((*_views)[i].Description().value_or(std::string()));
  }
  // The first cat in the container speaks. Without a context or a cat the event is still fired,
  // with a null cat, so its listeners must allow for that.
  TMBCatAI* cat = nullptr;
  if (!TMBGameContextBinder::IsShuttingDown())
    if (TMBGameContextBinder* ctx = TMBGameContextBinder::Existing())
      if (TMBGlobalCatContainer* cats = ctx->catContainer(); cats && !cats->Cats().empty())
        cat = cats->Cats().front();
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_FocusedCatTalk.Fire(cat, lines);
  SetShowingDescriptions(false);
  return true;
}

bool TMBUITutorialViewLoader::Next() {
  if (!_views) return false;
  // The index moves even when no page is left: on the last of three pages it becomes 3, and
  // _setPage returns false.
  return _setPage(++_currentPage);
}

bool TMBUITutorialViewLoader::OnFocusedCatTalkFinished(TMBCatAI*) {
  // Starts at the page that began the cat's run and skips the rest of the run. In the example of
  // Popoki, Cat, Cat, Popoki it goes from 1 to 3. With no such page left, the pages are dropped,
  // the box returns and false tells the controller to begin the steps.
  if (_views)
    for (size_t i = static_cast<size_t>(std::max(_currentPage, 0)); i < _views->size(); ++i)
      if ((*_views)[i].Portrait() != TMBNpcProperty::Cat) return _setPage(static_cast<int>(i));
  _views.reset();
  SetShowingDescriptions(true);
  return false;
}

void TMBUITutorialViewLoader::SetCatalogOverlay(bool visible) {
  // The overlay's existence is the state, so asking for the present state changes nothing. This
  // matters because the saved placement below would otherwise be overwritten with the overlay's
  // values.
  if (visible == (catalogOverlay.get() != nullptr)) return;
  ui::RectTransform* box = Box();
  if (!box) return;
  engine::Transform& t = box->transform();
  ui::Canvas* overlayCanvas = nullptr;
  if (visible) {
    // All that the way back needs is saved before the box is moved: parent, anchored position,
    // depth, scale and anchors.
    worldParent = box->object().parent();
    worldPosition = {box->anchored_position().x, box->anchored_position().y, t.local_position().z};
    worldScale = t.local_scale();
    worldAnchorMin = box->anchor_min();
    worldAnchorMax = box->anchor_max();
    ui::RectTransform* overlay = TMBKilnUI::CreateModal(OverlayName);
    overlayCanvas = overlay->object().GetComponent<ui::Canvas>();
    if (overlayCanvas) overlayCanvas->set_sorting_order(OverlaySortingOrder);
    catalogOverlay = overlay;
    t.SetParent(&overlay->transform(), false);
    box->set_anchors({0.5f, 0}, {0.5f, 0});
    // Anchored to the middle of the bottom edge, the box is raised by the part of its height that
    // lies below its pivot. A height of 200 and a pivot of 0.5 give 100, which puts its lower edge
    // on the overlay's.
    box->set_anchored_position({0, box->size().y * box->pivot().y});
    t.set_local_position({t.local_position().x, t.local_position().y, 0});
    t.set_local_scale(Vector3::one());
  } else {
    SceneObject* parent = worldParent.get();
    // If the old parent is gone, the box comes under this window instead.
    t.SetParent(parent ? &parent->transform() : &transform(), false);
    // The anchors go first, because an anchored position is measured from them.
    box->set_anchors(worldAnchorMin, worldAnchorMax);
    box->set_anchored_position({worldPosition.x, worldPosition.y});
    t.set_local_position({t.local_position().x, t.local_position().y, worldPosition.z});
    t.set_local_scale(worldScale);
    // Destroyed only after the box has left it, as the box would be destroyed along with its
    // parent.
    if (ui::RectTransform* overlay = catalogOverlay.get()) overlay->object().Destroy();
    catalogOverlay = nullptr;
  }
  // The box's viewport anchors must follow the canvas it now stands on; back in its old place they
  // get null.
  for (TMBKilnUIViewportAnchor* anchor : box->object().GetComponentsInChildren<TMBKilnUIViewportAnchor>(true))
    anchor->SetOverlayCanvas(overlayCanvas);
}

void TMBUITutorialViewLoader::OnClickSkip() {
  if (TMBControllerTutorial* t = TMBControllerTutorial::instance()) t->Skip();
}

// ---- the intro ----

bool TMBUITutorialViewIntroLoader::IsOpeningTutorialDialogue() {
  const TMBUITutorialViewIntroLoader* intro = activeIntro();
  return intro && intro->questId == TMBControllerTutorial::FIRST_TUTORIAL_ID;
}

void TMBUITutorialViewIntroLoader::Awake() {
  presentation = object().GetComponent<TMBTutorialPresentation>();
  if (!presentation) presentation = object().AddComponent<TMBTutorialPresentation>();
  presentation->Prepare();
  if (ui::Button* next = presentation->action.get()) {
    engine::ObjectRef<TMBUITutorialViewIntroLoader> self(this);
    next->on_click().AddListener([self] {
      if (TMBUITutorialViewIntroLoader* s = self.get()) s->OnClickNext();
    });
  }
  // Closing has to destroy the intro, because OnDestroy is what begins the quest's steps. An
  // animation that the template brings keeps its own close event.
  if (!object().GetComponent<TMBUIOpenCloseAnimation>())
    object().AddComponent<TMBUIOpenCloseAnimation>()->closeEvent =
        TMBUIOpenCloseAnimation::CloseEvent::DestroyAfterClose;
}

void TMBUITutorialViewIntroLoader::Start() {
  // Set marks the intro as started, so a Start that comes after it does not throw the player back
  // to page 0.
  if (started_) return;
  started_ = true;
  _currentPage = 0;
  _setPage(0);
}

void TMBUITutorialViewIntroLoader::OnEnable() {
  activeIntro_ = this;
  TMBTutorialPresentation* p = presentation.get();
  if (p) p->BindInput(TutorialUiCamera());
  // OnClickClose switches the button off, so an intro that is enabled again needs it back.
  if (ui::Button* next = p ? p->action.get() : nullptr) next->set_interactable(true);
  TMBKilnUI::BeginModal(&object(), p ? p->canvas.get() : nullptr);
  TutorialClickSound();
}

void TMBUITutorialViewIntroLoader::OnDisable() {
  // Cleared only if it still names this intro; another one may have been enabled since and must
  // stay registered.
  if (activeIntro_.get() == this) activeIntro_ = nullptr;
  TMBKilnUI::EndModal(&object());
}

void TMBUITutorialViewIntroLoader::OnDestroy() {
  if (activeIntro_.get() == this) activeIntro_ = nullptr;
  // When the application quits or the global binder is already gone, the destruction is part of a
  // teardown and must not begin any steps. Otherwise the steps begin first and the closing event
  // follows, with activeIntro already cleared for this intro.
  if (applicationQuitting || !TMBGlobalBinder::Existing()) return;
  // The quest's steps begin only once the intro is gone, not when its last button is pressed.
  if (TMBControllerTutorial* t = TMBControllerTutorial::instance()) t->StartNowDoingTutorial();
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_TutorialIntroClosed.Fire();
}

void TMBUITutorialViewIntroLoader::Set(int32_t id) {
  questId = id;
  started_ = true;
  _currentPage = 0;
  _setPage(0);
}

// Returns false and leaves the shown page alone when the quest is unknown or the index is out of
// range; OnClickNext takes that as the end of the intro.
bool TMBUITutorialViewIntroLoader::_setPage(int page) {
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  const TMBQuestItem* quest = collection ? collection->Get(questId) : nullptr;
  if (!quest || page < 0 || static_cast<size_t>(page) >= quest->IntroViews().size()) return false;
  const TMBQuestView& view = quest->IntroViews()[static_cast<size_t>(page)];
  const std::string text = TMBControllerQuest::ReplaceTitle(view.Description().value_or(std::string()));
  // Mail men face the other way in the intro.
  if (TMBTutorialPresentation* p = presentation.get())
    p->SetPage(TutorialNpc(static_cast<int32_t>(view.Portrait())), text, true);
  return true;
}

void TMBUITutorialViewIntroLoader::OnClickNext() {
  // With three pages, the press on page 2 makes the index 3, _setPage fails and the intro closes.
  ++_currentPage;
  if (!_setPage(_currentPage)) {
    OnClickClose();
    return;
  }
  TMBTutorialPresentation* p = presentation.get();
  ui::Text* d = p ? p->description.get() : nullptr;
  if (engine::Animation* anim = d ? d->object().GetComponentInParent<engine::Animation>(true) : nullptr)
    if (!notifyClipName.empty() && anim->HasClip(notifyClipName)) anim->Play(notifyClipName);
}

void TMBUITutorialViewIntroLoader::OnClickClose() {
  TMBTutorialPresentation* p = presentation.get();
  // Keeps further presses from closing again while the close animation runs.
  if (ui::Button* next = p ? p->action.get() : nullptr) next->set_interactable(false);
  if (TMBUIQuestViewDescLoader* desc = viewDesc.get()) {
    desc->Set(questId);
    desc->object().SetActive(true);
  }
  TMBUIOpenCloseAnimation::Close(&object());
}

// ---- the pointer ----

void TMBUITutorialIndicator::Awake() {
  // Read first, because set_target compares each target's root and layer with this camera.
  uiCamera = TutorialUiCamera();
  if (!localPosition)
    if (SceneObject* p = object().FindChild(PointerName)) localPosition = p;
  if (auto* nav = object().GetComponentInChildren<TMBKilnUINavigation>(true))
    nav->RegisterTutorialIndicatorCanvas();
  // The hand is attached only when the template has no arrow of its own under the pointer part.
  if (SceneObject* p = localPosition.get())
    if (!p->GetComponentInChildren<TMBKilnUITutorialArrow>(true))
      TMBKilnUITutorialArrow::AttachHand(ui::RectTransform::Of(*p));
}

// Null is accepted and clears the target. The camera is chosen once here and not per frame, so a
// target whose layer or root changes later has to be set again.
void TMBUITutorialIndicator::set_target(SceneObject* value) {
  currentTarget = value;
  targetUsesUiCamera = false;
  if (value) {
    const int layer = value->layer();
    engine::Camera* camera = uiCamera.get();
    // A step lifts world objects to the tutorial's layers too: those stay where the main camera sees
    // them, and only what stands in the interface beside the interface's camera is placed through it.
    auto root = [](SceneObject* o) {
      while (o && o->parent()) o = o->parent();
      return o;
    };
    // Without an interface camera there is no root to compare, and the layer alone decides. With
    // one, a target on a tutorial layer but under another root is not placed through it, whereas a
    // target on the camera object's own layer is, whatever its root.
    const bool inInterface = !camera || root(value) == root(&camera->object());
    targetUsesUiCamera =
        (inInterface && (layer == engine::LayerMask::NameToLayer("UITutorial") ||
                         layer == engine::LayerMask::NameToLayer("UITutorialDisplayOnly"))) ||
        (camera && layer == camera->object().layer());
  }
  SetWindowOwner();
  // Places the pointer at once instead of leaving it at the old target until the next frame's
  // update.
  LateUpdate();
}

void TMBUITutorialIndicator::SetWindowOwner() {
  // The owner is looked up when a target or a position is set, not every frame. With no window
  // open, a null owner is passed on.
  SceneObject* owner = TMBKilnUINavigation::activeModalWindow();
  if (!owner) owner = TMBKilnUINavigation::activeFullScreenWindow();
  if (auto* nav = object().GetComponentInChildren<TMBKilnUINavigation>(true))
    nav->SetWindowOwner(owner, nullptr);
}

void TMBUITutorialIndicator::SetLocalPosition(float x, float y, float z) {
  // Moves the inner part and not the pointer's root. LateUpdate places the root on the target, so
  // this offset survives the following.
  if (SceneObject* p = localPosition.get()) p->transform().set_local_position({x, y, z});
  SetWindowOwner();
}

void TMBUITutorialIndicator::LateUpdate() {
  TMBKilnUITutorialArrow::Follow(transform(), currentTarget.get(), uiCamera.get(), targetUsesUiCamera,
                                 {0, 0, 0});
}

// ---- the click relay ----

TMBUITutorialButtonEventSender::TMBUITutorialButtonEventSender() {
  // Binds the handlers to message names, so a control can reach them by name.
  AnswerMessage("OnClick", &TMBUITutorialButtonEventSender::OnClick);
  AnswerMessage("OnDoubleClick", &TMBUITutorialButtonEventSender::OnDoubleClick);
}

void TMBUITutorialButtonEventSender::OnClick() {
  // A click without a name is not reported, nor is one after the controller is gone.
  if (TMBControllerTutorial* t = controller.get(); t && !message.empty())
    t->OnUIButtonClick(&object(), message);
}

void TMBUITutorialButtonEventSender::OnDoubleClick() {
  if (TMBControllerTutorial* t = controller.get()) t->OnUIButtonDoubleClick(&object(), message);
}

void RegisterTutorialViewComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  // The templates' own settings reach a component only through the setter registered with it; the
  // talk box and the pointer are registered without one.
  registry.Register<TMBTutorialPresentation>(&TMBTutorialPresentation::SetField);
  registry.Register<TMBUITutorialViewLoader>();
  registry.Register<TMBUITutorialViewIntroLoader>(
      [](TMBUITutorialViewIntroLoader& c, std::string_view f, const nlohmann::json& v) {
        // The comma expression stores the clip name and then yields true, which marks the field as
        // handled.
        if (f == "notifyClipName" && v.is_string()) return (c.notifyClipName = v.get<std::string>(), true);
        return false;
      });
  registry.Register<TMBUITutorialIndicator>();
  // Registered only if the name is not there yet, so an earlier registration stays in force.
  if (!registry.Has<TMBKilnUINavigation>()) registry.Register<TMBKilnUINavigation>();
  // The talk box's content keeps to the screen's bottom through one.
  if (!registry.Has<TMBKilnUIViewportAnchor>())
    registry.Register<TMBKilnUIViewportAnchor>(&TMBKilnUIViewportAnchor::SetField);
}

}  // namespace tmb
