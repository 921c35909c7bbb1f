/*
 * Builds a full-screen window on a frame template and offers the pieces that fill its page. Awake
 * makes the modal canvas and binds the frame on it: title, close button and footer follow the
 * window's own settings, and a footer click becomes a message to the window by function name.
 * Lists, rows and controls are loaded by name from one template folder, while plain labels and
 * buttons can be built in code. OnEnable and OnDisable begin and end the modal state around the
 * base class's steps.
 */
#include "ui/windows/framework/kiln_full_screen_window.h"

#include <algorithm>
#include <vector>

#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/picture_marks.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

namespace {
// Names are joined to this folder with a suffix for their kind: a row template "Mail" is looked up
// as "Prefabs/UI/KilnUI/MailListRow", a list ends in "Viewport" and a set of controls in
// "Controls".
constexpr const char* kKilnTemplates = "Prefabs/UI/KilnUI/";

ui::Text* FirstLabelBelow(SceneObject* o) {
  return o ? o->GetComponentInChildren<ui::Text>(true) : nullptr;
}
}  // namespace

// Only the settings and the font are copied. The canvas, the frame and what is bound to them
// belong to one window and are made by its own Awake.
TMBKilnUIFullScreenWindow::TMBKilnUIFullScreenWindow(const TMBKilnUIFullScreenWindow& o)
    : TMBUIFullScreenWindowBase(o), messageFont(o.messageFont) {}

Vector2 TMBKilnUIFullScreenWindow::TopCloseSize() const {
  return TMBKilnUI::HeaderCloseSize;
}

// A leading @ marks a localisation key; other text, the empty one included, is shown as it is.
std::string TMBKilnUIFullScreenWindow::LocalizeCaption(const std::string& caption) {
  return caption.starts_with("@") ? TMBLocalization::Get(caption) : caption;
}

void TMBKilnUIFullScreenWindow::Awake() {
  // The font must be settled first, because binding the frame already applies it to the title and
  // the footer captions.
  if (!messageFont) messageFont = ui::Font::Default();
  ui::RectTransform* canvas = TMBKilnUI::CreateModal(TypeName() + "Canvas");
  canvas->object().SetParent(&object(), false);
  canvas->object().SetLayerRecursively(object().layer());
  overlay_ = canvas->object().GetComponent<ui::Canvas>();
  BindFullScreenFrame(canvas);
}

