/*
 * Keeps a scrolling list of rows in step with the mail container. Awake builds the controls and
 * subscribes to the router's change events; opening the window, tapping a tab or the first letter
 * change of a run leads to SelectTab, which sets the current tab, drops the ticks and calls
 * Refresh. Refresh hands the undeleted entries to AddRow, which reuses the row shown for that tab
 * and id or has CreateMessageRow make one, and BindPortrait loads its picture. Opening, deleting
 * and paging leave as router events, and later list changes come back through OnMailChanged and
 * OnGiftChanged.
 */
#include "features/mail/mail_box_window.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_names.h"
#include "engine/base/text.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

namespace mail_box_detail {

// Gives null when the root or the child is absent, so a template may lack a label; AddRow tests
// each label before it writes to it.
ui::Text* Label(SceneObject* root, std::string_view path) {
  return root && root->FindChild(std::string(path)) ? frame_parts::LabelOf(root, path) : nullptr;
}

// The row templates' names under the list templates ("…ListRow").
constexpr const char* kMessageRow = "MailMessage";
constexpr const char* kGiftRow = "MailGift";

// Shared by letters and gifts, so that this sender carries the same name in every tab. Refresh
// treats the result as the game's own text and does not escape it.
std::string PopokiName() {
  return "GM" + TMBLocalization::Get("@NpcName_Popoki");
}

}  // namespace mail_box_detail

namespace mbd = mail_box_detail;

TMBUIFSWindowMailBox::TMBUIFSWindowMailBox() {
  _identifier = "MailBox";
  AnswerMessage("OnOpen", &TMBUIFSWindowMailBox::OnOpen);
  AnswerMessage("DeleteSelectedMessages", &TMBUIFSWindowMailBox::DeleteSelectedMessages);
  AnswerMessage("WriteNewMessage", &TMBUIFSWindowMailBox::WriteNewMessage);
}

// Only the base is copied. The other members start from their defaults, so a clone has built_
// false, no rows and no subscriptions, and its own Awake builds them. The messages are bound again
// here as in the default constructor; a message added to one belongs in both.
TMBUIFSWindowMailBox::TMBUIFSWindowMailBox(const TMBUIFSWindowMailBox& o)
    : engine::ComponentOf<TMBUIFSWindowMailBox, TMBKilnUIFullScreenWindow>(o) {
  _identifier = "MailBox";
  AnswerMessage("OnOpen", &TMBUIFSWindowMailBox::OnOpen);
  AnswerMessage("DeleteSelectedMessages", &TMBUIFSWindowMailBox::DeleteSelectedMessages);
  AnswerMessage("WriteNewMessage", &TMBUIFSWindowMailBox::WriteNewMessage);
}

void TMBUIFSWindowMailBox::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  Build();
}

// Runs its body once per window. The list is looked up first and the router last: without a router
// the tabs still switch, but no page requests and no change events are set up.
void TMBUIFSWindowMailBox::Build() {
  if (built_) return;
  built_ = true;
  auto [list, rows] = VerticalList("Messages");
  list_ = list;
  rows_ = rows;
  ui::RectTransform* controls = LoadListControls("MailBox");
  SceneObject* root = controls ? &controls->object() : nullptr;
  BindListCaption(mbd::Label(root, "GuideAndTabsBackground/Guide/Caption"),
                  TMBLocalization::Get("@MailBoxGuide"));
  const std::array<const char*, 3> captions{"@MailBoxLetters", "@MailBoxNotices", "@MailBoxGifts"};
  engine::ObjectRef<TMBUIFSWindowMailBox> self(this);
  for (int i = 0; i < 3; ++i) {
    SceneObject* tab = root ? root->FindChild("Tabs/Tab" + std::to_string(i)) : nullptr;
    if (!tab) continue;
    const size_t at = static_cast<size_t>(i);
    tabs_[at] = frame_parts::ButtonOf(tab, "");
    BindListCaption(mbd::Label(tab, "Caption"), TMBLocalization::Get(captions[at]));
    // The size from the prefab is kept, because SelectTab shrinks the tabs that are not chosen and
    // needs the full size to restore them.
    tabSizes_[at] = ui::RectTransform::Of(*tab)->size_delta();
    tabs_[at]->on_click().AddListener([self, i] {
      if (self) self->SelectTab(i);
    });
  }
  router_ = GlobalRouter();
  if (!router_) return;
  TMBGlobalEventRouter* r = router_;
  // The order must match the Tab values, since SelectTab picks the request by tab number: 0 asks
  // for letters, 1 for notices, 2 for gifts.
  requestPage_ = {std::make_shared<std::function<void()>>([r] { r->evt_MailListRequest.Fire(); }),
                  std::make_shared<std::function<void()>>([r] { r->evt_NoticeListRequest.Fire(); }),
                  std::make_shared<std::function<void()>>([r] { r->evt_GiftMailRequest.Fire(); })};
  using W = TMBUIFSWindowMailBox;
  subscriptions_.On(r->evt_MailListChanged, this, &W::OnMailChanged)
      .On(r->evt_GiftListChanged, this, &W::OnGiftChanged);
}

