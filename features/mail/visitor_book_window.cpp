/*
 * Draws a player's comment wall, their own or a friend's, and sends what the player does there as
 * router events. Build runs once from Awake, binding the list, the notice panel and the
 * subscriptions. Refresh then redraws the notice and all rows from the visitor book container on
 * opening and on each book update while the window is active. Button taps fire events instead of
 * changing the container here, so a change shows once an update event leads to another Refresh.
 * The writing window at the end checks a text and fires it the same way.
 */
#include "features/mail/visitor_book_window.h"

#include <algorithm>
#include <any>
#include <memory>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/mail/mail_box_window.h"
#include "protocol/front/network.h"
#include "protocol/mail.tmb.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

namespace visitor_book_detail {

// Turns 0-255 channels into 0-1 floats with full alpha: 255 becomes 1 and 96 about 0.376.
constexpr engine::Color Rgb(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1};
}
// Ink of a row's author and time: the wall owner's comments, then the player's own on a friend's
// wall, then everybody else's.
constexpr engine::Color kOwnerInk = Rgb(91, 106, 22);
constexpr engine::Color kPlayerInk = Rgb(171, 0, 32);
constexpr engine::Color kGuestInk = Rgb(255, 96, 96);

// Empty while there is no user info. AddRow tests for that before comparing, so a comment without
// an author id is not taken for the player's own.
std::string MyKakaoId() {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  return info ? info->MyInfo.KakaoId() : std::string();
}

TMBNetwork* Network() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

// Looks the child up before asking frame_parts for its label, so a layout without that path gives
// null. ButtonAt below does the same for buttons.
ui::Text* Label(SceneObject* root, std::string_view path) {
  return root && root->FindChild(std::string(path)) ? frame_parts::LabelOf(root, path) : nullptr;
}

ui::Button* ButtonAt(SceneObject* root, std::string_view path) {
  return root && root->FindChild(std::string(path)) ? frame_parts::ButtonOf(root, path) : nullptr;
}

void Show(SceneObject* root, std::string_view path, bool on) {
  if (SceneObject* o = root ? root->FindChild(std::string(path)) : nullptr) o->SetActive(on);
}

// Height the text wants at the label's present width, so the width must be set before measuring. A
// null label counts as 0.
float TextHeight(const ui::Text* label) {
  if (!label) return 0;
  const ui::RectTransform* r = ui::RectTransform::Of(label->object());
  return label->GetPreferredValues(r ? r->size().x : -1).y;
}

}  // namespace visitor_book_detail

namespace vbd = visitor_book_detail;

TMBUIFSWindowVisitorBook::TMBUIFSWindowVisitorBook() {
  _identifier = "VisitorBook";
  AnswerMessage("OnOpen", &TMBUIFSWindowVisitorBook::OnOpen);
  AnswerMessage("OnClickDeleteAll", &TMBUIFSWindowVisitorBook::OnClickDeleteAll);
  AnswerMessage("OnClickWriteVisitorBook", &TMBUIFSWindowVisitorBook::OnClickWriteVisitorBook);
}

// Only the base part is copied. The window's own handles, flags and subscriptions start from their
// defaults, and the message handlers are registered anew for this object.
TMBUIFSWindowVisitorBook::TMBUIFSWindowVisitorBook(const TMBUIFSWindowVisitorBook& o)
    : engine::ComponentOf<TMBUIFSWindowVisitorBook, TMBKilnUIFullScreenWindow>(o) {
  _identifier = "VisitorBook";
  AnswerMessage("OnOpen", &TMBUIFSWindowVisitorBook::OnOpen);
  AnswerMessage("OnClickDeleteAll", &TMBUIFSWindowVisitorBook::OnClickDeleteAll);
  AnswerMessage("OnClickWriteVisitorBook", &TMBUIFSWindowVisitorBook::OnClickWriteVisitorBook);
}

void TMBUIFSWindowVisitorBook::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  Build();
}

