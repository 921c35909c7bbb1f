/*
 * Awake builds the canvas, card, controls and touch layers once; enabling and disabling the window
 * then shows and hides them. When QuestActionKey gives a value, the card's own title and buttons
 * stay unused and a frame borrowed from the object pool supplies them from OnEnable to OnDisable,
 * so the button references can be null or change between showings. Clicks lead to Confirm,
 * Dismiss, Alternate or CloseFromHeader; the last three end in OnClickClose unless a subclass
 * overrides them. Update runs RefreshInput each frame to match the controls to the tutorial mode
 * and CanConfirm.
 */
#include "ui/windows/framework/message_window.h"

#include <cmath>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/tables/item_rows.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/windows/framework/icon_road.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/object_pool.h"
#include "ui/windows/framework/picture_marks.h"
#include "ui/windows/framework/tutorial_arrow.h"
#include "ui/windows/framework/ui_sounds.h"
#include "ui/windows/framework/window_frame.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

// The pooled frame and the queue reach these by name.
TMBKilnUIMessageWindow::TMBKilnUIMessageWindow() {
  AnswerMessage("OnClickClose", &TMBKilnUIMessageWindow::OnClickClose);
  AnswerMessage("Dismiss", &TMBKilnUIMessageWindow::Dismiss);
  AnswerMessage("Confirm", &TMBKilnUIMessageWindow::Confirm);
}

// A copy carries the authored settings; the copy builds its own canvas and card.
TMBKilnUIMessageWindow::TMBKilnUIMessageWindow(const TMBKilnUIMessageWindow& o)
    : TMBUIModalWindowBase(o),
      messageFont(o.messageFont),
      titleShadowColor(o.titleShadowColor),
      titleShadowOffset(o.titleShadowOffset),
      dialogOffset(o.dialogOffset),
      singleButtonX(o.singleButtonX),
      messageBodyFont(o.messageBodyFont),
      messageFontSize(o.messageFontSize),
      messageLineHeight(o.messageLineHeight),
      messageWidth(o.messageWidth),
      messageCenterY(o.messageCenterY),
      messageColor(o.messageColor) {}

namespace {

ui::Image* AddImage(ui::RectTransform* rect, engine::Color color, bool raycast) {
  return TMBKilnUI::Image(rect, nullptr, color, raycast);
}

}  // namespace

// Offsets are fractions of the card's width, measured from its centre. On a card 600 wide, three
// buttons stand at -180, 0 and 180, and two at -120 and 120; with another count the authored
// singleButtonX applies.
float TMBKilnUIMessageWindow::ButtonX(int index, int count) const {
  if (count == 3) return dimension.x * static_cast<float>(index - 1) * 0.3f;
  if (count == 2) return dimension.x * (index == 0 ? -0.2f : 0.2f);
  return singleButtonX;
}

void TMBKilnUIMessageWindow::Awake() {
  TMBUIModalWindowBase::Awake();
  Build();
}

