// Wire form of the mail, notice, visitor-book and gift messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/gift.tmb.h"
#include "protocol/mail.tmb.h"
#include "wire_golden.h"

namespace {

using tmb::MsgPtr;

using namespace tmb::golden;

// Makes a mail record with nothing but id and state, which is five bytes for a small id and a
// one-letter state: (7, "D") gives 08 07 12 01 44. Notices are Mail records too, so the notice
// cases use it as well.
MsgPtr<tmb::Mail> StateChange(int64_t mguid, const char* state) {
  return tmb::Mail::CreateBuilder().SetMguid(mguid).SetState(state).Build();
}

TEST(MailMessages, MailAndNoticeWireForms) {
  // Each row holds a description, a lambda that builds the message and its bytes in hex. Many rows
  // set fields out of order, because the output has to follow field numbers and not the order of
  // the calls.
  ExpectWireForms({
      {"mail record with id, state and time",
       [] { return tmb::Mail::CreateBuilder().SetRegTime(1.0).SetState("N").SetMguid(5).Build(); },
       "08 05 12 01 4E 49 00 00 00 00 00 00 F0 3F"},
      {"item id present with 0 is still written",
       [] { return tmb::Mail::CreateBuilder().SetItemid(0).Build(); }, "20 00"},
      {"every mail field in number order",
       [] {
         // The setters run from field 8 down to field 1 and the bytes come out from 1 to 8. The
         // sender id is a plain string of ten letters, so it follows its length 0A. 30001 is 49 +
         // 106*128 + 1*16384, hence B1 EA 01. The time of a mail is field 9, as tag 49 in the
         // first row shows.
         return tmb::Mail::CreateBuilder()
             .SetFromUrl("u")
             .SetFromNickname("7")
             .SetFromKakaoid("CAT_REWARD")
             .SetCashshopid(30001)
             .SetItemid(2000001)
             .SetMessage("m")
             .SetState("R")
             .SetMguid(1)
             .Build();
       },
       "08 01 12 01 52 1A 01 6D 20 81 89 7A 28 B1 EA 01 32 0A 43 41 54 5F 52 45 57 41 52 44 3A 01 37 42 01 "
       "75"},
      {"first mail page asks with mguid 0",
       [] { return tmb::M_ReqGetMaillist::CreateBuilder().SetMguid(0).Build(); }, "08 00"},
      {"state change embedded in the update request",
       [] { return tmb::M_ReqUpdateMail::CreateBuilder().AddMail(StateChange(7, "D")).Build(); },
       "0A 05 08 07 12 01 44"},
      {"deleting three mails is one request with three records and no field 2",
       [] {
         // A repeated record has no count in front: tag 0A and a length come again for every
         // entry, here three times seven bytes, in the order they were added.
         return tmb::M_ReqUpdateMail::CreateBuilder()
             .AddMail(StateChange(1, "D"))
             .AddMail(StateChange(2, "D"))
             .AddMail(StateChange(3, "D"))
             .Build();
       },
       "0A 05 08 01 12 01 44 0A 05 08 02 12 01 44 0A 05 08 03 12 01 44"},
      {"update reply with the stored state and a nickname",
       [] {
         // In the reply the result takes field 1 and the mails move to field 2, so tag 0A of the
         // request becomes 12 here. The length 08 covers id, state and the nickname in field 7.
         return tmb::M_RpyUpdateMail::CreateBuilder()
             .SetResult(tmb::M_RpyUpdateMail::Types::Result::RESULT_SUCCESS)
             .AddMail(tmb::Mail::CreateBuilder().SetMguid(7).SetState("R").SetFromNickname("a"))
             .Build();
       },
       "08 01 12 08 08 07 12 01 52 3A 01 61"},
      {"letter written in field order, not name order",
       [] {
         // The recipient is field 1, the text field 2 and the mail type field 3, while the setters
         // run the other way round.
         return tmb::M_ReqSendMail::CreateBuilder()
             .SetMailtype("N")
             .SetMessage("hi")
             .SetKakaoid("12")
             .Build();
       },
       "0A 02 31 32 12 02 68 69 1A 01 4E"},
      {"send reply echoes the mail type",
       [] {
         // The failure is number 5 in the enum of this reply. The numbers differ between replies,
         // so a result has to be read through the enum of its own class.
         return tmb::M_RpySendMail::CreateBuilder()
             .SetResult(tmb::M_RpySendMail::Types::Result::RESULT_FAIL_CANT_SEND)
             .SetMailtype("N")
             .Build();
       },
       "08 05 12 01 4E"},
      {"received mail push",
       [] { return tmb::M_NtfRecvMail::CreateBuilder().SetMail(StateChange(9, "N")).Build(); },
       "0A 05 08 09 12 01 4E"},
      {"mail list page",
       [] {
         // Page replies such as this one use the shared GlobalResult, where RESULT_GET_START is 2,
         // while the update and send replies above have an enum of their own.
         return tmb::M_RpyGetMaillist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .AddMail(StateChange(3, "N"))
             .Build();
       },
       "08 02 12 05 08 03 12 01 4E"},
      {"first notice page asks with mguid 0",
       [] { return tmb::M_ReqGetNoticelist::CreateBuilder().SetMguid(0).Build(); }, "08 00"},
      {"notice list reply with an empty list writes field 1 alone",
       [] {
         // An empty list leaves no trace in the bytes, so a reader can't tell an empty list from
         // one that was never filled.
         return tmb::M_RpyGetNoticelist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .Build();
       },
       "08 02"},
      {"notice state change carries the notice in field 1",
       [] { return tmb::M_ReqUpdateNotice::CreateBuilder().AddNotice(StateChange(4, "R")).Build(); },
       "0A 05 08 04 12 01 52"},
      {"notice update reply carries the notices in field 2",
       [] {
         // RESULT_FAIL_SAME_STATE is written as 6, and the notice still travels along in field 2.
         return tmb::M_RpyUpdateNotice::CreateBuilder()
             .SetResult(tmb::M_RpyUpdateNotice::Types::Result::RESULT_FAIL_SAME_STATE)
             .AddNotice(StateChange(4, "R"))
             .Build();
       },
       "08 06 12 05 08 04 12 01 52"},
      {"a push may carry several notices",
       [] {
         // The notice push holds a list, unlike M_NtfRecvMail, which carries a single mail. Both
         // use field 1, so a push with one entry has the same shape on the wire.
         return tmb::M_NtfRecvNotice::CreateBuilder()
             .AddNotice(tmb::Mail::CreateBuilder().SetMguid(1))
             .AddNotice(tmb::Mail::CreateBuilder().SetMguid(2))
             .Build();
       },
       "0A 02 08 01 0A 02 08 02"},
      {"gift box request is empty", [] { return tmb::M_ReqGetGiftBox::CreateBuilder().Build(); }, ""},
      {"gift box reply with two mails",
       [] {
         return tmb::M_RpyGetGiftBox::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_SUCCESS)
             .AddMail(tmb::Mail::CreateBuilder().SetMguid(1))
             .AddMail(tmb::Mail::CreateBuilder().SetMguid(2))
             .Build();
       },
       "08 01 12 02 08 01 12 02 08 02"},
  });
}

