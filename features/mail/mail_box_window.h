#pragma once

// The mail box: letters, notices and gifts in three tabs of one paged list, each row with the
// sender's portrait and name, a preview of the text, a time and a new or read mark. A row opens its
// letter or gift, ticked rows are deleted together, a new letter is written from the footer, and the
// list pulled past its end asks for the tab's next page. The window only reads the mail container and
// fires router events; the mail controller acts on them.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/subscriptions.h"
#include "data/state/mail_container.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_full_screen_window.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBUIFSWindowMailBox : public engine::ComponentOf<TMBUIFSWindowMailBox, TMBKilnUIFullScreenWindow> {
 public:
  static constexpr float RowPitch = 120;
  static constexpr size_t PreviewLimit = 40;  // characters; a longer text keeps 38 and "..."
  enum Tab : int { Letters = 0, Notices = 1, Gifts = 2 };

  struct MessageRow {
    engine::ObjectRef<engine::ui::RectTransform> root;
    engine::Vector2 origin;
    engine::ObjectRef<engine::ui::Text> sender, preview, time;
    engine::ObjectRef<engine::SceneObject> newMark, oldMark;
    engine::ObjectRef<engine::ui::Toggle> select;
    engine::ObjectRef<engine::ui::RawImage> avatar;
    engine::ObjectRef<engine::ui::Button> open;
    std::string portraitKey, routineName;
    bool loaded = false;
    int index = -1;
    // Exactly one is set: the row's letter or notice, or its gift (copies, refreshed each listing).
    std::shared_ptr<TMBMailProperty> mail;
    std::shared_ptr<TMBGiftProperty> gift;
  };

  TMBUIFSWindowMailBox();
  TMBUIFSWindowMailBox(const TMBUIFSWindowMailBox& o);
  std::string TitleAtlas() const override { return "TMB_Mail"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }

  void Awake() override;
  void OnDestroy() override;

  void OnOpen();
  void SelectTab(int tab);
  int UnreadTab() const;
  void Refresh(bool resetPosition = false);
  void DeleteSelectedMessages();
  // Asks for the deletion of the gifts of these ids that the box still lists.
  void DeleteGifts(const std::vector<int64_t>& gguids);
  void WriteNewMessage();
  bool HasNextPage() const;

  static std::string Preview(const std::string& text);
  // The same for a body that is markup already (the game's, with names escaped in it).
  static std::string PreviewMarkup(const std::string& markup);
  static std::string MailSender(const TMBMailProperty& mail);
  static std::string MailTime(double serverTime);
  // The message a gift shows: the game's own words for its senders, else the gift's text as written.
  static std::string GiftMessage(const TMBGiftProperty& gift);

  int selected() const { return selected_; }
  const std::set<int64_t>& checkedIds() const { return checkedIds_; }
  // The rows listed now, by (tab, id).
  const std::map<std::pair<int, int64_t>, std::shared_ptr<MessageRow>>& displayed() const {
    return displayed_;
  }
  engine::ui::Button* TabButton(int tab) const { return tabs_[static_cast<size_t>(tab)].get(); }
  // Once a run the box jumps to the tab with unread content on the first change of the lists.
  static inline bool autoSelectedUnread = false;

 private:
  void Build();
  void OnMailChanged();
  void OnGiftChanged();
  std::shared_ptr<MessageRow> CreateMessageRow(const std::string& templateName, int64_t id);
  void AddRow(std::map<std::pair<int, int64_t>, std::shared_ptr<MessageRow>>& listed, int index,
              const std::string& templateName, int64_t id, const std::string& sender, const std::string& text,
              const std::string& time, const std::string& portraitKey, bool isNew,
              std::shared_ptr<TMBMailProperty> mail, std::shared_ptr<TMBGiftProperty> gift);
  void BindPortrait(MessageRow& row, const std::string& key);
  TMBGlobalMailContainer* Container() const;

  int selected_ = -1;
  std::array<engine::ObjectRef<engine::ui::Button>, 3> tabs_;
  std::array<engine::Vector2, 3> tabSizes_{};
  std::array<TMBFullScreenFrame::PageRequest, 3> requestPage_;
  std::set<int64_t> checkedIds_;
  std::map<std::pair<int, int64_t>, std::shared_ptr<MessageRow>> displayed_;
  engine::ObjectRef<engine::ui::ScrollRect> list_;
  engine::ObjectRef<engine::ui::RectTransform> rows_;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
  bool built_ = false;
};

}  // namespace tmb