// The subscriptions go first, so that no change event reaches a window whose base is already being
// torn down.
void TMBUIFSWindowMailBox::OnDestroy() {
  subscriptions_.Clear();
  router_ = nullptr;
  TMBKilnUIFullScreenWindow::OnDestroy();
}

TMBGlobalMailContainer* TMBUIFSWindowMailBox::Container() const {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->mailContainer() : nullptr;
}

void TMBUIFSWindowMailBox::OnOpen() {
  SelectTab(UnreadTab());
}

// Picks the first tab with something new, in the order letters, notices, gifts. With one unread
// notice and two unopened gifts it gives Notices; with nothing new, or no container, it gives
// Letters.
int TMBUIFSWindowMailBox::UnreadTab() const {
  const TMBGlobalMailContainer* box = Container();
  if (!box) return Letters;
  auto anyNew = [](const std::vector<TMBMailProperty>& l) {
    return std::any_of(l.begin(), l.end(), [](const TMBMailProperty& m) { return m.IsNew(); });
  };
  if (anyNew(box->Mails())) return Letters;
  if (anyNew(box->Notices())) return Notices;
  if (box->UnOpenedGiftCount() >= 1) return Gifts;
  return Letters;
}

// Numbers outside 0 to 2 are ignored, which also guards the array lookups below. The tab must be
// set before Refresh, which reads selected_ to choose its entries and to key its rows.
void TMBUIFSWindowMailBox::SelectTab(int tab) {
  if (tab < 0 || tab > 2) return;
  TMBFullScreenFrame* frame = Frame();
  if (frame) frame->ChangePagedList();
  selected_ = tab;
  engine::ObjectRef<TMBUIFSWindowMailBox> self(this);
  // The frame asks HasNextPage at the time of a pull, so the answer follows the container's flags
  // then and not those at the moment the tab was chosen.
  if (frame && list_)
    frame->BindPageRefresh(
        list_.get(), [self] { return self && self->HasNextPage(); }, requestPage_[static_cast<size_t>(tab)]);
  // Ticks are stored by id alone, without the tab. Kept across a switch, a ticked letter 7 would
  // also tick a notice 7.
  checkedIds_.clear();
  std::vector<engine::ObjectRef<ui::Button>> buttons(tabs_.begin(), tabs_.end());
  TMBCatalogPageControls::ShowSelectedTab(buttons, tab, false);
  // The chosen tab has its full size and the others are 4 narrower and 6 lower: a tab of 200 by 60
  // becomes 196 by 54. Working from the stored size keeps repeated switches from shrinking it
  // further.
  for (size_t i = 0; i < tabs_.size(); ++i)
    if (ui::Button* b = tabs_[i].get())
      ui::RectTransform::Of(b->object())
          ->set_size_delta(static_cast<int>(i) == tab ? tabSizes_[i] : tabSizes_[i] - engine::Vector2{4, 6});
  // Speed left over from a flick in the previous tab would otherwise carry the new list away from
  // its top.
  if (ui::ScrollRect* l = list_.get()) l->StopMovement();
  Refresh(true);
}

// Reads the end flag of the current tab only. Before a tab is chosen, or without a container, it
// reports no further page.
bool TMBUIFSWindowMailBox::HasNextPage() const {
  const TMBGlobalMailContainer* box = Container();
  if (!box) return false;
  switch (selected_) {
    case Letters:
      return !box->NoMoreMail;
    case Notices:
      return !box->NoMoreNotice;
    case Gifts:
      return !box->NoMoreGift;
  }
  return false;
}