void TMBUIFSWindowVisitorBook::Build() {
  // A second run would subscribe and add the tap listeners twice, so each event would be handled
  // twice.
  if (built_) return;
  built_ = true;
  router_ = GlobalRouter();
  if (router_) {
    using W = TMBUIFSWindowVisitorBook;
    subscriptions_.On(router_->evt_VisitorBookDataUpdated, this, &W::OnVisitorBookUpdated)
        .On(router_->evt_NetworkRpyGetVisitorBookList, this, &W::OnPageResponse)
        .On(router_->evt_FriendVisitorBookPageEmpty, this, &W::OnFriendPageEmpty);
  }
  auto [list, rows] = VerticalList("Comments");
  list_ = list;
  rows_ = rows;
  if (TMBFullScreenFrame* frame = Frame(); frame && list) {
    TMBGlobalEventRouter* r = router_;
    frame->BindPageRefresh(
        list,
        [] {
          // More pages can be asked for until the flag of the wall on show is set. Own and
          // friend's walls keep separate flags, and without a book there is nothing to ask for.
          const TMBGameContextBinder* c = TMBGameContextBinder::instance();
          const TMBGlobalVisitorBookContainer* book = c ? c->visitorBookContainer() : nullptr;
          if (!book) return false;
          return !(Mine() ? book->myCommentNoMoreData : book->friendCommentNoMoreData);
        },
        std::make_shared<std::function<void()>>([r] {
          if (r) r->evt_VisitorBookUpdateRequested.Fire();
        }));
    if (ui::RectTransform* footer = frame->footer.get())
      deleteAll_ = vbd::ButtonAt(&footer->object(), "OnClickDeleteAll");
  }
  ui::RectTransform* controls = LoadListControls("VisitorBook");
  SceneObject* root = controls ? &controls->object() : nullptr;
  if (SceneObject* notice = root ? root->FindChild("Notice") : nullptr) {
    notice_ = ui::RectTransform::Of(*notice);
    // The height from the layout is the base for every later resize in RefreshNotice, so it is
    // read before any notice has stretched the panel.
    noticeMinHeight_ = notice_->size_delta().y;
    noticeMessage_ = BindListCaption(vbd::Label(notice, "Message"), "");
    // Players write this text, so markup in it is shown as typed and not interpreted.
    if (ui::Text* t = noticeMessage_.get()) t->set_rich_text(false);
    noticeTime_ = BindListCaption(vbd::Label(notice, "Time"), "");
    unpin_ = vbd::ButtonAt(notice, "Unpin");
    engine::ObjectRef<TMBUIFSWindowVisitorBook> self(this);
    if (ui::Button* b = unpin_.get())
      b->on_click().AddListener([self] {
        TMBUIFSWindowVisitorBook* w = self.get();
        if (!w || !w->router_ || !Mine() || !w->hasNotice_) return;
        // Fires a copy, because a redraw set off by the event would overwrite currentNotice_ while
        // the handler still holds the pointer.
        TMBVisitorBookComment notice = w->currentNotice_;
        w->router_->evt_VisitorBookUnRegAnnounce.Fire(&notice);
      });
  }
  // The list's resting top edge. RefreshNotice measures from it each time, so repeated refreshes
  // do not push the list further down.
  if (list) listTop_ = ui::RectTransform::Of(list->object())->offset_max().y;
}

void TMBUIFSWindowVisitorBook::OnDestroy() {
  subscriptions_.Clear();
  router_ = nullptr;
  TMBKilnUIFullScreenWindow::OnDestroy();
}

TMBGlobalVisitorBookContainer* TMBUIFSWindowVisitorBook::Container() const {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->visitorBookContainer() : nullptr;
}

// Missing user info counts as the player's own wall.
bool TMBUIFSWindowVisitorBook::Mine() {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  return !info || info->IsMyScene();
}

void TMBUIFSWindowVisitorBook::OnOpen() {
  Refresh();
}