TEST(MailMessages, VisitorBookWireForms) {
  // Several messages here carry nearly the same fields under shifted numbers, so a wrong number
  // would often still parse, just into a neighbouring field. The exact bytes are what pins the
  // numbers down.
  ExpectWireForms({
      {"entry with id and state, whatever the setting order",
       [] { return tmb::VisitorBook::CreateBuilder().SetState("N").SetVguid(5).Build(); }, "08 05 12 01 4E"},
      {"entry with only its time", [] { return tmb::VisitorBook::CreateBuilder().SetRegTime(1.5).Build(); },
       "39 00 00 00 00 00 00 F8 3F"},
      {"negative entry id takes ten bytes",
       [] { return tmb::VisitorBook::CreateBuilder().SetVguid(-1).Build(); },
       "08 FF FF FF FF FF FF FF FF FF 01"},
      {"entry with every field",
       [] {
         // An entry resembles a Mail record but is numbered differently: the sender id is field 4
         // here and field 6 in Mail, and the time is field 7 (tag 39) instead of 9 (tag 49). One
         // can't be parsed as the other.
         return tmb::VisitorBook::CreateBuilder()
             .SetVguid(2)
             .SetState("R")
             .SetMessage("m")
             .SetFromKakaoid("k")
             .SetFromNickname("n")
             .SetFromUrl("u")
             .SetRegTime(1.0)
             .Build();
       },
       "08 02 12 01 52 1A 01 6D 22 01 6B 2A 01 6E 32 01 75 39 00 00 00 00 00 00 F0 3F"},
      {"own book, first page",
       [] { return tmb::M_ReqGetVisitorBooklist::CreateBuilder().SetVguid(0).Build(); }, "08 00"},
      {"friend's book, first page",
       [] { return tmb::M_ReqGetFriendVisitorBooklist::CreateBuilder().SetKakaoid("7").SetVguid(0).Build(); },
       "0A 01 37 10 00"},
      {"own page with announcement",
       [] {
         // The vguid of 0 is written as 10 00 because it was set, even though it equals the
         // default. The announcement time is a fixed64 in field 4 (tag 21) and the entries are in
         // field 5 (tag 2A).
         return tmb::M_RpyGetVisitorBooklist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .SetVguid(0)
             .SetAnnouncement("hi")
             .SetAnnouncementTime(1.5)
             .AddVisitorbook(tmb::VisitorBook::CreateBuilder().SetVguid(5))
             .Build();
       },
       "08 02 10 00 1A 02 68 69 21 00 00 00 00 00 00 F8 3F 2A 02 08 05"},
      {"friend's page numbers every field after the id one higher",
       [] {
         // The friend's id takes field 2, which moves vguid to 3, the announcement to 4, its time
         // to 5 (tag 29) and the entries to 6 (tag 32). Only the result keeps its number.
         return tmb::M_RpyGetFriendVisitorBooklist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .SetKakaoid("7")
             .SetVguid(0)
             .SetAnnouncement("a")
             .SetAnnouncementTime(1.0)
             .AddVisitorbook(tmb::VisitorBook::CreateBuilder().SetVguid(5))
             .Build();
       },
       "08 02 12 01 37 18 00 22 01 61 29 00 00 00 00 00 00 F0 3F 32 02 08 05"},
      {"pin an entry",
       [] {
         // This row and the four after it set one action field each beside kakaoid, and the field
         // number is what tells the actions apart. Pinning uses field 4 with the entry's id.
         return tmb::M_ReqUpdateVisitorBook::CreateBuilder().SetKakaoid("7").SetAnnouncementVguid(5).Build();
       },
       "0A 01 37 20 05"},
      {"remove the announcement",
       [] {
         // Cancelling needs no entry id; field 5 works as a flag set to 1.
         return tmb::M_ReqUpdateVisitorBook::CreateBuilder().SetKakaoid("7").SetCancelAnnouncement(1).Build();
       },
       "0A 01 37 28 01"},
      {"delete every entry",
       [] { return tmb::M_ReqUpdateVisitorBook::CreateBuilder().SetKakaoid("7").SetDeleteall(1).Build(); },
       "0A 01 37 10 01"},
      {"delete one entry",
       [] { return tmb::M_ReqUpdateVisitorBook::CreateBuilder().SetKakaoid("7").SetDeleteVguid(3).Build(); },
       "0A 01 37 18 03"},
      {"mark an entry read",
       [] { return tmb::M_ReqUpdateVisitorBook::CreateBuilder().SetKakaoid("7").SetReadVguid(9).Build(); },
       "0A 01 37 30 09"},
      {"update reply echoes one field number higher",
       [] {
         // The result in field 1 pushes the rest up by one: deleteall is field 2 in the request
         // (tag 10) and field 3 here (tag 18), and so on up to read_vguid in field 7 (tag 38).
         return tmb::M_RpyUpdateVisitorBook::CreateBuilder()
             .SetResult(tmb::M_RpyUpdateVisitorBook::Types::Result::RESULT_SUCCESS)
             .SetKakaoid("7")
             .SetDeleteall(1)
             .SetDeleteVguid(2)
             .SetAnnouncementVguid(3)
             .SetCancelAnnouncement(1)
             .SetReadVguid(4)
             .Build();
       },
       "08 01 12 01 37 18 01 20 02 28 03 30 01 38 04"},
      {"write request",
       [] { return tmb::M_ReqWriteVisitorBook::CreateBuilder().SetKakaoid("7").SetMessage("hi").Build(); },
       "0A 01 37 12 02 68 69"},
      {"write reply with the stored entry",
       [] {
         // The stored entry is field 4 (tag 22). Fields 2 and 3 are not set, and a gap in the
         // numbers takes no bytes.
         return tmb::M_RpyWriteVisitorBook::CreateBuilder()
             .SetResult(tmb::M_RpyWriteVisitorBook::Types::Result::RESULT_SUCCESS)
             .SetVisitorbook(tmb::VisitorBook::CreateBuilder().SetVguid(5))
             .Build();
       },
       "08 01 22 02 08 05"},
      {"new-entry push",
       [] {
         // The same kind of record is field 1 in the push and field 4 in the write reply, so code
         // that handles both can't assume one number.
         return tmb::M_NtfRecvVisitorBook::CreateBuilder()
             .SetVisitorbook(tmb::VisitorBook::CreateBuilder().SetVguid(5).SetState("N"))
             .Build();
       },
       "0A 05 08 05 12 01 4E"},
      {"delete push with only the entry id writes field 2 alone",
       [] { return tmb::M_NtfDeleteVisitorBook::CreateBuilder().SetDeleteVguid(4).Build(); }, "10 04"},
  });
}