// The window can open before the server has answered, when UnreadTab still sees old or empty
// lists. The first change therefore chooses the tab again; SelectTab already redraws, hence the
// early return. Later changes leave the player's tab alone and redraw it unless it shows gifts.
void TMBUIFSWindowMailBox::OnMailChanged() {
  if (!autoSelectedUnread) {
    autoSelectedUnread = true;
    SelectTab(UnreadTab());
    return;
  }
  if (selected_ != Gifts) Refresh(false);
}

void TMBUIFSWindowMailBox::OnGiftChanged() {
  if (selected_ == Gifts) Refresh(false);
}

std::string TMBUIFSWindowMailBox::Preview(const std::string& text) {
  // Counted in code points, so that a cut never splits a character.
  std::vector<size_t> starts;
  // In UTF-8 a byte of the form 10xxxxxx continues a character, so the others mark where one
  // starts. A Hangul syllable of three bytes adds one entry.
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  // A text of 39 characters stays whole; one of 40 is cut. starts[38] is the offset of the 39th
  // character, so 38 remain: for 40 Hangul syllables in 120 bytes the cut falls at byte 114.
  if (starts.size() < PreviewLimit) return text;
  return text.substr(0, starts[PreviewLimit - 2]) + "...";
}

std::string TMBUIFSWindowMailBox::PreviewMarkup(const std::string& markup) {
  // The characters a reader sees are counted; the names in it are escaped already.
  const std::string plain = TMBMarkup::ToPlain(markup);
  size_t shown = 0;
  for (const char c : plain) shown += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // The limit is tested on the plain form but the cut is made on the markup, so tags do not use up
  // the allowance. A body with 39 visible characters passes whole however long its tags are.
  if (shown < PreviewLimit) return markup;
  return TMBMarkup::Cut(markup, PreviewLimit - 2) + "...";
}

std::string TMBUIFSWindowMailBox::MailSender(const TMBMailProperty& mail) {
  if (TMBGlobalUtil::IsCatRewardKakaoId(mail.fromKakaoId)) {
    // For this sender the nickname field holds a cat's id in digits. A number with no matching cat
    // gives an empty name; a nickname that is not a whole number falls through to the checks
    // below.
    if (const std::optional<int32_t> catId = base::ParseWhole<int32_t>(mail.fromNickName)) {
      TMBGameContextBinder* c = TMBGameContextBinder::instance();
      if (c && c->catContainer())
        if (auto cat = c->catContainer()->GetCatProperty(
                [id = *catId](const TMBCatProperty& p) { return p.catId == id; }))
          return cat->Name();
      return {};
    }
  }
  if (TMBGlobalUtil::IsPopokiKakaoId(mail.fromKakaoId)) return mbd::PopokiName();
  if (TMBGlobalUtil::IsMailManKakaoId(mail.fromKakaoId)) return TMBLocalization::Get("@NpcName_MailMan");
  return GetDisplayNickName(mail.fromKakaoId, mail.fromNickName);
}

// The order decides. Some senders replace whatever the gift says, while EVENT and shop gifts get
// the stock sentence only when their own message is empty. An EVENT gift with a message therefore
// reaches the last line and shows it.
std::string TMBUIFSWindowMailBox::GiftMessage(const TMBGiftProperty& g) {
  if (g.from_kakaoid == "COUPON") return TMBLocalization::Get("@Coupon_RewardMessage");
  if (g.from_kakaoid == "EVENT" && g.message.empty()) return TMBLocalization::Get("@Event_RewardMessage");
  if (g.from_kakaoid == "INVITE_FRIEND") return TMBLocalization::Get("@Invite_RewardMessage");
  if (g.from_kakaoid == "MAINTENANCE") return TMBLocalization::Get("@Maintenance_RewardMessage");
  if (g.from_kakaoid == "LUCKYBOX_OVER_INVEN") return TMBLocalization::Get("@LuckyBox_RewardMessage");
  if (g.cashshopid != 0 && g.message.empty()) return TMBLocalization::Get("@U2UGift_DefaultMessage");
  return g.message;
}

