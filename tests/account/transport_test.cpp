/*
 * Checks that a reply body over the transport's size cap ends as an error and that one within it
 * arrives whole. A local HTTPS server takes the reply length from the request path, and the
 * transport trusts it by the SHA-256 of its certificate. The cap is first set by hand, then left
 * at its default, and last met through the game relay call, where the caller sees an account error
 * in place of the transport's.
 */
#include <gtest/gtest.h>

#include <string>

#include "account/client/errors.h"
#include "account/client/http.h"
#include "engine/base/hash.h"
#include "tests/account/loopback_fixture.h"
#include "tests/support/http_test_server.h"

namespace tmb::test {
namespace {

using tmb::testing::HttpTestServer;

// Answers /size/<n> with n bytes.
HttpTestServer::Response Sized(const HttpTestServer::Request& request) {
  std::string target(request.target());
  size_t n = std::stoul(target.substr(target.rfind('/') + 1));
  return HttpTestServer::Text(200, std::string(n, 'x'), "application/json");
}

TEST(AccountTransport, RepliesAreCappedWithAClearError) {
  HttpTestServer server(Sized, true);
  vyx::CurlTransport transport(vyx::TlsTrust{"", base::Sha256Hex(server.Certificate().der)}, 1000);
  vyx::HttpRequest request;
  struct Case {
    size_t bytes;
    bool ok;
  };
  // The cap of 1000 is inclusive: 1000 bytes pass and 1001 are refused.
  for (Case c : {Case{0, true}, Case{999, true}, Case{1000, true}, Case{1001, false}, Case{300'000, false}}) {
    request.url = server.Url("/size/" + std::to_string(c.bytes));
    if (c.ok) {
      EXPECT_EQ(transport.Send(request, {}).body.size(), c.bytes);
      continue;
    }
    try {
      transport.Send(request, {});
      ADD_FAILURE() << c.bytes << " bytes accepted";
    } catch (const vyx::TransportError& e) {
      EXPECT_NE(std::string(e.what()).find("larger than 1000 bytes"), std::string::npos) << e.what();
    }
  }
}

TEST(AccountTransport, DefaultCapHoldsAccountReplies) {
  HttpTestServer server(Sized, true);
  vyx::CurlTransport transport(vyx::TlsTrust{"", base::Sha256Hex(server.Certificate().der)});
  vyx::HttpRequest request;
  // One byte over the default is the smallest reply it must refuse.
  request.url = server.Url("/size/" + std::to_string(vyx::CurlTransport::kMaxResponseBytes + 1));
  EXPECT_THROW(transport.Send(request, {}), vyx::TransportError);
  request.url = server.Url("/size/65536");
  EXPECT_EQ(transport.Send(request, {}).body.size(), 65536u);
}

class RelayCapTest : public LoopbackTest {};

// The game relay's options answer of many megabytes ends as an unavailable service, not in memory.
TEST_F(RelayCapTest, OversizedRelayAnswerIsUnavailable) {
  // The status is 200, so the failure does not come from an error status. The planted answer
  // serves one call, and the next one below goes through.
  service_.FailNext("relay:options", 200, std::string(vyx::CurlTransport::kMaxResponseBytes + 10, ' '));
  try {
    CbtAccount::Game("options", std::nullopt, {});
    ADD_FAILURE() << "oversized answer accepted";
  } catch (const vyx::AccountException& e) {
    EXPECT_EQ(e.Code(), "unavailable");
  }
  EXPECT_TRUE(CbtAccount::Options::Parse(CbtAccount::Game("options", std::nullopt, {})));
}

}  // namespace
}  // namespace tmb::test
