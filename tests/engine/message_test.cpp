/*
 * Checks how named messages travel through a tree of objects and reach the methods that components
 * bind to those names. The fixture builds a small tree whose listeners write to one shared log, so
 * a test sends a message and compares the log to learn who answered, in what order and with what
 * argument. Sends return whether a receiver took the message; refused arguments and a required but
 * absent receiver are also seen as captured error lines.
 */
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/runtime.h"

namespace engine {
namespace {

using Events = std::vector<std::string>;

class Listener : public ComponentOf<Listener> {
 public:
  // Names are bound in the constructor, so a listener answers from the moment it exists. The
  // parameter type of the bound method decides what an argument is converted to.
  explicit Listener(Events* log = nullptr, std::string id = {}) : log_(log), id_(std::move(id)) {
    AnswerMessage("OnClick", &Listener::OnClick);
    AnswerMessage("OnReward", &Listener::OnReward);
    AnswerMessage("OnName", &Listener::OnName);
    AnswerMessage("OnScale", &Listener::OnScale);
  }
  void OnClick() { log_->push_back(id_ + ".OnClick"); }
  void OnReward(int n) { log_->push_back(id_ + ".OnReward " + std::to_string(n)); }
  void OnName(const std::string& s) { log_->push_back(id_ + ".OnName " + s); }
  // Ten times the value as a whole number keeps the text exact: 2.0 is logged as 20.
  void OnScale(float f) { log_->push_back(id_ + ".OnScale " + std::to_string(static_cast<int>(f * 10))); }

 private:
  Events* log_;
  std::string id_;
};

class Silent : public ComponentOf<Silent> {};

class MessageTest : public ::testing::Test {
 protected:
  // The tree is root, then mid, then leaf and off below mid. Two listeners on mid show the order
  // within one object, Silent shows that a component without answers is passed over, and off is
  // inactive.
  MessageTest() {
    root = rt.CreateObject("root");
    root->AddComponent<Listener>(&log, "root");
    mid = rt.CreateObject("mid", root);
    mid->AddComponent<Silent>();
    mid->AddComponent<Listener>(&log, "mid");
    mid->AddComponent<Listener>(&log, "mid2");
    leaf = rt.CreateObject("leaf", mid);
    leaf->AddComponent<Listener>(&log, "leaf");
    off = rt.CreateObject("off", mid);
    off->AddComponent<Listener>(&log, "off");
    off->SetActive(false);
  }
  // The log is declared before the runtime and so destroyed after it, because the listeners hold a
  // pointer to it.
  Events log;
  Runtime rt;
  SceneObject *root, *mid, *leaf, *off;
};

TEST_F(MessageTest, SendReachesEveryComponentOfTheObject) {
  EXPECT_TRUE(mid->SendMessage("OnClick"));
  EXPECT_EQ(log, (Events{"mid.OnClick", "mid2.OnClick"}));
  log.clear();
  // The first listener found is the one called mid, and it still comes first in the log below.
  mid->GetComponent<Listener>()->set_enabled(false);  // disabled components still answer
  EXPECT_TRUE(mid->SendMessage("OnReward", 5));
  EXPECT_EQ(log, (Events{"mid.OnReward 5", "mid2.OnReward 5"}));
  log.clear();
  EXPECT_TRUE(off->SendMessage("OnClick"));  // sent straight to an inactive object: delivered
  EXPECT_EQ(log, (Events{"off.OnClick"}));
}

TEST_F(MessageTest, BroadcastGoesDownToActiveObjectsUpwardsToParents) {
  // An object answers before its children, and off is left out because it is inactive.
  EXPECT_TRUE(root->BroadcastMessage("OnClick"));
  EXPECT_EQ(log, (Events{"root.OnClick", "mid.OnClick", "mid2.OnClick", "leaf.OnClick"}));
  log.clear();
  EXPECT_TRUE(leaf->SendMessageUpwards("OnName", "hi"));
  EXPECT_EQ(log, (Events{"leaf.OnName hi", "mid.OnName hi", "mid2.OnName hi", "root.OnName hi"}));
}

TEST_F(MessageTest, ArgumentsConvertOrAreRefused) {
  leaf->SendMessage("OnScale", 2);     // int -> float
  leaf->SendMessage("OnReward", 3.9);  // double -> int
  leaf->SendMessage("OnName", std::string("s"));
  EXPECT_EQ(log, (Events{"leaf.OnScale 20", "leaf.OnReward 3", "leaf.OnName s"}));
  log.clear();
  ScopedLogCapture capture;
  EXPECT_FALSE(leaf->SendMessage("OnReward", std::string("x")));
  EXPECT_FALSE(leaf->SendMessage("OnReward"));  // the method needs its argument
  EXPECT_TRUE(log.empty());
  // One error for the wrong type and one for the absent argument, both naming the message.
  EXPECT_EQ(capture.Count(LogLevel::kError, "OnReward"), 2u);
  EXPECT_TRUE(leaf->SendMessage("OnClick", 7));  // an argument to a method without one is dropped
}

TEST_F(MessageTest, NoReceiverIsAnErrorOnlyWhenRequired) {
  ScopedLogCapture capture;
  EXPECT_FALSE(leaf->SendMessage("Nobody"));
  EXPECT_FALSE(root->BroadcastMessage("Nobody"));
  EXPECT_EQ(capture.Count(LogLevel::kError), 0u);
  EXPECT_FALSE(leaf->SendMessage("Nobody", MessageOptions::kRequireReceiver));
  EXPECT_FALSE(leaf->SendMessage("Nobody", 1, MessageOptions::kRequireReceiver));
  EXPECT_EQ(capture.Count(LogLevel::kError, "Nobody"), 2u);
}

TEST_F(MessageTest, ReceiverMayDestroyDuringDelivery) {
  class Destroyer : public ComponentOf<Destroyer> {
   public:
    Destroyer() { AnswerMessage("OnClick", &Destroyer::Go); }
    void Go() { DestroyImmediate(&object()); }
  };
  // Added last on mid, so both listeners there answer before the object goes; leaf goes with its
  // parent and never logs.
  mid->AddComponent<Destroyer>();
  ObjectRef<SceneObject> ref(mid);
  EXPECT_TRUE(root->BroadcastMessage("OnClick"));
  EXPECT_FALSE(ref);
  // Receivers were fixed before the first call; the destroyed ones were skipped after that.
  EXPECT_EQ(log, (Events{"root.OnClick", "mid.OnClick", "mid2.OnClick"}));
}

TEST_F(MessageTest, CopiesAnswerTheSameMessages) {
  SceneObject* copy = rt.Instantiate(*leaf);
  // The copy takes over the log pointer and the id, so it writes to the same log under the name
  // leaf.
  EXPECT_TRUE(copy->SendMessage("OnClick"));
  EXPECT_EQ(log, (Events{"leaf.OnClick"}));
  EXPECT_TRUE(copy->GetComponent<Listener>()->AnswersMessage("OnReward"));
}

}  // namespace
}  // namespace engine