// Rebuilds every row from the container. The scroll position and the waiting state are read first,
// because removing rows and completing the page refresh change them.
void TMBUIFSWindowVisitorBook::Refresh() {
  TMBGlobalVisitorBookContainer* book = Container();
  ui::ScrollRect* list = list_.get();
  ui::RectTransform* rows = rows_.get();
  if (!book || !list || !rows) return;
  const bool mine = Mine();
  ui::RectTransform* viewport = list->viewport() ? list->viewport() : ui::RectTransform::Of(list->object());
  const float viewHeight = viewport->size().y;
  const float position = list->vertical_normalized_position();
  TMBFullScreenFrame* frame = Frame();
  const bool waiting = frame && frame->WaitingForPage();
  // Distance scrolled down, held within the scrollable range: 900 of rows in a 600 view gives at
  // most 300.
  const float offset =
      std::clamp(rows->anchored_position().y, 0.0f, std::max(0.0f, rows->size_delta().y - viewHeight));

  for (SceneObject* row : rows->object().children()) {
    row->SetActive(false);
    row->Destroy();
  }
  if (ui::Button* all = deleteAll_.get()) {
    all->object().SetActive(mine);
    all->set_interactable(!book->Comments().empty());
  }
  // An announcement with an empty message means that nothing is pinned.
  const TMBVisitorBookComment& announce = book->GetAnnounce();
  RefreshNotice(announce.message.empty() ? nullptr : &announce, mine);

  float top = FirstRowTop;
  int index = 0;
  // top runs downward and grows by each row's height plus gap; the final value becomes the content
  // height. A row that could not be made adds 0 and leaves no hole.
  for (const TMBVisitorBookComment& c : book->Comments()) top += AddRow(c, top, index++, mine);
  rows->set_size_delta({rows->size_delta().x, top});
  // While a page is awaited the distance in units is kept, so the same rows stay in view as the
  // list grows. At offset 300 of 900 in a 600 view the player is at the bottom; with 1500 of rows,
  // offset 300 stays put, where the normalized position would jump to 900. Other redraws keep the
  // relative position.
  if (waiting)
    rows->set_anchored_position(
        {rows->anchored_position().x, std::clamp(offset, 0.0f, std::max(0.0f, top - viewHeight))});
  else
    list->set_vertical_normalized_position(std::clamp(position, 0.0f, 1.0f));
  if (frame) frame->CompletePageRefresh();
}

void TMBUIFSWindowVisitorBook::RefreshNotice(const TMBVisitorBookComment* notice, bool mine) {
  hasNotice_ = notice != nullptr;
  // A copy is kept for the unpin button, since the container's announcement may change before the
  // tap.
  currentNotice_ = notice ? *notice : TMBVisitorBookComment();
  ui::Text* message = noticeMessage_.get();
  if (message) message->set_text(notice ? notice->message : std::string());
  if (ui::Text* t = noticeTime_.get()) t->set_text(notice ? CommentTime(*notice) : std::string());
  if (ui::Button* b = unpin_.get()) b->object().SetActive(mine && notice);
  ui::RectTransform* panel = notice_.get();
  if (!panel || !message) return;
  const float h = vbd::TextHeight(message);
  // The panel grows only by the text beyond NoticeMinText, counted from the layout height. Text 40
  // over the minimum adds 40 here and lowers the list's top by the same 40 below; a short or
  // absent notice restores both.
  panel->set_size_delta({panel->size_delta().x, noticeMinHeight_ + std::max(0.0f, h - NoticeMinText)});
  ui::RectTransform* label = ui::RectTransform::Of(message->object());
  label->set_size_delta({label->size_delta().x, std::max(h, NoticeMinText)});
  if (ui::ScrollRect* list = list_.get()) {
    ui::RectTransform* r = ui::RectTransform::Of(list->object());
    r->set_offset_max({r->offset_max().x, listTop_ - (panel->size_delta().y - noticeMinHeight_)});
  }
}

ui::Text* TMBUIFSWindowVisitorBook::RowText(SceneObject* row, const std::string& name,
                                            const std::string& value) const {
  ui::Text* label = BindListCaption(vbd::Label(row, name), value);
  if (label) label->set_rich_text(false);
  return label;
}

