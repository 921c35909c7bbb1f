// Wire form of the player's own profile messages: pictures, nickname, profile, present, flags,
// push flag and account deletion.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/profile.tmb.h"
#include "wire_golden.h"

namespace {

using tmb::MsgPtr;

using namespace tmb::golden;

using UploadEndResult = tmb::M_RpyUploadProfileEnd::Types::Result;

// Rows pair a label and a lambda with the expected hex. The upload messages number similar fields
// differently: thumbnail is field 3 in the begin request, 4 in its reply and in the end request,
// and 8 in the end reply.
TEST(ProfileMessages, PictureWireForms) {
  ExpectWireForms({
      {"large pass begin writes thumbnail 0 and an empty delete url",
       [] {
         // Setting a field is enough to have it written, even when empty or zero: the delete url
         // becomes 12 00 and the thumbnail 18 00. Leaving out either call would remove its two
         // bytes.
         return tmb::M_ReqUploadProfileBegin::CreateBuilder()
             .SetFilename("abc")
             .SetDeleteUrl("")
             .SetThumbnail(0)
             .Build();
       },
       "0A 03 61 62 63 12 00 18 00"},
      {"begin reply",
       [] {
         // The result takes field 1, so filename, delete url and thumbnail each sit one number
         // higher than in the request: 12, 1A and 20 in place of 0A, 12 and 18.
         return tmb::M_RpyUploadProfileBegin::CreateBuilder()
             .SetResult(tmb::M_RpyUploadProfileBegin::Types::Result::RESULT_FAIL_FULL_SLOT)
             .SetFilename("f")
             .SetDeleteUrl("d")
             .SetThumbnail(1)
             .Build();
       },
       "08 03 12 01 66 1A 01 64 20 01"},
      {"chunk carries the file bytes unchanged",
       [] {
         // The explicit length 4 is needed because the data starts with a zero byte; built from
         // the bare literal, the string would be empty. FF and 80 are not valid UTF-8 here, so
         // treating the field as text could alter or reject them.
         return tmb::M_ReqUploadProfile::CreateBuilder()
             .SetFilename("f")
             .SetData(std::string("\x00\xFF\x0A\x80", 4))
             .Build();
       },
       "0A 01 66 12 04 00 FF 0A 80"},
      {"chunk reply",
       [] {
         return tmb::M_RpyUploadProfile::CreateBuilder()
             .SetResult(tmb::M_RpyUploadProfile::Types::Result::RESULT_FAIL_NO_DATA)
             .SetFilename("f")
             .Build();
       },
       "08 03 12 01 66"},
      {"thumbnail pass end writes thumbnail 1 and leaves large out",
       [] {
         // Large is field 3 and is not set, so no tag 18 appears and thumbnail follows as 20 01.
         // In the begin request, tag 18 means thumbnail, so the two layouts must not be mixed up.
         return tmb::M_ReqUploadProfileEnd::CreateBuilder()
             .SetFilename("abc")
             .SetDeleteUrl("")
             .SetThumbnail(1)
             .Build();
       },
       "0A 03 61 62 63 12 00 20 01"},
      {"end reply lists the other pictures one tag each",
       [] {
         // The upload url has 15 characters, hence length 0F. Each extra picture repeats tag 32
         // with its own length, giving 32 01 61 and then 32 01 62, in the order added.
         return tmb::M_RpyUploadProfileEnd::CreateBuilder()
             .SetResult(UploadEndResult::RESULT_SUCCESS)
             .SetFilename("f")
             .SetUploadUrl("x/abc_large.jpg")
             .SetDeleteUrl("d")
             .SetUrl("u")
             .AddProfileUrl("a")
             .AddProfileUrl("b")
             .SetLarge(1)
             .SetThumbnail(1)
             .Build();
       },
       "08 01 12 01 66 1A 0F 78 2F 61 62 63 5F 6C 61 72 67 65 2E 6A 70 67 22 01 64 2A 01 75 32 01 61 32 01 62"
       " 38 01 40 01"},
      {"deletion names the picture by url",
       [] { return tmb::M_ReqDeleteProfile::CreateBuilder().SetDeleteUrl("u").Build(); }, "0A 01 75"},
      {"an empty url is still sent",
       [] { return tmb::M_ReqDeleteProfile::CreateBuilder().SetDeleteUrl("").Build(); }, "0A 00"},
      {"deletion reply with an empty main picture and two others",
       [] {
         // The main picture's url is set to empty and goes out as 1A 00, which differs from
         // leaving it unset. The other pictures are field 4 here, tag 22, not field 6 as in the
         // upload end reply.
         return tmb::M_RpyDeleteProfile::CreateBuilder()
             .SetResult(tmb::M_RpyDeleteProfile::Types::Result::RESULT_SUCCESS)
             .SetDeleteUrl("d")
             .SetUrl("")
             .AddProfileUrl("a")
             .AddProfileUrl("b")
             .Build();
       },
       "08 01 12 01 64 1A 00 22 01 61 22 01 62"},
  });
}

TEST(ProfileMessages, ProfileFlagAndAccountWireForms) {
  ExpectWireForms({
      {"nickname check", [] { return tmb::M_ReqCheckNickname::CreateBuilder().SetNickname("n").Build(); },
       "0A 01 6E"},
      {"nickname check reply naming the holder",
       [] {
         return tmb::M_RpyCheckNickname::CreateBuilder()
             .SetResult(tmb::M_RpyCheckNickname::Types::Result::RESULT_SUCCESS)
             .SetNickname("n")
             .SetKakaoid("k")
             .Build();
       },
       "08 01 12 01 6E 1A 01 6B"},
      {"profile save with a hidden age and an empty memo",
       [] {
         // The hidden age is carried in the birth number by adding 100000000 to the date: 19900101
         // becomes 119900101, encoded as C5 8F 96 39. The empty memo is still sent as 1A 00.
         return tmb::M_ReqUpdateProfile::CreateBuilder()
             .SetGender("W")
             .SetBirth(100000000 + 19900101)
             .SetMessage("")
             .SetUrl("u")
             .SetNickname("n")
             .Build();
       },
       "0A 01 57 10 C5 8F 96 39 1A 00 22 01 75 2A 01 6E"},
      {"save reply numbers the shared fields one higher",
       [] {
         // Gender moves from field 1 to 2 because the result comes first, and the fields after it
         // shift likewise. The birth has no added 100000000 here, so 19900101 encodes as C5 CD BE
         // 09.
         return tmb::M_RpyUpdateProfile::CreateBuilder()
             .SetResult(tmb::M_RpyUpdateProfile::Types::Result::RESULT_SUCCESS)
             .SetGender("M")
             .SetBirth(19900101)
             .SetMessage("m")
             .SetUrl("u")
             .SetNickname("n")
             .SetRecommender("r")
             .AddProfileUrl("p")
             .Build();
       },
       "08 01 12 01 4D 18 C5 CD BE 09 22 01 6D 2A 01 75 32 01 6E 3A 01 72 42 01 70"},
      {"attendance claim", [] { return tmb::M_ReqPresentMe::CreateBuilder().SetEventid(3).Build(); },
       "08 03"},
      {"attendance reply",
       [] {
         // Amounts above 127 need two varint bytes: 1000 is E8 07 (104 + 7 * 128) and 500 is F4 03
         // (116 + 3 * 128). The cash delta of 0 is written as well.
         return tmb::M_RpyPresentMe::CreateBuilder()
             .SetResult(tmb::M_RpyPresentMe::Types::Result::RESULT_SUCCESS)
             .SetEventid(3)
             .SetMoney(1000)
             .SetCash(20)
             .SetDeltaMoney(500)
             .SetDeltaCash(0)
             .Build();
       },
       "08 01 10 03 18 E8 07 20 14 28 F4 03 30 00"},
      {"flag request carries the letter's code",
       [] { return tmb::M_ReqSetFlag::CreateBuilder().SetCode(tmb::FlagCode::FLAG_CODE_OPEN_SHOP).Build(); },
       "08 53"},
      {"flag reply with the flag string",
       [] {
         // The code is a number equal to a letter's ASCII value, 0x52 for 'R', while the flags are
         // ordinary text. The same letter therefore appears once as a varint after tag 10 and once
         // inside the string after 1A 03.
         return tmb::M_RpySetFlag::CreateBuilder()
             .SetResult(tmb::M_RpySetFlag::Types::Result::RESULT_FAIL_ALREADY_SET)
             .SetCode(tmb::FlagCode::FLAG_CODE_OPEN_BISTRO)
             .SetFlags("SRB")
             .Build();
       },
       "08 04 10 52 1A 03 53 52 42"},
      {"account deletion", [] { return tmb::M_ReqDeleteMe::CreateBuilder().SetKakaoid("k").Build(); },
       "0A 01 6B"},
      {"account deletion reply",
       [] {
         return tmb::M_RpyDeleteMe::CreateBuilder()
             .SetResult(tmb::M_RpyDeleteMe::Types::Result::RESULT_FAIL)
             .Build();
       },
       "08 05"},
      {"push flag off is written with the field present",
       [] { return tmb::M_ReqUpdatePushFlag::CreateBuilder().SetFlag(0).Build(); }, "08 00"},
      {"push flag reply writes result before flag",
       [] {
         // The setters are called in reverse on purpose: output follows field numbers, not call
         // order. Both values are 1, so only the tags 08 and 10 show which field came first.
         return tmb::M_RpyUpdatePushFlag::CreateBuilder()
             .SetFlag(1)
             .SetResult(tmb::M_RpyUpdatePushFlag::Types::Result::RESULT_SUCCESS)
             .Build();
       },
       "08 01 10 01"},
  });
}

TEST(ProfileMessages, NameTablesFollowTheProtoNames) {
  // The lookup returns the whole tag, not the field number: delete_url is field 4 with a length
  // prefix, 4 * 8 + 2 = 34, and thumbnail is field 8 as a varint, 64.
  EXPECT_EQ(tmb::M_RpyUploadProfileEnd::FieldTagForName("delete_url"), 34u);
  EXPECT_EQ(tmb::M_RpyUploadProfileEnd::FieldTagForName("profile_url"), 50u);
  EXPECT_EQ(tmb::M_RpyUploadProfileEnd::FieldTagForName("thumbnail"), 64u);
  EXPECT_EQ(tmb::M_RpyDeleteProfile::FieldTagForName("profile_url"), 34u);
  // An unknown name gives 0, which no real field can have as its tag. The save request knows this
  // name as field 7 (7 * 8 + 2 = 58), but the reply does not.
  EXPECT_EQ(tmb::M_RpyUpdateProfile::FieldTagForName("recommender_kakaoid"), 0u);
  EXPECT_EQ(tmb::M_ReqUpdateProfile::FieldTagForName("recommender_kakaoid"), 58u);
  EXPECT_EQ(tmb::M_RpyUpdatePushFlag::FieldTagForName("flag"), 16u);
}

TEST(ProfileMessages, ResultsAndFlagCodesOutsideTheirEnumReadAsAbsent) {
  // Every reply here has its own nested Result enum, so the bounds are kept per message and must
  // follow changes to that enum.
  const std::vector<ResultBoundCase> cases = {
      {"upload begin", ReadResult<tmb::M_RpyUploadProfileBegin>(), 7, 6},
      {"upload chunk", ReadResult<tmb::M_RpyUploadProfile>(), 5, 4},
      {"upload end", ReadResult<tmb::M_RpyUploadProfileEnd>(), 6, 5},
      {"delete picture", ReadResult<tmb::M_RpyDeleteProfile>(), 7, 6},
      {"nickname check", ReadResult<tmb::M_RpyCheckNickname>(), 6, 5},
      {"profile save", ReadResult<tmb::M_RpyUpdateProfile>(), 9, 8},
      {"present", ReadResult<tmb::M_RpyPresentMe>(), 7, 6},
      {"flag", ReadResult<tmb::M_RpySetFlag>(), 7, 6},
      {"delete me", ReadResult<tmb::M_RpyDeleteMe>(), 6, 5},
      {"push flag", ReadResult<tmb::M_RpyUpdatePushFlag>(), 6, 5},
  };
  ExpectResultBounds(cases);

  // 'A' (65) is no flag; every flag letter is.
  EXPECT_FALSE(Parse<tmb::M_ReqSetFlag>("08 41")->HasCode());
  // The letters serve directly as field values: their ASCII codes are below 128, so each fits in
  // one varint byte. 'S' gives 10 53, with tag 10 because the code is field 2 in the reply.
  for (char letter : std::string_view("SRBTGPD")) {
    SCOPED_TRACE(letter);
    auto flag = Parse<tmb::M_RpySetFlag>("10 " + ToHex(std::vector<uint8_t>{static_cast<uint8_t>(letter)}));
    EXPECT_EQ(static_cast<int32_t>(flag->Code()), letter);
  }

  // The failed upload keeps the rest of its reply.
  auto end = Parse<tmb::M_RpyUploadProfileEnd>("08 09 1A 01 75");
  // A result of 9 lies outside this enum and reads as RESULT_INVALID, but the parser continues
  // with 1A 01 75. Callers can still read the url, so they need to check the result first.
  EXPECT_EQ(end->Result(), UploadEndResult::RESULT_INVALID);
  EXPECT_EQ(end->UploadUrl(), "u");
}

TEST(ProfileMessages, PictureListsAndPieces) {
  // The main url is field 5 and the picture list field 6, so a reply with only the former leaves
  // the list empty.
  auto reply = Parse<tmb::M_RpyUploadProfileEnd>("08 01 2A 01 75");
  EXPECT_EQ(reply->Url(), "u");
  EXPECT_EQ(reply->ProfileUrlCount(), 0);

  auto deleted = Parse<tmb::M_RpyDeleteProfile>("22 01 62 08 01 22 01 61");
  // The result sits between the two entries, yet both land in one list in arrival order. The count
  // is asserted, not just expected, so that a short list stops the test before the indexed reads.
  ASSERT_EQ(deleted->ProfileUrlCount(), 2);
  EXPECT_EQ(deleted->GetProfileUrl(0), "b");
  EXPECT_EQ(deleted->GetProfileUrl(1), "a");
  EXPECT_FALSE(deleted->HasUrl());

  // A full chunk of 8192 bytes takes a two-byte length.
  const std::string chunk(8192, 'Z');
  // 8192 is 64 * 128, so the length is 80 (low seven bits zero, more to come) and then 40. One tag
  // byte, two length bytes and the data make 8195.
  auto msg = tmb::M_ReqUploadProfile::CreateBuilder().SetData(chunk).Build();
  std::vector<uint8_t> bytes = msg->ToByteArray();
  ASSERT_EQ(bytes.size(), 8195u);
  EXPECT_EQ(ToHex(std::span<const uint8_t>(bytes).first(3)), "12 80 40");
  // Reading the bytes back and comparing the whole chunk covers the data itself, since the hex
  // check above looks at just the first three bytes.
  auto back = tmb::M_ReqUploadProfile::ParseFrom(std::span<const uint8_t>(bytes));
  EXPECT_EQ(back->Data(), chunk);
}

}  // namespace
