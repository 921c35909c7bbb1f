/*
 * Builds two notice dialogs in code on top of the shared message window and fills them from the
 * loosely typed data list passed to Set. The start-up notice shows either text or a downloaded
 * picture on one scrolling page. Its picture address is stored by Set, and the download starts
 * from Set or OnEnable, whichever finds the window active with an address waiting. Disabling the
 * window aborts the download and forgets the address. The in-game notice shows a fixed text and
 * runs an optional procedure when confirmed.
 */
#include "ui/windows/notice_windows.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "engine/log.h"
#include "engine/media/image.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/web_request.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/window_services.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb {

namespace {

namespace ui = engine::ui;

ui::Text* NoticeLabel(engine::SceneObject* parent, const char* name, engine::Vector2 at, engine::Vector2 size,
                      const std::shared_ptr<ui::Font>& font) {
  ui::RectTransform* rect = TMBKilnUI::Rect(parent, name, at, size);
  ui::Text* label =
      TMBKilnUI::Text(rect, font, "", 22, {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kUpperLeft);
  TMBKilnUI::ApplyFont(label, font);
  return label;
}

}  // namespace

// ---- start-up notice ----

void TMBUIWindowNotice::Awake() {
  // The base Awake runs first because Card() is asked for right after it. Without a card nothing
  // below is built, so the other methods test scroll, noticeBody and noticeImage before using
  // them.
  TMBKilnUIMessageWindow::Awake();
  CarryPopupSound();
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  if (auto* cardImage = cardRect->object().GetComponent<ui::Image>())
    if (auto sprite = NamedSprite("TMB_PopUp3", "Notice_Frame", true)) cardImage->set_sprite(sprite);
  engine::SceneObject* card = &cardRect->object();
  ui::RectTransform* content =
      TMBKilnUI::Rect(card, "StartupNoticeContent", {0, 0}, {dimension.x - 40, dimension.y - 120});
  // The viewport is smaller than the card, leaving room for the title and the bottom row. A card
  // of 600 by 700 gives a viewport of 540 by 500.
  const float width = dimension.x - 60, height = dimension.y - 200;
  ui::RectTransform* viewport = TMBKilnUI::Rect(&content->object(), "Viewport", {0, 10}, {width, height});
  viewport->object().AddComponent<ui::RectMask2D>();
  ui::RectTransform* page = TMBKilnUI::Rect(&viewport->object(), "Page", {0, 0}, {width, height});
  // The page hangs from the top edge of the viewport and stretches to its width. ResetPage
  // therefore only has to change the height, and the page grows downwards while its first line
  // stays in place.
  page->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, height});
  auto* list = viewport->object().AddComponent<ui::ScrollRect>();
  list->set_viewport(viewport);
  list->set_content(page);
  list->set_horizontal(false);
  list->set_vertical(true);
  scroll = list;
  noticeBody = NoticeLabel(&page->object(), "Message", {0, -height / 2}, {width, height}, MessageFont());
  noticeBody->rect_transform().Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, height});
  ui::RectTransform* imageRect = TMBKilnUI::Rect(&page->object(), "Image", {0, -height / 2}, {width, height});
  noticeImage = imageRect->object().AddComponent<ui::RawImage>();
  // The picture stays disabled until a texture has been decoded, so a text notice never shows an
  // empty picture area.
  noticeImage->set_enabled(false);

  ui::RectTransform* hide =
      TMBKilnUI::Rect(&content->object(), "HideForToday", {0, -height / 2 - 30}, {260, 40});
  ui::Text* label = NoticeLabel(&hide->object(), "Label", {20, 0}, {220, 40}, MessageFont());
  label->set_text(TMBLocalization::Get("@NoticeHideForToday"));
  ui::RectTransform* box = TMBKilnUI::Rect(&hide->object(), "Unchecked", {-110, 0}, {34, 34});
  ui::Image* unchecked = TMBKilnUI::Image(box, NamedSprite("TMB_PopUp3", "Notice_CheckOff", false),
                                          engine::Color::white(), true);
  // Without its sprite the box would be drawn as a plain white square, so it is switched off
  // instead.
  unchecked->set_enabled(unchecked->sprite() != nullptr);
  // A fully transparent image over the whole row serves as the click target, so the caption reacts
  // as well as the box.
  ui::Image* area = TMBKilnUI::Image(hide, nullptr, {1, 1, 1, 0}, true);
  // The button callback holds a reference that is tested at click time, not a bare this.
  engine::ObjectRef<TMBUIWindowNotice> self(this);
  TMBKilnUI::Button(
      area,
      [self] {
        if (self) self->SuppressForToday();
      },
      nullptr, nullptr);
}

