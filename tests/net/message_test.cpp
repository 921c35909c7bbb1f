#include "net/message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/datacheck.tmb.h"
#include "net/echo.tmb.h"
#include "net/login.tmb.h"
#include "net/server.tmb.h"

namespace tmb {
namespace {

using Bytes = std::vector<uint8_t>;

MsgPtr<CheckData> Data(const char* file, uint64_t value) {
  return CheckData::CreateBuilder().SetFilename(file).SetValue(value).Build();
}

TEST(MessageFamily, PresenceIsKeptApartFromValue) {
  auto absent = M_RpyCheckUserInfo::CreateBuilder().Build();
  auto zero = M_RpyCheckUserInfo::CreateBuilder().SetLev(0).Build();
  EXPECT_FALSE(absent->HasLev());
  EXPECT_TRUE(zero->HasLev());
  EXPECT_EQ(zero->Lev(), 0);
  EXPECT_EQ(absent->ToByteArray(), Bytes{});
  EXPECT_EQ(zero->ToByteArray(), (Bytes{0x08, 0x00}));
  EXPECT_FALSE(absent->Equals(*zero));

  auto cleared = zero->ToBuilder().ClearLev().Build();
  EXPECT_FALSE(cleared->HasLev());
  EXPECT_TRUE(cleared->Equals(M_RpyCheckUserInfo::DefaultInstance()));
}

TEST(MessageFamily, BuildersCopyOnWriteAndShareUntouchedMessages) {
  EXPECT_EQ(M_ReqEchoMsg::CreateBuilder().Build().get(), &M_ReqEchoMsg::DefaultInstance());

  auto first = M_ReqEchoMsg::CreateBuilder().SetMsgstr("SceneDataEnd,1").Build();
  EXPECT_EQ(first->ToBuilder().Build(), first) << "an untouched builder hands back its prototype";

  M_ReqEchoMsg::Builder b = first->ToBuilder();
  auto second = b.SetMsgstr("changed").Build();
  EXPECT_NE(second, first);
  EXPECT_EQ(first->Msgstr(), "SceneDataEnd,1") << "the built message never changes";
  EXPECT_EQ(b.Build(), second) << "building twice without a change returns the same object";
  auto third = b.SetMsgstr("again").Build();
  EXPECT_EQ(second->Msgstr(), "changed");
  EXPECT_EQ(third->Msgstr(), "again");

  // Merging the default instance leaves a shared builder sharing what it shared.
  M_ReqEchoMsg::Builder shared = first->ToBuilder();
  shared.MergeFrom(M_ReqEchoMsg::DefaultInstance());
  EXPECT_EQ(shared.Build(), first);

  // A clone of an owning builder is independent of it.
  M_ReqEchoMsg::Builder owner;
  owner.SetMsgstr("a");
  M_ReqEchoMsg::Builder clone = owner.Clone();
  owner.SetMsgstr("b");
  EXPECT_EQ(clone.Build()->Msgstr(), "a");
}

TEST(MessageFamily, ListsFreezeWhenBuilt) {
  M_ReqGetData::Builder b;
  b.AddData(Data("a.xml", 1));
  FrozenList<MsgPtr<CheckData>>& live = b.DataList();
  live.Add(Data("b.xml", 2));
  auto built = b.Build();
  ASSERT_EQ(built->DataCount(), 2);
  EXPECT_THROW(live.Add(Data("c.xml", 3)), ReadOnlyListError) << "the handed-out list is now the message's";
  EXPECT_TRUE(M_ReqGetData::DefaultInstance().DataList().IsReadOnly());

  // The builder copies before its next change, so the built message keeps two records.
  b.AddData(Data("c.xml", 3));
  EXPECT_EQ(built->DataCount(), 2);
  EXPECT_EQ(b.Build()->DataCount(), 3);
  EXPECT_EQ(&built->GetData(0), &b.Build()->GetData(0)) << "records are shared, not copied";

  EXPECT_THROW(built->GetData(2), std::out_of_range);
  EXPECT_THROW(M_ReqGetData::DefaultInstance().GetData(0), std::out_of_range);
  EXPECT_THROW(M_ReqGetData::CreateBuilder().SetData(0, Data("x", 0)), std::out_of_range);
}

// The blocks of built messages are carved out of chunks one after another: a list's chunks go back once
// its records are let go, on another thread than the one that parsed them and after that thread ended,
// and a record kept from the list keeps only its own chunk.
TEST(MessageBlocks, AListsChunksGoBackOnceItsRecordsAreLetGoOnAnyThread) {
  std::string bytes;
  {
    M_ReqGetData::Builder b;
    for (int i = 0; i < 5000; ++i) b.AddData(Data(("file-" + std::to_string(i) + ".xml").c_str(), i));
    bytes = b.Build()->ToByteString();
  }
  const size_t before = internal::MessageChunksInUse();
  MsgPtr<M_ReqGetData> parsed;
  std::thread([&] { parsed = M_ReqGetData::ParseFrom(bytes); }).join();
  ASSERT_EQ(parsed->DataCount(), 5000);
  if (internal::MessageChunksInUse() == before) GTEST_SKIP() << "this build does not carve message blocks";
  EXPECT_GT(internal::MessageChunksInUse(), before + 5);
  MsgPtr<CheckData> kept = parsed->DataList()[2500];
  parsed.reset();
  EXPECT_EQ(kept->Filename(), "file-2500.xml");
  EXPECT_EQ(internal::MessageChunksInUse(), before + 1) << "only the kept record's chunk";
  kept.reset();
  EXPECT_EQ(internal::MessageChunksInUse(), before);
}

TEST(MessageFamily, MissingValuesAreRefusedByName) {
  M_ReqGetData::Builder b;
  try {
    b.AddData(MsgPtr<CheckData>());
    FAIL() << "null record accepted";
  } catch (const ArgumentNullError& e) {
    EXPECT_EQ(e.ParamName(), "value");
  }
  std::vector<MsgPtr<CheckData>> with_null = {Data("a", 1), nullptr};
  EXPECT_THROW(b.AddRangeData(with_null), ArgumentNullError);
  EXPECT_EQ(b.DataCount(), 0) << "a refused range appends nothing";
  const char* none = nullptr;
  EXPECT_THROW(M_ReqLogin::CreateBuilder().SetKakaoid(none), ArgumentNullError);
  EXPECT_THROW(M_RpyLogin::CreateBuilder().AddProfileUrl(none), ArgumentNullError);
}

TEST(MessageFamily, MergeOverwritesPresentFieldsAndAppendsLists) {
  auto base = M_RpyLogin::CreateBuilder()
                  .SetNickname("keep")
                  .SetLev(3)
                  .AddProfileUrl("u1")
                  .AddProfileUrl("u2")
                  .Build();
  auto other = M_RpyLogin::CreateBuilder()
                   .SetLev(4)
                   .AddProfileUrl("u3")
                   .AddProfileUrl("u4")
                   .AddProfileUrl("u5")
                   .Build();
  auto merged = base->ToBuilder().MergeFrom(*other).Build();
  EXPECT_EQ(merged->Nickname(), "keep");
  EXPECT_EQ(merged->Lev(), 4);
  ASSERT_EQ(merged->ProfileUrlCount(), 5);
  EXPECT_EQ(merged->GetProfileUrl(0), "u1");
  EXPECT_EQ(merged->GetProfileUrl(4), "u5");
  // A message of another class changes nothing.
  M_RpyLogin::Builder b = base->ToBuilder();
  b.MergeFrom(static_cast<const Message&>(*Data("x", 1)));
  EXPECT_EQ(b.Build(), base);

  // Merging from bytes reads onto what the builder holds.
  auto from_wire = base->ToBuilder().MergeFrom(other->ToByteString()).Build();
  EXPECT_TRUE(from_wire->Equals(*merged));
}

TEST(MessageFamily, EqualityAndHash) {
  auto a = M_RpyCheckData::CreateBuilder().AddData(Data("a", 1)).AddData(Data("b", 2)).Build();
  auto same = M_RpyCheckData::ParseFrom(a->ToByteArray());
  auto swapped = M_RpyCheckData::CreateBuilder().AddData(Data("b", 2)).AddData(Data("a", 1)).Build();
  EXPECT_TRUE(a->Equals(*same));
  EXPECT_EQ(a->GetHashCode(), same->GetHashCode());
  EXPECT_FALSE(a->Equals(*swapped)) << "list order matters for equality";
  EXPECT_EQ(a->GetHashCode(), swapped->GetHashCode()) << "but not for the hash";

  // Same bytes, different classes.
  auto req = M_ReqEchoMsg::CreateBuilder().SetMsgstr("x").Build();
  auto rpy = M_RpyEchoMsg::CreateBuilder().SetMsgstr("x").Build();
  EXPECT_EQ(req->ToByteArray(), rpy->ToByteArray());
  EXPECT_FALSE(req->Equals(*rpy));

  // Doubles: -0 equals +0 and NaN equals NaN, and equal messages hash alike.
  auto pz = M_ReqCheckTime::CreateBuilder().SetLoctime(0.0).Build();
  auto nz = M_ReqCheckTime::CreateBuilder().SetLoctime(-0.0).Build();
  auto n1 = M_ReqCheckTime::CreateBuilder().SetLoctime(std::nan("1")).Build();
  auto n2 = M_ReqCheckTime::CreateBuilder().SetLoctime(-std::nan("2")).Build();
  EXPECT_TRUE(pz->Equals(*nz));
  EXPECT_EQ(pz->GetHashCode(), nz->GetHashCode());
  EXPECT_TRUE(n1->Equals(*n2));
  EXPECT_EQ(n1->GetHashCode(), n2->GetHashCode());
}

TEST(MessageFamily, DebugTextListsPresentFieldsWithEscapes) {
  auto m = M_NtfServerMsg::CreateBuilder()
               .SetType(M_NtfServerMsg::Types::Type::TYPE_NOTIFY)
               .SetMessage("line\n\"q\" \\ \xC3\xA9")
               .AddProperty(ServerProperty::CreateBuilder().SetSeqid(7).SetFromDate(1.5))
               .Build();
  EXPECT_EQ(m->DebugString(),
            "type: TYPE_NOTIFY\n"
            "message: \"line\\n\\\"q\\\" \\\\ \\303\\251\"\n"
            "property {\n"
            "seqid: 7\n"
            "from_date: 1.5\n"
            "}\n");
  EXPECT_EQ(M_NtfServerMsg::DefaultInstance().DebugString(), "");
}

TEST(MessageFamily, FieldNameTablesAreSortedWithMatchingTags) {
  EXPECT_EQ(M_RpyCheckUserInfo::FieldTagForName("heart_cool_time"), 81u);
  EXPECT_EQ(M_RpyCheckUserInfo::FieldTagForName("Lev"), 0u) << "names compare case-sensitively";
  EXPECT_EQ(M_RpyCheckHeart::FieldTagForName("max_heart"), 16u);
  const auto& names = ServerProperty::_serverPropertyFieldNames;
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ((std::vector<uint32_t>(ServerProperty::_serverPropertyFieldTags.begin(),
                                   ServerProperty::_serverPropertyFieldTags.end())),
            (std::vector<uint32_t>{33, 50, 18, 8, 41, 58, 26, 66}));
}

}  // namespace
}  // namespace tmb
