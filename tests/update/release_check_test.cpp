/*
 * Drives AndroidReleaseCheck through a stub transport, so server replies, delays and cancellations
 * are scripted without a network. A check joins its origin to a query, passes it to the transport
 * and turns the HTTP code and body into a notice whose status the tests compare. Bad replies and
 * refused package or version inputs end as Unavailable, while a bad origin, a bad timeout or the
 * caller's own cancellation throws. The last test covers how a notice and the one from a later
 * retry are merged.
 */
#include "update/android/release_check.h"

#include <gtest/gtest.h>

#include "tests/update/fixture.h"
#include "update/support/errors.h"

namespace tmb::upd {
namespace {

using testing::UpdateTest;

// Counts the call and stores the URI before running the hook, so both are recorded even when the
// hook throws and no reply is returned.
class StubTransport : public IAndroidReleaseTransport {
 public:
  AndroidReleaseResponse reply{200, ""};
  int calls = 0;
  std::string last_uri;
  // Runs inside the request with the token the check passed in, which lets a test advance the
  // clock or cancel while the request is pending. Left empty, it is skipped.
  std::function<void(const engine::CancellationToken&)> during;
  AndroidReleaseResponse Get(const std::string& uri, const engine::CancellationToken& token) override {
    ++calls;
    last_uri = uri;
    if (during) during(token);
    return reply;
  }
};

// The path argument carries its own JSON quotes, and extra must begin with a comma because it is
// spliced in just before the closing brace. This lets a row add a duplicate or oversized member
// without rewriting the whole body.
std::string Reply(int code, int min, int latest, const std::string& status, const std::string& extra = "",
                  const std::string& path = "\"/downloads/zurove\"") {
  return "{\"package_id\":\"com.tamblet.zurove.cbt\",\"version_code\":" + std::to_string(code) +
         ",\"min_supported_version_code\":" + std::to_string(min) +
         ",\"latest_version_code\":" + std::to_string(latest) +
         ",\"version_name\":\"1.6.0\",\"download_path\":" + path + ",\"status\":\"" + status + "\"" + extra +
         "}";
}

TEST(ReleaseOrigin, AcceptsOnlyBareHttpsOrigins) {
  auto t = std::make_shared<StubTransport>();
  // The port is kept, and a lone trailing slash is dropped, so the origin can be joined to paths
  // that start with a slash.
  EXPECT_EQ(AndroidReleaseCheck("https://u.example:8443", t).Origin(), "https://u.example:8443");
  EXPECT_EQ(AndroidReleaseCheck("https://u.example/", t).Origin(), "https://u.example");
  for (std::string bad : {"http://u.example", "https://u.example/v1", "https://me@u.example",
                          "https://u.example/?a=1", "https://u.example/#f", "", "https://u.example/\x01"}) {
    EXPECT_THROW(AndroidReleaseCheck(bad, t), ArgumentError) << bad;
  }
  // The scheme adds 8 characters to the 2041, so this origin is 2049 characters long.
  EXPECT_THROW(AndroidReleaseCheck("https://" + std::string(2041, 'a'), t), ArgumentError);
  EXPECT_THROW(AndroidReleaseCheck("https://u.example", nullptr), ArgumentMissingError);
}

struct ReplyCase {
  int installed;
  std::string body;
  int http;
  AndroidUpdateStatus expected;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from UpdateTest.
class ReleaseReplies : public UpdateTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReleaseReplies, ClassifiesTheReply) {
  auto t = std::make_shared<StubTransport>();
  t->reply = {GetParam().http, GetParam().body};
  AndroidReleaseCheck check("https://u.example", t);
  auto n = check.Check("com.tamblet.zurove.cbt", GetParam().installed, 5, {});
  EXPECT_EQ(n->Status(), GetParam().expected) << GetParam().body;
  // The expected page is the origin plus Reply's default path, and 60 is the latest version in the
  // rows that reach this branch. A new Required or Optional row must keep both values or these
  // checks fail.
  if (n->Status() == AndroidUpdateStatus::Required || n->Status() == AndroidUpdateStatus::Optional) {
    EXPECT_EQ(*n->DownloadPage(), "https://u.example/downloads/zurove");
    EXPECT_EQ(n->LatestVersionCode(), 60);
  } else {
    // Holds even for bodies that carry a valid download path, as the UP_TO_DATE row does.
    EXPECT_FALSE(n->DownloadPage().has_value());
  }
}

// A well-formed extra member that pushes the body past 4096 bytes, so the row using it does not
// fail for broken JSON.
const std::string kBig = "," + std::string("\"pad\":\"") + std::string(4096, 'x') + "\"";

// The status must agree with the numbers. Installed 57 is below minimum 58, so UPDATE_REQUIRED
// stands; with minimum 50 and latest 60 only UPDATE_OPTIONAL does, and UPDATE_REQUIRED becomes
// Unavailable. Likewise 61 against latest 60 must say CLIENT_AHEAD. A version code sent as a
// string or as 57.0, a package id differing in case, or a minimum above the latest is also
// refused. HTTP 204 means Current whatever the body holds, while 500, 302 and 0 give Unavailable
// despite a valid body.
INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseReplies,
    ::testing::Values(
        ReplyCase{57, Reply(57, 58, 60, "UPDATE_REQUIRED"), 200, AndroidUpdateStatus::Required},
        ReplyCase{57, Reply(57, 50, 60, "UPDATE_OPTIONAL"), 200, AndroidUpdateStatus::Optional},
        ReplyCase{57, Reply(57, 50, 60, "UPDATE_REQUIRED"), 200, AndroidUpdateStatus::Unavailable},
        ReplyCase{60, Reply(60, 50, 60, "UP_TO_DATE"), 200, AndroidUpdateStatus::Current},
        ReplyCase{61, Reply(61, 50, 60, "CLIENT_AHEAD"), 200, AndroidUpdateStatus::Current},
        ReplyCase{61, Reply(61, 50, 60, "UP_TO_DATE"), 200, AndroidUpdateStatus::Unavailable},
        ReplyCase{60, Reply(60, 50, 60, "UP_TO_DATE", "", "\"/downloads/\""), 200,
                  AndroidUpdateStatus::Unavailable},
        ReplyCase{60, Reply(60, 50, 60, "UP_TO_DATE", "", "\"/downloads/" + std::string(200, 'a') + "\""),
                  200, AndroidUpdateStatus::Unavailable},
        ReplyCase{57, Reply(57, 50, 60, "UPDATE_OPTIONAL", "", "\"/downloads/../x\""), 200,
                  AndroidUpdateStatus::Unavailable},
        ReplyCase{57, Reply(57, 50, 60, "UPDATE_OPTIONAL", ",\"status\":\"UPDATE_OPTIONAL\""), 200,
                  AndroidUpdateStatus::Unavailable},  // duplicate member
        ReplyCase{57, Reply(57, 50, 60, "UPDATE_OPTIONAL") + "{}", 200, AndroidUpdateStatus::Unavailable},
        ReplyCase{
            57,
            R"({"package_id":"com.tamblet.zurove.cbt","version_code":"57","min_supported_version_code":50,"latest_version_code":60,"version_name":"1.6","download_path":"/downloads/z","status":"UPDATE_OPTIONAL"})",
            200, AndroidUpdateStatus::Unavailable},
        ReplyCase{
            57,
            R"({"package_id":"com.tamblet.zurove.cbt","version_code":57.0,"min_supported_version_code":50,"latest_version_code":60,"version_name":"1.6","download_path":"/downloads/z","status":"UPDATE_OPTIONAL"})",
            200, AndroidUpdateStatus::Unavailable},
        ReplyCase{
            57,
            R"({"package_id":"COM.tamblet.zurove.cbt","version_code":57,"min_supported_version_code":50,"latest_version_code":60,"version_name":"1.6","download_path":"/downloads/z","status":"UPDATE_OPTIONAL"})",
            200, AndroidUpdateStatus::Unavailable},
        ReplyCase{
            57,
            R"({"package_id":"com.tamblet.zurove.cbt","version_code":57,"min_supported_version_code":61,"latest_version_code":60,"version_name":"1.6","download_path":"/downloads/z","status":"UPDATE_REQUIRED"})",
            200, AndroidUpdateStatus::Unavailable},
        ReplyCase{57, Reply(57, 50, 60, "UPDATE_OPTIONAL", kBig), 200, AndroidUpdateStatus::Unavailable},
        ReplyCase{57, "[1]", 200, AndroidUpdateStatus::Unavailable},
        ReplyCase{57, "garbage", 204, AndroidUpdateStatus::Current},
        ReplyCase{57, Reply(57, 50, 60, "UPDATE_OPTIONAL"), 500, AndroidUpdateStatus::Unavailable},
        ReplyCase{57, Reply(57, 50, 60, "UPDATE_OPTIONAL"), 302, AndroidUpdateStatus::Unavailable},
        ReplyCase{57, Reply(57, 50, 60, "UPDATE_OPTIONAL"), 0, AndroidUpdateStatus::Unavailable}));

TEST_F(UpdateTest, RefusedInputsSendNothing) {
  auto t = std::make_shared<StubTransport>();
  AndroidReleaseCheck check("https://u.example", t);
  EXPECT_EQ(check.Check("com.tamblet.zurove.cbt", 0, 5, {})->Status(), AndroidUpdateStatus::Unavailable);
  EXPECT_EQ(check.Check("com.tamblet.zurove.cbt", 2'100'000'001LL, 5, {})->Status(),
            AndroidUpdateStatus::Unavailable);
  EXPECT_EQ(check.Check("nodots", 57, 5, {})->Status(), AndroidUpdateStatus::Unavailable);
  // This name has its dot, but is 2 + 149 = 151 characters long.
  EXPECT_EQ(check.Check("a." + std::string(149, 'b'), 57, 5, {})->Status(), AndroidUpdateStatus::Unavailable);
  // Unavailable is also the result of a bad reply, so only the call count shows that these inputs
  // were stopped before the transport.
  EXPECT_EQ(t->calls, 0);
  // A timeout outside the range throws instead of yielding a status. Zero and 5.001 are refused,
  // while 0.001 and 5 are accepted.
  EXPECT_THROW(check.Check("com.a.b", 57, 0, {}), ArgumentOutOfRangeError);
  EXPECT_THROW(check.Check("com.a.b", 57, 5.001, {}), ArgumentOutOfRangeError);
  t->reply = {204, ""};
  EXPECT_EQ(check.Check("com.a.b", 57, 0.001, {})->Status(), AndroidUpdateStatus::Current);
  EXPECT_EQ(t->last_uri, "https://u.example/v1/app/android-release?package_id=com.a.b&version_code=57");
}

TEST_F(UpdateTest, DeadlineIsUnavailableButCallerCancelIsCancellation) {
  auto t = std::make_shared<StubTransport>();
  AndroidReleaseCheck check("https://u.example", t);
  // Six seconds pass the check's timeout of 5. The wait allows for the cancellation reaching the
  // token some time after the clock moves.
  t->during = [this](const engine::CancellationToken& token) {
    clock_->Advance(6);
    EXPECT_TRUE(deadline::WaitUntil([&] { return token.IsCancellationRequested(); }))
        << "the check's deadline never cancelled the request";
    // This is the same exception type that a caller's cancellation raises, so the check must tell
    // the two apart by which of them fired, not by type.
    throw engine::OperationCanceledError();
  };
  EXPECT_EQ(check.Check("com.a.b", 57, 5, {})->Status(), AndroidUpdateStatus::Unavailable);
  engine::CancellationTokenSource caller;
  // The token seen here must follow the caller's token. If it did not, nothing would throw and the
  // stub would go on to return its reply.
  t->during = [&](const engine::CancellationToken& token) {
    caller.Cancel();
    token.ThrowIfCancellationRequested();
  };
  EXPECT_THROW(check.Check("com.a.b", 57, 5, caller.Token()), engine::OperationCanceledError);
}

// The comparisons are between notice pointers, so one of the two arguments itself must come back.
// A Required notice survives a retry that ends Unavailable, but gives way to Current; an Optional
// one is replaced even by Unavailable.
TEST(ReleaseNotice, AfterRetryKeepsOnlyARequiredNotice) {
  auto req = AndroidUpdateNotice::Make(AndroidUpdateStatus::Required, "1", "https://u/downloads/a", 60);
  auto opt = AndroidUpdateNotice::Make(AndroidUpdateStatus::Optional, "1", "https://u/downloads/a", 60);
  auto none = AndroidUpdateNotice::Make(AndroidUpdateStatus::Unavailable);
  auto cur = AndroidUpdateNotice::Make(AndroidUpdateStatus::Current);
  EXPECT_EQ(AndroidUpdateNotice::AfterRetry(req, none), req);
  EXPECT_EQ(AndroidUpdateNotice::AfterRetry(req, cur), cur);
  EXPECT_EQ(AndroidUpdateNotice::AfterRetry(opt, none), none);
  EXPECT_THROW(AndroidUpdateNotice::AfterRetry(req, nullptr), ArgumentMissingError);
}

}  // namespace
}  // namespace tmb::upd