TEST(MailMessages, GiftWireForms) {
  ExpectWireForms({
      {"gift with id and state", [] { return tmb::Gift::CreateBuilder().SetState("N").SetGguid(5).Build(); },
       "08 05 12 01 4E"},
      {"gift with only its expiry", [] { return tmb::Gift::CreateBuilder().SetExpireTime(1.5).Build(); },
       "71 00 00 00 00 00 00 F8 3F"},
      {"gift with every field",
       [] {
         // The fifteen fields use up the one-byte tags: reg_time in field 15 has tag 79, and a
         // field 16 would need two bytes. The numeric values 2 to 8 all differ, so two swapped
         // fields would show in the bytes.
         return tmb::Gift::CreateBuilder()
             .SetGguid(1)
             .SetState("S")
             .SetMoney(2)
             .SetCash(3)
             .SetBell(4)
             .SetHeart(5)
             .SetItemid(6)
             .SetCnt(7)
             .SetCashshopid(8)
             .SetMessage("m")
             .SetFromKakaoid("k")
             .SetFromNickname("n")
             .SetFromUrl("u")
             .SetExpireTime(1.0)
             .SetRegTime(2.0)
             .Build();
       },
       "08 01 12 01 53 18 02 20 03 28 04 30 05 38 06 40 07 48 08 52 01 6D 5A 01 6B 62 01 6E 6A 01 75"
       " 71 00 00 00 00 00 00 F0 3F 79 00 00 00 00 00 00 00 40"},
      {"first gift page asks with gguid 0",
       [] { return tmb::M_ReqGetGiftlist::CreateBuilder().SetGguid(0).Build(); }, "08 00"},
      {"a gift list request without gguid is empty",
       [] { return tmb::M_ReqGetGiftlist::CreateBuilder().Build(); }, ""},
      {"gift list page puts the gifts in field 5",
       [] {
         // The gifts sit in field 5 (tag 2A), not directly after the result as in the mail list.
         // The numbers in between are not set here and so are not written.
         return tmb::M_RpyGetGiftlist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_SUCCESS)
             .AddGift(tmb::Gift::CreateBuilder().SetGguid(7))
             .Build();
       },
       "08 01 2A 02 08 07"},
      {"gift push",
       [] {
         return tmb::M_NtfRecvGift::CreateBuilder()
             .SetGift(tmb::Gift::CreateBuilder().SetGguid(7).SetState("N"))
             .Build();
       },
       "0A 05 08 07 12 01 4E"},
      {"single delete request", [] { return tmb::M_ReqDeleteGift::CreateBuilder().SetGguid(7).Build(); },
       "08 07"},
      {"single delete reply",
       [] {
         // RESULT_FAIL_ALREADY_DELETED is number 4, and the reply still names the gift in field 2.
         return tmb::M_RpyDeleteGift::CreateBuilder()
             .SetResult(tmb::M_RpyDeleteGift::Types::Result::RESULT_FAIL_ALREADY_DELETED)
             .SetGguid(7)
             .Build();
       },
       "08 04 10 07"},
      {"open-all request still writes gguid 0",
       [] { return tmb::M_ReqOpenGift::CreateBuilder().SetGguid(0).Build(); }, "08 00"},
      {"open reply with gguid -1 and a money total",
       [] {
         // A gguid of -1 needs the full ten bytes, while 500 takes two: 116 + 3*128 is written F4
         // 03.
         return tmb::M_RpyOpenGift::CreateBuilder()
             .SetResult(tmb::M_RpyOpenGift::Types::Result::RESULT_SUCCESS)
             .SetGguid(-1)
             .SetMoney(500)
             .Build();
       },
       "08 01 10 FF FF FF FF FF FF FF FF FF 01 18 F4 03"},
      {"open reply fields from 16 on take two-byte tags",
       [] {
         // The tags are 16<<3|2 = 130 (82 01) for items, 138 (8A 01) for appliances, 154 (9A 01)
         // for decorations in field 19 and 168 (A8 01) for menuid in field 21. The item has length
         // 6 because its count of 0 was set and is written as 18 00.
         return tmb::M_RpyOpenGift::CreateBuilder()
             .AddItem(tmb::Item::CreateBuilder().SetIguid(1).SetItemid(2).SetCnt(0))
             .AddAppliance(tmb::Appliance::CreateBuilder().SetApguid(3))
             .AddDecoration(tmb::Decoration::CreateBuilder().SetDguid(4))
             .SetMenuid(3)
             .Build();
       },
       "82 01 06 08 01 10 02 18 00 8A 01 02 08 03 9A 01 02 08 04 A8 01 03"},
      {"open reply totals and deltas",
       [] {
         // Each integer total and delta is given its own field number as its value, such as 4 for
         // cash in field 4 and 14 for delta_heart in field 14, so a swapped pair is easy to spot.
         // The heart cool time is field 10 here (tag 51) but field 14 in M_NtfRecvItem.
         return tmb::M_RpyOpenGift::CreateBuilder()
             .SetCash(4)
             .SetBell(5)
             .SetDecoPoint(6)
             .SetHeart(7)
             .SetMaxHeart(8)
             .SetHeartTime(9)
             .SetHeartCoolTime(1.5)
             .SetDeltaMoney(11)
             .SetDeltaCash(12)
             .SetDeltaBell(13)
             .SetDeltaHeart(14)
             .AddCat(tmb::Cat::CreateBuilder().SetCguid(1))
             .Build();
       },
       "20 04 28 05 30 06 38 07 40 08 48 09 51 00 00 00 00 00 00 F8 3F 58 0B 60 0C 68 0D 70 0E 7A 02 08 01"},
      {"deleting several gifts writes one tag per id",
       [] { return tmb::M_ReqDeleteGifts::CreateBuilder().AddGguid(1).AddGguid(2).AddGguid(300).Build(); },
       "08 01 08 02 08 AC 02"},
      {"deleting an empty list sends no field", [] { return tmb::M_ReqDeleteGifts::CreateBuilder().Build(); },
       ""},
      {"delete reply lists the deleted gifts",
       [] {
         // The ids are field 2 in the reply and field 1 in the request. Each id again has its own
         // tag.
         return tmb::M_RpyDeleteGifts::CreateBuilder()
             .SetResult(tmb::M_RpyDeleteGifts::Types::Result::RESULT_SUCCESS)
             .AddGguid(5)
             .AddGguid(6)
             .Build();
       },
       "08 01 10 05 10 06"},
  });
}

