// A window asked for by a type that has no window: the request is refused with a logged error, its
// caller is told and nothing waits on it; and the check that lists such types, with their open marks.

#include "ui/windows/framework/window_types.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/full_screen_window.h"

namespace tmb::windows_test {
namespace {

using Types = TMBControllerModalWindow::Types;
using Inst = TMBControllerModalWindow::InstantiateTypes;
using FS = TMBControllerFullScreenWindow;

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class WindowTypes : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WriteResource("W/Notify.template.json", R"({"format": 1, "root": {"name": "W", "components": [
        {"type": "TMBUIWindowNotify", "fields": {"dimension": [500, 300],
         "buttons": [{"buttonText": "OK", "functionName": "OK"}]}}]}})");
    WriteResource("FS/Plain.template.json", R"({"format": 1, "root": {"name": "P", "components": [
        {"type": "TMBUIFullScreenWindowPlain"}]}})");
  }

  FS* MakeFullScreen(std::vector<FS::WindowProperty> props) {
    engine::SceneObject* o = rt.CreateObject("FullScreenController");
    o->SetActive(false);
    auto* c = o->AddComponent<FS>();
    c->windowProps = FS::StandardWindowProps();
    for (auto& p : c->windowProps) p.templatePath.clear();
    for (auto& p : props) c->windowProps[static_cast<size_t>(p.type)] = p;
    o->SetActive(true);
    Step();
    return c;
  }
};

TEST_F(WindowTypes, ARequestForATypeWithoutAWindowIsRefusedAndLogged) {
  auto* controller = MakeModalController({{Types::Notify, Inst::Static, "W/Notify", false},
                                          {Types::LevelUp, Inst::Dynamic, "W/Missing", false}});
  int closed = 0;
  FiredCount released;
  router().evt_CatDetailReservationReleased.Register({&released, &FiredCount::On});
  engine::ScopedLogCapture log;

  EXPECT_FALSE(controller->EnqueueWindow(Types::CatDetailInfo, nullptr));
  EXPECT_EQ(released.count, 1) << "the details' reservation is let go, so the player can ask again";
  EXPECT_FALSE(controller->EnqueueWindow(Types::MailRead, nullptr, [&] { ++closed; }));
  EXPECT_EQ(closed, 1) << "its close callback runs at once";
  EXPECT_FALSE(controller->OpenDirect(Types::UserProfileView, nullptr));
  EXPECT_EQ(log.Count(engine::LogLevel::kError, "(CatDetailInfo)"), 1u);
  EXPECT_EQ(log.Count(engine::LogLevel::kError, "type 17 (MailRead)"), 1u);
  EXPECT_EQ(log.Count(engine::LogLevel::kError, "(UserProfileView)"), 1u);
  EXPECT_EQ(controller->QueueLength(), 0u);
  EXPECT_EQ(controller->ActiveWindow(), nullptr);

  EXPECT_TRUE(controller->EnqueueWindow(Types::Notify, nullptr));
  EXPECT_TRUE(controller->OpenDirect(Types::Notify, nullptr)) << "waits for the notice that shows";
  EXPECT_TRUE(controller->IsRegistered(Types::Notify));
  EXPECT_FALSE(controller->IsRegistered(Types::LevelUp)) << "its template does not exist";
  EXPECT_FALSE(controller->IsRegistered(Types::StarterPack));

  FS* full = MakeFullScreen({{FS::Types::Achievement, FS::InstantiateTypes::Dynamic, "FS/Plain"}});
  EXPECT_FALSE(full->Open(FS::Types::MailBox));
  EXPECT_EQ(log.Count(engine::LogLevel::kError, "type 10 (MailBox)"), 1u);
  EXPECT_TRUE(full->Stack().empty());
  EXPECT_TRUE(full->Open(FS::Types::Achievement));
  EXPECT_EQ(full->Stack().size(), 1u);
}

// The check names a type asked for without a window and not marked open (the level-up here), and a
// type marked open whose window is registered after all (the first modal type still marked open, while
// one is); the other types marked open without a window pass, and a built one registered is neither.
TEST_F(WindowTypes, TheCheckNamesTypesWithoutAWindowAndOutOfDateMarks) {
  std::optional<Types> marked;
  const std::vector<TMBWindowTypeRecord> before = TMBWindowTypeCheck::All();
  for (int t = 0; t < static_cast<int>(Types::None) && !marked; ++t) {
    const std::string name =
        std::string("TMBControllerModalWindow.") + TMBWindowTypeName(static_cast<Types>(t));
    for (const TMBWindowTypeRecord& r : before)
      if (r.name == name && r.open()) marked = static_cast<Types>(t);
  }
  // With every modal window built no mark is left to go out of date, and none may be named stale.
  std::vector<std::string> expectedStale;
  std::vector<TMBControllerModalWindow::WindowProperty> props{
      {Types::Notify, Inst::Static, "W/Notify", false}};
  if (marked) {
    expectedStale.push_back(std::string("TMBControllerModalWindow.") + TMBWindowTypeName(*marked));
    props.push_back({*marked, Inst::Dynamic, "W/Notify", false});
  }
  MakeModalController(props);
  MakeFullScreen({{FS::Types::U2UGift, FS::InstantiateTypes::Dynamic, "FS/Plain"}});
  const std::vector<std::string> unregistered = TMBWindowTypeCheck::Unregistered();
  const std::vector<std::string> stale = TMBWindowTypeCheck::RegisteredButMarkedOpen();
  EXPECT_TRUE(Has(unregistered, "TMBControllerModalWindow.LevelUp"));
  EXPECT_TRUE(Has(unregistered, "TMBControllerFullScreenWindow.Achievement"));
  EXPECT_FALSE(Has(unregistered, "TMBControllerModalWindow.Notify"));
  EXPECT_FALSE(Has(unregistered, "TMBControllerModalWindow.PigCatWelcome")) << "nothing asks for it";
  EXPECT_FALSE(Has(unregistered, "TMBControllerFullScreenWindow.U2UGift"));
  EXPECT_EQ(stale, expectedStale);
  for (const TMBWindowTypeRecord& r : TMBWindowTypeCheck::All()) {
    if (!r.open()) continue;
    EXPECT_FALSE(Has(unregistered, r.name)) << "marked open";
    EXPECT_EQ(r.openReason.rfind("comes with", 0), 0u) << r.name;
  }
}

}  // namespace
}  // namespace tmb::windows_test
