#pragma once

// The mail in a running world: the friends' world (the player state, the front that plays the packet
// filter, the window controllers) with the mail's start-up and the game scene's mail controller; the
// front's handlers fill the real mail container.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/state/mail_container.h"
#include "features/mail/mail_controller.h"
#include "features/mail/mail_install.h"
#include "protocol/mail.tmb.h"
#include "tests/features/friends/friends_fixture.h"

namespace tmb::testing {

class MailWorld : public FriendsWorld {
 protected:
  void SetUp() override {
    FriendsWorld::SetUp();
    InstallMail();
    controllers->SetActive(false);
    mail = controllers->AddComponent<TMBControllerMail>();
    controllers->SetActive(true);
    runtime_->Step();
    box = context->mailContainer();
    ASSERT_NE(box, nullptr);
  }

  static MsgPtr<Mail> Letter(int64_t mguid, const std::string& state, const std::string& from = "friend-a",
                             const std::string& nickname = "A", const std::string& text = "hi") {
    return Mail::CreateBuilder()
        .SetMguid(mguid)
        .SetState(state)
        .SetFromKakaoid(from)
        .SetFromNickname(nickname)
        .SetMessage(text)
        .Build();
  }
  void LetterPage(int64_t first, int count, const std::string& state = "N") {
    auto b = M_RpyGetMaillist::CreateBuilder();
    for (int i = 0; i < count; ++i) b.AddMail(Letter(first - i, state));
    front->OnDispatch(b.Build());
    front->Settle(msgid::M_RpyGetMaillist);
  }
  // The (mguid, state) pairs of every state change sent with `id`, in order.
  template <class Req>
  std::vector<std::pair<int64_t, std::string>> Changes(int32_t id) const {
    std::vector<std::pair<int64_t, std::string>> out;
    for (const auto& [sentId, body] : front->sent) {
      if (sentId != id) continue;
      auto req = Req::ParseFrom(std::span<const uint8_t>(body));
      if constexpr (std::is_same_v<Req, M_ReqUpdateMail>) {
        for (const auto& m : req->MailList()) out.emplace_back(m->Mguid(), m->State());
      } else {
        for (const auto& m : req->NoticeList()) out.emplace_back(m->Mguid(), m->State());
      }
    }
    return out;
  }
  TMBMailProperty* Held(int64_t mguid) {
    for (const auto& m : box->Mails())
      if (m.mguid == mguid) return const_cast<TMBMailProperty*>(&m);
    return nullptr;
  }

  TMBControllerMail* mail = nullptr;
  TMBGlobalMailContainer* box = nullptr;
};

}  // namespace tmb::testing