TEST(MailMessages, RecordsReadInAnyOrderAndSkipWhatTheyDoNotDeclare) {
  // Out of order, with an undeclared field 10 and a state sent as a varint.
  auto mail = Parse<tmb::Mail>("12 01 4E 50 07 10 03 08 05");
  // The first three bytes set the state to "N". The later 10 03 is field 2 as a varint, so it is
  // skipped and must neither replace nor clear the text already read.
  EXPECT_TRUE(mail->Equals(*tmb::Mail::CreateBuilder().SetMguid(5).SetState("N").Build()));
  // Writing back puts the declared fields in number order and drops the four skipped bytes, 50 07
  // and 10 03.
  EXPECT_EQ(ToHex(mail->ToByteArray()), "08 05 12 01 4E");

  auto no_state = Parse<tmb::Mail>("08 05");
  // A missing string reads as empty, so HasState() is needed to tell it from an empty state that
  // was sent.
  EXPECT_FALSE(no_state->HasState());
  EXPECT_EQ(no_state->State(), "");

  // No input bytes at all still parse, into a record equal to the default instance.
  auto entry = Parse<tmb::VisitorBook>("");
  EXPECT_EQ(entry->Vguid(), 0);
  EXPECT_EQ(entry->State(), "");
  EXPECT_EQ(entry->RegTime(), 0.0);
  EXPECT_TRUE(entry->Equals(tmb::VisitorBook::DefaultInstance()));

  auto gift = Parse<tmb::Gift>("");
  EXPECT_EQ(gift->ExpireTime(), 0.0);
  EXPECT_EQ(gift->Cnt(), 0);
  EXPECT_FALSE(gift->HasGguid());
}

