/*
 * Builds two fixed messages, a login reply and a list of 200 rooms, and hands out their serialized
 * bytes. LoginBytes and RoomBytes each build and encode their message on the first call and return
 * the same string afterwards. Ref parses the schemas at run time, once per process, and its
 * Prototype gives the dynamic message type that can read those bytes.
 */
#pragma once
// Sample messages shared by the message and codec benchmarks, and libprotobuf's own view of the
// same schema files (dynamic messages) to measure against.

#include <google/protobuf/compiler/importer.h>
#include <google/protobuf/dynamic_message.h>

#include <cstdio>
#include <memory>
#include <string>

#include "net/login.tmb.h"
#include "protocol/house.tmb.h"

namespace bench_samples {

using namespace tmb;

class Errors : public google::protobuf::compiler::MultiFileErrorCollector {
 public:
  void AddError(const std::string& file, int line, int, const std::string& message) override {
    fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, message.c_str());
  }
};

struct Reference {
  Reference() {
    // All three roots share the empty virtual path and are tried in the order mapped, so
    // login.proto is looked for in net/schema first and an earlier root shadows a file of the same
    // name in a later one.
    tree.MapPath("", TMB_SOURCE_DIR "/net/schema");
    tree.MapPath("", TMB_SOURCE_DIR "/protocol/schema");
    tree.MapPath("", "/usr/include");
    importer = std::make_unique<google::protobuf::compiler::Importer>(&tree, &errors);
    importer->Import("login.proto");
    importer->Import("house.proto");
  }
  // Takes the full message name, package included. The result is the factory's own immutable
  // default instance, so callers use New() for one to fill, and must not delete the prototype.
  const google::protobuf::Message* Prototype(const std::string& name) {
    return factory.GetPrototype(importer->pool()->FindMessageTypeByName(name));
  }
  Errors errors;
  google::protobuf::compiler::DiskSourceTree tree;
  // Keeps pointers to the tree and the error collector, so both are declared before it and outlive
  // it.
  std::unique_ptr<google::protobuf::compiler::Importer> importer;
  // Declared last so that it is destroyed first, while the importer's pool still holds the
  // descriptors its types were built from.
  google::protobuf::DynamicMessageFactory factory;
};

inline Reference& Ref() {
  static Reference r;
  return r;
}

inline MsgPtr<M_RpyLogin> LoginReply() {
  return M_RpyLogin::CreateBuilder()
      .SetResult(M_RpyLogin::Types::Result::RESULT_SUCCESS)
      .SetKakaoid("88123456789")
      .SetAguid(1234567890123)
      .SetGender("W")
      .SetBirth(19990101)
      .SetMessage("Hello from the tree house")
      .SetNickname("cat lover")
      .SetUrl("https://example.invalid/p/1.png")
      .AddProfileUrl("https://example.invalid/p/1.png")
      .AddProfileUrl("https://example.invalid/p/2.png")
      .SetRecommender("friend")
      .SetLev(23)
      .SetExp(45678)
      .SetDecoPoint(1200)
      .SetMoney(987654)
      .SetCash(120)
      .SetBell(4400)
      .SetMainTreeNo(1)
      .SetHeart(5)
      .SetMaxHeart(10)
      .SetHeartTime(600)
      .SetHeartCoolTime(1.7e9)
      .SetLoctime(1.7e9)
      .SetSvrtime(1.7e9 + 0.25)
      .SetLastLogintime(1.69e9)
      .SetLastLogouttime(1.69e9 + 60)
      .SetLastDailyTime(1.69e9)
      .SetServerEvent(5)
      .SetDailyLoginCount(300)
      .SetConsDailyLoginCount(12)
      .SetFlags("TSB")
      .SetGuestLogin(0)
      .SetPigcatState("W")
      .SetPigcatExpireTime(0)
      .SetPigcatBell(300)
      .SetNewMailCnt(3)
      .SetNewVisitorbookCnt(1)
      .SetFriendCnt(40)
      .SetBothFriendCnt(20)
      .SetInviteCnt(7)
      .SetDailyInviteCnt(1)
      .SetMonthlyInviteCnt(4)
      .SetResetInviteDay(15)
      .SetDeleteCnt(0)
      .Build();
}

inline MsgPtr<M_RpyGetRoomlist> RoomList() {
  M_RpyGetRoomlist::Builder b;
  b.SetResult(GlobalResult::RESULT_GET_START);
  for (int i = 0; i < 200; ++i) {
    // Row 199 gets rguid 900000000199 and room number 7 (199 % 12): the ids are distinct, the room
    // numbers repeat.
    b.AddRoom(Room::CreateBuilder()
                  .SetRguid(900000000000LL + i)
                  .SetRoomNo(i % 12)
                  .SetTreeNo(1)
                  .SetRoof(7000000 + i)
                  .SetWall(7100000 + i)
                  .SetFloor(7200000 + i));
  }
  return b.Build();
}

inline const std::string& LoginBytes() {
  // The first call pays for building and encoding, so make it before timing starts.
  static const std::string b = LoginReply()->ToByteString();
  return b;
}
inline const std::string& RoomBytes() {
  static const std::string b = RoomList()->ToByteString();
  return b;
}

}  // namespace bench_samples
