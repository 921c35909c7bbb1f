// The review prompt's popup event: when its window cannot be shown it is closed, once, so that the
// popup queue moves on by exactly one step.

#include <gtest/gtest.h>

#include <any>
#include <vector>

#include "core/event_router.h"
#include "features/shops/special_item_controllers.h"
#include "tests/ui/windows/window_fixture.h"

namespace tmb::windows_test {
namespace {

struct Closes : TMBSubscriber {
  std::vector<TMBPopupEvent_Type> closed;
  void On(TMBPopupEvent_Type t) { closed.push_back(t); }
};

class ReviewPrompt : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    router().evt_PopupEventClose.Register({&closes, &Closes::On});
    controllers = rt.CreateObject("Controller");
    controllers->AddComponent<TMBControllerReview>();
  }
  void TearDown() override {
    router().evt_PopupEventClose.UnRegister({&closes, &Closes::On});
    WindowTest::TearDown();
  }
  void Start() {
    router().evt_PopupEventStarted.Fire(TMBPopupEvent_Type::AskReviewWindow, std::vector<std::any>{});
  }

  Closes closes;
  engine::SceneObject* controllers = nullptr;
};

TEST_F(ReviewPrompt, AWindowTypeNotRegisteredClosesItsEventOnce) {
  auto* modal = controllers->AddComponent<TMBControllerModalWindow>();
  modal->windowProps = {};  // the review window among none
  rt.StepFor(1.0 / 60.0);
  Start();
  EXPECT_EQ(closes.closed, std::vector<TMBPopupEvent_Type>{TMBPopupEvent_Type::AskReviewWindow});
}

TEST_F(ReviewPrompt, WithoutTheModalQueueTheEventStillCloses) {
  Start();
  EXPECT_EQ(closes.closed, std::vector<TMBPopupEvent_Type>{TMBPopupEvent_Type::AskReviewWindow});
  // Other popup events are not the prompt's.
  router().evt_PopupEventStarted.Fire(TMBPopupEvent_Type::UnlockRoom, std::vector<std::any>{});
  EXPECT_EQ(closes.closed.size(), 1u);
}

}  // namespace
}  // namespace tmb::windows_test
