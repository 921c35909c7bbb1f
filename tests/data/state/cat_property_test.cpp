// The client's copy of one cat: what its setters announce, how the order's end is kept, and what the
// derived states read from the order, the server clock and the kind's row.

#include <gtest/gtest.h>

#include "data/state/cat_containers.h"
#include "state_test_util.h"

namespace tmb::testing {
namespace {

// Counts the announcements of a cat's changes. The handlers ignore which cat is passed, so changes
// to different cats add to the same counters.
struct CatNotes : TMBSubscriber {
  int names = 0, levels = 0, coolTimes = 0;
  void Name(TMBCatProperty*) { ++names; }
  void Level(TMBCatProperty*) { ++levels; }
  void CoolTime(TMBCatProperty*) { ++coolTimes; }
};

class CatProperty : public PlayerState {
 protected:
  // The base runs first here and last in TearDown, so the router is used only while the base state
  // is set up. The handlers point into this fixture and are therefore removed again before it
  // ends.
  void SetUp() override {
    PlayerState::SetUp();
    router->evt_CatNameChanged.Register({&notes, &CatNotes::Name});
    router->evt_CatLevelChanged.Register({&notes, &CatNotes::Level});
    router->evt_CatCoolTimeChanged.Register({&notes, &CatNotes::CoolTime});
  }
  void TearDown() override {
    router->evt_CatNameChanged.UnRegister({&notes, &CatNotes::Name});
    router->evt_CatLevelChanged.UnRegister({&notes, &CatNotes::Level});
    router->evt_CatCoolTimeChanged.UnRegister({&notes, &CatNotes::CoolTime});
    PlayerState::TearDown();
  }
  CatNotes notes;
};

TEST_F(CatProperty, SettersAnnounceAsTheOtherScreensExpect) {
  TMBCatProperty cat;
  cat.catId = 1;  // 나비 in the sample item table
  EXPECT_EQ(cat.Name(), "나비") << "no given name: the kind's";
  cat.SetName("");
  EXPECT_EQ(cat.Name(), "나비");
  cat.SetName("Mimi");
  EXPECT_EQ(cat.Name(), "Mimi");
  cat.SetName("Mimi");
  EXPECT_EQ(notes.names, 3) << "every assignment, also an unchanged one";
  TMBCatProperty stray;
  stray.catId = 424242;
  EXPECT_EQ(stray.Name(), "");

  cat.SetLevel(3);
  EXPECT_EQ(notes.levels, 0) << "the first assignment is silent";
  // Unlike names, levels are announced only on a real change: 3 is the silent first value, 4 is
  // announced, and the second 4 is not, which makes one.
  cat.SetLevel(4);
  cat.SetLevel(4);
  EXPECT_EQ(notes.levels, 1);

  cat.SetCoolTimeEnd(0);
  EXPECT_EQ(cat.CoolTimeEnd(), 0);
  // A nonzero end is stored half a second later, 1000 becoming 1000.5, while 0 stays 0 because it
  // stands for no time. Both calls are announced.
  cat.SetCoolTimeEnd(1000.0);
  EXPECT_EQ(cat.CoolTimeEnd(), 1000.5);
  EXPECT_EQ(notes.coolTimes, 2);
}

TEST_F(CatProperty, OrderStatesFollowTheServerClock) {
  // One order state, with its end given relative to the server's clock. The three flags are not
  // exclusive: an order that is over is ready for its reward and leaves the cat workable.
  struct Case {
    const char* what;
    int32_t orderId;
    double endFromNow;  // seconds from the server's now; 0: no order time
    double serverAhead;
    bool working, ready, workable;
  } cases[] = {
      {"no order, time left", 0, 100, 0, false, false, false},
      {"no order, no time", 0, 0, 0, false, false, true},
      {"order running", 101, 100, 0, true, false, false},
      {"order over", 101, -100, 0, false, true, true},
      // The device clock alone would call this order running; the server says it is over.
      {"order over by the server's clock", 101, -100, 3600, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In the last case the server's now is 1,003,600 and the order ends at about 1,003,500.
    // Measured from the device's 1,000,000 it would still have some 3,500 seconds to run.
    TMBClock::SetDeltaToServerTime(c.serverAhead);
    TMBCatProperty cat;
    cat.orderId = c.orderId;
    const double serverNow = 1'000'000.0 + c.serverAhead;
    // Zero is passed on as it is; adding the server's now would turn "no time" into an end.
    cat.SetCoolTimeEnd(c.endFromNow == 0 ? 0 : serverNow + c.endFromNow);
    EXPECT_EQ(cat.IsWorking(), c.working);
    EXPECT_EQ(cat.IsReadyToReward(), c.ready);
    EXPECT_EQ(cat.IsWorkable(), c.workable);
  }
}

TEST_F(CatProperty, QuestBindingsAndDecorations) {
  TMBCatProperty cat;
  cat.AssignQuest(7);
  cat.AssignTimeQuest(8);
  EXPECT_TRUE(cat.IsBusyWithQuest());
  cat.ReleaseFromQuest();
  EXPECT_EQ(cat.AssignedTQuestUid(), 0);
  EXPECT_EQ(cat.AssignedQuestUid(), 7) << "one binding per call, the time quest first";
  cat.ReleaseFromQuest();
  EXPECT_FALSE(cat.IsBusyWithQuest());

  TMBCatProperty other;
  for (int part = 0; part < 4; ++part) {
    cat.SetDecoItemId(part, 1000001 + part);
    other.SetDecoItemId(part, 1000001 + part);
  }
  EXPECT_TRUE(cat.IsEqualDecoProperty(other));
  other.SetDecoItemId(3, 0);
  EXPECT_FALSE(cat.IsEqualDecoProperty(other)) << "the back part counts too";
  other.CopyDecoProperty(cat);
  EXPECT_TRUE(other.IsEqualDecoProperty(cat));
  // Parts run from 0 to 3. Setting part 4 changes nothing, and reading it gives 0.
  cat.SetDecoItemId(4, 99);
  EXPECT_EQ(cat.GetDecoItemId(4), 0) << "no fifth part";
  cat.ResetDecoProperty();
  EXPECT_FALSE(cat.IsEquipDecoItem());

  // The ids between 10003 and 10013 are checked too, because the rangers are three separate ids
  // and not a range.
  for (int32_t id = 10003; id <= 10014; ++id) {
    cat.catId = id;
    EXPECT_EQ(cat.IsRanger(), id == 10003 || id == 10013 || id == 10014) << id;
  }
}

TEST_F(CatProperty, BelowTheTopLevelNoConcertAndGiftsOnlyByTheKindsSkill) {
  TMBCatProperty cat;
  cat.catId = 1;  // a kind without a daily skill
  cat.SetLevel(9);
  EXPECT_FALSE(cat.IsConcertAvailable());
  EXPECT_FALSE(cat.IsDailyGift());
  // Level 10 is the first at which a concert is available; level 9 was refused above.
  cat.SetLevel(10);
  EXPECT_TRUE(cat.IsConcertAvailable());
  // An expiry 60 seconds after the test clock's 1,000,000 blocks a new concert although the level
  // is still high enough.
  cat.concertExpireTime = 1'000'000.0 + 60;
  EXPECT_FALSE(cat.IsConcertAvailable());
  cat.catId = 424242;
  EXPECT_FALSE(cat.IsDailyGift()) << "an unknown kind gives no gift";
}

}  // namespace
}  // namespace tmb::testing