void TMBUIWindowNotice::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // The pointer form of any_cast yields null when the slot holds another type, where the reference
  // form would throw. A missing or mistyped sequence number becomes 0. Slot 1 is the text and slot
  // 2 the picture address.
  const int32_t* seq = datas.empty() ? nullptr : std::any_cast<int32_t>(&datas[0]);
  sequenceId = seq ? *seq : 0;
  const std::string message = TMBWindowDataText(datas, 1);
  // The previous notice's download and texture are dropped before the new address is stored, so an
  // old picture cannot turn up in the new notice.
  ResetImage();
  const bool pictureGiven = datas.size() > 2 && (std::any_cast<std::string>(&datas[2]) != nullptr ||
                                                 std::any_cast<const char*>(&datas[2]) != nullptr);
  // Text wins over a picture: the address is kept only when the message is empty and slot 2 really
  // holds a string.
  imageUrl = message.empty() && pictureGiven ? TMBWindowDataText(datas, 2) : std::string();
  ShowText(message);
  // An inactive window leaves the address in imageUrl, and OnEnable starts the load later.
  if (is_active_and_enabled()) LoadPendingImage();
}

void TMBUIWindowNotice::ShowText(const std::string& message) {
  if (!noticeBody) return;
  noticeBody->set_text("<line-height=28px>" + ConvertMarkup(message) + "</line-height>");
  noticeBody->object().SetActive(!message.empty());
  // The height is measured only after the new text is set, and rounded up so that the last line is
  // not cut by a fraction.
  const float h = std::ceil(noticeBody->preferred_height());
  noticeBody->rect_transform().set_size_delta({noticeBody->rect_transform().size_delta().x, h});
  const float viewport = scroll && scroll->viewport() ? scroll->viewport()->rect().height : 0;
  // The page is never shorter than the viewport and leaves 40 units below longer text. With a
  // viewport of 500, a text of 300 gives a page of 500 and nothing to scroll, while a text of 480
  // gives 520.
  ResetPage(std::max(viewport, h + 40));
}

void TMBUIWindowNotice::ResetPage(float height) {
  ui::ScrollRect* list = scroll.get();
  ui::RectTransform* page = list ? list->content() : nullptr;
  if (!page) return;
  page->set_size_delta({page->size_delta().x, height});
  // Leftover scrolling speed is stopped before the page returns to the top, otherwise it could
  // carry the page away again.
  list->StopMovement();
  page->set_anchored_position({0, 0});
}

void TMBUIWindowNotice::ResetImage() {
  if (imageRequest) {
    // The request is moved out of the member before Abort, so whatever the abort sets off already
    // finds imageRequest empty.
    std::shared_ptr<engine::WebRequest> running = std::move(imageRequest);
    running->Abort();
  }
  StopRoutine("LoadNoticeImage");
  // A stopped routine does not reach its own line that clears the flag. Left true, it would make
  // LoadPendingImage refuse every later picture.
  loading_ = false;
  loadedTexture.reset();
  if (noticeImage) {
    noticeImage->set_texture(nullptr);
    noticeImage->set_enabled(false);
  }
}

void TMBUIWindowNotice::LoadPendingImage() {
  if (imageUrl.empty() || loading_) return;
  // Set before the routine starts, because the routine clears the flag itself, even when it
  // refuses the address at once. Setting it afterwards could overwrite that.
  loading_ = true;
  StartRoutine("LoadNoticeImage", LoadNoticeImage(imageUrl));
}

