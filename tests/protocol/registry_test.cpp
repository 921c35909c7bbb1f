// The registry generated from the schema files, the fixed message table and the generated wire
// schema must agree id for id and field for field.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "net/echo.tmb.h"
#include "net/login.tmb.h"
#include "net/server.tmb.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/message_table.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/quest.tmb.h"

namespace tmb {
namespace {

TEST(MessageTable, PairsAndGaps) {
  const auto& table = MessageTable();
  ASSERT_EQ(table.size(), 254u);
  EXPECT_EQ(table.front().id, 499);
  EXPECT_EQ(table.front().name, "M_NtfServerMsg");
  EXPECT_EQ(table.back().id, 1327);
  EXPECT_EQ(table.back().name, "M_RpyRewardWeeklyAchievement");
  std::map<MessageKind, int> kinds;
  for (size_t i = 0; i < table.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(table[i - 1].id, table[i].id) << table[i].name;
    }
    ++kinds[MessageKindOf(table[i].name)];
    if (MessageKindOf(table[i].name) != MessageKind::kRequest) continue;
    // Every request is followed at once by its reply.
    ASSERT_LT(i + 1, table.size());
    EXPECT_EQ(table[i + 1].id, table[i].id + 1) << table[i].name;
    EXPECT_EQ(std::string(table[i + 1].name), "M_Rpy" + std::string(table[i].name.substr(5)));
  }
  EXPECT_EQ(kinds[MessageKind::kRequest], 116);
  EXPECT_EQ(kinds[MessageKind::kReply], 116);
  EXPECT_EQ(kinds[MessageKind::kNotification], 22);
  for (int32_t gap : {510, 513, 520, 599, 616, 700, 794, 1060, 1190, 1229, 1300}) {
    EXPECT_FALSE(MessageTableName(gap).has_value()) << gap;
  }
  EXPECT_EQ(MessageTableName(935).value_or(""), "M_NtfRecvGift");
  EXPECT_EQ(MessageTableName(1057).value_or(""), "M_NtfHelp");
}

TEST(Registry, EveryTableIdHasItsClass) {
  std::map<int32_t, const MessageExtension*> generated;
  for (const MessageExtension* ext : _Msg::Extensions()) generated[ext->FieldNumber()] = ext;
  std::ostringstream missing;
  for (const MessageTableEntry& e : MessageTable()) {
    auto it = generated.find(e.id);
    if (it == generated.end()) {
      missing << ' ' << e.id << ' ' << e.name;
      continue;
    }
    const MessageExtension& ext = *it->second;
    EXPECT_EQ(ext.MessageName(), e.name) << e.id;
    EXPECT_EQ(ext.Name(), std::string(e.name) + ".msg");
    EXPECT_EQ(ext.FieldType(), 10);
    EXPECT_FALSE(ext.IsRepeated());
    EXPECT_EQ(ext.MessageDefaultInstance().MsgId(), e.id);
    EXPECT_EQ(&ext.ContainingTypeDefaultInstance(), &entry::DefaultInstance());
    generated.erase(it);
  }
  EXPECT_EQ(missing.str(), "") << "ids of the table without a generated class";
  for (const auto& [id, ext] : generated)
    ADD_FAILURE() << "class not in the table: " << id << ' ' << ext->MessageName();
}

TEST(Registry, RegistersInIdOrderAndCommonAddsNothing) {
  ExtensionRegistry registry;
  _CommonMsg::RegisterAllExtensions(registry);
  EXPECT_EQ(registry.Count(), 0u);
  _Msg::RegisterAllExtensions(registry);
  ASSERT_EQ(registry.Count(), _Msg::Extensions().size());
  for (size_t i = 1; i < registry.Extensions().size(); ++i) {
    EXPECT_LT(registry.Extensions()[i - 1]->FieldNumber(), registry.Extensions()[i]->FieldNumber());
  }
  ASSERT_NE(registry.FindByName("M_NtfServerMsg.msg"), nullptr);
  EXPECT_EQ(registry.FindByName("M_NtfServerMsg.msg")->FieldNumber(), 499);
  EXPECT_EQ(_Msg::Descriptor(), nullptr);
  EXPECT_EQ(_Msg::TypeTable().Find(510), nullptr);
}

TEST(Registry, EntryCarriesMessagesAsExtensions) {
  ExtensionRegistry registry;
  _Msg::RegisterAllExtensions(registry);
  auto login = M_ReqLogin::CreateBuilder().SetKakaoid("7").Build();
  auto echo = M_ReqEchoMsg::CreateBuilder().SetMsgstr("x").Build();
  auto e = entry::CreateBuilder()
               .SetExtension(M_ReqEchoMsg::Msg(), echo)
               .SetExtension(M_ReqLogin::Msg(), login)
               .Build();
  auto bytes = e->ToByteArray();
  // Written in field-number order: 500 first, then 570.
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes[0], 0xA2);
  EXPECT_EQ(bytes[1], 0x1F);
  auto back = entry::ParseFrom(bytes, &registry);
  EXPECT_TRUE(back->Equals(*e));
  EXPECT_TRUE(back->GetExtension(M_ReqLogin::Msg()).Equals(*login));
  // Without a registry every field is skipped.
  EXPECT_EQ(entry::ParseFrom(bytes)->ExtensionCount(), 0u);
  EXPECT_THROW(entry::CreateBuilder().SetExtension(M_ReqLogin::Msg(), echo), std::invalid_argument);
}