TEST(MailMessages, ResultsOutsideTheirEnumReadAsAbsent) {
  // Result 9 is no member of this enum and is dropped, but the parse goes on and the mail behind
  // it is kept.
  auto update = Parse<tmb::M_RpyUpdateMail>("08 09 12 02 08 07");
  EXPECT_FALSE(update->HasResult());
  // After the drop the getter gives RESULT_INVALID, just as if no result had been sent, and the
  // unknown number can't be recovered from the message.
  EXPECT_EQ(update->Result(), tmb::M_RpyUpdateMail::Types::Result::RESULT_INVALID);
  ASSERT_EQ(update->MailCount(), 1);
  EXPECT_EQ(update->GetMail(0).Mguid(), 7);

  auto box = Parse<tmb::M_RpyGetGiftBox>("08 2A");
  EXPECT_FALSE(box->HasResult());
  EXPECT_EQ(box->Result(), tmb::GlobalResult::RESULT_INVALID);

  // The limit depends on the enum of each reply. Result 11 is dropped for M_RpyUpdateVisitorBook
  // while 10 is still a member, and for M_RpyOpenGift the step lies between 13 and 14.
  EXPECT_FALSE(Parse<tmb::M_RpyGetVisitorBooklist>("08 0A")->HasResult());
  EXPECT_FALSE(Parse<tmb::M_RpyUpdateVisitorBook>("08 0B")->HasResult());
  EXPECT_FALSE(Parse<tmb::M_RpyWriteVisitorBook>("08 08")->HasResult());
  EXPECT_FALSE(Parse<tmb::M_RpyOpenGift>("08 0E")->HasResult());
  EXPECT_FALSE(Parse<tmb::M_RpyDeleteGifts>("08 07")->HasResult());

  // The last members are still members.
  EXPECT_EQ(Parse<tmb::M_RpyUpdateVisitorBook>("08 0A")->Result(),
            tmb::M_RpyUpdateVisitorBook::Types::Result::RESULT_FAIL);
  EXPECT_EQ(Parse<tmb::M_RpyOpenGift>("08 0D")->Result(), tmb::M_RpyOpenGift::Types::Result::RESULT_FAIL);

  // A later out-of-range value leaves an earlier valid one in place.
  EXPECT_EQ(Parse<tmb::M_RpySendMail>("08 01 08 63")->Result(),
            tmb::M_RpySendMail::Types::Result::RESULT_SUCCESS);
}

