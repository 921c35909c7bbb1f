// The account settings as the running client loads them, and the one record of the player's terms.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "account/android/account_storage.h"
#include "account/game/cbt_terms.h"
#include "account/platform/account_settings.h"
#include "engine/application.h"
#include "engine/resources.h"
#include "tests/account/loopback_fixture.h"
#include "tests/paths.h"

namespace tmb::test {
namespace {

// Runs the account settings and the terms record against the resources in the source tree, with
// the Android private files and keystore placed in a temporary folder of the test's own. The
// resource root, Android context, settings, origin and application identifier are all
// process-wide, so each test must start and end through this fixture.
class ShippedResources : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources");
    android::AndroidContext::SetCurrent(android::AndroidContext{dir_ / "files", dir_ / "keystore"});
  }
  void TearDown() override {
    // These overrides are static and would reach the next test if left in place. The folder goes
    // last, once nothing points into it.
    vyx::AccountGameSettings::Install(std::nullopt);
    vyx::AccountGameSettings::SetOrigin(std::nullopt);
    android::AndroidContext::SetCurrent(std::nullopt);
    engine::Resources::SetRoot({});
    engine::Application::Reset();
    std::filesystem::remove_all(dir_);
  }
  // Tries to build the client as the given package and gives back the exception's text, so an
  // empty string means it was built. The identifier stays set after the call, until the next one
  // or TearDown.
  std::string CreateFailure(const std::string& package) {
    engine::Application::SetIdentifier(package);
    try {
      vyx::AccountGameSettings::CreateAndroidClient("Tamblet Android",
                                                    [](auto&, auto&, auto&) { return std::string(); });
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  std::filesystem::path dir_;
};

TEST_F(ShippedResources, TheClientIsBuiltFromTheShippedSettingsForTheRunningPackageOnly) {
  auto shipped = vyx::AccountGameSettings::Load();
  ASSERT_TRUE(shipped);
  EXPECT_NO_THROW(shipped->ValidateFor("com.tamblet.zurove.stage"));
  EXPECT_EQ(shipped->google_client_id, "web-client.apps.googleusercontent.com");
  EXPECT_EQ(CreateFailure("com.tamblet.zurove.cbt"), "Check VYX app, environment and Android package.");

  // The run's own service replaces only the origin, and is validated like the resource's.
  vyx::AccountGameSettings::SetOrigin("https://localhost:8443/");
  // Load is called anew after SetOrigin, and the app id beside it still comes from the resource.
  EXPECT_EQ(vyx::AccountGameSettings::Load()->origin, "https://localhost:8443/");
  EXPECT_EQ(vyx::AccountGameSettings::Load()->app_id, "tamblet-zurove");
  EXPECT_EQ(CreateFailure("com.tamblet.zurove.stage"), "");
  // The numeric loopback address is refused where the localhost name on the same port was accepted
  // just before.
  vyx::AccountGameSettings::SetOrigin("https://127.0.0.1:8443/");
  EXPECT_EQ(CreateFailure("com.tamblet.zurove.stage"),
            "Use the HTTPS VYX origin without a path or credentials.");

  // With the override gone and the root at a folder without the asset, the failure comes from the
  // missing resource.
  vyx::AccountGameSettings::SetOrigin(std::nullopt);
  engine::Resources::SetRoot(dir_);
  EXPECT_EQ(CreateFailure("com.tamblet.zurove.stage"), "Missing Assets/Resources/VyxAccount.asset");
  std::ofstream(dir_ / "VyxAccount.asset.json") << R"({"type": "data", "origin": 7})";
  engine::Resources::SetRoot(dir_);
  EXPECT_EQ(CreateFailure("com.tamblet.zurove.stage"), "Check VYX app, environment and Android package.")
      << "fields that are no text read as empty";
}

TEST_F(ShippedResources, TheTermsRecordAsksOnlyWhatWasNotAgreedAtItsVersion) {
  auto documents = CbtAgreements::Documents();
  ASSERT_TRUE(documents);
  ASSERT_EQ(documents->size(), 3u);
  EXPECT_TRUE((*documents)[0].Required && (*documents)[1].Required && !(*documents)[2].Required);
  CbtAgreements screen;
  auto ask = [&](const std::string& action, vyx::ProfilePtr profile) {
    auto task = screen.RequiredAsync(action, profile, {});
    std::vector<std::string> ids;
    for (const auto& d : *task.Result()) ids.push_back(d.Id);
    return ids;
  };
  const std::vector<std::string> all = {"service", "privacy", "events"};
  EXPECT_EQ(ask("guest", nullptr), all);
  EXPECT_FALSE(CbtAgreements::DeviceAgreed());

  // The window's answer covers its two documents, on the device.
  CbtAgreements::RecordDeviceAgreement("r1");
  EXPECT_TRUE(CbtAgreements::DeviceAgreed());
  // The window's answer covers service and privacy, so the optional third document is still open.
  EXPECT_EQ(ask("guest", nullptr), std::vector<std::string>{"events"});
  EXPECT_EQ(android::AndroidContext::Current().files_dir, dir_ / "files");
  EXPECT_EQ(FileMode(CbtAgreements::RecordPath()), 0600u);

  // An account without answers of its own is judged by the device's; its own answers are its own.
  vyx::AccountReply reply;
  reply.user_id = "u-a";
  auto a = std::make_shared<vyx::AccountProfile>(reply);
  reply.user_id = "u-b";
  auto b = std::make_shared<vyx::AccountProfile>(reply);
  EXPECT_EQ(ask("renew", a), std::vector<std::string>{"events"});
  // The answers go by position in the documents: service yes, privacy yes, events no.
  screen.RecordAsync("renew", "r2", *documents, {true, true, false}, {}).Result();
  EXPECT_EQ(ask("renew", a), std::vector<std::string>{}) << "a declined optional document is answered";
  EXPECT_EQ(CbtAgreements::AgreedVersion("u-a", "events"), (*documents)[2].Version);
  // u-b has no entry, so the device's r1 answers still stand in for it, and the other account's
  // refusal of events does not carry over.
  EXPECT_EQ(ask("renew", b), std::vector<std::string>{"events"});

  // A new version of a document asks again, for it alone.
  auto record = nlohmann::json::parse(ReadText(CbtAgreements::RecordPath()));
  // Two different documents are aged, one in each entry. Account u-a is asked for privacy alone,
  // which shows that the device's outdated service answer does not count for an account with
  // answers of its own, while that one outdated document is enough to make the device not agreed.
  record["accounts"]["u-a"]["documents"]["privacy"]["version"] = "2020-01-01";
  record["device"]["documents"]["service"]["version"] = "2020-01-01";
  android::WritePrivateFileAtomic(CbtAgreements::RecordPath(), record.dump());
  EXPECT_EQ(ask("renew", a), std::vector<std::string>{"privacy"});
  EXPECT_FALSE(CbtAgreements::DeviceAgreed());

  // A record that cannot be read counts as nothing agreed.
  std::ofstream(CbtAgreements::RecordPath(), std::ios::trunc) << "{\"device\": ";
  EXPECT_EQ(ask("renew", a), all);
  EXPECT_FALSE(CbtAgreements::DeviceAgreed());
  CbtAgreements::RecordDeviceAgreement("r3");
  EXPECT_TRUE(CbtAgreements::DeviceAgreed()) << "the next answer writes it afresh";
}

// An entry whose documents the record holds in another shape has answered nothing, and the next
// answer takes their place: the window is never shown again and again for an answer it cannot keep.
TEST_F(ShippedResources, AnswersAreKeptOverDocumentsOfAnotherShape) {
  auto documents = CbtAgreements::Documents();
  ASSERT_TRUE(documents);
  vyx::AccountReply reply;
  reply.user_id = "u-a";
  auto a = std::make_shared<vyx::AccountProfile>(reply);
  // Each value is valid JSON, but a string, an array, a number or a boolean where an object keyed
  // by document id belongs.
  for (const char* documentsText : {R"("agreed")", "[1, 2]", "7", "true"}) {
    SCOPED_TRACE(documentsText);
    // SetUp only names the files folder, so it has to exist before the stream can open the record.
    std::filesystem::create_directories(CbtAgreements::RecordPath().parent_path());
    std::ofstream(CbtAgreements::RecordPath(), std::ios::trunc)
        << R"({"device": {"documents": )" << documentsText << R"(}, "accounts": {"u-a": {"documents": )"
        << documentsText << "}}}";
    EXPECT_FALSE(CbtAgreements::DeviceAgreed());
    ASSERT_NO_THROW(CbtAgreements::RecordDeviceAgreement("r1"));
    EXPECT_TRUE(CbtAgreements::DeviceAgreed());

    CbtAgreements screen;
    auto asked = screen.RequiredAsync("renew", a, {});
    // The device has just agreed to two documents, yet all three are asked: the account has an
    // entry, so it is not judged by the device's.
    ASSERT_EQ(asked.Result()->size(), documents->size()) << "the account's own entry answered nothing";
    auto recorded = screen.RecordAsync("renew", "r2", *documents, {true, true, true}, {});
    ASSERT_FALSE(recorded.IsFaulted());
    EXPECT_TRUE(screen.RequiredAsync("renew", a, {}).Result()->empty());
    EXPECT_EQ(CbtAgreements::AgreedVersion("u-a", "events"), (*documents)[2].Version);
  }
}

}  // namespace
}  // namespace tmb::test