// The day test comes before the week test, so a time that passes both is shown as hours and
// minutes.
std::string TMBUIFSWindowMailBox::MailTime(double serverTime) {
  if (TMBGlobalUtil::DayCompareWithNow(serverTime)) return TMBGlobalUtil::GetTime(serverTime, "HH:mm");
  if (TMBGlobalUtil::WeekCompareWithNow(serverTime)) return TMBGlobalUtil::GetLastDay(serverTime);
  return TMBGlobalUtil::GetDayOfWeek(serverTime);
}

// Redraws the current tab from the container. It measures the old scroll position first, then
// matches entries to rows, removes the rows left over, resizes the content and puts the scroll
// back. It does nothing before a tab is chosen or while the window is inactive.
void TMBUIFSWindowMailBox::Refresh(bool resetPosition) {
  TMBGlobalMailContainer* box = Container();
  ui::ScrollRect* list = list_.get();
  ui::RectTransform* rows = rows_.get();
  if (selected_ < 0 || !is_active_and_enabled() || !box || !list || !rows) return;
  ui::RectTransform* viewport = list->viewport() ? list->viewport() : ui::RectTransform::Of(list->object());
  const float viewHeight = viewport->size().y;
  const float rowsHeight = rows->size_delta().y;
  // A normalized position of 1 is the top. A reset goes there, and so does a list that fitted into
  // the view, where the position has no meaning.
  const float target =
      resetPosition || rowsHeight <= viewHeight ? 1.0f : list->vertical_normalized_position();
  TMBFullScreenFrame* frame = Frame();
  const bool waiting = frame && frame->WaitingForPage();
  // Taken before the height changes, and held between 0 and the furthest scroll: 10 rows make
  // 1200, so in a view of 700 the offset is at most 500, even while the list is pulled past its
  // end.
  const float offset = std::clamp(rows->anchored_position().y, 0.0f, std::max(0.0f, rowsHeight - viewHeight));

  std::map<std::pair<int, int64_t>, std::shared_ptr<MessageRow>> listed;
  int index = 0;
  if (selected_ == Gifts) {
    for (const TMBGiftProperty& g : box->Gifts()) {
      if (g.IsDeleted()) continue;
      const bool system = TMBGlobalUtil::IsPopokiKakaoId(g.from_kakaoid);
      // Players' names and words show as written: cut first, then escaped.
      const std::string sender =
          system ? mbd::PopokiName() : TMBMarkup::Escape(GetDisplayNickName(g.from_kakaoid, g.from_nickname));
      // Stays empty for a gift that can no longer be opened, and AddRow hides the label of an
      // empty time. An expire_time of 0 stands for a gift without an end.
      std::string time;
      if (g.IsOpenGiftAvailable())
        time = g.expire_time == 0 ? TMBLocalization::Get("@Gift_ExpireTimePermanent")
                                  : TMBGlobalUtil::GetExpiredTimeString(g.expire_time);
      std::string text = GiftMessage(g);
      // Cuts only text taken from the gift itself; the stock sentences and EVENT messages are
      // shown in full. The cut comes before the escaping below, because a cut through an escaped
      // character would leave a broken piece of it on screen.
      if (text == g.message && g.from_kakaoid != "EVENT") text = Preview(text);
      if (!system && IsPlayerSender(g.from_kakaoid)) text = TMBMarkup::Escape(text);
      AddRow(listed, index++, mbd::kGiftRow, g.gguid, sender, text, time, system ? "ADMIN" : g.from_url,
             g.IsNew(), nullptr, std::make_shared<TMBGiftProperty>(g));
    }
  } else {
    std::vector<const TMBMailProperty*> shown;
    for (const TMBMailProperty& m : selected_ == Letters ? box->Mails() : box->Notices())
      if (!m.IsDeleted()) shown.push_back(&m);
    // Newest first. Letters with the same time keep the container's order, so rows do not swap
    // places between redraws. Pointers are sorted, which leaves the container's own order
    // untouched.
    std::stable_sort(shown.begin(), shown.end(), [](const TMBMailProperty* a, const TMBMailProperty* b) {
      return a->regTime > b->regTime;
    });
    for (const TMBMailProperty* m : shown) {
      // The two game senders get fixed portrait keys in place of a URL; BindPortrait passes either
      // kind on to the loader.
      const std::string key = TMBGlobalUtil::IsPopokiKakaoId(m->fromKakaoId)    ? "ADMIN"
                              : TMBGlobalUtil::IsMailManKakaoId(m->fromKakaoId) ? "U2U_GIFT"
                                                                                : m->fromURL;
      // A player's own letter is cut from its text as written, then escaped; the game's bodies are
      // formed with their names escaped already.
      const bool own = m->FromPlayer() && m->itemId == 0 && m->cashShopId == 0;
      const std::string text = own ? TMBMarkup::Escape(Preview(m->text)) : PreviewMarkup(m->message);
      // Covers just the two senders whose names come from the game's texts. A cat's name also
      // comes from MailSender but is escaped like a player's.
      const bool named =
          TMBGlobalUtil::IsPopokiKakaoId(m->fromKakaoId) || TMBGlobalUtil::IsMailManKakaoId(m->fromKakaoId);
      AddRow(listed, index++, mbd::kMessageRow, m->mguid,
             named ? MailSender(*m) : TMBMarkup::Escape(MailSender(*m)), text, MailTime(m->regTime), key,
             m->IsNew(), std::make_shared<TMBMailProperty>(*m), nullptr);
    }
  }
  // AddRow has moved the reused rows out of displayed_, so those left belong to entries that are
  // gone or to another tab.
  for (auto& [key, row] : displayed_) {
    if (listed.count(key)) continue;
    // The portrait routine must stop before the row is released, because its final callback writes
    // to the row through a plain pointer.
    if (!row->routineName.empty()) StopRoutine(row->routineName);
    if (ui::RectTransform* r = row->root.get()) {
      r->object().SetActive(false);
      r->object().Destroy();
    }
  }
  displayed_ = std::move(listed);
  // The content is as tall as its rows, 120 each: 8 rows give 960. The scroll limits below depend
  // on this height.
  const float height = RowPitch * static_cast<float>(displayed_.size());
  rows->set_size_delta({rows->size_delta().x, height});
  // After a page arrives the distance from the top is kept, not the ratio. With 1200 grown to 2400
  // in a view of 700, a reader at the old end stays at 500; the ratio for the end would jump to
  // 1700, past the new rows.
  if (waiting)
    rows->set_anchored_position(
        {rows->anchored_position().x, std::clamp(offset, 0.0f, std::max(0.0f, height - viewHeight))});
  else
    list->set_vertical_normalized_position(std::clamp(target, 0.0f, 1.0f));
  if (frame) frame->CompletePageRefresh();
}