TEST(MailMessages, AbsentRecordFieldsReadAsDefaultRecords) {
  auto push = Parse<tmb::M_NtfRecvMail>("");
  EXPECT_FALSE(push->HasMail());
  // Mail() can be read without checking HasMail() first, because an absent record reads as the
  // default one. An id of 0 therefore doesn't prove that a mail arrived.
  EXPECT_EQ(push->Mail().Mguid(), 0);

  auto written = Parse<tmb::M_RpyWriteVisitorBook>("08 01");
  EXPECT_FALSE(written->HasVisitorbook());
  EXPECT_EQ(written->Visitorbook().Vguid(), 0);
  // The defaults reach down to the fields of the absent record: strings read as empty and numbers
  // as 0.
  EXPECT_EQ(written->Visitorbook().FromKakaoid(), "");

  auto deleted = Parse<tmb::M_NtfDeleteVisitorBook>("10 04");
  // A delete push may name the entry alone. The missing sender id reads as an empty string, and
  // only the Has call shows that it was not sent.
  EXPECT_FALSE(deleted->HasFromKakaoid());
  EXPECT_EQ(deleted->FromKakaoid(), "");
  EXPECT_EQ(deleted->DeleteVguid(), 4);

  auto notices = Parse<tmb::M_RpyGetNoticelist>("08 02");
  EXPECT_EQ(notices->NoticeCount(), 0);
}

