/*
 * Links the visitor book window, the book's container and the network. Opening the book shows the
 * comments already held or asks for the first page, and scrolling on asks for the page after the
 * oldest comment held. Pins, deletions and new comments go out as requests without touching the
 * container here. The flag RefreshMineOnOpen, kept in the container, marks the player's own book
 * as stale until a first page arrives at home.
 */
#include "world/scene/visitor_book.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "core/state_machine.h"
#include "data/state/game_context_binder.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "enums/common.tmb.h"
#include "protocol/front/network.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "world/base/world_services.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

constexpr int32_t kMailOpenSound = 5;

std::string MyKakaoId() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr;
  return u ? u->MyInfo.KakaoId() : std::string();
}

}  // namespace

// Registered at construction, so the message can come before Awake; the click handler then finds
// no container and returns.
TMBControllerVisitorBook::TMBControllerVisitorBook() {
  AnswerMessage("OnClickVisitorBook", &TMBControllerVisitorBook::OnClickVisitorBook);
}

// One row pairs a router event with its handler. Awake expands the list into subscriptions, so a
// new event needs just a row here and its method.
#define TMB_VISITOR_BOOK_EVENTS(X)                                \
  X(evt_GlobalMenuButtonClick, Evt_GlobalMenuButtonClick_Handler) \
  X(evt_NetworkRpyGetVisitorBookList, OnMyPage)                   \
  X(evt_VisitorBookRegAnnounce, OnRegAnnounce)                    \
  X(evt_VisitorBookUnRegAnnounce, OnUnRegAnnounce)                \
  X(evt_VisitorBookDeleteComment, OnDeleteComment)                \
  X(evt_VisitorBookDeleteAll, OnDeleteAll)                        \
  X(evt_VisitorBookWriteComment, OnWriteComment)                  \
  X(evt_VisitorBookUpdateRequested, OnUpdateRequested)            \
  X(evt_RestoreWhileVisiting, OnRestoreWhileVisiting)

void TMBControllerVisitorBook::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  if (!b) return;
  network = b->Network();
  router = b->router();
  if (TMBGameContextBinder* ctx = TMBGameContextBinder::instance()) container = ctx->visitorBookContainer();
  // The window marks every new comment read at once, one request each: none may be held back
  // behind another's reply, and each reply names its comment.
  if (TMBGlobalPacketFilter* filter = b->PacketFilter()) filter->AddExceptList(msgid::M_ReqUpdateVisitorBook);
  // The message from the world does not need the router, so network and container are set before
  // this return.
  if (!router) return;
#define TMB_VB_REGISTER(evt, method) subscriptions_.On(router->evt, this, &TMBControllerVisitorBook::method);
  TMB_VISITOR_BOOK_EVENTS(TMB_VB_REGISTER)
#undef TMB_VB_REGISTER
}

void TMBControllerVisitorBook::OnDestroy() {
  if (!router || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
}

void TMBControllerVisitorBook::Updated() {
  if (router) router->evt_VisitorBookDataUpdated.Fire();
}

// A vguid of 0 asks for the first page, another value for the page that follows that comment. If
// the lowest guid held is 340, the next request carries 340.
void TMBControllerVisitorBook::RequestPage(int64_t vguid) {
  if (!network) return;
  if (house::IsMyScene()) {
    network->ReqGetVisitorBookList(vguid);
  } else {
    network->ReqGetFriendVisitorBookList(house::SceneKakaoId(), vguid);
  }
}

void TMBControllerVisitorBook::OnClickVisitorBook() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  if (b && b->State() && b->State()->IsDeploymentMode) return;
  if (!container) return;
  const bool home = house::IsMyScene();
  // Stale comments and the pin are thrown out only at home, so opening a friend's book does not
  // use up the refresh. The flag stays up here and OnMyPage lowers it, so if no page comes the
  // next opening asks again.
  if (home && container->RefreshMineOnOpen) {
    container->Clear();
    container->UnRegisterAnnounce();
  }
  // The window is asked for before Updated fires, so comments already held are announced after the
  // request to open.
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_VisitorBookWindowRequested.Fire();
  TMBWorldSound::PlayClip(kMailOpenSound);
  if (!container->Comments().empty()) {
    Updated();
    return;
  }
  RequestPage(0);
}