void TMBKilnUIMessageWindow::Build() {
  // A second call must not create another canvas, since the references below would then point at
  // the new one and the old one would be left behind.
  if (built) return;
  built = true;
  // Set before any label is made, because the title, the message and the button captions all take
  // this font.
  if (!messageFont) messageFont = ui::Font::Default();

  canvas = TMBKilnUI::CreateModal(TypeName() + "Canvas");
  SceneObject* canvasObject = &canvas->object();

  // The message frame: backdrop over the whole canvas, the card in the middle.
  ui::RectTransform* frame = ui::RectTransform::Create("ModalMessageFrame", canvasObject);
  TMBKilnUI::Stretch(frame);

  ui::RectTransform* backdropRect = ui::RectTransform::Create("Backdrop", &frame->object());
  TMBKilnUI::Stretch(backdropRect);
  ui::Image* backdropImage = AddImage(backdropRect, {0, 0, 0, 0.6f}, true);
  TMBPictureMark::ColorFill(&backdropRect->object());
  // Without the background plane the backdrop turns clear but keeps its raycast flag, so it still
  // catches touches beside the card.
  if (!showBackgroundPlane) backdropImage->set_color({0, 0, 0, 0});
  // The listeners hold this reference instead of a bare pointer and test it on each click, so a
  // click that arrives after the window is gone does nothing.
  engine::ObjectRef<TMBKilnUIMessageWindow> self(this);
  backdrop = TMBKilnUI::Button(
      backdropImage,
      [self] {
        if (self) self->OnBackdropTouch();
      },
      nullptr, nullptr);

  ui::RectTransform* cardRect = TMBKilnUI::Rect(&frame->object(), "Dialog", {0, 0}, dimension);
  ui::Image* cardImage = AddImage(cardRect, engine::Color::white(), true);
  cardImage->set_sprite(NamedSprite("TMB_PopUp", "PopUp_Bg01", true));
  // Only a sprite with a border is sliced; its corners then keep their size while the card
  // stretches to its authored dimension.
  if (cardImage->sprite() && cardImage->sprite()->HasBorder()) cardImage->set_type(ui::ImageType::kSliced);
  card = cardRect;
  cardRect->set_size_delta(dimension);
  cardRect->set_anchored_position(cardRect->anchored_position() + dialogOffset);
  SceneObject* cardObject = &cardRect->object();

  ui::RectTransform* titleRect =
      TMBKilnUI::Rect(cardObject, "Title", {0, dimension.y * 0.5f - 40}, {dimension.x - 120, 50});
  ui::Text* titleLabel =
      TMBKilnUI::Text(titleRect, messageFont, "", 30, engine::Color::white(), ui::TextAnchor::kMiddleCenter);
  ui::RectTransform* messageRect =
      TMBKilnUI::Rect(cardObject, "Message", {0, 0}, {dimension.x - 60, dimension.y - 160});
  ui::Text* messageLabel =
      TMBKilnUI::Text(messageRect, messageFont, "", 24, messageColor, ui::TextAnchor::kMiddleCenter);
  // The message stays hidden unless ShowMessageBody turns it on below. A window with a quest
  // action key never gets that far, so its body reference stays null.
  messageRect->object().SetActive(false);
  // Made without a click action; the listener is added further down, and only when the authored
  // settings show the button.
  ui::Button* closeButton =
      TMBKilnUI::CreateHeaderClose(cardObject, {dimension.x * 0.5f - 30, dimension.y * 0.5f - 30},
                                   TMBKilnUI::HeaderCloseSize, nullptr, false);
  ui::RectTransform* pointerRect =
      TMBKilnUI::Rect(cardObject, "TutorialPointer", {0, -dimension.y * 0.5f + 45}, {80, 80});
  TMBKilnUITutorialArrow::AttachHand(pointerRect);

  Vector2 pointerOffset{0, 0};
  // The pooled frame brings its own border, title and buttons, so the card keeps its place and
  // size as an anchor but draws nothing of these itself. The heading, confirm, cancel and close
  // references stay empty until AttachPooledFrame fills in the buttons.
  if (QuestActionKey()) {
    cardImage->set_enabled(false);
    titleRect->object().SetActive(false);
    closeButton->object().SetActive(false);
  } else {
    heading = titleLabel;
    TMBKilnUI::ApplyFont(titleLabel, messageFont);
    TMBKilnUI::ApplyTextUnderlay(titleLabel, titleShadowColor, titleShadowOffset);
    // Authored titles and button captions are keys of the text table.
    titleLabel->set_text(TMBLocalization::Get(title));
    if (ShowMessageBody()) {
      body = messageLabel;
      TMBKilnUI::ApplyFont(messageLabel, MessageBodyFont());
      // An authored font size switches the message to the authored width, height position and
      // colour as well. At 0 the label keeps size 24 and the area derived from the card. The
      // best-fit maximum follows the font size, so fitting can shrink the text but not enlarge it
      // beyond that size.
      if (messageFontSize > 0) {
        messageLabel->set_font_size(messageFontSize);
        messageLabel->set_best_fit_sizes(messageLabel->best_fit_min_size(), messageFontSize);
        messageLabel->set_color(messageColor);
        messageRect->SetSizeWithCurrentAnchors(ui::Axis::kHorizontal, messageWidth);
        messageRect->set_anchored_position({0, messageCenterY});
      }
      messageRect->object().SetActive(true);
    }

    int n = static_cast<int>(buttons.size());
    // ConfirmButtonIndex counts only when there are two buttons or more, and an index outside the
    // list falls back to 0, so buttons[c] is valid whenever n is above 0.
    int c = n >= 2 ? ConfirmButtonIndex() : 0;
    if (c < 0 || c >= n) c = 0;
    // The footer's centre line lies 45 above the card's lower edge: for a height of 400, y is
    // -155. The tutorial pointer was placed at the same height.
    float y = -dimension.y * 0.5f + 45;
    if (n > 0) {
      // The authored function name only names the button's object here. What a click does follows
      // from the role: the confirm index calls Confirm, whatever its function name says.
      confirm = CreateMessageButton(cardObject, buttons[c].functionName, ButtonX(c, n), y,
                                    buttons[c].buttonText, [self] {
                                      if (self) self->Confirm();
                                    });
      pointerOffset = {ButtonX(c, n), 0};
    }
    if (n >= 2) {
      // Cancel takes the first index that confirm has not taken: 0 as a rule, 1 when confirm
      // itself is 0.
      int ci = c == 0 ? 1 : 0;
      cancel = CreateMessageButton(cardObject, buttons[ci].functionName, ButtonX(ci, n), y,
                                   buttons[ci].buttonText, [self] {
                                     if (self) self->Dismiss();
                                   });
    }
    if (n == 3) {
      // The indices 0, 1 and 2 add up to 3, so subtracting the two used ones leaves the third.
      // With confirm at 1 and cancel at 0 this gives 2; with confirm at 2 and cancel at 0 it gives
      // 1.
      int ai = 3 - c - (c == 0 ? 1 : 0);
      alternate = CreateMessageButton(cardObject, buttons[ai].functionName, ButtonX(ai, n), y,
                                      buttons[ai].buttonText, [self] {
                                        if (self) self->Alternate();
                                      });
    }
    closeButton->object().SetActive(showTopCloseButton);
    if (showTopCloseButton) {
      close = closeButton;
      closeButton->on_click().AddListener([self] {
        if (self) self->CloseFromHeader();
      });
    }
  }

  // Moves the pointer sideways onto the confirm button. With no buttons, or with a pooled frame
  // still to come, the offset is zero and it stays in the middle.
  pointerRect->set_anchored_position(pointerRect->anchored_position() + pointerOffset);
  if (auto* img = pointerRect->object().GetComponent<ui::Image>()) img->set_enabled(false);
  tutorialPointer = &pointerRect->object();
  // RefreshInput shows the pointer once the tutorial asks for a confirmation.
  tutorialPointer->SetActive(false);

  // Where the tutorial waits for a touch, one anywhere on the window counts, on the card and its
  // buttons too: a clear layer over the whole window takes it then.
  ui::RectTransform* catchRect = ui::RectTransform::Create("ContinueCatch", canvasObject);
  TMBKilnUI::Stretch(catchRect);
  continueCatch = TMBKilnUI::Button(
      AddImage(catchRect, {0, 0, 0, 0}, true),
      [self] {
        if (self) self->OnBackdropTouch();
      },
      nullptr, nullptr);
  catchRect->object().SetActive(false);
  // Hidden until the window is enabled.
  canvasObject->SetActive(object().active_in_hierarchy() && enabled());
}

