// Golden encodings of the server connection's own messages, both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "net/datacheck.tmb.h"
#include "net/dataupdate.tmb.h"
#include "net/echo.tmb.h"
#include "net/login.tmb.h"
#include "net/server.tmb.h"

namespace tmb {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}
Bytes Le(double v) {
  Bytes b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}

struct Golden {
  const char* what;
  std::function<MsgPtr<Message>()> build;
  Bytes bytes;
};

void CheckBothWays(const std::vector<Golden>& cases) {
  for (const Golden& g : cases) {
    MsgPtr<Message> m = g.build();
    EXPECT_EQ(m->ToByteArray(), g.bytes) << g.what << ": encode";
    EXPECT_EQ(m->SerializedSize(), static_cast<int32_t>(g.bytes.size())) << g.what;
    auto builder = m->NewBuilderForType();
    WireReader reader(g.bytes);
    builder->MergeFrom(reader);
    EXPECT_TRUE(builder->BuildMessage()->Equals(*m)) << g.what << ": decode";
  }
}

TEST(GoldenBytes, ServerMessage) {
  auto p1 = ServerProperty::CreateBuilder().SetKey("NOTICE").Build();
  auto p2 = ServerProperty::CreateBuilder().SetSeqid(2).SetFromDate(1.5).SetToDate(2.5).Build();
  CheckBothWays({
      {"property with only key", [=] { return p1; }, Cat({{0x12, 0x06}, Text("NOTICE")})},
      {"dates as eight little-endian bytes", [=] { return p2; },
       Cat({{0x08, 0x02, 0x21}, Le(1.5), {0x29}, Le(2.5)})},
      {"type 1 with two properties",
       [=] {
         return M_NtfServerMsg::CreateBuilder()
             .SetType(M_NtfServerMsg::Types::Type::TYPE_SERVER_PROPERTY)
             .AddProperty(p1)
             .AddProperty(p2)
             .Build();
       },
       Cat({{0x08, 0x01, 0x1A, 0x08, 0x12, 0x06},
            Text("NOTICE"),
            {0x1A, 0x14, 0x08, 0x02, 0x21},
            Le(1.5),
            {0x29},
            Le(2.5)})},
  });
  // An unknown type number leaves the field absent.
  auto m = M_NtfServerMsg::ParseFrom(Bytes{0x08, 0x07, 0x12, 0x01, 'x'});
  EXPECT_FALSE(m->HasType());
  EXPECT_EQ(m->Type(), M_NtfServerMsg::Types::Type::TYPE_MAINTENANCE);
  EXPECT_EQ(m->Message(), "x");
  EXPECT_EQ(p1->Seqid(), 0);
  EXPECT_FALSE(p1->HasSeqid());
}

TEST(GoldenBytes, LogIn) {
  CheckBothWays({
      {"request with all eight fields, set out of order",
       [] {
         return M_ReqLogin::CreateBuilder()
             .SetCltVer("1.3.4")
             .SetKakaoSdkVer("1.1.4")
             .SetAccessToken("t")
             .SetDeviceId("")
             .SetLoctime(2.0)
             .SetDeviceInfo("a\tb")
             .SetVersion("0.1.66")
             .SetKakaoid("42")
             .Build();
       },
       Cat({{0x0A, 0x02},
            Text("42"),
            {0x12, 0x06},
            Text("0.1.66"),
            {0x1A, 0x03},
            Text("a\tb"),
            {0x21},
            Le(2.0),
            {0x2A, 0x00, 0x32, 0x01},
            Text("t"),
            {0x3A, 0x05},
            Text("1.1.4"),
            {0x42, 0x05},
            Text("1.3.4")})},
      {"reply: result, two-byte tags, negative int32, int64 and repeated text",
       [] {
         return M_RpyLogin::CreateBuilder()
             .SetResult(M_RpyLogin::Types::Result::RESULT_SUCCESS)
             .SetAguid(300)
             .AddProfileUrl("p")
             .AddProfileUrl("q")
             .SetLev(-1)
             .SetDeleteCnt(1)
             .Build();
       },
       Cat({{0x08, 0x01, 0x18, 0xAC, 0x02, 0x4A, 0x01, 'p',  0x4A, 0x01, 'q',  0xA8, 0x01,
             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xF0, 0x04, 0x01}})},
  });
  // Result 13 is no member: dropped, the other fields still read; list order survives interleaving.
  auto m = M_RpyLogin::ParseFrom(Bytes{0x4A, 0x01, 'a', 0x08, 0x0D, 0xA8, 0x01, 0x05, 0x4A, 0x01, 'b'});
  EXPECT_FALSE(m->HasResult());
  EXPECT_EQ(m->Result(), M_RpyLogin::Types::Result::RESULT_INVALID);
  EXPECT_EQ(m->Lev(), 5);
  ASSERT_EQ(m->ProfileUrlCount(), 2);
  EXPECT_EQ(m->GetProfileUrl(1), "b");
}

