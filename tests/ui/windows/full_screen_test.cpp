/*
 * Exercises the controller that keeps full-screen windows on a stack, the last opened being the
 * active one. The fixture writes four small window templates, MakeController ties window types to
 * them, and a subscribed sink records the activation and deactivation events. The tests open and
 * close by type, directly or through router events, and compare the stack, the active window and
 * the sink. Window objects are either destroyed or only hidden on closing, and destruction shows
 * only after a further step.
 */
#include <string>
#include <vector>

#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/full_screen_window.h"

namespace tmb::windows_test {
namespace {

using FS = TMBControllerFullScreenWindow;
using FsTypes = FS::Types;

class FullScreen : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Collection and Shop are written with destroyOnClose false, so closing hides them; Friends
    // and Inventory are destroyed. The reuse and destruction checks below depend on this split.
    for (const char* name : {"Friends", "Inventory", "Collection", "Shop"})
      WriteResource(
          std::string("FS/") + name + ".template.json",
          std::string(R"({"format": 1, "root": {"name": ")") + name +
              R"(", "components": [{"type": "TMBUIFullScreenWindowPlain", "fields": {"destroyOnClose": )" +
              (std::string(name) == "Collection" || std::string(name) == "Shop" ? "false" : "true") +
              "}}]}}");
    sink.activated.clear();
    sink.deactivated.clear();
    router().evt_GlobalDialogActivated.Register({&sink, &Sink::Activated});
    router().evt_GlobalDialogDeactivated.Register({&sink, &Sink::Deactivated});
    worldCamera = AddWorldCamera();
  }

  // Each entry's type equals its index, and only the first four name a template. The object stays
  // inactive until the table is filled, because the controller makes its Static windows from it
  // when it starts.
  FS* MakeController() {
    engine::SceneObject* o = rt.CreateObject("FullScreenController");
    o->SetActive(false);
    auto* c = o->AddComponent<FS>();
    c->windowProps.resize(17);
    for (int i = 0; i < 17; ++i) c->windowProps[i].type = static_cast<FsTypes>(i);
    c->windowProps[0] = {FsTypes::FriendList, FS::InstantiateTypes::Dynamic, "FS/Friends"};
    c->windowProps[1] = {FsTypes::Inventory, FS::InstantiateTypes::Dynamic, "FS/Inventory"};
    c->windowProps[2] = {FsTypes::CatCollection, FS::InstantiateTypes::Dynamic, "FS/Collection"};
    c->windowProps[3] = {FsTypes::InteriorShop, FS::InstantiateTypes::Static, "FS/Shop"};
    o->SetActive(true);
    Step();  // Start makes the pre-made windows
    return c;
  }

  // Lists the stack from the oldest window to the one on top, so the last element is the type of
  // the active window.
  std::vector<FsTypes> StackTypes(FS* c) {
    std::vector<FsTypes> out;
    for (const auto& i : c->Stack()) out.push_back(i.type);
    return out;
  }

  struct Sink : TMBSubscriber {
    std::vector<engine::SceneObject*> activated, deactivated;
    void Activated(engine::SceneObject* o) { activated.push_back(o); }
    void Deactivated(engine::SceneObject* o) { deactivated.push_back(o); }
  } sink;
  TMBControllerCamera* worldCamera = nullptr;
  // The house is drawn behind the windows.
  bool WorldVisible() const {
    // A camera with an empty culling mask draws nothing, so the mask tells whether the house is
    // being rendered.
    return worldCamera->object().GetComponent<engine::Camera>()->culling_mask() != 0;
  }
};

// Each Open fires an activation, even for a window that is already open, while uncovering a window
// by closing the one above fires none. The world is hidden from the first window until the stack
// is empty.
TEST_F(FullScreen, StackKeepsTheLastOpenedOnTop) {
  FS* c = MakeController();
  c->Open(FsTypes::FriendList);
  engine::SceneObject* friends = c->ActiveWindow();
  ASSERT_NE(friends, nullptr);
  EXPECT_FALSE(WorldVisible());
  c->Open(FsTypes::Inventory);
  engine::SceneObject* inventory = c->ActiveWindow();
  EXPECT_EQ(StackTypes(c), (std::vector<FsTypes>{FsTypes::FriendList, FsTypes::Inventory}));
  EXPECT_EQ(sink.activated, (std::vector<engine::SceneObject*>{friends, inventory}));

  // Re-opening an open dynamic window moves it to the top instead of making a second one.
  c->Open(FsTypes::FriendList);
  EXPECT_EQ(StackTypes(c), (std::vector<FsTypes>{FsTypes::Inventory, FsTypes::FriendList}));
  EXPECT_EQ(c->ActiveWindow(), friends);
  EXPECT_EQ(sink.activated.size(), 3u);

  // Closing by type works only for the window on top; otherwise it returns false and the stack
  // stays as it was.
  EXPECT_FALSE(c->Close(FsTypes::Inventory));  // not on top
  EXPECT_EQ(c->Stack().size(), 2u);
  EXPECT_TRUE(c->Close(FsTypes::FriendList));
  EXPECT_EQ(c->ActiveWindow(), inventory);
  EXPECT_EQ(sink.deactivated, (std::vector<engine::SceneObject*>{friends}));
  EXPECT_EQ(sink.activated.size(), 3u);  // the one below becomes active without a new event
  c->Close();
  EXPECT_EQ(c->ActiveWindow(), nullptr);
  EXPECT_TRUE(WorldVisible());
  Step();
  EXPECT_EQ(rt.Find("Friends(Clone)", true), nullptr);  // dynamic windows are destroyed
}

TEST_F(FullScreen, CloseAllClosesOldestFirstAndDropsAHiddenCollection) {
  FS* c = MakeController();
  c->Open(FsTypes::CatCollection);
  // Held through a reference that empties on destruction, since the test has to tell a hidden
  // window from a destroyed one.
  engine::ObjectRef<engine::SceneObject> collection = c->ActiveWindow();
  c->Close();
  EXPECT_TRUE(collection);  // kept hidden between openings
  c->Open(FsTypes::CatCollection);
  EXPECT_EQ(c->ActiveWindow(), collection.get());
  c->Close();

  c->Open(FsTypes::FriendList);
  c->Open(FsTypes::InteriorShop);
  c->Open(FsTypes::Inventory);
  // Taken before the event, because the stack is empty afterwards; the deactivations must come in
  // this same order, bottom to top.
  std::vector<engine::SceneObject*> order;
  for (const auto& i : c->Stack()) order.push_back(i.windowObject.get());
  sink.deactivated.clear();
  router().evt_AllWindowsClose.Fire();
  EXPECT_TRUE(c->Stack().empty());
  EXPECT_EQ(sink.deactivated, order);
  Step();
  // The collection was hidden and not on the stack when the event fired, yet it is destroyed too;
  // a plain Close only hides it.
  EXPECT_FALSE(collection);
  EXPECT_EQ(c->CollectionWindow(), nullptr);
}

// The network front asks for a window by its type number when a restore drops its data: the window on
// top closes when it is of that type.
TEST_F(FullScreen, ARequestedCloseClosesTheTopWindowOfThatType) {
  FS* c = MakeController();
  c->Open(FsTypes::FriendList);
  c->Open(FsTypes::Inventory);
  // FriendList lies under Inventory here, so the request is ignored and both windows stay; it is
  // not kept for later either, as the next request removes Inventory alone.
  router().evt_FullScreenWindowCloseRequested.Fire(static_cast<int32_t>(FsTypes::FriendList));
  EXPECT_EQ(c->Stack().size(), 2u);
  router().evt_FullScreenWindowCloseRequested.Fire(static_cast<int32_t>(FsTypes::Inventory));
  ASSERT_EQ(c->Stack().size(), 1u);
  EXPECT_EQ(c->Stack().front().type, FsTypes::FriendList);
}

// MailBox is among the entries MakeController leaves without a template. Opening it puts nothing
// on the stack and fires no event, and closing an empty stack is equally silent.
TEST_F(FullScreen, TypesWithoutATemplateOpenNothing) {
  FS* c = MakeController();
  c->Open(FsTypes::MailBox);
  EXPECT_EQ(c->ActiveWindow(), nullptr);
  EXPECT_TRUE(sink.activated.empty());
  c->Close();  // nothing to close
  EXPECT_TRUE(sink.deactivated.empty());
}

// The Static shop window exists before it is first opened. Closing only deactivates it, so the
// plain pointer stays valid and the second Open must return the same object.
TEST_F(FullScreen, PreMadeWindowIsReused) {
  FS* c = MakeController();
  c->Open(FsTypes::InteriorShop);
  engine::SceneObject* shop = c->ActiveWindow();
  c->Close();
  EXPECT_FALSE(shop->active_self());
  c->Open(FsTypes::InteriorShop);
  EXPECT_EQ(c->ActiveWindow(), shop);
  EXPECT_TRUE(shop->active_self());
}

}  // namespace
}  // namespace tmb::windows_test
