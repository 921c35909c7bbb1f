// The helps friends gave in the player's tree as their pushes bring them: a push files its help once,
// and one without its help files nothing; the houses helped today count each owner once.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "enums/common.tmb.h"
#include "features/friend_help/friend_help_install.h"
#include "features/friend_help/social_activity_controller.h"
#include "protocol/friends_help.tmb.h"
#include "tests/features/friends/friends_fixture.h"

namespace tmb::testing {
namespace {

class SocialActivityTest : public FriendsWorld {
 protected:
  void SetUp() override {
    FriendsWorld::SetUp();
    InstallFriendHelp();
    controllers->SetActive(false);
    controllers->AddComponent<TMBControllerSocialActivity>();
    controllers->SetActive(true);
    runtime_->Step();
    social = context->socialActivityContainer();
    ASSERT_NE(social, nullptr);
  }
  std::vector<int64_t> Held() const {
    std::vector<int64_t> out;
    for (const auto& h : social->HelpFromList()) out.push_back(h->Hguid);
    return out;
  }
  TMBGlobalSocialActivityContainer* social = nullptr;
};

TEST_F(SocialActivityTest, APushFilesItsHelpOnceAndOneWithoutAHelpFilesNothing) {
  const auto withHelp = [](int64_t hguid) {
    return M_NtfHelp::CreateBuilder()
        .SetHelp(Help::CreateBuilder().SetHguid(hguid).SetItemid(4000001).SetFromKakaoid("friend-1").Build())
        .Build();
  };
  struct Case {
    MsgPtr<M_NtfHelp> push;
    std::vector<int64_t> held;
  };
  const Case cases[] = {
      {M_NtfHelp::CreateBuilder().Build(), {}},  {withHelp(7), {7}},    {withHelp(7), {7}},
      {M_NtfHelp::CreateBuilder().Build(), {7}}, {withHelp(8), {7, 8}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    router->evt_NetworkNtfHelp.Fire(cases[i].push.get());
    EXPECT_EQ(Held(), cases[i].held);
  }
}

// The houses helped today are the owners the list names, each once however many entries name it.
TEST_F(SocialActivityTest, TheHousesHelpedAreCountedOncePerOwner) {
  struct Case {
    std::vector<const char*> owners;
    int32_t visits;
  };
  const Case cases[] = {{{"a"}, 1}, {{"a", "a"}, 1}, {{"a", "b", "a"}, 2}, {{}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owners.size());
    auto b = M_RpyGetHelplist::CreateBuilder();
    b.SetResult(GlobalResult::RESULT_GET_START);
    for (const char* owner : c.owners)
      b.AddMyHelp(MyHelp::CreateBuilder().SetKakaoid(owner).AddItemid(4000001).Build());
    front->OnDispatch(b.Build());
    EXPECT_EQ(info->MyInfo.HelpVisitCount(), c.visits);
  }
}

}  // namespace
}  // namespace tmb::testing