int WireTypeOfKind(int kind) {
  switch (kind) {
    case 1:
    case 6:
    case 16:
      return 1;
    case 2:
    case 7:
    case 15:
      return 5;
    case 9:
    case 11:
    case 12:
      return 2;
    default:
      return 0;
  }
}

TEST(WireSchema, AgreesWithTheClasses) {
  nlohmann::json schema = nlohmann::json::parse(ZuroveWireSchema());
  ASSERT_TRUE(schema.is_object());
  std::set<int> tags;
  for (const MessageTableEntry& e : MessageTable()) {
    if (!schema.contains(std::string(e.name))) {
      ADD_FAILURE() << "schema lacks " << e.name;
      continue;
    }
    const auto& shape = schema[std::string(e.name)];
    EXPECT_EQ(shape.value("wire_tag", 0), e.id) << e.name;
    EXPECT_TRUE(tags.insert(e.id).second);
    const MessageExtension* ext = _Msg::TypeTable().Find(e.id);
    if (ext == nullptr) continue;
    // Field for field: names, and tags built from number and kind.
    std::map<std::string, uint32_t> from_schema;
    for (const auto& f : shape.at("fields")) {
      int kind = f.at("protobuf_type").get<int>();
      from_schema[f.at("name").get<std::string>()] =
          (f.at("number").get<uint32_t>() << 3) | WireTypeOfKind(kind);
      if (kind == 11)
        EXPECT_TRUE(schema.contains(f.at("type").get<std::string>())) << e.name;
      else
        EXPECT_TRUE(f.at("type").is_null()) << e.name;
    }
    const Message& d = ext->MessageDefaultInstance();
    std::map<std::string, uint32_t> from_class;
    for (size_t i = 0; i < d.FieldNames().size(); ++i)
      from_class[std::string(d.FieldNames()[i])] = d.FieldTags()[i];
    EXPECT_EQ(from_schema, from_class) << e.name;
  }
  // Only the table's messages travel with a wire tag.
  size_t tagged = 0;
  for (const auto& [name, shape] : schema.items()) tagged += shape.contains("wire_tag") ? 1 : 0;
  EXPECT_EQ(tagged, MessageTable().size());
}

struct Front : _MsgDispatch {
  using _MsgDispatch::OnDispatch;
  void OnDispatch(const MsgPtr<M_RpyEchoMsg>& msg) override { echoes.push_back(msg->Msgstr()); }
  std::vector<std::string> echoes;
};

TEST(MsgDispatch, CallsTheOverloadOfTheType) {
  Front front;
  int observed = 0;
  front.OnMsg = [&](const Message&) { ++observed; };
  auto bytes = M_RpyEchoMsg::CreateBuilder().SetMsgstr("SceneDataEnd,1").Build()->ToByteArray();
  front.Dispatch(M_RpyEchoMsg::MsgFieldNumber, bytes);
  front.Dispatch(M_ReqEchoMsg::MsgFieldNumber, bytes);  // no override: reaches the empty default
  front.Dispatch(510, bytes);
  EXPECT_EQ(front.echoes, (std::vector<std::string>{"SceneDataEnd,1"}));
  EXPECT_EQ(observed, 2);
}

}  // namespace
}  // namespace tmb
