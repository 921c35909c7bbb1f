/*
 * Checks loading profile pictures from a local test server, the choice of addresses that may be
 * fetched, and the bounds of the picture cache. Load runs the loader as a routine on a scene
 * component and steps the runtime until the loader reports, collecting the pictures handed over,
 * the number of reports and the result. The picture cache and the fetch policy are shared by the
 * whole process, so the fixture prepares both before a test and resets them afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/global_util.h"
#include "core/picture_cache.h"
#include "engine/media/image.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/web_request.h"
#include "tests/support/http_test_server.h"
#include "tests/support/same_certificate.h"
#include "tests/support/wait.h"

namespace tmb {
namespace {

using tmb::testing::HttpTestServer;
using tmb::testing::SameCertificate;

// Has no behavior of its own; it gives the loader's routine a component to run on.
struct Host : engine::ComponentOf<Host> {};

std::string Png() {
  engine::Image image;
  image.width = 2;
  image.height = 2;
  // 2 x 2 pixels at 4 bytes each make 16 bytes.
  image.rgba.assign(16, 200);
  return engine::EncodePng(image);
}

// "/good" matches as a prefix so that addresses differing in their query get the same picture.
// "/junk" claims to be a PNG, which shows that the declared type is not enough, and "/big" is one
// byte over the limit.
HttpTestServer::Response Answer(const HttpTestServer::Request& req) {
  const std::string target(req.target());
  if (target.starts_with("/good")) return HttpTestServer::Text(200, Png(), "image/png");
  if (target == "/junk") return HttpTestServer::Text(200, "not a picture", "image/png");
  if (target == "/big")
    return HttpTestServer::Text(200, std::string(TMBGlobalUtil::MaxProfileImageBytes + 1, 'x'));
  if (target == "/moved") {
    auto r = HttpTestServer::Text(302, "");
    r.set(boost::beast::http::field::location, "/good");
    return r;
  }
  return HttpTestServer::Text(404, "");
}

class ProfileImageTest : public ::testing::Test {
 protected:
  ProfileImageTest() : server_(Answer, true) {
    TMBGlobalUtil::ClearCachedProfileImage();
    host_ = rt_.CreateObject("Window")->AddComponent<Host>();
    // The default policy refuses loopback addresses, so the test server can be reached only with
    // local hosts allowed and its own certificate given as trusted.
    auto& policy = TMBGlobalUtil::profileImageFetchPolicy();
    policy.trust = std::make_shared<SameCertificate>(server_.Certificate().der);
    policy.allowLocalHosts = true;
  }
  ~ProfileImageTest() override {
    TMBGlobalUtil::ClearCachedProfileImage();
    // Without this, the loosened policy would carry over into later tests in the same process.
    TMBGlobalUtil::profileImageFetchPolicy() = {};
  }

  struct Outcome {
    std::vector<std::shared_ptr<engine::Texture>> shown;
    int reports = 0;
    bool ok = false;
  };
  // Runs one load to its report, frame by frame, within the test's patience.
  Outcome Load(const std::string& url, TMBGlobalUtil::OnVerifyURL verify = {}) {
    // The callbacks share ownership of the outcome because the routine can outlive this call when
    // the wait gives up; references to a local would then dangle.
    auto out = std::make_shared<Outcome>();
    host_->StartRoutine(TMBGlobalUtil::LoadProfileImage(
        url, [out](std::shared_ptr<engine::Texture> t) { out->shown.push_back(std::move(t)); },
        [out](bool ok) {
          ++out->reports;
          out->ok = ok;
        },
        std::move(verify)));
    // The routine advances only as the runtime is stepped, so the wait does that on each turn. If
    // time runs out, the test fails here and the outcome returned has no reports.
    EXPECT_TRUE(deadline::WaitUntil([&] { return out->reports > 0; }, [&] { rt_.StepFor(0.01); }));
    return *out;
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }

  HttpTestServer server_;
  engine::Runtime rt_;
  Host* host_ = nullptr;
};

TEST_F(ProfileImageTest, AGoodPictureIsShownAndCachedByItsWholeAddress) {
  Outcome first = Load(Url("/good?u=1"));
  EXPECT_TRUE(first.ok);
  ASSERT_EQ(first.shown.size(), 2u);  // the generic portrait at once, then the picture
  ASSERT_NE(first.shown.back(), nullptr);
  EXPECT_EQ(first.shown.back()->width(), 2);
  EXPECT_EQ(TMBGlobalUtil::CachedProfileImageCount(), 1u);

  // A second address of the same server is a picture of its own.
  Load(Url("/good?u=2"));
  // The query is part of the key, so u=1 and u=2 take two entries although the server sends the
  // same bytes for both.
  EXPECT_EQ(TMBGlobalUtil::CachedProfileImageCount(), 2u);

  // From the cache: no request, and handed over even when the caller no longer wants it.
  const size_t asked = server_.Requests().size();
  Outcome again = Load(Url("/good?u=1"), [](const std::string&) { return false; });
  EXPECT_TRUE(again.ok);
  // The same texture object comes back, not a second one decoded from the same bytes.
  EXPECT_EQ(again.shown.back(), first.shown.back());
  EXPECT_EQ(server_.Requests().size(), asked);

  TMBGlobalUtil::RemoveCachedProfileImage(Url("/good?u=1"));
  EXPECT_EQ(TMBGlobalUtil::CachedProfileImageCount(), 1u);
}

TEST_F(ProfileImageTest, FailuresReportFailureKeepTheGenericPortraitAndCacheNothing) {
  struct Case {
    std::string url;
    // Separates addresses refused before a request is made from those where the server is asked
    // and its answer is refused.
    bool reachesServer;
  } cases[] = {
      {Url("/junk"), true},              // bytes that are no picture
      {Url("/moved"), true},             // a redirect is not followed
      {Url("/big"), true},               // larger than a picture may be
      {Url("/missing"), true},           // 404
      {"file:///etc/passwd", false},     // not the web
      {"FTP://127.0.0.1/x.png", false},  // not https
      {"http://127.0.0.1:" + std::to_string(server_.Port()) + "/good", false},        // not TLS
      {"https://user@127.0.0.1:" + std::to_string(server_.Port()) + "/good", false},  // a user in it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const size_t before = server_.Requests().size();
    Outcome o = Load(c.url);
    EXPECT_FALSE(o.ok);
    // Exactly one report per load, so a caller that waits for it neither hangs nor finishes twice.
    EXPECT_EQ(o.reports, 1);
    EXPECT_EQ(o.shown.size(), 1u);  // only the generic portrait
    EXPECT_EQ(TMBGlobalUtil::CachedProfileImageCount(), 0u);
    EXPECT_EQ(server_.Requests().size() > before, c.reachesServer);
  }
}

TEST_F(ProfileImageTest, OutsideALoopbackRunOnlyPublicHostsAreAsked) {
  // Undoes the fixture's allowance for local hosts, so the default rules apply.
  TMBGlobalUtil::profileImageFetchPolicy() = {};
  for (const char* url : {"https://127.0.0.1/a.png", "https://localhost/a.png", "https://10.1.2.3/a.png",
                          "https://172.20.0.1/a.png", "https://192.168.0.9/a.png",
                          "https://169.254.169.254/a", "https://[::1]/a.png", "https://[fe80::1]/a.png",
                          "https://[::ffff:127.0.0.1]/a", "https://2130706433/a.png", "https://0x7f.1/a.png",
                          "https://printer.local/a.png", "https://./a.png", "https://.../a.png"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(TMBGlobalUtil::IsFetchableProfileImageUrl(url));
    EXPECT_FALSE(Load(url).ok);
  }
  // These are only judged, not loaded, so the test needs no outside network. The scheme may be in
  // capitals and the port need not be the usual one.
  for (const char* url :
       {"https://cdn.example.com/p/a.png", "https://8.8.8.8/a.png", "HTTPS://Example.com:8443/x"})
    EXPECT_TRUE(TMBGlobalUtil::IsFetchableProfileImageUrl(url)) << url;
  EXPECT_TRUE(server_.Requests().empty());
}

TEST(ProfilePictureCache, KeepsItsBoundsDroppingTheLeastRecentlyShown) {
  // A 4 x 4 picture takes 64 bytes, so the 192-byte bound and the limit of three entries are
  // reached together.
  TMBProfilePictureCache cache(3, 4 * 4 * 4 * 3);  // three 4 x 4 pictures
  auto picture = [](int side) { return std::make_shared<engine::Texture>(side, side); };
  for (const char* url : {"a", "b", "c"}) cache.Put(url, picture(4));
  ASSERT_NE(cache.Find("a"), nullptr);  // "a" shown again: "b" is now the oldest
  cache.Put("d", picture(4));
  EXPECT_EQ(cache.Count(), 3u);
  EXPECT_EQ(cache.Find("b"), nullptr);
  EXPECT_NE(cache.Find("a"), nullptr);
  // An 8 x 8 picture is larger than the whole bound: not held, and nothing is lost for it.
  cache.Put("big", picture(8));
  EXPECT_EQ(cache.Count(), 3u);
  EXPECT_EQ(cache.Find("big"), nullptr);
  // Pushes out "c", by now the least recently used, and leaves "d", "a" and "e". The 144-byte
  // picture that follows drives out all three, since even one beside it would make 208 bytes.
  cache.Put("e", picture(4));
  cache.Put("f", picture(6));  // 144 bytes: with any small one beside it over the 192 bound
  EXPECT_EQ(cache.Find("e"), nullptr);
  EXPECT_NE(cache.Find("f"), nullptr);
  EXPECT_EQ(cache.Bytes(), 144u);
  // The old 144 bytes are taken off the total before the new 16 are counted.
  cache.Put("f", picture(2));  // replaced, not held twice
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.Bytes(), 16u);
}

TEST_F(ProfileImageTest, SystemSendersAndThePandaUseBuiltInPortraits) {
  Outcome admin = Load("ADMIN");
  EXPECT_TRUE(admin.ok);
  // The generic portrait comes first and the built-in one second, both without a request to the
  // server.
  EXPECT_EQ(admin.shown.size(), 2u);
  Outcome empty = Load("");
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.shown.size(), 2u);
  // Without the panda portrait asked for, nothing beyond the generic portrait, and failure.
  Outcome panda = Load(TMBGlobalUtil::pandaPlaceholderUrl);
  EXPECT_FALSE(panda.ok);
  EXPECT_EQ(panda.shown.size(), 1u);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ProfileImageTest, ALoadStoppedBeforeItsAnswerAddsNothingAndCallsNothing) {
  int reports = 0;
  // The routine is started under a name so that it can be stopped by the same name before an
  // answer arrives. The picture callback is null here.
  host_->StartRoutine("load",
                      TMBGlobalUtil::LoadProfileImage(Url("/good?u=9"), nullptr, [&](bool) { ++reports; }));
  host_->StopRoutine("load");
  // Half a second of engine time gives a routine that was still alive the chance to report.
  for (int i = 0; i < 50; ++i) rt_.StepFor(0.01);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(TMBGlobalUtil::CachedProfileImageCount(), 0u);
}

}  // namespace
}  // namespace tmb