// Makes an empty row; AddRow fills in its text and place. Parts missing from the template leave
// empty references, and a null result means that there was no list or no template.
std::shared_ptr<TMBUIFSWindowMailBox::MessageRow> TMBUIFSWindowMailBox::CreateMessageRow(
    const std::string& templateName, int64_t id) {
  ui::RectTransform* r = rows_ ? ListRow(&rows_->object(), templateName, "Message", {0, 0}) : nullptr;
  if (!r) return nullptr;
  auto row = std::make_shared<MessageRow>();
  row->root = r;
  // The template's own position serves as the place of row 0, from which AddRow counts downwards.
  row->origin = r->anchored_position();
  SceneObject* o = &r->object();
  // Players' names and texts come escaped, so that the game's own colours still show.
  for (auto [label, name] :
       {std::pair{&row->sender, "Sender"}, {&row->preview, "Preview"}, {&row->time, "Time"}})
    *label = BindListCaption(mbd::Label(o, name), "");
  row->newMark = o->FindChild("New");
  row->oldMark = o->FindChild("Old");
  if (SceneObject* a = o->FindChild("Avatar")) {
    row->avatar = a->GetComponent<ui::RawImage>();
    if (!row->avatar) row->avatar = a->AddComponent<ui::RawImage>();
  }
  if (SceneObject* s = o->FindChild("Select")) {
    ui::Toggle* toggle = s->GetComponent<ui::Toggle>();
    // A template without a toggle gets one built from its Select image, with the Check child, if
    // there is one, as the mark that turns on and off.
    if (!toggle) {
      ui::Image* box = frame_parts::ImageOf(o, "Select");
      frame_parts::NoArtYet(s);
      toggle = s->AddComponent<ui::Toggle>();
      toggle->set_target_graphic(box);
      if (SceneObject* check = s->FindChild("Check")) {
        toggle->set_graphic(frame_parts::ImageOf(s, "Check"));
        frame_parts::NoArtYet(check);
      }
    }
    row->select = toggle;
    engine::ObjectRef<TMBUIFSWindowMailBox> self(this);
    // Holds the id and not the index: a row keeps its id for life, but its index moves when
    // entries come or go.
    toggle->on_value_changed().AddListener([self, id](bool on) {
      if (!self) return;
      if (on)
        self->checkedIds_.insert(id);
      else
        self->checkedIds_.erase(id);
    });
  }
  if (o->FindChild("Open")) {
    row->open = frame_parts::ButtonOf(o, "Open");
    // A weak pointer, so that the button does not keep a row alive after the list has dropped it;
    // a late tap then does nothing.
    std::weak_ptr<MessageRow> weak = row;
    TMBGlobalEventRouter* router = router_;
    row->open->on_click().AddListener([weak, router] {
      auto shown = weak.lock();
      if (!shown || !router) return;
      if (shown->mail) {
        router->evt_MailAsRead.Fire(shown->mail.get());
        // The copy is fetched from the row again, since a redraw during the read event replaces
        // it.
        router->evt_MailShow.Fire(shown->mail.get());
      } else if (shown->gift) {
        router->evt_GiftMailShow.Fire(shown->gift.get());
      }
    });
  }
  return row;
}