// Builds one row at the given depth and returns the depth it uses, gap included. y is negated
// because rows hang down from the top of the content.
float TMBUIFSWindowVisitorBook::AddRow(const TMBVisitorBookComment& c, float top, int index, bool mine) {
  ui::RectTransform* r =
      rows_ ? ListRow(&rows_->object(), RowTemplate, "Comment" + std::to_string(index), {0, 0}) : nullptr;
  if (!r) return 0;
  r->set_anchored_position({r->anchored_position().x, -top});
  SceneObject* row = &r->object();
  const std::string me = vbd::MyKakaoId();
  const bool own = !me.empty() && c.kakaoid == me;
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  // Whether the wall's owner wrote the comment: the player on their own wall, the visited player
  // on a friend's.
  const bool ownerAuthor = mine ? own : (info && c.kakaoid == info->SceneInfo.KakaoId());
  // On a friend's wall the friend's comment gets FriendWallOwner, the player's FriendWallOwn and a
  // third person's Other. On the own wall only OwnWallOwn and Other occur.
  const char* variant = ownerAuthor ? (mine ? "OwnWallOwn" : "FriendWallOwner")
                        : own       ? "FriendWallOwn"
                                    : "Other";
  for (const char* v : {"OwnWallOwn", "FriendWallOwner", "FriendWallOwn", "Other"})
    vbd::Show(row, v, std::string_view(v) == variant);
  vbd::Show(row, "OwnerIcon", ownerAuthor);

  if (SceneObject* a = row->FindChild("Avatar")) {
    ui::RawImage* avatar = a->GetComponent<ui::RawImage>();
    if (!avatar) avatar = a->AddComponent<ui::RawImage>();
    // The picture arrives later, when a redraw may already have destroyed the row, so the callback
    // goes through a reference that can come back empty.
    engine::ObjectRef<ui::RawImage> target(avatar);
    StartRoutine(TMBGlobalUtil::LoadProfileImage(
        c.profileUrl,
        [target](std::shared_ptr<engine::Texture> t) {
          if (ui::RawImage* image = target.get()) {
            image->set_texture(std::move(t));
            image->set_enabled(true);
          }
        },
        {}, {}, true));
  }
  const engine::Color ink = ownerAuthor ? vbd::kOwnerInk : own ? vbd::kPlayerInk : vbd::kGuestInk;
  if (ui::Text* author = RowText(row, "Author", c.nickName)) author->set_color(ink);
  // The row has two time labels. One is filled and the other hidden, on the same condition that
  // shows the pin button.
  const bool ownerTime = mine && own;
  if (ui::Text* time = RowText(row, ownerTime ? "TimeOwner" : "Time", CommentTime(c))) time->set_color(ink);
  vbd::Show(row, ownerTime ? "Time" : "TimeOwner", false);

  float height = r->size_delta().y;
  if (ui::Text* message = RowText(row, "Message", c.message)) {
    message->set_alignment(ui::TextAnchor::kUpperLeft);
    // A message 30 taller than MessageFits makes the row 30 taller; one that fits leaves the
    // template height.
    const float excess = std::max(0.0f, vbd::TextHeight(message) - MessageFits);
    height += excess;
    r->set_size_delta({r->size_delta().x, height});
    ui::RectTransform* label = ui::RectTransform::Of(message->object());
    label->set_size_delta({label->size_delta().x, excess + MessageMargin});
  }
  // Buttons find their comment by id at the tap: the book may have changed since.
  const int64_t guid = c.guid;
  engine::ObjectRef<TMBUIFSWindowVisitorBook> self(this);
  // Null once the window is gone or the comment has left the book; the tap then does nothing.
  auto held = [self, guid]() -> const TMBVisitorBookComment* {
    TMBUIFSWindowVisitorBook* w = self.get();
    TMBGlobalVisitorBookContainer* book = w ? w->Container() : nullptr;
    return book ? book->Get(guid) : nullptr;
  };
  const bool pin = mine && own;
  vbd::Show(row, "Pin", pin);
  if (ui::Button* b = pin ? vbd::ButtonAt(row, "Pin") : nullptr)
    b->on_click().AddListener([self, held] {
      const TMBVisitorBookComment* shown = held();
      if (!shown || !self || !self->router_) return;
      // Copied so that the handler's pointer stays valid even if the book changes during the
      // event.
      TMBVisitorBookComment comment = *shown;
      self->router_->evt_VisitorBookRegAnnounce.Fire(&comment);
    });
  // Players may delete their own comments anywhere, and any comment on their own wall.
  const bool remove = own || mine;
  vbd::Show(row, "Delete", remove);
  if (ui::Button* b = remove ? vbd::ButtonAt(row, "Delete") : nullptr)
    b->on_click().AddListener([self, held] {
      if (const TMBVisitorBookComment* shown = held(); shown && self) self->ConfirmDelete(shown);
    });
  return height + RowGap;
}

std::string TMBUIFSWindowVisitorBook::CommentTime(const TMBVisitorBookComment& comment) {
  return TMBUIFSWindowMailBox::MailTime(comment.regTime);
}

