// Gifts between players in the running client against the loopback game server and the store's
// stand-in. At 초롱's, the visit panel's Gift button asks the server about her, the gift list names her
// and lists the six gem packages at their store prices, the one on promotion with its bonus; a package
// picked opens the gift window, the message typed and confirmed asks the server about that package,
// the store sells it and its receipt goes to the server with her and the message, the delivery scene
// plays and the server's copy is filed as a notice; her gift box on the server holds it. The winter
// gift event runs, so the server's reply brings two scissors: their icon flies to the visit's reward
// target and lands, and the inventory holds the server's count. With the day's count then used up, the
// next Gift is refused, as is one to 두부, given a gift earlier today, whose name the refusal shows. Two
// gifts of one package to two friends, the first refused by the server, each go to their own friend,
// and the refused purchase stays at the store, unconsumed and not reported again.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/mail_container.h"
#include "data/state/user_info.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/mail/friend_gift_window.h"
#include "features/mail/mail_delivery.h"
#include "features/rewards/reward_controller.h"
#include "platform/store_billing.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_friend_list.h"
#include "tests/app/support/running_pigcat.h"
#include "ui/hud/reward_effect.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
// Named, not anonymous: a unity batch holds the other running tests' helpers too.
namespace u2u_gift_run {

using Store = platform::StoreBillingPlugin;

bool Settled() {
  TMBControllerLoading* l = TMBControllerLoading::instance();
  return l && !l->houseCover() && !TMBKilnUI::BlocksZuroveInput() && house::CurrentTree();
}

TMBUIFSWindowU2UGift* GiftList() {
  TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* active = w ? w->ActiveWindow() : nullptr;
  return active ? active->GetComponent<TMBUIFSWindowU2UGift>() : nullptr;
}

// The gift window opens at once, beside the modal queue.
TMBUIWindowU2UGift* GiftWindow() {
  auto* w = engine::Runtime::Current()->FindObjectOfType<TMBUIWindowU2UGift>();
  return w && w->object().active_in_hierarchy() && !w->Closing() ? w : nullptr;
}

std::string TextAt(engine::SceneObject* root, const std::string& path) {
  engine::SceneObject* o = root ? root->FindChild(path) : nullptr;
  auto* t = o && o->active_in_hierarchy() ? o->GetComponent<engine::ui::Text>() : nullptr;
  return t ? t->text() : "";
}

bool TapGift() {
  TMBUIBinder* ui = TMBUIBinder::Existing();
  return ui && PressButton(ui->friendBottomGiftButton.get());
}

// A tap on the field, a frame down and a frame up, as a finger gives it focus; then the keyboard's text.
struct Typist {
  bool down = false;
  bool Into(engine::ui::InputField* field, const std::string& text) {
    if (!field || !field->object().active_in_hierarchy()) return false;
    if (down) {
      TouchUp(0);
      down = false;
      return false;
    }
    if (!field->is_focused()) {
      TouchDown(0, ScreenCentre(field->object()));
      down = true;
      return false;
    }
    field->TypeText(text);
    return true;
  }
};

std::vector<std::pair<int32_t, std::string>> Checks(LocalPeers& peers) {
  std::vector<std::pair<int32_t, std::string>> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqCheckSendGift)) {
    auto req = M_ReqCheckSendGift::ParseFrom(std::span<const uint8_t>(body));
    out.emplace_back(req->Cashshopid(), req->Kakaoid());
  }
  return out;
}

std::vector<MsgPtr<M_ReqSendGift>> Sends(LocalPeers& peers) {
  std::vector<MsgPtr<M_ReqSendGift>> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqSendGift))
    out.push_back(M_ReqSendGift::ParseFrom(std::span<const uint8_t>(body)));
  return out;
}