ui::Button* TMBKilnUIMessageWindow::CreateMessageButton(SceneObject* cardObject, const std::string& name,
                                                        float x, float y, const std::string& text,
                                                        std::function<void()> action) {
  // The rectangle is made at zero and then shifted, so x and y add to the anchored position that
  // Rect gives it.
  ui::RectTransform* rect = TMBKilnUI::Rect(cardObject, name, {0, 0}, {180, 64});
  rect->set_anchored_position(rect->anchored_position() + Vector2{x, y});
  ui::Image* image = TMBKilnUI::Image(rect, nullptr, {1.0f, 176.0f / 255.0f, 178.0f / 255.0f, 1}, true);
  // Without its sprites the button is its plain colour.
  TMBPictureMark::ColorFill(&rect->object());
  // The button's click sound plays before its action, which may close the window.
  engine::ObjectRef<TMBUIButtonSound> sound(rect->object().AddComponent<TMBUIButtonSound>());
  ui::Button* button = TMBKilnUI::Button(
      image,
      [sound, action = std::move(action)] {
        if (TMBUIButtonSound* s = sound.get()) s->OnClick();
        if (action) action();
      },
      nullptr, nullptr);
  ui::RectTransform* labelRect = ui::RectTransform::Create("Label", &rect->object());
  TMBKilnUI::Stretch(labelRect);
  // The key is looked up first and the colour markup converted afterwards, because the markup is
  // part of the localised text.
  TMBKilnUI::Text(labelRect, messageFont, TMBKilnUI::ConvertColorMarkup(TMBLocalization::Get(text)), 26,
                  engine::Color::white(), ui::TextAnchor::kMiddleCenter);
  return button;
}

