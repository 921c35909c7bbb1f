// Fur tufts from the factory: numbered one after another, kept by the cat container while they live,
// and a tap on one told to the router.

#include "world/house/cat_fur.h"

#include <gtest/gtest.h>

#include "core/event_router.h"
#include "data/state/cat_containers.h"
#include "engine/physics.h"
#include "tests/world/world_fixture.h"
#include "world/component_types.h"
#include "world/house/cats.h"
#include "world/house_install.h"

namespace tmb::testing {
namespace {

struct TuftTaps : TMBSubscriber {
  std::vector<TMBCatFur*> tapped;
  void Tapped(TMBCatFur* f) { tapped.push_back(f); }
};

class CatFurTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    RegisterWorldSceneComponents();
    InstallStateWorldLinks();
  }
  TMBGlobalCatContainer* Cats() { return TMBGameContextBinder::instance()->catContainer(); }
};

TEST_F(CatFurTest, TuftsAreNumberedInTurnAndKeptWhileTheyLive) {
  TMBCatFur* first = TMBGlobalFactory::CreateCatFur();
  TMBCatFur* second = TMBGlobalFactory::CreateCatFur();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->uid, first->uid + 1);
  EXPECT_EQ(Cats()->GetCatFur(first->uid), first);
  EXPECT_EQ(Cats()->GetCatFur(second->uid), second);
  EXPECT_FALSE(first->isRequested);
  // Both templates are tappable tufts.
  for (TMBCatFur* f : {first, second}) {
    EXPECT_NE(f->GetComponent<TMBTouch>(), nullptr) << f->object().name();
    EXPECT_NE(f->GetComponent<engine::Collider>(), nullptr) << f->object().name();
  }
  // A tuft whose object went is no longer found; the container destroys the ones it removes.
  const int32_t gone = first->uid;
  rt_->DestroyImmediate(&first->object());
  EXPECT_EQ(Cats()->GetCatFur(gone), nullptr);
  const int32_t uid = second->uid;
  Cats()->RemoveCatFur(uid);
  EXPECT_EQ(Cats()->GetCatFur(uid), nullptr);
  EXPECT_TRUE(second->object().destroy_pending());
}

TEST_F(CatFurTest, ATapOnATuftIsToldToTheRouter) {
  TuftTaps taps;
  router_->evt_CatFurTouched.Register({&taps, &TuftTaps::Tapped});
  TMBCatFur* tuft = TMBGlobalFactory::CreateCatFur();
  ASSERT_NE(tuft, nullptr);
  rt_->Step();  // the touch relay starts and listens
  TMBTouch* touch = tuft->GetComponent<TMBTouch>();
  touch->Evt_GameObject_Touched_Handler(tuft->object_ptr(), engine::TouchPhase::kBegan);
  EXPECT_TRUE(taps.tapped.empty()) << "a touch-down alone is no tap";
  touch->Evt_GameObject_Touched_Handler(tuft->object_ptr(), engine::TouchPhase::kEnded);
  EXPECT_EQ(taps.tapped, (std::vector<TMBCatFur*>{tuft}));
  router_->evt_CatFurTouched.UnRegister({&taps, &TuftTaps::Tapped});
}

}  // namespace
}  // namespace tmb::testing
