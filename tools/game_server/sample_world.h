#pragma once
// A small scripted world for the loopback game server: the data check and download of the sample
// data files, a log-in, the house lists and the echo. Header-only.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/messages.tmb.h"
#include "tools/game_server/game_server.h"

namespace tmb::loopback {

struct SampleWorld {
  std::filesystem::path dataFolder;  // the sample files and their "CheckData.json"
  std::string kakaoid = "sample-player";
  int64_t aguid = 1001;
  size_t chunkBytes = 4096;  // each file goes out in chunks of this size
  double serverTime = 1.7e9;

  std::map<std::string, uint32_t> CheckList() const {
    std::map<std::string, uint32_t> out;
    std::ifstream in(dataFolder / "CheckData.json");
    for (const auto& e : nlohmann::json::parse(in)) out[e.at("filename").get<std::string>()] = e.at("value").get<uint32_t>();
    return out;
  }

  void Install(GameServer& server) const {
    const SampleWorld world = *this;
    server.On(502, [world](const GameRequest&) {
      auto b = M_RpyCheckData::CreateBuilder();
      b.SetResult(GlobalResult::RESULT_SUCCESS);
      for (const auto& [name, crc] : world.CheckList()) b.AddData(CheckData::CreateBuilder().SetFilename(name).SetValue(crc).Build());
      return GameAnswer{{GameFrame::Of(*b.Build())}};
    });
    server.On(504, [world](const GameRequest& r) {
      GameAnswer a;
      const auto req = r.As<M_ReqGetData>();
      for (const auto& d : req->DataList()) {
        std::ifstream in(world.dataFolder / std::filesystem::path(d->Filename()).filename(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        a.frames.push_back(GameFrame::Of(*M_NtfUpdateDataBegin::CreateBuilder().SetFilename(d->Filename()).Build()));
        for (size_t at = 0; at < bytes.size(); at += world.chunkBytes) {
          a.frames.push_back(GameFrame::Of(*M_NtfUpdateData::CreateBuilder()
                                                .SetFilename(d->Filename())
                                                .SetData(bytes.substr(at, world.chunkBytes))
                                                .Build()));
        }
        a.frames.push_back(GameFrame::Of(*M_NtfUpdateDataEnd::CreateBuilder().SetFilename(d->Filename()).Build()));
      }
      a.frames.push_back(GameFrame::Of(*M_RpyGetData::CreateBuilder().SetResult(GlobalResult::RESULT_SUCCESS).Build()));
      return a;
    });
    server.On(500, [world](const GameRequest& r) {
      auto req = r.As<M_ReqLogin>();
      auto reply = M_RpyLogin::CreateBuilder()
                       .SetResult(M_RpyLogin::Types::Result::RESULT_SUCCESS)
                       .SetKakaoid(world.kakaoid)
                       .SetAguid(world.aguid)
                       .SetNickname("Sample")
                       .SetGender("W")
                       .SetLev(5)
                       .SetExp(120)
                       .SetMoney(3000)
                       .SetCash(40)
                       .SetBell(7)
                       .SetHeart(5)
                       .SetMaxHeart(5)
                       .SetNewMailCnt(2)
                       .SetLoctime(req->Loctime())
                       .SetSvrtime(world.serverTime)
                       .Build();
      return GameAnswer{{GameFrame::Of(*reply)}};
    });
    server.On(511, [](const GameRequest&) {
      return GameAnswer{{GameFrame::Of(*M_RpyGetTreelist::CreateBuilder()
                                            .SetResult(GlobalResult::RESULT_GET_START)
                                            .AddTree(Tree::CreateBuilder().SetTguid(501).SetTheme(6000001).Build())
                                            .Build())}};
    });
    server.On(551, [](const GameRequest&) {
      return GameAnswer{{GameFrame::Of(*M_RpyGetFurniturelist::CreateBuilder()
                                            .AddAppliance(Appliance::CreateBuilder().SetApguid(601).SetFurnitureid(3000001).SetMap(101).Build())
                                            .AddDecoration(Decoration::CreateBuilder().SetDguid(602).SetFurnitureid(5000001).SetMap(0).Build())
                                            .Build())}};
    });
    server.On(561, [](const GameRequest&) {
      return GameAnswer{{GameFrame::Of(*M_RpyGetItemlist::CreateBuilder()
                                            .SetResult(GlobalResult::RESULT_GET_START)
                                            .AddItem(Item::CreateBuilder().SetIguid(701).SetItemid(2000001).SetCnt(3).Build())
                                            .Build())}};
    });
    server.On(521, [](const GameRequest&) {
      return GameAnswer{{GameFrame::Of(*M_RpyGetRoomlist::CreateBuilder()
                                            .SetResult(GlobalResult::RESULT_GET_START)
                                            .AddRoom(Room::CreateBuilder().SetRguid(802).Build())
                                            .AddRoom(Room::CreateBuilder().SetRguid(801).Build())
                                            .Build())}};
    });
    server.On(541, [](const GameRequest&) {
      return GameAnswer{{GameFrame::Of(*M_RpyGetCatlist::CreateBuilder()
                                            .SetResult(GlobalResult::RESULT_GET_START)
                                            .AddCat(Cat::CreateBuilder().SetCguid(901).SetCatid(1).SetName("Nabi").Build())
                                            .Build())}};
    });
    server.On(570, [](const GameRequest& r) {
      return GameAnswer{{GameFrame::Of(*M_RpyEchoMsg::CreateBuilder().SetMsgstr(r.As<M_ReqEchoMsg>()->Msgstr()).Build())}};
    });
    server.On(572, [](const GameRequest&) {
      return GameAnswer{{GameFrame::Of(*M_RpyCheckUserInfo::CreateBuilder().SetLev(5).SetMoney(3100).Build())}};
    });
    server.On(782, [](const GameRequest&) {
      return GameAnswer{{GameFrame::Of(*M_RpyGetQuestComponentlist::CreateBuilder().Build())}};
    });
  }
};

}  // namespace tmb::loopback