bool Shown(const RoadReport& r, const std::string& text) {
  return std::any_of(r.popups.begin(), r.popups.end(),
                     [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

// The friend list from the own house's bottom menu, then the row's Visit button.
void AddVisit(RunningDriver& run, const char* nickname) {
  run.Add("the own house stands", [](int) { return Settled() && house::IsMyScene(); });
  AddOpenFriendList(run);
  run.Add("the friend's row's Visit button",
          [nickname](int) { return PressRow(FriendList(), nickname, "VisitFriend"); });
  run.Add("the friend's house stands",
          [&run](int frame) { return Settled() && !house::IsMyScene() && run.Since(frame) > 3; });
}

// The scissors' reward icons as the player sees them: the number each showed, where it flew, and
// whether every one that flew has landed.
struct ScissorsSeen {
  std::vector<std::string> scores;
  bool toHelpTarget = true, flying = false, landed = false;
  void Watch() {
    bool now = false;
    TMBUIBinder* ui = TMBUIBinder::Existing();
    engine::SceneObject* help = ui ? ui->rewardHelpTarget.get() : nullptr;
    for (TMBUIRewardEffect* e : engine::Runtime::Current()->FindObjectsOfType<TMBUIRewardEffect>()) {
      engine::ui::Image* icon = e->IconImage();
      if (!e->flying() || !icon || !icon->enabled() || !IsScissorsIcon(icon->sprite().get())) continue;
      now = true;
      if (!flying) scores.push_back(e->ScoreLabel() ? e->ScoreLabel()->text() : "");
      const engine::Vector3 to = help ? help->transform().position() : engine::Vector3(-1e9f, -1e9f, 0);
      toHelpTarget = toHelpTarget && e->TargetPosition() == engine::Vector2{to.x, to.y};
    }
    landed = landed || (flying && !now);
    flying = now;
  }
};

int32_t ScissorsHeld() {
  const TMBInventoryItem* held =
      TMBGameContextBinder::instance()->inventory()->GetItemUsingItemId(TMBControllerReward::xmasEventItemId);
  return held ? held->cnt : 0;
}

TEST_F(RunningClient, AFriendIsGivenAGemPackageBoughtAtTheStoreAndTheDayCountThenRefusesMore) {
  RunningDriver run(60 * kFramesASecond);
  run.onTimeout = [] {
    TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
    engine::SceneObject* a = w ? w->ActiveWindow() : nullptr;
    TMBUIFSWindowU2UGift* list = GiftList();
    return std::string(" window ") + (a ? a->name() : "none") + " rows " +
           std::to_string(list ? list->Rows().size() : 99) + " label " +
           (list && list->RecipientLabel() ? "yes" : "no") + " gift window " + (GiftWindow() ? "yes" : "no") +
           (GiftWindow() && GiftWindow()->input ? " input" : "") +
           (GiftWindow() && GiftWindow()->input && GiftWindow()->input->is_focused() ? " focused" : "");
  };
  int32_t scissorsBefore = -1;
  run.Add("the scissors the player holds", [&](int) {
    scissorsBefore = ScissorsHeld();
    return true;
  });
  AddVisit(run, "초롱");
  std::string recipientLine, secondName, secondAmount, secondPrice, secondOriginal, letters;
  std::vector<std::string> promoted;
  size_t rowCount = 0;
  bool confirmableEmpty = false;
  run.Add("Gift on the visit panel", [](int) { return TapGift(); });
  run.Add("the gift list names her and lists the packages", [&](int) {
    TMBUIFSWindowU2UGift* list = GiftList();
    if (!list || list->Rows().size() < 6 || !list->RecipientLabel()) return false;
    recipientLine = list->RecipientLabel()->text();
    rowCount = list->Rows().size();
    engine::SceneObject* row = list->Rows()[1].object.get();
    secondName = TextAt(row, "GiftName");
    secondAmount = TextAt(row, "GiftAmount");
    secondPrice = TextAt(row, "PickGift/Label");
    secondOriginal = TextAt(row, "Promotion/Original");
    engine::SceneObject* third = list->Rows()[2].object.get();
    promoted = {TextAt(third, "GiftAmount"), TextAt(third, "Promotion/Original"),
                TextAt(third, "Promotion/BonusAmount"), TextAt(third, "Promotion/Event/Label")};
    return !recipientLine.empty();
  });
  run.Add("the 55-gem package picked", [&](int) {
    TMBUIFSWindowU2UGift* list = GiftList();
    engine::SceneObject* row = list ? list->Rows()[1].object.get() : nullptr;
    return PressShown(row, "PickGift");
  });
  Typist typist;
  run.Add("the gift window takes the message", [&](int) {
    TMBUIWindowU2UGift* w = GiftWindow();
    if (!w || !w->input) return false;
    if (!typist.down && !w->input->is_focused()) {
      confirmableEmpty = w->CanConfirm();
      letters = w->letterCount ? w->letterCount->text() : "";
    }
    return typist.Into(w->input.get(), "새해 복 많이 받아");
  });
  run.Add("Confirm", [&](int) {
    TMBUIWindowU2UGift* w = GiftWindow();
    return w && PressShown(w->ConfirmControl());
  });
  bool delivered = false;
  run.Add("the store sells it, the server takes it and the delivery scene plays", [&](int) {
    auto* loader = engine::Runtime::Current()->FindObjectOfType<TMBUIMailDeliveryIntroLoader>();
    if (!loader || !loader->dismiss || Sends(*peers_).empty()) return false;
    delivered = true;
    return PressShown(loader->dismiss.get());
  });
  bool noticeFiled = false;
  int cash = -1;
  run.Add("the scene goes and the server's copy is a notice", [&](int) {
    if (engine::Runtime::Current()->FindObjectOfType<TMBUIMailDeliveryIntroLoader>(true)) return false;
    TMBGlobalMailContainer* box = TMBGameContextBinder::instance()->mailContainer();
    for (const auto& n : box->Notices()) noticeFiled |= n.mguid == 6100 && n.fromKakaoId == "friend-chorong";
    cash = GlobalUserInfo()->MyInfo.Cash();
    return noticeFiled;
  });
  ScissorsSeen scissors;
  int32_t scissorsAfter = -1;
  run.Add("the event's scissors land", [&](int) {
    if (!scissors.landed) return false;
    scissorsAfter = ScissorsHeld();
    return true;
  });
  run.Add("the gift list closed, Gift again", [&](int) {
    if (TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance(); GiftList())
      w->CloseAll();
    return !GiftList() && TapGift();
  });
  run.Add("the server's refusal is read",
          [&](int frame) { return Checks(*peers_).size() == 3 && run.Since(frame) > 30; });

  const RoadReport report = RunReadingPopups(run, [&scissors] { scissors.Watch(); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(scissors.scores, std::vector<std::string>{"+2"}) << "one icon with what the gift earned";
  EXPECT_TRUE(scissors.toHelpTarget) << "in a friend's house rewards fly to the visit's target";
  EXPECT_EQ(scissorsBefore, 4);
  EXPECT_EQ(scissorsAfter, 6);
  EXPECT_EQ(nlohmann::json::parse(peers_->GamePile(TMBControllerReward::xmasEventItemId)).value("cnt", -1), 6)
      << "the server's pile";
  EXPECT_EQ(recipientLine, "받는 친구: 초롱");
  EXPECT_EQ(rowCount, 6u);
  EXPECT_EQ(secondName, "선물 보석 55개");
  EXPECT_EQ(secondAmount, "55 보석");
  EXPECT_EQ(secondPrice, "￦5,500");
  EXPECT_EQ(secondOriginal, "") << "a package without its event shows no promotion";
  EXPECT_EQ(promoted, (std::vector<std::string>{"", "120 보석", "132 보석", "이벤트 +10%"}))
      << "the package on promotion shows its amount before and with the bonus, and the event";
  EXPECT_EQ(letters, "(0/32)");
  EXPECT_TRUE(confirmableEmpty) << "an empty message may go";
  using Check = std::pair<int32_t, std::string>;
  EXPECT_EQ(Checks(*peers_),
            (std::vector<Check>{{0, "friend-chorong"}, {21002, "friend-chorong"}, {0, "friend-chorong"}}));
  const auto sends = Sends(*peers_);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0]->Kakaoid(), "friend-chorong");
  EXPECT_EQ(sends[0]->Nickname(), "초롱");
  EXPECT_EQ(sends[0]->Message(), "새해 복 많이 받아");
  EXPECT_EQ(sends[0]->Cashshopid(), 21002);
  EXPECT_EQ(sends[0]->Success(), 1);
  EXPECT_EQ(sends[0]->Pinfo().ProductId(), "com.keld.tambletkr.product22");
  const auto server = nlohmann::json::parse(peers_->GamePaidGifts());
  ASSERT_EQ(server["sent"].size(), 1u);
  EXPECT_EQ(server["sent"][0]["kakaoid"], "friend-chorong");
  EXPECT_EQ(server["sent"][0]["message"], "새해 복 많이 받아");
  EXPECT_EQ(server["boxes"]["friend-chorong"], 3) << "her box holds it beside her two";
  EXPECT_EQ(server["today"], 2);
  EXPECT_TRUE(delivered);
  EXPECT_TRUE(noticeFiled);
  EXPECT_EQ(cash, nlohmann::json::parse(peers_->GameHouse()).value("cash", -2))
      << "a gift bought at the store leaves the gems the server holds";
  EXPECT_TRUE(Store::Class().Held().empty()) << "the store let the purchase go once the server had it";
  EXPECT_TRUE(Shown(report, TMBLocalization::Get("@U2UGiftFailMessage_DailyGiftCount")));
}

// From the visit panel of a friend's house: Gift, the 55-gem package, the message typed, Confirm.
void AddGiftOfTheSecondPackage(RunningDriver& run, const std::string& message) {
  run.Add("Gift on the visit panel", [](int) { return TapGift(); });
  run.Add("the 55-gem package picked", [](int) {
    TMBUIFSWindowU2UGift* list = GiftList();
    if (!list || list->Rows().size() < 6) return false;
    return PressShown(list->Rows()[1].object.get(), "PickGift");
  });
  auto typist = std::make_shared<Typist>();
  run.Add("the gift window takes the message", [typist, message](int) {
    TMBUIWindowU2UGift* w = GiftWindow();
    return w && w->input && typist->Into(w->input.get(), message);
  });
  run.Add("Confirm", [](int) {
    TMBUIWindowU2UGift* w = GiftWindow();
    return w && PressShown(w->ConfirmControl());
  });
}

// The gift list closed, the visit panel's home button, and the own house loaded again.
void AddBackHome(RunningDriver& run) {
  run.Add("the gift list closed, home", [&run](int frame) {
    if (TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance(); GiftList())
      w->CloseAll();
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return !GiftList() && run.Since(frame) > 2 && ui && PressButton(ui->friendBottomGoHomeButton.get());
  });
  run.Add("home again", [](int) { return !HouseSwitching() && Settled() && house::IsMyScene(); });
}

// A notice's text as the player reads it, "" while none that holds `part` shows.
std::string NoticeShown(const std::string& part) {
  for (auto* n : engine::Runtime::Current()->FindObjectsOfType<TMBUIWindowNotify>(false))
    if (n->object().active_in_hierarchy() && !n->Closing() && n->Body() &&
        n->Body()->text().find(part) != std::string::npos)
      return n->Body()->text();
  return "";
}

size_t StoreQueries() {
  const auto& calls = Store::Class().Calls();
  return static_cast<size_t>(std::count_if(
      calls.begin(), calls.end(), [](const Store::Call& c) { return c.method == "QueryInventory"; }));
}

// Two gifts of one package to two friends, the first refused by the server (it could not write it,
// 8): the second's receipt names its own friend and only its purchase is let go at the store; the
// refused one stays there, and is not reported again when the own house loads.
TEST_F(RunningClient, ARefusedGiftStaysAtTheStoreAndTheNextGoesToItsOwnFriend) {
  RunningDriver run(90 * kFramesASecond);
  run.onTimeout = [this] {
    return " sends " + std::to_string(Sends(*peers_).size()) + ", held " +
           std::to_string(Store::Class().Held().size()) + ", gift list " + (GiftList() ? "yes" : "no");
  };
  run.Add("the server's store fails the next gift, and 보리맘 has opened her gifts", [&](int) {
    if (!peers_->FailGameGiftWrites(1) || !peers_->SetGameGiftBox("friend-borimom", 0))
      run.Stop("the server took no drill");
    return true;
  });
  AddVisit(run, "초롱");
  AddGiftOfTheSecondPackage(run, "첫 선물");
  std::string refusal;
  run.Add("the refusal shows the reply's code", [&](int) {
    refusal = NoticeShown("613");
    return !refusal.empty();
  });
  run.Add("its notice read", [&](int) {
    for (auto* n : engine::Runtime::Current()->FindObjectsOfType<TMBUIWindowNotify>(false))
      if (n->object().active_in_hierarchy() && !n->Closing()) return PressShown(n->ConfirmControl());
    return false;
  });
  AddBackHome(run);
  size_t queriesHome = 0;
  run.Add("the own house asks the store what it holds", [&](int frame) {
    if (run.Since(frame) < 30) return false;
    queriesHome = StoreQueries();
    return true;
  });
  AddVisit(run, "보리맘");
  AddGiftOfTheSecondPackage(run, "두 번째 선물");
  run.Add("the delivery scene plays", [&](int) {
    auto* loader = engine::Runtime::Current()->FindObjectOfType<TMBUIMailDeliveryIntroLoader>();
    return loader && loader->dismiss && PressShown(loader->dismiss.get());
  });
  AddBackHome(run);
  size_t queriesAfter = 0;
  run.Add("the own house asks the store again", [&](int frame) {
    if (run.Since(frame) < 30) return false;
    queriesAfter = StoreQueries();
    return true;
  });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_NE(refusal.find("613"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find('8'), std::string::npos) << "RESULT_FAIL_UPDATE: " << refusal;
  const auto sends = Sends(*peers_);
  ASSERT_EQ(sends.size(), 2u) << "each purchase reported once, the refused one not again";
  EXPECT_EQ(sends[0]->Kakaoid(), "friend-chorong");
  EXPECT_EQ(sends[0]->Message(), "첫 선물");
  EXPECT_EQ(sends[1]->Kakaoid(), "friend-borimom") << "the second receipt names the friend it was bought for";
  EXPECT_EQ(sends[1]->Nickname(), "보리맘");
  EXPECT_EQ(sends[1]->Message(), "두 번째 선물");
  for (const auto& r : sends) {
    EXPECT_EQ(r->Cashshopid(), 21002);
    EXPECT_EQ(r->Pinfo().ProductId(), "com.keld.tambletkr.product22");
  }
  EXPECT_NE(sends[0]->Pinfo().OrderId(), sends[1]->Pinfo().OrderId());
  const auto server = nlohmann::json::parse(peers_->GamePaidGifts());
  ASSERT_EQ(server["sent"].size(), 1u) << server.dump();
  EXPECT_EQ(server["sent"][0]["kakaoid"], "friend-borimom");
  EXPECT_EQ(server["sent"][0]["order"], sends[1]->Pinfo().OrderId());
  EXPECT_EQ(server["boxes"]["friend-chorong"], 2) << "nothing reached 초롱";
  const auto& held = Store::Class().Held();
  ASSERT_EQ(held.size(), 1u) << "the store let go of the credited purchase only";
  EXPECT_EQ(held[0].orderId, sends[0]->Pinfo().OrderId()) << "the refused purchase stays unconsumed";
  EXPECT_GT(queriesHome, 0u);
  EXPECT_GT(queriesAfter, queriesHome) << "the store was asked again, and its refused purchase not sent";
}

TEST_F(RunningClient, AGiftToAFriendGivenOneTodayIsRefusedWithHerName) {
  RunningDriver run;
  AddVisit(run, "두부");
  run.Add("Gift on the visit panel", [](int) { return TapGift(); });
  run.Add("the server's answer is read",
          [&](int frame) { return !Checks(*peers_).empty() && run.Since(frame) > 30; });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(Checks(*peers_), (std::vector<std::pair<int32_t, std::string>>{{0, "friend-dubu"}}));
  EXPECT_TRUE(Shown(report, "오늘은 이미 두부님에게 선물했어요."));
  EXPECT_FALSE(GiftList());
  EXPECT_TRUE(Sends(*peers_).empty());
}

}  // namespace u2u_gift_run
}  // namespace tmb::app::testing
