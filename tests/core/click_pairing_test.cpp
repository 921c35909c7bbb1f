#include "core/click_pairing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/runtime.h"
#include "engine/time.h"

namespace tmb {
namespace {

// Which clicks of a row of clicks complete a pair: two quick clicks on one object do; a click at the
// interval or later, a click on another object between them, or a third click does not.
TEST(ClickPairing, ASecondQuickClickOnTheSameObjectCompletesAPairAndTheNextStartsOver) {
  engine::Runtime rt;
  engine::SceneObject* a = rt.CreateObject("A");
  engine::SceneObject* b = rt.CreateObject("B");
  constexpr double kGap = TMBClickPairing::kDoubleClickSeconds;
  struct Click {
    engine::SceneObject* on;
    double at;
    bool paired;
  };
  struct Case {
    const char* name;
    std::vector<Click> clicks;
  };
  const Case cases[] = {
      {"one click", {{a, 0, false}}},
      {"two at once", {{a, 5, false}, {a, 5, true}}},
      {"two soon after", {{a, 0, false}, {a, 0.1, true}}},
      {"the second just inside the interval", {{a, 1, false}, {a, 1 + kGap - 0.001, true}}},
      {"the second at the interval", {{a, 1, false}, {a, 1 + kGap, false}}},
      {"the second long after", {{a, 0, false}, {a, 2, false}}},
      {"a late click opens a new pair", {{a, 0, false}, {a, 0.5, false}, {a, 0.6, true}}},
      {"a third click starts over", {{a, 0, false}, {a, 0.1, true}, {a, 0.2, false}, {a, 0.25, true}}},
      {"another object between", {{a, 0, false}, {b, 0.05, false}, {a, 0.1, false}}},
      {"the other object's own pair", {{a, 0, false}, {b, 0.05, false}, {b, 0.1, true}}},
      {"a clock that went back", {{a, 3, false}, {a, 2.9, false}}},
      {"no object", {{nullptr, 0, false}, {nullptr, 0.1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMBClickPairing pairing;
    for (size_t i = 0; i < c.clicks.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(pairing.Click(c.clicks[i].on, c.clicks[i].at), c.clicks[i].paired);
    }
  }
}

TEST(ClickPairing, AnObjectMadeAfterTheFirstWasDestroyedDoesNotPairWithIt) {
  engine::Runtime rt;
  TMBClickPairing pairing;
  engine::SceneObject* a = rt.CreateObject("A");
  EXPECT_FALSE(pairing.Click(a, 0));
  rt.DestroyImmediate(a);
  engine::SceneObject* again = rt.CreateObject("A");
  EXPECT_FALSE(pairing.Click(again, 0.1));
  EXPECT_TRUE(pairing.Click(again, 0.2));
}

// What the tutorial's relay does: notes the names it hears.
class Ear : public engine::ComponentOf<Ear> {
 public:
  Ear() {
    AnswerMessage("OnClick", &Ear::OnClick);
    AnswerMessage("OnDoubleClick", &Ear::OnDoubleClick);
  }
  std::string TypeName() const override { return "Ear"; }
  void OnClick() {
    heard->push_back(object().name() + " click");
    if (destroyOnClick) runtime().DestroyImmediate(&object());
  }
  void OnDoubleClick() { heard->push_back(object().name() + " double"); }
  std::vector<std::string>* heard = nullptr;
  bool destroyOnClick = false;
};

// The shared pairing reads the engine's clock as the frames of the test move it.
TEST(ClickPairing, ASentClickIsHeardByNameAndTheSecondOfAQuickPairAlsoAsADoubleClick) {
  auto clock = std::make_shared<engine::ManualClock>();
  engine::Runtime rt(engine::RuntimeOptions{clock});
  std::vector<std::string> heard;
  engine::SceneObject* a = rt.CreateObject("A");
  a->AddComponent<Ear>()->heard = &heard;
  engine::SceneObject* b = rt.CreateObject("B");
  b->AddComponent<Ear>()->heard = &heard;
  rt.StepFor(1);
  TMBClickPairing::SendClick(a);
  rt.StepFor(0.1);
  TMBClickPairing::SendClick(a);
  rt.StepFor(0.1);
  TMBClickPairing::SendClick(a);
  rt.StepFor(1);
  TMBClickPairing::SendClick(a);
  TMBClickPairing::SendClick(b);
  TMBClickPairing::SendClick(a);
  EXPECT_EQ(heard, (std::vector<std::string>{"A click", "A click", "A double", "A click", "A click",
                                             "B click", "A click"}));

  // An object whose second click destroys it hears no double click after it, and nothing breaks.
  heard.clear();
  rt.StepFor(1);
  TMBClickPairing::SendClick(b);
  b->GetComponent<Ear>()->destroyOnClick = true;
  rt.StepFor(0.1);
  TMBClickPairing::SendClick(b);
  TMBClickPairing::SendClick(nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"B click", "B click"}));
}

}  // namespace
}  // namespace tmb