// Asks before deleting; a null comment stands for the whole book. Nothing is fired until the
// player confirms.
void TMBUIFSWindowVisitorBook::ConfirmDelete(const TMBVisitorBookComment* comment) {
  if (!router_) return;
  TMBGlobalEventRouter* r = router_;
  std::shared_ptr<TMBUIOKProcedure> ok;
  if (comment) {
    // The popup is answered later, so the closure owns its copy of the comment. It is mutable
    // because the event takes a non-const pointer.
    ok = std::make_shared<TMBUIOKProcedure>(
        [r, copy = *comment]() mutable { r->evt_VisitorBookDeleteComment.Fire(&copy); });
  } else {
    ok = std::make_shared<TMBUIOKProcedure>([r] { r->evt_VisitorBookDeleteAll.Fire(); });
  }
  r->evt_OKCancelPopupShow.Fire(
      TMBLocalization::Get("@GlobalOKCancelTitle"),
      TMBLocalization::Get(comment ? "@VisitorBookDeleteOne" : "@VisitorBookDeleteAllConfirm"), std::move(ok),
      TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), true);
}

void TMBUIFSWindowVisitorBook::OnClickDeleteAll() {
  if (Mine()) ConfirmDelete(nullptr);
}

void TMBUIFSWindowVisitorBook::OnClickWriteVisitorBook() {
  if (TMBControllerModalWindow* windows = TMBControllerModalWindow::instance())
    windows->EnqueueWindow(TMBControllerModalWindow::Types::VisitorBookWrite,
                           std::make_shared<TMBWindowData>());
}

void TMBUIFSWindowVisitorBook::OnPageResponse(const M_RpyGetVisitorBooklist* msg) {
  // A page that brought nothing ends the wait; a good one ends it through the redraw.
  if (msg && Mine() && msg->Result() != GlobalResult::RESULT_GET_START)
    if (TMBFullScreenFrame* frame = Frame()) frame->CompletePageRefresh();
}

// Ends the wait for a friend's wall, as OnPageResponse does for the own one; no redraw follows an
// empty page.
void TMBUIFSWindowVisitorBook::OnFriendPageEmpty() {
  if (Mine()) return;
  if (TMBFullScreenFrame* frame = Frame()) frame->CompletePageRefresh();
}

void TMBUIFSWindowVisitorBook::OnVisitorBookUpdated() {
  // A hidden window neither redraws nor marks comments as read that the player has not seen.
  if (!is_active_and_enabled()) return;
  Refresh();
  if (!Mine()) return;
  UpdateVisitorBookCommentAsRead();
  // The player has seen the own book: its news are told, whatever the read marks' answers.
  if (TMBGlobalVisitorBookContainer* book = Container()) book->SetUnReadNewCommentCount(0);
}

void TMBUIFSWindowVisitorBook::UpdateVisitorBookCommentAsRead() {
  TMBGlobalVisitorBookContainer* book = Container();
  TMBNetwork* network = vbd::Network();
  if (!book || !network) return;
  const std::string me = vbd::MyKakaoId();
  for (const TMBVisitorBookComment& c : book->myComments) {
    // readSent_ holds the ids already reported, since a comment can still be New at the next
    // update and would be sent again.
    if (c.state != CommentState::New || readSent_.count(c.guid)) continue;
    network->ReqUpdateVisitorBook(
        *M_ReqUpdateVisitorBook::CreateBuilder().SetKakaoid(me).SetReadVguid(c.guid).Build());
    // Tells of the latest send only, so it is asked right after each request. An id whose send
    // failed stays out of the set and is tried again at the next update.
    if (network->LastSendWentOut()) readSent_.insert(c.guid);
  }
}

// ---- writing ----

void TMBUIWindowVisitorBookWrite::Confirm() {
  const std::string text = CommitDraft();
  if (text.empty()) return;
  TMBGlobalEventRouter* router = GlobalRouter();
  if (!router) return;
  std::string word;
  // On failure word receives the offending part. It is escaped for the popup so that markup typed
  // by the player does not take effect there.
  if (!TMBGlobalUtil::IsValidChat(text, &word)) {
    router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                     TMBFormat(TMBLocalization::Get("@InvalidChat"), TMBMarkup::Escape(word)),
                                     nullptr, false);
    return;
  }
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  TMBVisitorBookComment draft;
  // In a draft this id names the wall being written on, while in a listed comment it names the
  // author.
  draft.kakaoid = info ? (info->IsMyScene() ? info->MyInfo.KakaoId() : info->SceneInfo.KakaoId()) : "";
  draft.message = text;
  // The visitor-book controller sends it; a comment held back or without a connection did not go,
  // and the text stays for another try.
  router->evt_VisitorBookWriteComment.Fire(&draft);
  // Relies on the handler having sent the comment before Fire returns.
  TMBNetwork* network = vbd::Network();
  if (network && network->LastSendWentOut()) OnClickClose();
}

}  // namespace tmb