void TMBKilnUIFullScreenWindow::BindFullScreenFrame(ui::RectTransform* canvas) {
  SceneObject* o = engine::ObjectTemplate::Instantiate(FullScreenFrameResource(), &canvas->object(), false);
  TMBFullScreenFrame* frame = o ? o->GetComponent<TMBFullScreenFrame>() : nullptr;
  // Without a frame the window stays open but has no page, title or buttons, which is why the
  // methods that fill the page test it for null.
  if (!frame) {
    engine::Log::Warning("Full-screen frame template missing: " + FullScreenFrameResource());
    return;
  }
  frame_ = frame;
  if (ui::Text* t = frame->title.get()) BindListCaption(t, LocalizeCaption(title));

  if (ui::Image* icon = frame->titleIcon.get()) {
    // With no atlas named, or no sprite found in it, the picture of the template stays; the icon
    // is disabled only when it has none either.
    if (const std::string atlas = TitleAtlas(); !atlas.empty())
      titleSprite_ = TMBNativeAtlas::CreateSprite("UI/Atlas/" + atlas, titleIconSpriteName, false);
    if (titleSprite_) icon->set_sprite(titleSprite_);
    icon->set_enabled(icon->sprite() != nullptr);
  }

  if (ui::Button* close = frame->headerClose.get()) {
    const Vector2 size = TopCloseSize();
    const Vector2 d = size - TMBKilnUI::HeaderCloseSize;
    // The squared distance is compared, so sizes less than 0.00001 apart count as equal and the
    // template's own size is kept.
    if (d.x * d.x + d.y * d.y >= 1e-10f) ui::RectTransform::Of(close->object())->set_size_delta(size);
    ui::Image* image = close->image();
    // A button that already has a sprite and swaps sprites keeps its authored look; any other gets
    // the standard style.
    if (!image || !image->sprite() || close->transition() != ui::Transition::kSpriteSwap)
      TMBKilnUI::StyleHeaderClose(close, TopCloseHighlightsOnHover());
    engine::ObjectRef<TMBKilnUIFullScreenWindow> self(this);
    close->on_click().AddListener([self] {
      if (self) self->OnClickClose();
    });
    close->object().SetActive(showTopCloseButton);
  }

  page_ = frame->page.get();

  ui::RectTransform* footer = frame->footer.get();
  const size_t n = buttons.size();
  // An authored footer is shown even without button entries, and is then left as it is: the loop
  // below does not run for it.
  if (footer) footer->object().SetActive(n > 0 || UsesAuthoredFooter());
  if (!footer || UsesAuthoredFooter() || n == 0) return;
  // Two buttons have a spacing of their own, used only when positive; at the frame's defaults of 0
  // and 9 they get 9 like any other count.
  const float spacing = n == 2 && frame->twoFooterButtonSpacing > 0 ? frame->twoFooterButtonSpacing
                                                                    : frame->footerButtonSpacing;
  ui::Button* buttonTemplate = frame->footerButtonTemplate.get();
  for (size_t i = 0; i < n; ++i) {
    const ButtonInfo& info = buttons[i];
    ui::Button* button = nullptr;
    if (buttonTemplate) {
      SceneObject* copy = object().runtime().Instantiate(buttonTemplate->object(), &footer->object());
      copy->set_name(info.functionName);
      copy->SetActive(true);
      button = copy->GetComponent<ui::Button>();
      if (button && !button->target_graphic()) button->set_target_graphic(copy->GetComponent<ui::Image>());
      ui::RectTransform* r = ui::RectTransform::Of(*copy);
      // Spreads the copies evenly about the template's position. For 3 buttons 200 wide with
      // spacing 9 the offsets are -209, 0 and 209; for 2 they are -104.5 and 104.5.
      const float offset =
          (static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) * (spacing + r->size_delta().x);
      r->set_anchored_position(r->anchored_position() + Vector2{offset, 0});
    } else if (SceneObject* authored = footer->object().FindChild(info.functionName)) {
      button = frame_parts::ButtonOf(authored, "");
    }
    if (!button) continue;
    if (info.functionName == "OnClickClose") footerClose_ = button;
    if (ui::Text* label = FirstLabelBelow(&button->object()))
      BindListCaption(label, LocalizeCaption(info.buttonText));
    engine::ObjectRef<SceneObject> window(&object());
    // The click comes long after this loop, so the name is copied and the window held by a
    // reference that can be tested.
    const std::string message = info.functionName;
    button->on_click().AddListener([window, message] {
      if (SceneObject* w = window.get()) w->SendMessage(message);
    });
  }
}

void TMBKilnUIFullScreenWindow::OnEnable() {
  TMBUIFullScreenWindowBase::OnEnable();
  TMBKilnUI::BeginModal(&object(), overlay_.get());
}

void TMBKilnUIFullScreenWindow::OnDisable() {
  // The reverse of OnEnable: the modal state ends before the base class reports the closing to the
  // owner.
  TMBKilnUI::EndModal(&object());
  TMBUIFullScreenWindowBase::OnDisable();
}

void TMBKilnUIFullScreenWindow::OnDestroy() {
  titleSprite_.reset();
  TMBUIFullScreenWindowBase::OnDestroy();
}

void TMBKilnUIFullScreenWindow::ApplyListFont(ui::Text* label) const {
  if (!label) return;
  // Only a missing or default font is replaced, so a label with a font of its own keeps it.
  if (!label->font() || label->font() == ui::Font::Default()) TMBKilnUI::ApplyFont(label, messageFont);
}