void TMBUIFSWindowMailBox::AddRow(std::map<std::pair<int, int64_t>, std::shared_ptr<MessageRow>>& listed,
                                  int index, const std::string& templateName, int64_t id,
                                  const std::string& sender, const std::string& text, const std::string& time,
                                  const std::string& portraitKey, bool isNew,
                                  std::shared_ptr<TMBMailProperty> mail,
                                  std::shared_ptr<TMBGiftProperty> gift) {
  const std::pair<int, int64_t> key{selected_, id};
  std::shared_ptr<MessageRow> row;
  // Moving the row from displayed_ to the new map marks it as still in use. Reuse keeps its loaded
  // portrait and spares a rebuild on each change.
  if (auto it = displayed_.find(key); it != displayed_.end()) {
    row = it->second;
    displayed_.erase(it);
  } else {
    row = CreateMessageRow(templateName, id);
  }
  if (!row || !row->root) return;
  listed[key] = row;
  row->mail = std::move(mail);
  row->gift = std::move(gift);
  ui::RectTransform* r = row->root.get();
  // A new row has index -1, so it is placed on its first pass. Row 3 sits 360 below the origin; a
  // row whose index is unchanged is not moved.
  if (row->index != index) {
    row->index = index;
    r->object().set_name("Message" + std::to_string(index));
    if (ui::Toggle* t = row->select.get()) t->object().set_name("Select" + std::to_string(index));
    r->set_anchored_position(row->origin - engine::Vector2{0, RowPitch * static_cast<float>(index)});
  }
  r->object().transform().SetSiblingIndex(index);
  if (ui::Text* t = row->sender.get()) t->set_text(sender);
  if (ui::Text* t = row->preview.get()) t->set_text(text);
  if (ui::Text* t = row->time.get()) {
    t->set_text(time);
    t->object().SetActive(!time.empty());
  }
  if (SceneObject* n = row->newMark.get()) n->SetActive(isNew);
  if (SceneObject* n = row->oldMark.get()) n->SetActive(!isNew);
  // Set without notice, because the listener would otherwise change checkedIds_ in the middle of a
  // redraw.
  if (ui::Toggle* t = row->select.get()) t->SetIsOnWithoutNotify(checkedIds_.count(id) > 0);
  BindPortrait(*row, portraitKey);
}