ui::Button* TMBKilnUIMessageWindow::LabelledButton(SceneObject* cardObject, const std::string& name, float x,
                                                   float y, const std::string& text,
                                                   std::function<void()> action,
                                                   std::shared_ptr<engine::Sprite> normal,
                                                   std::shared_ptr<engine::Sprite> pressed,
                                                   std::shared_ptr<engine::Sprite> disabled) {
  // Builds on the plain message button, so the click sound, the caption and the action work alike;
  // only the look changes after that.
  ui::Button* button = CreateMessageButton(cardObject, name, x, y, text, std::move(action));
  // A tint multiplies the sprite's colours, so a sprite needs white to show unchanged. Without a
  // normal sprite the button goes back to the plain button colour.
  if (ui::Graphic* g = button->target_graphic())
    g->set_color(normal ? engine::Color::white() : engine::Color{1.0f, 176.0f / 255.0f, 178.0f / 255.0f, 1});
  if (normal && normal->HasBorder())
    if (ui::Image* image = button->image()) image->set_type(ui::ImageType::kSliced);
  TMBKilnUI::ApplyButtonSprites(button, std::move(normal), std::move(pressed), std::move(disabled));
  return button;
}

// Can be called repeatedly: once the canvas carries the sound component, later calls return
// without adding a second one. Before Build there is no canvas and nothing happens.
void TMBKilnUIMessageWindow::CarryPopupSound() {
  if (!canvas) return;
  SceneObject& c = canvas->object();
  if (c.GetComponent<TMBUIEventSound>()) return;
  // Added while hidden, so that it sounds when the window shows, not now.
  const bool shown = c.active_self();
  c.SetActive(false);
  c.AddComponent<TMBUIEventSound>();
  c.SetActive(shown);
}

// Switches the graphic's raycast flag together with the button, so a disabled button does not
// swallow a touch but lets it through to what lies behind. A null button is accepted, because not
// every window has all of them.
void TMBKilnUIMessageWindow::SetClickable(ui::Button* button, bool enabled) {
  if (!button) return;
  button->set_interactable(enabled);
  if (ui::Graphic* g = button->target_graphic()) g->set_raycast_target(enabled);
}

std::string TMBKilnUIMessageWindow::ConvertMarkup(const std::string& message) {
  return TMBKilnUI::ConvertColorMarkup(message);
}

// Found sprites are also entered in the sprites list, which keeps them alive until OnDestroy or
// until SetAtlasIcon replaces them. A name that is not found gives null and leaves the list as it
// was.
std::shared_ptr<engine::Sprite> TMBKilnUIMessageWindow::NamedSprite(const std::string& atlas,
                                                                    const std::string& name, bool sliced) {
  auto sprite = TMBNativeAtlas::CreateSprite("UI/Atlas/" + atlas, name, sliced);
  if (sprite) sprites.push_back(sprite);
  return sprite;
}

std::shared_ptr<engine::Sprite> TMBKilnUIMessageWindow::NamedShopCurrencySprite(bool gems) {
  return NamedSprite(TMBKilnUI::ShopCurrencyAtlas, TMBKilnUI::ShopCurrencyRegion(gems), false);
}

void TMBKilnUIMessageWindow::TrackOwnedSprite(std::shared_ptr<engine::Sprite> sprite) {
  if (sprite) sprites.push_back(std::move(sprite));
}

std::shared_ptr<engine::Sprite> TMBKilnUIMessageWindow::Slice(const std::shared_ptr<engine::Texture>& texture,
                                                              int x, int y, int width, int height,
                                                              engine::Vector4 border) {
  auto sprite = TMBKilnUI::Slice(texture, x, y, width, height, border);
  if (sprite) sprites.push_back(sprite);
  return sprite;
}

