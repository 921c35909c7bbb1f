// The echo that ends a loading run, and the small checks of user info, hearts and time.

#include <charconv>
#include <stdexcept>

#include "net/echo.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/mail.tmb.h"

namespace tmb {

// Sends the house id on the scene, for example "SceneDataEnd,42". OnRPY_ECHO_MSG takes apart
// exactly this form when the text comes back, so the word and the comma must change in both places
// together.
void TMBNetwork::ReqEchoMsg() {
  Send(msgid::M_ReqEchoMsg, *M_ReqEchoMsg::CreateBuilder()
                                 .SetMsgstr("SceneDataEnd," + std::to_string(state->SceneAguid()))
                                 .Build());
}

void TMBNetwork::ReqCheckUserInfo() {
  Send(msgid::M_ReqCheckUserInfo, *M_ReqCheckUserInfo::CreateBuilder().Build());
}
void TMBNetwork::ReqCheckHeart() {
  Send(msgid::M_ReqCheckHeart, *M_ReqCheckHeart::CreateBuilder().Build());
}
void TMBNetwork::ReqGetGiftBox() {
  Send(msgid::M_ReqGetGiftBox, *M_ReqGetGiftBox::CreateBuilder().Build());
}

void TMBNetwork::ReqCheckTime() {
  Send(msgid::M_ReqCheckTime, *M_ReqCheckTime::CreateBuilder().SetLoctime(GetSystemTime()).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyEchoMsg>& msg) {
  if (router) router->evt_EchoMsgReceived.Fire();
  OnRPY_ECHO_MSG(msg->Msgstr());
}

void TMBNetwork::OnRPY_ECHO_MSG(const std::string& msg) {
  const size_t comma = msg.find(',');
  // Without a comma find gives npos and substr returns the whole text, so a bare "SceneDataEnd"
  // still gets into the branch and is refused there.
  const std::string first = msg.substr(0, comma);
  if (first == "SceneDataEnd") {
    if (comma == std::string::npos) throw std::invalid_argument("echo without a house id");
    std::string second = msg.substr(comma + 1);
    // A further comma ends the id: "SceneDataEnd,42,x" leaves "42".
    second = second.substr(0, second.find(','));
    int64_t aguid = 0;
    auto [end, ec] = std::from_chars(second.data(), second.data() + second.size(), aguid);
    // from_chars stops quietly at the first character it can't use, so "42x" would pass as 42
    // without the test on end. An id too large for 64 bits comes back in ec.
    if (ec != std::errc() || end != second.data() + second.size() || second.empty()) {
      throw std::invalid_argument("echo with a bad house id: " + second);
    }
    // The scene gets its id before the quests are asked for and the event is fired, so both work
    // on the new house.
    state->InitializeScene(aguid);
    ReqGetQuestComponent(0);
    if (router) router->evt_SceneDataUpdated.Fire();
  }
  // Follows an echo with any other text too, but not one that threw above.
  ReqCheckUserInfo();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyCheckUserInfo>& msg) {
  // Totals as the server sends them; a field the reply leaves out keeps its value.
  state->ApplyBalances(TMBReplyTotals(*msg));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyCheckHeart>& msg) {
  if (router) router->evt_NetworkCheckHeartReceived.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyCheckTime>& msg) {
  AfterTimeReply(msg->HasSvrtime() ? std::optional(msg->Svrtime()) : std::nullopt,
                 msg->HasLoctime() ? std::optional(msg->Loctime()) : std::nullopt);
}

}  // namespace tmb