ui::Text* TMBKilnUIFullScreenWindow::BindListCaption(ui::Text* label, const std::string& caption) const {
  if (!label) return nullptr;
  ApplyListFont(label);
  label->set_text(caption);
  label->object().SetActive(true);
  return label;
}

ui::Text* TMBKilnUIFullScreenWindow::BindListCaption(SceneObject* root, const std::string& name,
                                                     const std::string& caption) const {
  // A missing root, child or text component ends as a null label, which the other overload answers
  // with null.
  SceneObject* child = root ? root->FindChild(name) : nullptr;
  return BindListCaption(child ? child->GetComponent<ui::Text>() : nullptr, caption);
}

ui::Text* TMBKilnUIFullScreenWindow::ListLabel(SceneObject* parent, const std::string& name,
                                               const std::string& value, Vector2 position, Vector2 size,
                                               float fontSize, ui::TextAnchor alignment) const {
  if (!parent) return nullptr;
  // A label found by name keeps its authored place, size and style and takes only the value; the
  // remaining arguments count only when a new one is built.
  if (SceneObject* child = parent->FindChild(name))
    if (ui::Text* label = child->GetComponent<ui::Text>()) return BindListCaption(label, value);
  ui::RectTransform* rect = TMBKilnUI::Rect(parent, name, position, size);
  return TMBKilnUI::Text(rect, messageFont, value, fontSize, TMBGlobalUtil::DefaultLabelColor, alignment);
}

ui::RectTransform* TMBKilnUIFullScreenWindow::ListRow(SceneObject* parent, const std::string& templateName,
                                                      const std::string& objectName, Vector2 offset) const {
  if (!parent) return nullptr;
  SceneObject* row = engine::ObjectTemplate::Instantiate(
      std::string(kKilnTemplates) + templateName + "ListRow", parent, false);
  if (!row) return nullptr;
  row->set_name(objectName);
  ui::RectTransform* r = ui::RectTransform::Of(*row);
  // The offset is added to the template's own position: a row authored at y -50 with an offset of
  // -240 stands at -290.
  r->set_anchored_position(r->anchored_position() + offset);
  return r;
}

std::pair<ui::ScrollRect*, ui::RectTransform*> TMBKilnUIFullScreenWindow::VerticalList(
    const std::string& name) {
  ui::RectTransform* page = Page();
  SceneObject* o = page ? engine::ObjectTemplate::Instantiate(std::string(kKilnTemplates) + name + "Viewport",
                                                              &page->object(), false)
                        : nullptr;
  if (!o) return {nullptr, nullptr};
  o->set_name(name);
  auto* list = o->GetComponentInChildren<ui::ScrollRect>(true);
  // An authored viewport without a list of its own becomes one.
  if (!list) list = TMBKilnUI::VerticalList(ui::RectTransform::Of(*o));
  if (!list) return {nullptr, nullptr};
  // The refresh is kept under the list's pointer, for RefreshListFades to find; a list without
  // fades gets no entry.
  if (auto fades = TMBKilnUI::BindListFades(list)) listFades_.emplace_back(list, std::move(fades));
  return {list, list->content()};
}

void TMBKilnUIFullScreenWindow::RefreshListFades(const ui::ScrollRect* list) const {
  // The pointers are compared and not followed, and an unknown list does nothing.
  for (const auto& [of, refresh] : listFades_)
    if (of == list && refresh) refresh();
}

ui::RectTransform* TMBKilnUIFullScreenWindow::LoadListControls(const std::string& name) {
  ui::RectTransform* page = Page();
  SceneObject* o = page ? engine::ObjectTemplate::Instantiate(std::string(kKilnTemplates) + name + "Controls",
                                                              &page->object(), false)
                        : nullptr;
  if (!o) return nullptr;
  ui::RectTransform* r = ui::RectTransform::Of(*o);
  TMBKilnUI::Stretch(r);
  return r;
}