void TMBKilnUIMessageWindow::SetAtlasIcon(ui::Image* image, const std::string& atlas, const std::string& icon,
                                          bool nativeSize) {
  if (!image) return;
  auto* rect = ui::RectTransform::Of(image->object());
  int64_t key = image->instance_id();
  // The authored position is stored on the first native-size request only. Later requests must not
  // overwrite it, since showing an icon at its native size may have moved the rectangle by then.
  if (nativeSize && !nativeIconPositions.count(key)) nativeIconPositions[key] = rect->anchored_position();
  // The replaced sprite leaves the owned list; otherwise the list would grow with every change of
  // icon.
  if (auto old = image->sprite()) std::erase(sprites, old);
  // Clearing the image without native size puts the rectangle back at its stored position and
  // forgets the entry, so the next native-size request records the position afresh.
  if ((atlas.empty() || icon.empty()) && !nativeSize) {
    auto it = nativeIconPositions.find(key);
    if (it != nativeIconPositions.end()) {
      rect->set_anchored_position(it->second);
      nativeIconPositions.erase(it);
    }
  }
  // The icon road: the resources at once, else the atlas container's source (the bundle road) once it
  // has loaded; a later request of the image, or a clearing, voids an answer still on its way.
  engine::ObjectRef<TMBKilnUIMessageWindow> self(this);
  std::optional<Vector2> authored;
  // The entry is sure to exist here, because the native-size case above has just made it or found
  // it.
  if (nativeSize) authored = nativeIconPositions[key];
  TMBIconRoad::Show(
      image, atlas, icon,
      TMBIconRoad::Shown{nativeSize, authored, [self](ui::Image*, const TMBIconRoad::SpritePtr& s) {
                           // The answer may come after the window is gone, so the window is looked
                           // up again before the sprite is added to its list.
                           if (TMBKilnUIMessageWindow* w = self.get(); w && s) w->sprites.push_back(s);
                         }});
}

void TMBKilnUIMessageWindow::SetItemIcon(ui::Image* image, const TMBItemMetaDataBase* item) {
  // Empty names clear the image and also undo a position stored by an earlier native-size icon.
  if (!item) {
    SetAtlasIcon(image, "", "", false);
    return;
  }
  SetAtlasIcon(image, TMBGlobalAtlasContainer::GetItemAtlasName(item->itemId), std::string(item->icon.view()),
               false);
}

// ---- life cycle ----

void TMBKilnUIMessageWindow::OnEnable() {
  // A reused window still carries the flag from its last closing. Left set, it would make
  // RefreshInput and OnClickClose return at once.
  closing = false;
  TMBUIWindowBase::OnEnable();
  // The frame is attached before the canvas shows, so the window does not appear without its
  // border and buttons.
  if (QuestActionKey()) AttachPooledFrame();
  SetCanvasVisible(true);
  if (!QuestActionKey() && card) {
    if (auto* anim = card->object().GetComponent<engine::Animation>()) anim->Play();
  }
  // Must follow SetCanvasVisible, because RefreshInput does nothing while the canvas is inactive.
  // Calling it here sets the controls at once instead of at the next Update.
  RefreshInput();
}

void TMBKilnUIMessageWindow::OnDisable() {
  SetCanvasVisible(false);
  // While the application quits, the frame is not handed back, as the pool may already be torn
  // down.
  if (!quitting) ReleasePooledFrame();
  TMBUIModalWindowBase::OnDisable();
}

// Needs a value in QuestActionKey, which is dereferenced below; OnEnable checks it first. Without
// a pool, a card or a free frame the window is left without these buttons.
void TMBKilnUIMessageWindow::AttachPooledFrame() {
  TMBUIObjectPool* pool = TMBUIObjectPool::instance();
  if (!pool || !card) return;
  TMBUIWindowFrame* frame = pool->Get<TMBUIWindowFrame>();
  if (!frame) return;
  pooledFrame = frame;
  frame->title = title;
  frame->titleIconSpriteName = "Quest_TitleIcon";
  frame->showTopCloseButton = showTopCloseButton;
  // The order fixes the indices used below and in RefreshInput: 0 dismisses, 1 confirms. The
  // function names are the messages registered in the constructor. The list has to be complete
  // before Attach, and the controls are read from the frame after it.
  frame->buttons = {{"@BtnText_Close", "Dismiss"}, {*QuestActionKey(), "Confirm"}};
  frame->Attach(&object(), card.get());
  if (auto* b = frame->Border()) b->set_raycast_target(true);
  cancel = frame->Action(0);
  confirm = frame->Action(1);
  close = frame->CloseButton();
  if (tutorialPointer && confirm) {
    auto* r = ui::RectTransform::Of(*tutorialPointer);
    // Only x is taken over from the confirm button; the pointer keeps its own height.
    r->set_anchored_position(
        {ui::RectTransform::Of(confirm->object())->anchored_position().x, r->anchored_position().y});
  }
}

