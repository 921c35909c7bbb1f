/*
 * Fills the card of a message window with either a text composer or a question about one friend.
 * Both Awake methods run the base Awake first, stop if there is no card, then adopt the window's
 * own content or build a default one with the same child names, so the lookups that follow serve
 * both cases. In the compose window each edit passes through OnTextChanged, which updates the
 * counter and refreshes the input; in the friend window SetFriend stores what Confirm later
 * submits.
 */
#include "ui/windows/framework/compose_templates.h"

#include "core/profile_picture.h"
#include "engine/scene_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {

namespace {

namespace ui = engine::ui;

// The window's own content when it has a rectangle, under the card with its local placement.
ui::RectTransform* OwnContent(TMBKilnUIMessageWindow& w) {
  // Null when the named child is absent or has no rectangle; the callers then build their default
  // content.
  engine::SceneObject* o = w.object().FindChild(w.content.empty() ? "Content" : w.content);
  auto* rect = o ? o->GetComponent<ui::RectTransform>() : nullptr;
  if (rect && w.Card()) rect->object().SetParent(&w.Card()->object(), false);
  return rect;
}

}  // namespace

// ---- compose ----

void TMBKilnUIComposeWindow::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  ui::RectTransform* area = OwnContent(*this);
  if (!area) {
    area = ui::RectTransform::Create(ContentName, &cardRect->object());
    TMBKilnUI::Stretch(area);
  }
  engine::SceneObject* content = &area->object();
  // Authored content needs a child of this name, with its text at TextViewport/Draft. Without it
  // the input is built here together with the counter, so content that has its own input must also
  // bring its own LetterCount to show one.
  engine::SceneObject* message = content->FindChild("MessageInput");
  if (!message) {
    ui::RectTransform* m =
        TMBKilnUI::Rect(content, "MessageInput", {0, 10}, {dimension.x - 60, dimension.y - 200});
    TMBKilnUI::Image(m, nullptr, {1, 1, 1, 0.9f}, true);
    ui::RectTransform* viewport =
        TMBKilnUI::Rect(&m->object(), "TextViewport", {0, 0}, {dimension.x - 80, dimension.y - 220});
    TMBKilnUI::Text(
        TMBKilnUI::Rect(&viewport->object(), "Draft", {0, 0}, {dimension.x - 80, dimension.y - 220}),
        MessageFont(), "", 22, {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kUpperLeft);
    TMBKilnUI::Text(TMBKilnUI::Rect(content, "LetterCount",
                                    {dimension.x * 0.5f - 90, -dimension.y * 0.5f + 100}, {140, 30}),
                    MessageFont(), "", 18, {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kMiddleRight);
    message = &m->object();
  }
  auto* inputRect = message->GetComponent<ui::RectTransform>();
  if (HeaderHeight() != 0 && inputRect) {
    // Only the top edge moves down: the input keeps its bottom.
    inputRect->set_size_delta({inputRect->size_delta().x, inputRect->size_delta().y - HeaderHeight()});
    // With a centred pivot, moving by half the lost height holds the bottom still. Height 400 at y
    // 10 spans -190 to 210; a header of 60 gives height 340 at y -20, spanning -190 to 150.
    inputRect->set_anchored_position(inputRect->anchored_position() - engine::Vector2{0, HeaderHeight() / 2});
  }
  engine::SceneObject* draftObject = message->FindChild("TextViewport/Draft");
  ui::Text* draft = draftObject ? draftObject->GetComponent<ui::Text>() : nullptr;
  if (draft) {
    TMBKilnUI::ApplyFont(draft, MessageFont());
    // Markup typed by the player stays visible as plain characters instead of styling the draft.
    draft->set_rich_text(false);
    draft->set_overflow(ui::TextOverflow::kOverflow);
  }
  // The input field is added here for authored content too, so a template supplies only the image
  // and the text.
  auto* field = message->AddComponent<ui::InputField>();
  field->set_text_component(draft);
  field->set_target_graphic(message->GetComponent<ui::Image>());
  field->set_character_limit(CharacterLimit());
  field->set_line_type(ui::LineType::kMultiLineNewline);
  field->set_navigation(ui::NavigationMode::kNone);
  // The listener holds a reference it checks on each call, not a bare pointer, so an edit reported
  // after the window is gone does nothing.
  engine::ObjectRef<TMBKilnUIComposeWindow> self(this);
  field->on_value_changed().AddListener([self](const std::string& value) {
    if (TMBKilnUIComposeWindow* w = self.get()) w->OnTextChanged(value);
  });
  message->SetActive(true);
  input = field;
  if (engine::SceneObject* counter = content->FindChild("LetterCount")) {
    letterCount = counter->GetComponent<ui::Text>();
    if (letterCount) TMBKilnUI::ApplyFont(letterCount.get(), MessageFont());
  }
  // The listener runs only on changes, so the first count is written by hand, after letterCount is
  // set. An empty field with a limit of 200 shows "(0/200)".
  OnTextChanged(field->text());
}

std::string TMBKilnUIComposeWindow::Draft() const {
  return input ? input->text() : std::string();
}

bool TMBKilnUIComposeWindow::HasText() const {
  if (!input) return false;
  // While the first syllable is still being composed, text() is empty and only the composition
  // string holds it; without the second test the window could not be confirmed yet.
  return !input->text().empty() || (input->is_focused() && !input->composition_string().empty());
}

void TMBKilnUIComposeWindow::OnTextChanged(const std::string& value) {
  // The length comes from Utf8Length because std::string::size would count bytes, several for one
  // Korean letter.
  if (letterCount)
    letterCount->set_text("(" + std::to_string(ui::Utf8Length(value)) + "/" +
                          std::to_string(CharacterLimit()) + ")");
  RefreshInput();
}

std::string TMBKilnUIComposeWindow::CommitDraft() {
  if (input && input->is_focused()) {
    ui::EventSystem* events = ui::EventSystem::Current();
    // Selection is cleared only when it is this input, so another selected object keeps it. This
    // has to precede Draft(), which would otherwise miss letters still being composed.
    if (events && events->current_selected_object() == &input->object())
      events->SetSelectedGameObject(nullptr);
  }
  return Draft();
}

// ---- friend confirmation ----

void TMBKilnUIFriendConfirm::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  ui::RectTransform* area = OwnContent(*this);
  if (!area) {
    area = ui::RectTransform::Create(ContentName, &cardRect->object());
    TMBKilnUI::Stretch(area);
    ui::RectTransform* frame = TMBKilnUI::Rect(&area->object(), "frame", {0, 30}, {120, 120});
    TMBKilnUI::Rect(&frame->object(), "image", {0, 0}, {110, 110})->object().AddComponent<ui::RawImage>();
    TMBKilnUI::Text(TMBKilnUI::Rect(&area->object(), "name", {0, -50}, {300, 36}), MessageFont(), "", 24,
                    {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kMiddleCenter);
  }
  // Either part may be missing from authored content; its reference then stays empty, and the name
  // is skipped when a friend is set.
  if (engine::SceneObject* image = area->object().FindChild("frame/image"))
    portrait = image->GetComponent<ui::RawImage>();
  if (engine::SceneObject* name = area->object().FindChild("name"))
    friendName = name->GetComponent<ui::Text>();
  // The name is the friend's own writing, shown as written.
  if (friendName) friendName->set_rich_text(false);
}

void TMBKilnUIFriendConfirm::SetFriend(const std::string& id, const std::string& nickname,
                                       const std::string& url, engine::Component* owner) {
  friendId = id;
  controller = owner;
  if (friendName) friendName->set_text(nickname);
  // Stopping the previous load first keeps an earlier friend's picture from arriving last and
  // replacing the current one.
  StopRoutine("LoadProfileImage");
  // The load runs on this window: it ends with it, and a late picture finds no image to fill.
  StartRoutine("LoadProfileImage", LoadProfilePicture(url, portrait));
}

void TMBKilnUIFriendConfirm::Confirm() {
  // The controller is passed on without a check, so a Submit override has to cope with null. The
  // submit comes before the close, while the window still holds the friend's id.
  Submit(controller.get(), friendId);
  OnClickClose();
}

}  // namespace tmb
