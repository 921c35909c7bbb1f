// The mail box window on the running world's window controllers: it opens on the tab with unread
// content, lists the letters newest first with players' names and texts shown as typed, opens a row
// as read, deletes the ticked rows as one request, pulls the next page, and cuts long previews.

#include "features/mail/mail_box_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/scene_object.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/features/mail/mail_fixture.h"

namespace tmb::testing {
namespace {

class MailBoxWindow : public MailWorld {
 protected:
  TMBUIFSWindowMailBox* Open() {
    // The event goes through the mail controller, as in the game, and the step lets the window
    // come up. Null means no window is active or it is not the mail box.
    router->evt_MailShowList.Fire();
    runtime_->Step();
    engine::SceneObject* w = windows->ActiveWindow();
    return w ? w->GetComponent<TMBUIFSWindowMailBox>() : nullptr;
  }
  static std::vector<std::string> Senders(const TMBUIFSWindowMailBox& w) {
    // The displayed rows are keyed by tab and letter id, not by place, so they are sorted by row
    // index to get the order the player sees.
    std::vector<std::pair<int, std::string>> rows;
    for (const auto& [key, row] : w.displayed()) rows.emplace_back(row->index, row->sender->text());
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (auto& [i, s] : rows) out.push_back(s);
    return out;
  }
  static TMBUIFSWindowMailBox::MessageRow* Row(const TMBUIFSWindowMailBox& w, int tab, int64_t id) {
    auto it = w.displayed().find({tab, id});
    // The window keeps ownership of the row. Null means that tab shows no row for this id.
    return it == w.displayed().end() ? nullptr : it->second.get();
  }
  static void Footer(TMBUIFSWindowMailBox& w, const char* name) {
    engine::SceneObject* b = w.Frame()->footer->object().FindChild(name);
    // The assertion returns from the function when it fails, which is why this helper must return
    // void.
    ASSERT_NE(b, nullptr) << name;
    b->GetComponent<engine::ui::Button>()->Press();
  }
  void SetUp() override {
    MailWorld::SetUp();
    // The flag is static and shared by all mail box windows, so each test sets it again rather
    // than rely on what an earlier one left.
    TMBUIFSWindowMailBox::autoSelectedUnread = true;
  }
};

TEST_F(MailBoxWindow, ListsNewestFirstAndActsThroughTheController) {
  // Ten letters with ids 100 down to 91, each 60 older than the one before. The first two are new,
  // and the second, id 99, carries markup in both its name and its text.
  auto b = M_RpyGetMaillist::CreateBuilder();
  for (int i = 0; i < 10; ++i) {
    b.AddMail(Mail::CreateBuilder()
                  .SetMguid(100 - i)
                  .SetState(i < 2 ? "N" : "R")
                  .SetFromKakaoid("friend-" + std::to_string(i))
                  .SetFromNickname(i == 1 ? "[FF0000]R" : "F" + std::to_string(i))
                  .SetMessage(i == 1 ? "[b]bold[/b]" : "hello")
                  .SetRegTime(1'000'000.0 - 60 * i)
                  .Build());
  }
  // The window opens before any list has arrived, so the rows checked below come from replies
  // reaching an open window.
  TMBUIFSWindowMailBox* w = Open();
  ASSERT_NE(w, nullptr);
  front->OnDispatch(b.Build());
  front->Settle(msgid::M_RpyGetMaillist);
  front->OnDispatch(M_RpyGetNoticelist::CreateBuilder().Build());
  front->Settle(msgid::M_RpyGetNoticelist);

  EXPECT_EQ(w->selected(), TMBUIFSWindowMailBox::Letters);
  const auto senders = Senders(*w);
  ASSERT_EQ(senders.size(), 10u);
  EXPECT_EQ(senders[0], "F0");
  // Plain text drops live tags, so the brackets come back only if the name was escaped on its way
  // into the row.
  EXPECT_EQ(TMBMarkup::ToPlain(senders[1]), "[FF0000]R") << "the name shows as typed";
  EXPECT_EQ(TMBMarkup::ToPlain(Row(*w, 0, 99)->preview->text()), "[b]bold[/b]");
  EXPECT_TRUE(Row(*w, 0, 100)->newMark->active_self());
  EXPECT_FALSE(Row(*w, 0, 91)->newMark->active_self());

  // Opening a new row marks it read on the server and queues its reading window.
  const size_t before = front->sent.size();
  Row(*w, 0, 100)->open->Press();
  // The row's mark is checked only after the reply below, because the letter changes on the
  // server's word and not on the press.
  EXPECT_EQ(Changes<M_ReqUpdateMail>(msgid::M_ReqUpdateMail),
            (std::vector<std::pair<int64_t, std::string>>{{100, "R"}}));
  front->OnDispatch(M_RpyUpdateMail::CreateBuilder()
                        .SetResult(M_RpyUpdateMail::Types::Result::RESULT_SUCCESS)
                        .AddMail(Mail::CreateBuilder().SetMguid(100).SetState("R").Build())
                        .Build());
  front->Settle(msgid::M_RpyUpdateMail);
  EXPECT_FALSE(Row(*w, 0, 100)->newMark->active_self()) << "the row follows the server's answer";

  // Three ticked rows go as one request; deleting with nothing ticked sends nothing.
  for (int64_t id : {95, 94, 93}) Row(*w, 0, id)->select->set_is_on(true);
  Footer(*w, "DeleteSelectedMessages");
  // One request for the read mark and one for the deletion. The changes inside them number 1 + 3 =
  // 4.
  EXPECT_EQ(front->sent.size(), before + 2);
  EXPECT_EQ(Changes<M_ReqUpdateMail>(msgid::M_ReqUpdateMail).size(), 4u);
  // The ticks are cleared when the request is sent, without waiting for its answer, so pressing
  // delete again cannot send the same rows twice.
  EXPECT_TRUE(w->checkedIds().empty());
  Footer(*w, "DeleteSelectedMessages");
  EXPECT_EQ(front->sent.size(), before + 2);

  // Ticks go with a change of tab.
  Row(*w, 0, 92)->select->set_is_on(true);
  w->TabButton(TMBUIFSWindowMailBox::Notices)->Press();
  EXPECT_TRUE(w->checkedIds().empty());
  EXPECT_EQ(w->selected(), TMBUIFSWindowMailBox::Notices);

  // The footer's new letter asks the controller for an empty writing window.
  std::vector<std::pair<std::string, std::string>> writes;
  struct Seen : TMBSubscriber {
    std::vector<std::pair<std::string, std::string>>* out;
    void Write(const std::string& id, const std::string& name) { out->emplace_back(id, name); }
  } seen;
  seen.out = &writes;
  router->evt_MailWrite.Register({&seen, &Seen::Write});
  Footer(*w, "WriteNewMessage");
  // The subscriber is a local whose address the router holds, so it must be taken off before the
  // test returns.
  router->evt_MailWrite.UnRegister({&seen, &Seen::Write});
  EXPECT_EQ(writes, (std::vector<std::pair<std::string, std::string>>{{"", ""}}));
}

TEST_F(MailBoxWindow, OpensOnTheTabWithUnreadContent) {
  auto notice = [](int64_t id, const char* state) {
    return Mail::CreateBuilder()
        .SetMguid(id)
        .SetState(state)
        .SetFromKakaoid("NOTICE")
        .SetMessage("n")
        .Build();
  };
  // Both lists are in the container before the window opens, since the tab is chosen on opening.
  // The only letter is read and the only notice is new, so the choice must fall on notices.
  front->OnDispatch(M_RpyGetMaillist::CreateBuilder()
                        .AddMail(Mail::CreateBuilder().SetMguid(1).SetState("R").SetFromKakaoid("f").Build())
                        .Build());
  front->OnDispatch(M_RpyGetNoticelist::CreateBuilder().AddNotice(notice(5, "N")).Build());
  TMBUIFSWindowMailBox* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->selected(), TMBUIFSWindowMailBox::Notices);
  // A notice shows the game's own character as its sender, not the "NOTICE" id it was sent under.
  EXPECT_EQ(Senders(*w), (std::vector<std::string>{"GM" + TMBLocalization::Get("@NpcName_Popoki")}));
}

TEST(MailBoxPreview, LongTextsAreCutInCharacters) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // The limit counts characters, not bytes: 39 of these take 117 bytes in UTF-8 and still stay
  // whole. From 40 on, the text becomes its first 38 characters and three dots.
  EXPECT_EQ(TMBUIFSWindowMailBox::Preview(repeat("가", 39)), repeat("가", 39));
  EXPECT_EQ(TMBUIFSWindowMailBox::Preview(repeat("가", 40)), repeat("가", 38) + "...");
  EXPECT_EQ(TMBUIFSWindowMailBox::Preview(repeat("a", 41)), repeat("a", 38) + "...");
  EXPECT_EQ(TMBUIFSWindowMailBox::Preview(""), "");
  // A game's body with a sender's name escaped in it is cut between the characters shown.
  for (const std::string& nick : {repeat("[", 45), repeat("<가", 20) + "[ff0000]"}) {
    const std::string body = TMBMarkup::Escape(nick) + " 님이 선물을 보냈어요.";
    const std::string preview = TMBUIFSWindowMailBox::PreviewMarkup(body);
    std::u32string shown;
    for (const auto& c : engine::ui::ParseRichText(preview, true)) {
      shown.push_back(c.ch);
      // The name is full of brackets and even a colour tag, yet no character may come out styled.
      // Any style here would mean that an escape was cut apart or lost.
      EXPECT_FALSE(c.bold || c.has_color || c.size >= 0) << nick;
    }
    const std::u32string whole = engine::ui::Utf8ToUtf32(TMBMarkup::ToPlain(body));
    EXPECT_EQ(shown, whole.substr(0, 38) + U"...") << nick;
  }
  // A short body comes back unchanged, with the game's own colour tags still live.
  EXPECT_EQ(TMBUIFSWindowMailBox::PreviewMarkup("[ff0000]짧은[-] 글"), "[ff0000]짧은[-] 글");
}

}  // namespace
}  // namespace tmb::testing