// Returns at once when no frame is held, so windows that never borrowed one can call it too, and a
// second call changes nothing.
void TMBKilnUIMessageWindow::ReleasePooledFrame() {
  TMBUIWindowFrame* frame = pooledFrame.get();
  if (!frame) return;
  if (auto* b = frame->Border()) b->set_raycast_target(false);
  frame->Detach();
  if (TMBUIObjectPool* pool = TMBUIObjectPool::instance()) pool->Pool(&frame->object());
  // The buttons belong to the frame, which another window may borrow next. Keeping the references
  // would let this window switch buttons that are no longer its own.
  pooledFrame.reset();
  close.reset();
  confirm.reset();
  cancel.reset();
}

void TMBKilnUIMessageWindow::OnDestroy() {
  // The canvas is destroyed explicitly along with the window. Clearing the list then gives up this
  // window's share of its sprites; one still held elsewhere lives on.
  if (canvas) canvas->object().Destroy();
  sprites.clear();
  TMBUIModalWindowBase::OnDestroy();
}

void TMBKilnUIMessageWindow::Update() {
  // The tutorial mode and CanConfirm are polled, so a change in either reaches the controls within
  // a frame, without a notification.
  RefreshInput();
}

// The modal bookkeeping is keyed by the window's object, not by its canvas, so BeginModal and
// EndModal must both be given that object. Otherwise the entry would stay and world input would
// remain blocked.
void TMBKilnUIMessageWindow::SetCanvasVisible(bool visible) {
  if (!canvas) return;
  if (visible)
    TMBKilnUI::BeginModal(&object(), canvas->object().GetComponent<ui::Canvas>());
  else
    TMBKilnUI::EndModal(&object());
  canvas->object().SetActive(visible);
}

// ---- texts ----

float TMBKilnUIMessageWindow::PreferredWidth(const std::string& text) const {
  const ui::Text* label = body.get();
  // With no body label the width is 0, which WrapWords takes as a text that already fits.
  if (!label) return 0;
  ui::TextSettings settings;
  settings.font = label->font() ? label->font().get() : ui::Font::Default().get();
  settings.font_size = label->font_size();
  settings.bold = label->bold();
  // With wrapping off and practically unlimited extents, the layout gives the text's natural width
  // in the body label's font, size and weight.
  settings.wrapping = false;
  settings.rich_text = label->rich_text();
  settings.extents = {1e9f, 1e9f};
  return ui::LayoutText(ui::ParseRichText(text, label->rich_text(), label->color(), label->bold()), settings)
      .width;
}