// The address is taken by value so that the coroutine owns its copy across the wait, even if
// imageUrl is cleared meanwhile. The prefix test is case-sensitive and matches only at the very
// start.
engine::Routine TMBUIWindowNotice::LoadNoticeImage(std::string address) {
  // The address comes from the server's notice list: the web only, never a file of the device.
  if (address.rfind("https://", 0) != 0) {
    engine::Log::Warning("Notice picture address refused: not https");
    loading_ = false;
    ShowText(ImageFailedText);
    co_return;
  }
  std::shared_ptr<engine::WebRequest> request = engine::WebRequest::Create(address, "GET");
  // Both bounds are set before Send so that they apply to the whole transfer.
  request->SetTimeoutSeconds(ImageTimeoutSeconds);
  request->SetMaxResponseBytes(MaxImageBytes);
  imageRequest = request;
  request->Send();
  co_await engine::WaitFor(request);
  // Only this routine's own request is cleared; a newer one stored during the wait stays.
  if (imageRequest == request) imageRequest.reset();
  loading_ = false;
  if (!request->succeeded()) {
    ShowText(ImageFailedText);
    co_return;
  }
  std::string error;
  loadedTexture = engine::TextureFromRequest(*request, &error);
  if (!loadedTexture) {
    engine::Log::Warning("Notice picture not decoded: " + error);
    co_return;
  }
  if (noticeBody) noticeBody->object().SetActive(false);
  if (noticeImage) {
    noticeImage->set_texture(loadedTexture);
    noticeImage->set_enabled(true);
  }
  const float viewport = scroll && scroll->viewport() ? scroll->viewport()->rect().height : 0;
  // The picture is laid out at viewport size, so the page returns to that height and does not
  // scroll.
  ResetPage(viewport);
}

void TMBUIWindowNotice::SuppressForToday() {
  // The notices' own controller keeps the day's marks: it reads them when the notices come again.
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_NoticeHiddenToday.Fire(sequenceId);
  OnClickClose();
}

void TMBUIWindowNotice::OnEnable() {
  TMBKilnUIMessageWindow::OnEnable();
  LoadPendingImage();
}

void TMBUIWindowNotice::OnDisable() {
  // The download is cancelled and the address cleared before the base class disables. Enabling the
  // window again loads nothing until Set supplies a new address.
  ResetImage();
  imageUrl.clear();
  TMBKilnUIMessageWindow::OnDisable();
}

// ---- in-game notice ----

void TMBUIWindowInGameNotice::Awake() {
  TMBKilnUIMessageWindow::Awake();
  CarryPopupSound();
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  ui::RectTransform* content = TMBKilnUI::Rect(&cardRect->object(), "InGameNoticeContent", {0, 0},
                                               {dimension.x - 60, dimension.y - 160});
  noticeBody = NoticeLabel(&content->object(), "Message", {0, 0}, {dimension.x - 60, dimension.y - 160},
                           MessageFont());
  noticeBody->set_alignment(ui::TextAnchor::kMiddleCenter);
}

void TMBUIWindowInGameNotice::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  const std::string given = TMBWindowDataText(datas, 0);
  // An empty or missing title falls back to a localization key.
  title = given.empty() ? std::string("@GlobalNoticeTitle") : given;
  procedure = TMBWindowDataProcedure(datas, 2);
  // The inherited message is emptied because the text goes into this window's own label, which is
  // absent if Awake found no card.
  SetMessage({});
  if (noticeBody)
    noticeBody->set_text("<line-height=38px>" + ConvertMarkup(TMBWindowDataText(datas, 1)) +
                         "</line-height>");
}

void TMBUIWindowInGameNotice::Confirm() {
  // The procedure is taken out of the member before it is called, so a second confirm, even one
  // from inside the call, does not run it again. The window closes after the call.
  std::shared_ptr<TMBUIOKProcedure> taken = std::move(procedure);
  procedure.reset();
  if (taken) taken->Call();
  OnClickClose();
}

}  // namespace tmb