TEST(MailMessages, RepeatedOccurrencesMergeOrAppend) {
  // A single gift field sent twice merges field by field.
  auto push = Parse<tmb::M_NtfRecvGift>("0A 02 08 07 0A 03 12 01 4F");
  // The first occurrence brings the id, the second only the state "O". A parser that replaced the
  // whole record would lose the id and read 0 here.
  EXPECT_EQ(push->Gift().Gguid(), 7);
  EXPECT_EQ(push->Gift().State(), "O");

  // The gift list appends every occurrence, also when other fields come between.
  auto page = Parse<tmb::M_RpyGetGiftlist>("2A 02 08 01 08 02 2A 02 08 03");
  // The count is asserted first, so that the indexed reads below don't run on a list that is too
  // short.
  ASSERT_EQ(page->GiftCount(), 2);
  EXPECT_EQ(page->GetGift(0).Gguid(), 1);
  EXPECT_EQ(page->GetGift(1).Gguid(), 3);
  // The result stood between the two gifts, and is read as usual without disturbing the list.
  EXPECT_EQ(page->Result(), tmb::GlobalResult::RESULT_GET_START);

  // A later scalar replaces an earlier one.
  EXPECT_EQ(Parse<tmb::M_ReqGetMaillist>("08 05 08 09")->Mguid(), 9);
}

TEST(MailMessages, GiftIdListsReadPackedAndWriteUnpacked) {
  auto packed = Parse<tmb::M_RpyDeleteGifts>("08 01 12 04 05 06 AC 02");
  // In packed form one tag and one length cover all ids: 12 04 is followed by 05, 06 and AC 02.
  // The length counts bytes, not ids, so four bytes hold three values, the last being 44 + 2*128 =
  // 300.
  ASSERT_EQ(packed->GguidCount(), 3);
  EXPECT_EQ(packed->GetGguid(2), 300);
  // Output always repeats the tag 10 for each id, so a packed message is not written back byte for
  // byte.
  EXPECT_EQ(ToHex(packed->ToByteArray()), "08 01 10 05 10 06 10 AC 02");

  auto unpacked = Parse<tmb::M_RpyDeleteGifts>("08 01 10 05 10 06 10 AC 02");
  // Which form arrived leaves no trace in the message, so both inputs compare equal.
  EXPECT_TRUE(unpacked->Equals(*packed));

  auto mixed = Parse<tmb::M_ReqDeleteGifts>("08 01 0A 02 02 03 08 04");
  // Single and packed occurrences may alternate, and the ids are appended in arrival order: 08 01
  // gives 1, the packed 0A 02 02 03 gives 2 and 3, and 08 04 gives 4. For a list of numbers, then,
  // wire type 2 is a valid second form and not a mismatch to skip.
  ASSERT_EQ(mixed->GguidCount(), 4);
  EXPECT_EQ(mixed->GetGguid(0), 1);
  EXPECT_EQ(mixed->GetGguid(1), 2);
  EXPECT_EQ(mixed->GetGguid(2), 3);
  EXPECT_EQ(mixed->GetGguid(3), 4);
}

}  // namespace