void TMBUIFSWindowMailBox::BindPortrait(MessageRow& row, const std::string& key) {
  ui::RawImage* avatar = row.avatar.get();
  if (!avatar) return;
  // A redraw that changes only a text or a read mark keeps the picture. A different key, an
  // unfinished or failed load, or a missing texture starts the load again.
  if (row.portraitKey == key && row.loaded && avatar->texture()) return;
  if (!row.routineName.empty()) StopRoutine(row.routineName);
  row.portraitKey = key;
  row.loaded = false;
  // The row's address gives each living row a routine name of its own, which stays the same for as
  // long as the row exists, so stopping one load leaves the others running.
  row.routineName = "Portrait" + std::to_string(reinterpret_cast<uintptr_t>(&row));
  engine::ObjectRef<ui::RawImage> target(avatar);
  MessageRow* shown = &row;
  engine::ObjectRef<TMBUIFSWindowMailBox> self(this);
  StartRoutine(row.routineName, TMBGlobalUtil::LoadProfileImage(
                                    key,
                                    [target](std::shared_ptr<engine::Texture> t) {
                                      if (ui::RawImage* image = target.get()) {
                                        image->set_texture(std::move(t));
                                        image->set_enabled(true);
                                      }
                                    },
                                    [self, shown](bool ok) {
                                      // The row lives while the window lists it.
                                      if (self) shown->loaded = ok;
                                    },
                                    {}, true));
}

// Letters and notices are deleted without a question. Gifts are first gathered by id, and a single
// one that can still be opened brings up a warning for the whole selection.
void TMBUIFSWindowMailBox::DeleteSelectedMessages() {
  TMBGlobalMailContainer* box = Container();
  if (!box || !router_ || selected_ < 0) return;
  if (selected_ != Gifts) {
    std::vector<TMBMailProperty*> chosen;
    for (const TMBMailProperty& m : selected_ == Letters ? box->Mails() : box->Notices())
      if (!m.IsDeleted() && checkedIds_.count(m.mguid)) chosen.push_back(const_cast<TMBMailProperty*>(&m));
    // Cleared before the event, so that a redraw set off by it already shows the rows unticked.
    // The chosen entries are held separately by now.
    checkedIds_.clear();
    if (!chosen.empty()) router_->evt_MailGroupDelete.Fire(chosen);
    Refresh(false);
    return;
  }
  std::vector<int64_t> gifts;
  bool openable = false;
  for (const TMBGiftProperty& g : box->Gifts())
    if (!g.IsDeleted() && checkedIds_.count(g.gguid)) {
      gifts.push_back(g.gguid);
      openable = openable || g.IsOpenGiftAvailable();
    }
  if (gifts.empty()) return;
  engine::ObjectRef<TMBUIFSWindowMailBox> self(this);
  // The ticked gifts are held by id: a gift arriving while the warning is open re-sorts the list.
  auto remove = [self, gifts] {
    TMBUIFSWindowMailBox* w = self.get();
    if (!w) return;
    w->DeleteGifts(gifts);
  };
  if (openable) {
    router_->evt_OKCancelPopupShow.Fire(
        TMBLocalization::Get("@GlobalOKCancelTitle"), TMBLocalization::Get("@Gift_DeleteWarning"),
        std::make_shared<TMBUIOKProcedure>(remove), TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), true);
    return;
  }
  if (TMBControllerSound* s = TMBControllerSound::instance())
    s->Play(TMBControllerSound::ClipTypes::MailDelete);
  remove();
}

void TMBUIFSWindowMailBox::DeleteGifts(const std::vector<int64_t>& gguids) {
  TMBGlobalMailContainer* box = Container();
  if (!box || !router_) return;
  // Those the box still lists, in its order: one the server deleted meanwhile is not asked for again.
  std::vector<TMBGiftProperty*> gifts;
  for (const TMBGiftProperty& g : box->Gifts())
    if (!g.IsDeleted() && std::find(gguids.begin(), gguids.end(), g.gguid) != gguids.end())
      gifts.push_back(const_cast<TMBGiftProperty*>(&g));
  // The ticks fall only here, once the deletion goes ahead; cancelling the warning leaves the
  // selection as it was.
  checkedIds_.clear();
  if (!gifts.empty()) router_->evt_GiftMailDelete.Fire(gifts);
  Refresh(false);
}

// Starts a letter with no recipient filled in; the controller answers the event by queuing the
// writing window.
void TMBUIFSWindowMailBox::WriteNewMessage() {
  if (router_) router_->evt_MailWrite.Fire(std::string(), std::string());
}

}  // namespace tmb