// Breaks each line greedily at the last space that still fits. If every character is 10 wide and
// messageWidth is 100, "aaaa bbbb cccc" measures 140; the space at 9 leaves 90 before it and
// becomes a line break, giving "aaaa bbbb" and "cccc". Cutting only at spaces keeps multi-byte
// characters intact.
std::string TMBKilnUIMessageWindow::WrapWords(const std::string& text) const {
  // Texts over 256 characters, without a space, or already narrow enough come back unchanged. The
  // limit also bounds the work, as each candidate break is measured anew.
  if (engine::ui::Utf8Length(text) > 256 || text.find(' ') == std::string::npos ||
      PreferredWidth(text) <= messageWidth)
    return text;
  // Existing line breaks are kept: the text is split at them, each part is wrapped by itself, and
  // the parts are joined again at the end.
  std::vector<std::string> lines;
  size_t from = 0;
  while (true) {
    size_t nl = text.find('\n', from);
    lines.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  for (std::string& line : lines) {
    size_t start = 0;
    while (start < line.size()) {
      size_t last = line.rfind(' ');
      // Signed, so that -1 can stand for no space left to break at.
      long cut = last == std::string::npos ? -1 : static_cast<long>(last);
      // Walks back from the last space to earlier ones until the piece from start up to the cut
      // fits the width.
      while (cut > static_cast<long>(start) &&
             PreferredWidth(line.substr(start, static_cast<size_t>(cut) - start)) > messageWidth) {
        size_t prev = cut > 0 ? line.rfind(' ', static_cast<size_t>(cut) - 1) : std::string::npos;
        cut = prev == std::string::npos ? -1 : static_cast<long>(prev);
      }
      // Stops when no usable space lies after start, as with a first word that is too wide by
      // itself, or when the remainder fits. What is left of the line is then not broken here.
      if (cut <= static_cast<long>(start) || PreferredWidth(line.substr(start)) <= messageWidth) break;
      // Replacing the space keeps the line's length, so the positions stay valid. The new break is
      // not a space, so later searches pass over it.
      line[static_cast<size_t>(cut)] = '\n';
      start = static_cast<size_t>(cut) + 1;
    }
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

// Refreshes the title too, on the pooled frame if there is one, otherwise on the card's heading. A
// window without a body gets only that.
void TMBKilnUIMessageWindow::SetMessage(const std::string& message) {
  if (TMBUIWindowFrame* frame = pooledFrame.get())
    frame->SetTitle(title);
  else if (heading)
    heading->set_text(TMBLocalization::Get(title));
  if (!body) return;
  std::string text = ConvertMarkup(message);
  // Runs after the markup conversion so that tags are visible to this test. Tagged text is left to
  // the label's own wrapping, since measuring pieces cut between an opening and a closing tag
  // would not give their true width.
  if (messageFontSize > 0 && !text.empty() && text.find('<') == std::string::npos) text = WrapWords(text);
  // Added last, because its own tag would otherwise switch off the wrapping above. The height is
  // rounded to whole pixels: 31.6 gives 32px.
  if (messageLineHeight > 0 && !text.empty())
    text = "<line-height=" + std::to_string(static_cast<int>(std::lround(messageLineHeight))) + "px>" + text +
           "</line-height>";
  body->set_text(text);
}

// Both arguments are keys of the text table. A button that is missing, or that has no text beneath
// it, is skipped.
void TMBKilnUIMessageWindow::SetButtonLabels(const std::string& dismiss, const std::string& confirmText) {
  auto label = [](ui::Button* b, const std::string& t) {
    if (!b) return;
    if (auto* text = b->object().GetComponentInChildren<ui::Text>(true))
      text->set_text(TMBLocalization::Get(t));
  };
  if (cancel) label(cancel.get(), dismiss);
  label(confirm.get(), confirmText);
}

// ---- layout ----

void TMBKilnUIMessageWindow::SetDialogHeight(float height) {
  // The card shrinks around its centre, so its lower edge moves by half the difference, and the
  // buttons follow. From 400 to 300 the shift is 50: a button at -155 goes to -105, again 45 above
  // the edge.
  float shift = (dimension.y - height) / 2;
  if (std::fabs(shift) < 1e-5f) return;
  // Stored so that the next call measures its shift from the current height; repeating the same
  // height then changes nothing.
  dimension.y = height;
  if (card) card->set_size_delta({dimension.x, height});
  for (ui::Button* b : {confirm.get(), cancel.get(), alternate.get()}) {
    if (!b) continue;
    auto* r = ui::RectTransform::Of(b->object());
    r->set_anchored_position(r->anchored_position() + Vector2{0, shift});
  }
}

void TMBKilnUIMessageWindow::SetSingleAction(bool single) {
  if (cancel) cancel->object().SetActive(!single);
  if (close) close->object().SetActive(!single);
  float x;
  if (single) {
    x = singleButtonX;
  } else {
    // The same place ButtonX gives for two buttons, rounded to a whole number: 120 on a card 600
    // wide, or -120 when the confirm index is 0. Cancel only has its x rounded, as it was never
    // moved away.
    x = std::nearbyint(dimension.x * 0.2f * (ConfirmButtonIndex() != 0 ? 1.0f : -1.0f));
    if (cancel) {
      auto* r = ui::RectTransform::Of(cancel->object());
      Vector2 p = r->anchored_position();
      r->set_anchored_position({std::nearbyint(p.x), p.y});
    }
  }
  if (confirm) {
    auto* r = ui::RectTransform::Of(confirm->object());
    r->set_anchored_position({x, r->anchored_position().y});
  }
  if (tutorialPointer) {
    auto* r = ui::RectTransform::Of(*tutorialPointer);
    r->set_anchored_position({x, r->anchored_position().y});
  }
}

// ---- input ----

TMBTutorialInput TMBKilnUIMessageWindow::InputMode() const {
  // The service answers with a plain number, so its values must agree with those of
  // TMBTutorialInput.
  return static_cast<TMBTutorialInput>(TMBWindowServices::messageDialogInput(*this));
}

void TMBKilnUIMessageWindow::OnBackdropTouch() {
  // Reached from the backdrop and from the clear layer above the window. The touch is only
  // announced with this window as its source; nothing is closed here.
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_TutorialMessageTouched.Fire(this);
}

bool TMBKilnUIMessageWindow::ShowsTutorialPointer() const {
  // InputMode comes last, so the service is not asked for a window that ignores the tutorial, is
  // closing or is inactive.
  return FollowTutorial() && !closing && is_active_and_enabled() && InputMode() == TMBTutorialInput::Confirm;
}

// Normal enables all buttons and Blocked none. Continue also disables them but opens the backdrop
// and the clear layer for a touch. Confirm leaves a single button usable: confirm, or cancel if
// GuideDismissal asks for it. A window that does not follow the tutorial is treated as Normal.
void TMBKilnUIMessageWindow::RefreshInput() {
  if (closing || !canvas || !canvas->object().active_self()) return;
  bool guided = false, guideDismiss = false, enabledInput = true;
  TMBTutorialInput mode = TMBTutorialInput::Normal;
  if (FollowTutorial()) mode = InputMode();
  if (mode == TMBTutorialInput::Confirm) {
    guided = true;
    enabledInput = false;
    // Guiding to dismissal needs a cancel button; without one the guidance falls back to confirm.
    guideDismiss = GuideDismissal() && cancel;
  } else {
    enabledInput = mode == TMBTutorialInput::Normal;
  }
  bool confirmable = CanConfirm();
  if (TMBUIWindowFrame* frame = pooledFrame.get()) frame->SetActionHighlighted(1, confirmable);
  // CanConfirm holds in every mode, so even a guided confirm button stays disabled while the
  // window cannot be confirmed.
  SetClickable(confirm.get(), (enabledInput || (guided && !guideDismiss)) && confirmable);
  SetClickable(cancel.get(), enabledInput || guideDismiss);
  SetClickable(alternate.get(), enabledInput);
  SetClickable(close.get(), enabledInput);
  // Only the interaction is switched, not the raycast flag, so the backdrop goes on catching
  // touches in the other modes.
  if (backdrop) backdrop->set_interactable(mode == TMBTutorialInput::Continue);
  if (ui::Button* layer = continueCatch.get()) {
    const bool on = mode == TMBTutorialInput::Continue;
    // Above whatever the window added since it was built.
    if (on && !layer->object().active_self()) layer->transform().SetAsLastSibling();
    layer->object().SetActive(on);
  }
  if (tutorialPointer) {
    auto* r = ui::RectTransform::Of(*tutorialPointer);
    if (guideDismiss) {
      // Saved once, before the first move. This runs every frame, and a later save would record
      // the cancel position instead. With confirm at 120 and cancel at -120, the pointer goes to
      // -120 and returns to 120 when the guidance ends.
      if (!unguidedPointerX) unguidedPointerX = r->anchored_position().x;
      r->set_anchored_position(
          {ui::RectTransform::Of(cancel->object())->anchored_position().x, r->anchored_position().y});
    } else if (unguidedPointerX) {
      r->set_anchored_position({*unguidedPointerX, r->anchored_position().y});
      unguidedPointerX.reset();
    }
    tutorialPointer->SetActive(guided);
  }
}

// ---- closing ----

void TMBKilnUIMessageWindow::OnClickClose() {
  // A second click, or a Dismiss during closing, must not announce or destroy the window twice.
  // OnEnable clears the flag for the next showing.
  if (closing) return;
  closing = true;
  if (Active() && WindowType() != TMBControllerModalWindow::Types::None) {
    TMBControllerModalWindow* controller = TMBControllerModalWindow::instance();
    // The closing event is fired here only if there is no controller or its active window is
    // another one.
    if (!controller || controller->ActiveWindow() != &object()) {
      TMBGlobalBinder* binder = TMBGlobalBinder::instance();
      if (binder && binder->router()) binder->router()->evt_ModalWindowClosed.Fire(WindowType());
    }
  }
  _active = false;
  // Deactivating leads to OnDisable, which hides the canvas, ends the modal and returns a pooled
  // frame. Only after that is a window that is not reused destroyed.
  object().SetActive(false);
  if (!ReuseAfterClose()) object().Destroy();
}

}  // namespace tmb