// Binds a button that the row's template already carries and switches it on last, once caption and
// click are in place. A listener is added at each call, so a row's button should be bound once.
ui::Button* TMBKilnUIFullScreenWindow::BindListAction(SceneObject* row, const std::string& name,
                                                      const std::string& caption,
                                                      std::function<void()> click) const {
  SceneObject* child = row ? row->FindChild(name) : nullptr;
  ui::Button* button = child ? frame_parts::ButtonOf(child, "") : nullptr;
  if (!button) return nullptr;
  if (ui::Text* label = FirstLabelBelow(child)) {
    ApplyListFont(label);
    label->set_text(caption);
  }
  button->on_click().AddListener(std::move(click));
  child->SetActive(true);
  return button;
}

ui::Button* TMBKilnUIFullScreenWindow::Action(SceneObject* parent, const std::string& name,
                                              const std::string& text, Vector2 position, Vector2 size,
                                              std::function<void()> callback) const {
  if (!parent) return nullptr;
  ui::RectTransform* rect = TMBKilnUI::Rect(parent, name, position, size);
  ui::Image* image = TMBKilnUI::Image(rect, nullptr, {255 / 255.0f, 206 / 255.0f, 188 / 255.0f, 1}, true);
  // A plain button of its colour, unless its caller gives it sprites.
  TMBPictureMark::ColorFill(&rect->object());
  // The caption is a child stretched over the button, so it follows the button's size.
  ui::RectTransform* caption = ui::RectTransform::Create("Caption", &rect->object());
  TMBKilnUI::Stretch(caption);
  TMBKilnUI::Text(caption, messageFont, text, 24, TMBGlobalUtil::DefaultLabelColor,
                  ui::TextAnchor::kMiddleCenter);
  return TMBKilnUI::Button(image, std::move(callback), nullptr, nullptr);
}

ui::RectTransform* TMBKilnUIFullScreenWindow::LocateRow(ui::ScrollRect* list, const std::string& rowName,
                                                        bool indicate) {
  ui::RectTransform* content = list ? list->content() : nullptr;
  if (!content) return nullptr;
  SceneObject* found = nullptr;
  for (SceneObject* c : content->object().children())
    if (c->active_self() && c->name() == rowName) {
      found = c;
      break;
    }
  if (!found) return nullptr;
  ui::RectTransform* row = ui::RectTransform::Of(*found);
  // The layout is brought up to date first, since rows just added or resized would otherwise give
  // old sizes and positions below.
  ui::Canvas::ForceUpdateCanvases();
  content->Apply();
  // The distance from the content's top to the row's upper edge, for a row anchored at the top by
  // its middle: a row 100 high at y -450 gives -50 + 450 = 400.
  float target = -0.5f * row->size().y - row->anchored_position().y;
  const ui::RectTransform* viewport = list->viewport();
  // The furthest the content may scroll. With content 1000 high in a viewport of 700 the limit is
  // 300, so a target of 400 becomes 300; content shorter than the viewport gives 0.
  const float limit = std::max(0.0f, content->size().y - (viewport ? viewport->size().y : 0.0f));
  target = target < 0 ? 0 : std::min(target, limit);
  content->set_anchored_position({0, target});
  if (indicate)
    if (auto* image = found->GetComponent<ui::Image>())
      image->set_color({255 / 255.0f, 193 / 255.0f, 147 / 255.0f, 1});
  return row;
}

void TMBKilnUIFullScreenWindow::ShowHeaderSkills(const std::vector<PassiveType>& skills) {
  TMBFullScreenFrame* frame = frame_.get();
  SceneObject* indicator = frame ? frame->skillIndicator.get() : nullptr;
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  TMBGlobalCatSkillContainer* container = context ? context->catSkillContainer() : nullptr;
  // The indicator is left untouched unless the frame has one and the skill container knows of the
  // asked skills.
  if (!indicator || !container || !container->IsContainPassiveSkill(skills)) return;
  // Switched on before the message, so the indicator is already active when it receives the
  // skills; nothing in this method switches it off again.
  indicator->SetActive(true);
  // The header's indicator takes the skills by name: it lives above the window framework.
  indicator->SendMessage("ShowPassiveSkills", std::vector<PassiveType>(skills));
}

}  // namespace tmb
