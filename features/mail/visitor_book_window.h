#pragma once

// The visitor book of the house on screen: the owner's pinned notice on top, the guests' comments
// below, newest first, each with the writer's portrait, name, time and text. The owner pins their
// own comments, unpins the notice and deletes any comment or all of them; a guest deletes only their
// own comments; anyone writes a new one. Older comments come in as the list is pulled up. The window
// reads the visitor-book container and leaves every request but the read marks to the visitor-book
// controller, through router events. The comments' texts and names show as written.
//
// A comment of the own book counts as read once the server has said so: the window sends one read
// mark for each new comment, once, and the controller marks it read on the reply.

#include <cstdint>
#include <set>
#include <string>

#include "core/subscriptions.h"
#include "data/state/social_containers.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/compose_templates.h"
#include "ui/windows/framework/kiln_full_screen_window.h"

namespace tmb {

class TMBGlobalEventRouter;
class M_RpyGetVisitorBooklist;

class TMBUIFSWindowVisitorBook
    : public engine::ComponentOf<TMBUIFSWindowVisitorBook, TMBKilnUIFullScreenWindow> {
 public:
  static constexpr float FirstRowTop = 8, RowGap = 9;
  // A comment's text up to this height fits its row; the label gets what it exceeds plus the margin.
  static constexpr float MessageFits = 20, MessageMargin = 40;
  static constexpr float NoticeMinText = 44;
  static constexpr const char* RowTemplate = "VisitorComment";

  TMBUIFSWindowVisitorBook();
  TMBUIFSWindowVisitorBook(const TMBUIFSWindowVisitorBook& o);
  std::string TitleAtlas() const override { return "TMB_Mail"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }

  void Awake() override;
  void OnDestroy() override;

  // The book on screen is the player's own.
  static bool Mine();
  void OnOpen();
  void Refresh();
  void OnClickDeleteAll();
  void OnClickWriteVisitorBook();
  // Asks before deleting the comment, or every comment when none is given.
  void ConfirmDelete(const TMBVisitorBookComment* comment);
  static std::string CommentTime(const TMBVisitorBookComment& comment);

  engine::ui::RectTransform* Rows() const { return rows_.get(); }
  engine::ui::Text* NoticeMessage() const { return noticeMessage_.get(); }
  engine::ui::Button* UnpinButton() const { return unpin_.get(); }
  engine::ui::Button* DeleteAllButton() const { return deleteAll_.get(); }
  // The read marks sent from this window, by comment id.
  const std::set<int64_t>& ReadMarksSent() const { return readSent_; }

 private:
  void Build();
  void RefreshNotice(const TMBVisitorBookComment* notice, bool mine);
  float AddRow(const TMBVisitorBookComment& comment, float top, int index, bool mine);
  engine::ui::Text* RowText(engine::SceneObject* row, const std::string& name,
                            const std::string& value) const;
  void OnPageResponse(const M_RpyGetVisitorBooklist* msg);
  void OnFriendPageEmpty();
  void OnVisitorBookUpdated();
  void UpdateVisitorBookCommentAsRead();
  TMBGlobalVisitorBookContainer* Container() const;

  engine::ObjectRef<engine::ui::ScrollRect> list_;
  engine::ObjectRef<engine::ui::RectTransform> rows_, notice_;
  engine::ObjectRef<engine::ui::Text> noticeMessage_, noticeTime_;
  engine::ObjectRef<engine::ui::Button> unpin_, deleteAll_;
  TMBVisitorBookComment currentNotice_;
  bool hasNotice_ = false;
  float noticeMinHeight_ = 0, listTop_ = 0;
  std::set<int64_t> readSent_;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
  bool built_ = false;
};

// Writing a comment into the visitor book of the house on screen: at most 140 characters, passed by
// the chat filter; the window closes only once the comment has gone out to the server.
class TMBUIWindowVisitorBookWrite
    : public engine::ComponentOf<TMBUIWindowVisitorBookWrite, TMBKilnUIComposeWindow> {
 public:
  static constexpr int32_t Limit = 140;

  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::VisitorBookWrite;
  }
  int32_t CharacterLimit() const override { return Limit; }
  bool FollowTutorial() const override { return false; }
  void Confirm() override;
};

}  // namespace tmb