void TMBControllerVisitorBook::Evt_GlobalMenuButtonClick_Handler(TMBUIGlobalMenuButton_Types button) {
  if (button == TMBUIGlobalMenuButton_Types::Guest) OnClickVisitorBook();
}

void TMBControllerVisitorBook::OnUpdateRequested() {
  if (!container) return;
  RequestPage(container->Comments().empty() ? 0 : container->GetLowestGuid());
}

void TMBControllerVisitorBook::OnRestoreWhileVisiting() {
  if (container) container->RefreshMineOnOpen = true;
}

void TMBControllerVisitorBook::OnMyPage(const M_RpyGetVisitorBooklist* msg) {
  if (!msg || !container) return;
  // A page of the own book that comes while a friend's house shows is not shown; the book is
  // fetched anew when next opened at home.
  if (!house::IsMyScene()) {
    container->RefreshMineOnOpen = true;
    return;
  }
  // Only an answer to the first page (vguid 0) lowers the flag, and an empty book counts as an
  // answer. Vguid 0 with no data lowers it and stops at the next check; vguid 340 with a started
  // page leaves it alone and goes on to Updated.
  const GlobalResult result = msg->Result();
  if (msg->Vguid() == 0 &&
      (result == GlobalResult::RESULT_GET_START || result == GlobalResult::RESULT_FAIL_NO_DATA))
    container->RefreshMineOnOpen = false;
  if (result != GlobalResult::RESULT_GET_START) return;
  // The network front has put the page into the own book already (its end and notice with it).
  Updated();
}

void TMBControllerVisitorBook::OnRegAnnounce(TMBVisitorBookComment* c) {
  if (!c || !network) return;
  network->ReqUpdateVisitorBook(
      *M_ReqUpdateVisitorBook::CreateBuilder().SetAnnouncementVguid(c->guid).SetKakaoid(MyKakaoId()).Build());
}

// The cancel request carries no comment guid, so the argument goes unused.
void TMBControllerVisitorBook::OnUnRegAnnounce(TMBVisitorBookComment*) {
  if (!network) return;
  network->ReqUpdateVisitorBook(
      *M_ReqUpdateVisitorBook::CreateBuilder().SetCancelAnnouncement(1).SetKakaoid(MyKakaoId()).Build());
}

bool TMBControllerVisitorBook::MayDelete(const TMBVisitorBookComment& comment) {
  return house::IsMyScene() || comment.kakaoid == MyKakaoId();
}

void TMBControllerVisitorBook::OnDeleteComment(TMBVisitorBookComment* c) {
  // Only the comment's writer or the book's owner may take it out.
  if (!c || !network || !MayDelete(*c)) return;
  // The request names the owner of the house on screen, not the player, because a writer may be
  // deleting a comment in a friend's book.
  network->ReqUpdateVisitorBook(*M_ReqUpdateVisitorBook::CreateBuilder()
                                     .SetKakaoid(house::SceneKakaoId())
                                     .SetDeleteVguid(c->guid)
                                     .Build());
}

void TMBControllerVisitorBook::OnDeleteAll() {
  if (!network) return;
  network->ReqUpdateVisitorBook(
      *M_ReqUpdateVisitorBook::CreateBuilder().SetKakaoid(MyKakaoId()).SetDeleteall(1).Build());
}

void TMBControllerVisitorBook::OnWriteComment(TMBVisitorBookComment* c) {
  if (c && network) network->ReqWriteVisitorBook(c->kakaoid, c->message);
}

}  // namespace tmb
