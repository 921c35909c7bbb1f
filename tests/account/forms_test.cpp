/*
 * Checks the forms and limits the account code relies on: secrets, JSON records, error kinds,
 * settings, provider answers and the encrypted vault. Where many inputs are tried, they run as a
 * table and each outcome, an exception included, is reduced to one word or message to compare.
 * Size limits are tried at the last accepted size and the first refused one. The vault tests also
 * set the process-wide Android context and work in a temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "account/client/records.h"
#include "account/client/secret.h"
#include "account/platform/account_providers.h"
#include "tests/account/loopback_fixture.h"

namespace tmb::vyx {
namespace {

TEST(SecretForms, EncodeHashAndSecretTest) {
  std::vector<uint8_t> zeros(32, 0);
  // 32 bytes are 256 bits, and at 6 bits a character they take 43 without padding: 42 hold 252
  // bits and the last one the other 4.
  EXPECT_EQ(secret::Encode(zeros), std::string(43, 'A'));
  struct Case {
    std::string bytes, text;
  };
  // Lengths 0 to 4 cover each way the last group can end, with no "=" added. The bytes fb ff split
  // into 62, 63 and 60, which gives "-_8" where plain Base64 has "+/8".
  for (const Case& c : {Case{"", ""}, Case{"f", "Zg"}, Case{"fo", "Zm8"}, Case{"foo", "Zm9v"},
                        Case{"foob", "Zm9vYg"}, Case{"\xfb\xff", "-_8"}, Case{"\xff\xfe\xfd", "__79"}}) {
    std::vector<uint8_t> b(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(secret::Encode(b), c.text);
    EXPECT_EQ(secret::Decode(c.text), b);
  }
  // RFC 7636 appendix B.
  EXPECT_EQ(secret::Hash("dBytkGrV7XUM-uB69V58vsaQZE0r9z_pB2iCFRQUiHi"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  std::string ok(43, 'a');
  // The substr(1) rows swap one character and keep the length at 43, so "+" and "=" fail for what
  // they are and not for their number, while "-" passes.
  for (auto [text, want] : {std::pair{ok, true}, std::pair{ok + "a", false},
                            std::pair{ok.substr(1) + "+", false}, std::pair{ok.substr(1) + "=", false},
                            std::pair{std::string(), false}, std::pair{ok.substr(1) + "-", true}}) {
    EXPECT_EQ(secret::Secret(text), want) << text;
  }
  std::string a = secret::NewProof(), b = secret::NewProof();
  EXPECT_TRUE(secret::Secret(a));
  EXPECT_NE(a, b);
}

TEST(SecretForms, RecoveryBufferKeepsOnlyCipherText) {
  std::string code = secret::NewProof();
  RecoveryBuffer buffer(code);
  // A reference to the buffer's own bytes, not a copy, so the check after Dispose sees the same
  // storage wiped.
  const auto& enc = buffer.EncryptedForTest();
  EXPECT_EQ(enc.size(), 48u);
  EXPECT_EQ(std::string(enc.begin(), enc.end()).find(code.substr(0, 16)), std::string::npos);
  EXPECT_EQ(buffer.Read(), code);
  buffer.Dispose();
  EXPECT_TRUE(std::all_of(enc.begin(), enc.end(), [](uint8_t v) { return v == 0; }));
  EXPECT_THROW(buffer.Read(), ObjectDisposedError);
  try {
    RecoveryBuffer bad("not-a-secret");
    ADD_FAILURE();
  } catch (const AccountException& e) {
    EXPECT_EQ(e.Code(), "invalid_recovery");
  }
}

TEST(Records, WritingAndReading) {
  RequestRecord request;
  request.session_id = "s1";
  auto j = request.ToJson();
  // Fields are written even when unset: only session_id was given a value, so the other 12 hold an
  // empty string. Leaving out an empty field would break both counts.
  ASSERT_EQ(j.size(), 13u);
  EXPECT_EQ(j.begin().key(), "attempt_id");
  int empty = 0;
  for (auto& [k, v] : j.items()) empty += v == "" ? 1 : 0;
  EXPECT_EQ(empty, 12);
  auto reply = AccountReply::Parse("{\"status\":\"active\",\"user_id\":\"u\",\"extra\":1}");
  AccountProfile profile(*reply);
  EXPECT_TRUE(profile.Providers().empty());
  EXPECT_TRUE(profile.Devices().empty());
  // Empty text is no failure and gives no reply, while broken text or a status of the wrong type
  // throws. A caller has to handle both.
  EXPECT_FALSE(AccountReply::Parse(""));
  EXPECT_THROW(AccountReply::Parse("{not json"), JsonError);
  EXPECT_THROW(AccountReply::Parse("{\"status\":5}"), JsonError);
  // The whole text is compared, so the order of names counts: a JSON object that sorts its names
  // would put guest first.
  EXPECT_EQ((StoredRecord{"r", "", ""}.ToJson().dump()),
            "{\"refresh\":\"r\",\"rotation\":\"\",\"guest\":\"\"}");
}

// A reply or a stored record that does not parse fails as invalid JSON, and the failure's text, which
// the sign-in and the boot log, never quotes what was read of it: that holds the tokens.
TEST(Records, AnUnreadableTextIsNeverQuotedInItsFailure) {
  const std::string token = secret::NewProof();
  // Each text breaks at a different place, but the token's first 8 characters stay whole in all
  // three, and the search below needs that.
  const std::vector<std::string> texts{
      "{\"status\":\"active\",\"session_token\":\"" + token,  // cut short inside the token
      "{\"session_token\":\"" + token.substr(0, 20) + "\n" + token.substr(20) + "\"}",  // a raw line feed
      "{\"refresh_token\":\"" + token + "\"x}",  // a stray letter after it
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The unary plus turns each lambda into a plain function pointer; two lambdas have different
    // types and couldn't share this list otherwise.
    for (auto parse : {+[](const std::string& t) { (void)AccountReply::Parse(t); },
                       +[](const std::string& t) { (void)StoredRecord::Parse(t); }}) {
      try {
        parse(text);
        ADD_FAILURE() << "parsed";
      } catch (const JsonError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("Invalid JSON", 0), 0u) << what;
        EXPECT_EQ(what.find(token.substr(0, 8)), std::string::npos) << what;
      }
    }
  }
}

TEST(Errors, KindsFormAHierarchy) {
  // DiskFullError is also an IoError, so it has to be caught first or a full disk would give "io".
  // The "1" in "full:1" says that Code() kept the error number; "none" means nothing was thrown.
  auto kind = [](int err) -> std::string {
    try {
      ThrowSystemError(err, "write");
    } catch (const DiskFullError& e) {
      return "full:" + std::to_string(e.Code() == err);
    } catch (const UnauthorizedAccessError&) {
      return "denied";
    } catch (const IoError&) {
      return "io";
    }
    return "none";
  };
  EXPECT_EQ(kind(ENOSPC), "full:1");
  EXPECT_EQ(kind(EDQUOT), "full:1");
  EXPECT_EQ(kind(EACCES), "denied");
  EXPECT_EQ(kind(EPERM), "denied");
  EXPECT_EQ(kind(EIO), "io");
  EXPECT_THROW(ThrowSystemError(ENOSPC, "x"), IoError) << "a full disk is an input-output failure too";
  ObjectDisposedError disposed("Slot");
  EXPECT_NE(dynamic_cast<const InvalidOperationError*>(&disposed), nullptr);
  EXPECT_TRUE(IsAccountError(AccountException("busy"), "busy"));
  EXPECT_FALSE(IsAccountError(InvalidDataError("busy"), "busy"));
  JsonError json("x");
  EXPECT_NE(dynamic_cast<InvalidDataError*>(&json), nullptr);
}

// Valid settings with Google as the only provider, so clearing google_client_id below leaves none.
// A field that ValidateFor newly requires has to be filled in here, or the valid rows fail.
AccountGameSettings Good() {
  AccountGameSettings s;
  s.origin = "https://vyx.example";
  s.app_id = "tamblet-zurove";
  s.environment = "dev";
  s.android_package = "com.tamblet.zurove.cbt";
  s.google_client_id = "abc-123.apps.googleusercontent.com";
  return s;
}

TEST(Settings, Validation) {
  const std::string kOrigin = "Use the HTTPS VYX origin without a path or credentials.";
  const std::string kApp = "Check VYX app, environment and Android package.";
  const std::string kNaver = "Use the registered Naver client ID and exact HTTPS app link.";
  struct Case {
    std::function<void(AccountGameSettings&)> change;
    std::string message;  // empty: valid
  };
  // Each row changes a fresh Good(), so it states just what differs. On the origin a lone trailing
  // slash or a port passes; on the Naver link a trailing slash is refused. An app_id may have 64
  // characters but not 65.
  std::vector<Case> cases = {
      {[](auto&) {}, ""},
      {[](auto& s) { s.origin = "https://vyx.example/"; }, ""},
      {[](auto& s) { s.origin = "https://vyx.example:8443/"; }, ""},
      {[](auto& s) { s.origin = "https://vyx.example/account"; }, kOrigin},
      {[](auto& s) { s.origin = "https://10.0.0.1/"; }, kOrigin},
      {[](auto& s) { s.origin = "http://vyx.example/"; }, kOrigin},
      {[](auto& s) { s.origin = "https://u@vyx.example/"; }, kOrigin},
      {[](auto& s) { s.app_id = std::string(64, 'a'); }, ""},
      {[](auto& s) { s.app_id = std::string(65, 'a'); }, kApp},
      {[](auto& s) { s.app_id = "_app"; }, kApp},
      {[](auto& s) { s.android_package = "nodots"; }, kApp},
      {[](auto& s) { s.google_client_id = "abc.apps.googleusercontent.com.evil"; },
       "Use the Google web client ID."},
      {[](auto& s) { s.kakao_client_id = std::string(32, 'A'); }, "Use the Kakao native app key."},
      {[](auto& s) { s.kakao_client_id = std::string(32, 'a'); }, ""},
      {[](auto& s) {
         s.naver_client_id = "nv";
         s.naver_redirect_uri = "https://app.example/naver";
       },
       ""},
      {[](auto& s) {
         s.naver_client_id = "nv";
         s.naver_redirect_uri = "https://app.example/naver/";
       },
       kNaver},
      {[](auto& s) {
         s.naver_client_id = "nv";
         s.naver_redirect_uri = "https://app.example/naver?x=1";
       },
       kNaver},
      {[](auto& s) { s.naver_redirect_uri = "https://app.example/naver"; }, kNaver},
      {[](auto& s) { s.google_client_id = ""; }, "Configure at least one VYX login provider."},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    auto s = Good();
    cases[i].change(s);
    std::string got;
    try {
      s.ValidateFor("com.tamblet.zurove.cbt");
    } catch (const ArgumentError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, cases[i].message) << "case " << i;
  }
  EXPECT_THROW(Good().ValidateFor("com.other.app"), ArgumentError);
}

TEST(NaverReturn, Parser) {
  const std::string r = "https://app.example/naver";
  const std::string st = secret::NewProof();
  struct Case {
    std::string query;
    std::string result;  // "code|state", "empty", or the error word
  };
  // An answer without the state, or with another one, is authentication_required, even when it
  // carries an error. With the right state, an error gives a callback with an empty code and no
  // exception. Names may come in either order, but a repeated, unknown or empty name fails.
  // Escapes are decoded, so "a%21" becomes "a!".
  std::vector<Case> cases = {
      {"code=abc&state=" + st, "abc|" + st},
      {"state=" + st + "&code=abc", "abc|" + st},
      {"state=" + st + "&state=" + st + "&code=abc", "invalid_response"},
      {"state=" + st + "&error=access_denied", "empty"},
      {"error=access_denied", "authentication_required"},
      {"code=abc&state=" + secret::NewProof(), "authentication_required"},
      {"code=a%zz&state=" + st, "invalid_response"},
      {"code=a b&state=" + st, "invalid_response"},
      {"code=ab#x&state=" + st, "invalid_response"},
      {"code=a+b&state=" + st, "invalid_response"},  // "+" is a space, and a code has none
      {"code=a%21&state=" + st, "a!|" + st},
      {"code=abc&state=" + st + "&extra=1", "invalid_response"},
      {"=abc&state=" + st, "invalid_response"},
      {"Code=abc&state=" + st, "invalid_response"},
      {"code=&state=" + st, "invalid_response"},
      {"code=abc&state=" + st + "&error_description=a+b", "invalid_response"},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      auto cb = AccountProviderBridge::ParseNaverReturn(r + "?" + c.query, r, st);
      got = cb.Code().empty() ? "empty" : cb.Code() + "|" + cb.State();
    } catch (const AccountException& e) {
      got = e.Code();
    }
    EXPECT_EQ(got, c.result) << c.query;
  }
  EXPECT_THROW(
      AccountProviderBridge::ParseNaverReturn("https://app.example/naverx?code=a&state=" + st, r, st),
      AccountException);
}

TEST(ProviderBridge, NonceTokenAndTimeout) {
  auto settings = Good();
  settings.naver_client_id = "nv";
  settings.naver_redirect_uri = "https://app.example/naver";
  auto clock = std::make_shared<ManualClock>();
  // The sign-in callback below reads answer and give_nothing by reference, so each change takes
  // effect on the next call to the same bridge.
  std::optional<std::string> answer;
  bool give_nothing = false;
  AccountProviderBridge bridge(
      &settings, [](auto&, auto&, auto&) { return std::string(); },
      [&](const AccountSignInRequest&, const CancelToken& t) -> std::optional<std::string> {
        // Plays a provider that never answers: each round sleeps 100 ms on the manual clock until
        // the bridge cancels the token. Four minutes make 2,400 rounds without real waiting, and
        // the CancelledError comes out of the bridge as an empty result.
        while (give_nothing) {
          if (t.IsCancelled()) throw CancelledError();
          clock->SleepFor(std::chrono::milliseconds(100), nullptr);
        }
        return answer;
      },
      clock);
  auto word = [&](auto f) -> std::string {
    try {
      f();
    } catch (const AccountException& e) {
      return e.Code();
    }
    return "ok";
  };
  std::string nonce = secret::NewProof();
  // Naver is set up and still refused here, as it signs in through AuthorizeNaver, which returns a
  // code. Kakao has no client ID in these settings.
  EXPECT_EQ(word([&] { bridge.GetIdToken("naver", nonce, {}); }), "provider_unavailable");
  EXPECT_EQ(word([&] { bridge.GetIdToken("kakao", nonce, {}); }), "provider_unavailable");
  EXPECT_EQ(word([&] { bridge.GetIdToken("google", nonce.substr(1), {}); }), "invalid_response");
  std::string part(4094, 'a');
  answer = part + "." + part + "." + part;  // 12,284 characters
  // Four more make 12,288 characters, the longest token accepted; with one more it is refused.
  answer = *answer + "aaaa";
  EXPECT_EQ(bridge.GetIdToken("google", nonce, {}), answer);
  answer = *answer + "a";
  EXPECT_EQ(word([&] { bridge.GetIdToken("google", nonce, {}); }), "invalid_response");
  answer = "a.b";
  EXPECT_EQ(word([&] { bridge.GetIdToken("google", nonce, {}); }), "invalid_response");
  give_nothing = true;
  EXPECT_EQ(bridge.GetIdToken("google", nonce, {}), std::nullopt);  // four minutes passed on the set clock
  give_nothing = false;
  std::string url = bridge.ExpectedAuthorizationUrl(nonce);
  EXPECT_NE(url.find("redirect_uri=https%3A%2F%2Fapp.example%2Fnaver&"), std::string::npos);
  std::string lower = url;
  // "%3a" and "%3A" stand for the same character, but the changed URL is refused: it has to match
  // the expected one letter for letter.
  lower.replace(lower.find("%3A"), 3, "%3a");
  EXPECT_EQ(word([&] { bridge.AuthorizeNaver(lower, nonce, {}); }), "invalid_response");
  answer = "https://app.example/naver?code=xyz&state=" + nonce;
  EXPECT_EQ(bridge.AuthorizeNaver(url, nonce, {}).Code(), "xyz");
}

TEST(Vault, SlotRules) {
  auto dir = test::MakeTempDir();
  // The context is shared by the whole process. Left set at the end, it would point a later test
  // at folders that are gone.
  android::AndroidContext::SetCurrent(android::AndroidContext{dir / "files", dir / "keys"});
  MobileAccountVault vault(dir / "persist");
  std::string scope = secret::Sha256Hex("scope");
  std::string upper = scope;
  upper[0] = 'A';
  upper[1] = 'B';
  EXPECT_THROW(vault.Open(upper), ArgumentError);
  auto slot = vault.Open(scope);
  EXPECT_EQ(slot->Read(), std::nullopt);
  // The first slot is still open. A scope has one holder at a time, and a second Open fails
  // instead of waiting.
  try {
    vault.Open(scope);
    ADD_FAILURE();
  } catch (const AccountException& e) {
    EXPECT_EQ(e.Code(), "storage_in_use");
  }
  std::string record = std::string("{\"refresh\":\"") + secret::NewProof() + "\"}";
  slot->Write(record);
  EXPECT_EQ(slot->Read(), record);
  // 16,384 bytes is the largest record. One byte more throws and leaves the record written before
  // it in place.
  std::string big(16384, 'x');
  EXPECT_NO_THROW(slot->Write(big));
  EXPECT_THROW(slot->Write(big + "x"), AccountException);
  EXPECT_EQ(slot->Read(), big);
  // Puts back the record with the word "refresh", which the file is searched for below and the
  // reopened slot has to return.
  slot->Write(record);
  // Stored enciphered, 0600, with the key kept in another folder.
  auto data = dir / "files" / "vyx_account" / (scope + ".bin");
  EXPECT_EQ(test::FileMode(data), 0600u);
  EXPECT_EQ(test::FileMode(dir / "keys" / "vyx_account.key"), 0600u);
  EXPECT_EQ(test::ReadText(data).find("refresh"), std::string::npos);
  slot->Dispose();
  slot->Dispose();
  EXPECT_THROW(slot->Read(), ObjectDisposedError);
  auto again = vault.Open(scope);
  EXPECT_EQ(again->Read(), record);
  again->Dispose();
  // A record moved under another scope doesn't decipher.
  std::filesystem::copy_file(data, dir / "files" / "vyx_account" / (secret::Sha256Hex("other") + ".bin"));
  auto other = vault.Open(secret::Sha256Hex("other"));
  // The key is still there, so this is a failure to decipher and throws; only a missing key reads
  // as nothing stored, as the next test shows.
  EXPECT_THROW(other->Read(), AccountException);
  other->Dispose();
  android::AndroidContext::SetCurrent(std::nullopt);
  std::filesystem::remove_all(dir);
}

// Keys never travel with a backup: files brought back on another device hold a record no key here
// opens. It is nothing stored rather than a slot that fails every start (the game could never be
// entered again); the next write stores afresh under a new key.
TEST(Vault, ARecordWhoseKeyIsGoneReadsAsNothingStored) {
  auto dir = test::MakeTempDir();
  android::AndroidContext::SetCurrent(android::AndroidContext{dir / "files", dir / "keys"});
  MobileAccountVault vault(dir / "persist");
  const std::string scope = secret::Sha256Hex("scope");
  const std::string record = std::string("{\"refresh\":\"") + secret::NewProof() + "\"}";
  // The slot is a temporary that ends with this statement, which frees the scope for the Open
  // below.
  vault.Open(scope)->Write(record);
  std::filesystem::remove(dir / "keys" / "vyx_account.key");
  auto slot = vault.Open(scope);
  EXPECT_EQ(slot->Read(), std::nullopt);
  slot->Write(record);
  EXPECT_EQ(slot->Read(), record);
  slot->Dispose();
  android::AndroidContext::SetCurrent(std::nullopt);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tmb::vyx