TEST(GoldenBytes, DataCheck) {
  auto big = CheckData::CreateBuilder().SetFilename("a").SetValue(4294967296ull).Build();
  CheckBothWays({
      {"empty check request", [] { return M_ReqCheckData::CreateBuilder().Build(); }, {}},
      {"get-data records in list order",
       [=] {
         return M_ReqGetData::CreateBuilder()
             .AddData(big)
             .AddData(CheckData::CreateBuilder().SetFilename("b"))
             .Build();
       },
       {0x0A, 0x09, 0x0A, 0x01, 'a', 0x10, 0x80, 0x80, 0x80, 0x80, 0x10, 0x0A, 0x03, 0x0A, 0x01, 'b'}},
      {"check reply with result",
       [] { return M_RpyGetData::CreateBuilder().SetResult(GlobalResult::RESULT_GET_START).Build(); },
       {0x08, 0x02}},
  });
  // Any well-formed body parses into the field-less request; result 10 is no GlobalResult.
  EXPECT_TRUE(
      M_ReqCheckData::ParseFrom(Bytes{0x08, 0x01, 0x12, 0x00})->Equals(M_ReqCheckData::DefaultInstance()));
  auto reply =
      M_RpyCheckData::ParseFrom(Bytes{0x08, 0x0A, 0x12, 0x00, 0x12, 0x03, 0x0A, 0x01, 'z', 0x12, 0x00});
  EXPECT_FALSE(reply->HasResult());
  ASSERT_EQ(reply->DataCount(), 3);
  EXPECT_EQ(reply->GetData(1).Filename(), "z");
  EXPECT_EQ(reply->GetData(1).Value(), 0u);
}

TEST(GoldenBytes, DataUpdateAndLevelUp) {
  CheckBothWays({
      {"begin", [] { return M_NtfUpdateDataBegin::CreateBuilder().SetFilename("t.xml").Build(); },
       Cat({{0x0A, 0x05}, Text("t.xml")})},
      {"chunk with raw bytes",
       [] {
         return M_NtfUpdateData::CreateBuilder().SetFilename("f").SetData(std::string("\x00\xFF", 2)).Build();
       },
       {0x0A, 0x01, 'f', 0x12, 0x02, 0x00, 0xFF}},
      {"empty chunk", [] { return M_NtfUpdateData::CreateBuilder().Build(); }, {}},
      {"level up",
       [] { return M_NtfLevelup::CreateBuilder().SetLevel(12).SetExp(300).Build(); },
       {0x08, 0x0C, 0x10, 0xAC, 0x02}},
  });
  EXPECT_EQ(M_NtfUpdateData::DefaultInstance().DebugString(), "");
}

TEST(GoldenBytes, EchoAndChecks) {
  CheckBothWays({
      {"echo", [] { return M_ReqEchoMsg::CreateBuilder().SetMsgstr("SceneDataEnd,7").Build(); },
       Cat({{0x0A, 0x0E}, Text("SceneDataEnd,7")})},
      {"field-less requests", [] { return M_ReqCheckHeart::CreateBuilder().Build(); }, {}},
      {"user info, ten fields",
       [] {
         return M_RpyCheckUserInfo::CreateBuilder()
             .SetLev(1)
             .SetExp(2)
             .SetMoney(3)
             .SetCash(4)
             .SetBell(5)
             .SetDecoPoint(6)
             .SetHeart(7)
             .SetMaxHeart(8)
             .SetHeartTime(9)
             .SetHeartCoolTime(0.5)
             .Build();
       },
       Cat({{0x08, 1, 0x10, 2, 0x18, 3, 0x20, 4, 0x28, 5, 0x30, 6, 0x38, 7, 0x40, 8, 0x48, 9, 0x51},
            Le(0.5)})},
      {"heart", [] { return M_RpyCheckHeart::CreateBuilder().SetHeart(3).SetHeartCoolTime(1.0).Build(); },
       Cat({{0x08, 3, 0x21}, Le(1.0)})},
      {"time", [] { return M_RpyCheckTime::CreateBuilder().SetLoctime(1.0).SetSvrtime(2.0).Build(); },
       Cat({{0x09}, Le(1.0), {0x11}, Le(2.0)})},
  });
}

}  // namespace
}  // namespace tmb
