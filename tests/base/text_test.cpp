/*
 * Pins the exact answers of small string, number, file, escape, Base64, hash and host helpers
 * against literal inputs. Each test stands alone: a table pairs an input with its one accepted
 * form, run both ways where the helper has an inverse, and lists of malformed spellings must give
 * nullopt instead of a partial answer. The file test writes to disk, in a folder named after the
 * process id and removed at its end.
 */
#include "engine/base/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/base64.h"
#include "engine/base/escape.h"
#include "engine/base/files.h"
#include "engine/base/hash.h"
#include "engine/base/host.h"

namespace base {
namespace {

// Lower touches ASCII letters only, so the UTF-8 bytes after the "1" must come back unchanged;
// Trim strips whitespace at both ends and keeps the space inside "a b".
TEST(BaseText, LowerTrimAndAffixes) {
  EXPECT_EQ(Lower("Content-TYPE 1\xea\xb3\xa0"), "content-type 1\xea\xb3\xa0");
  EXPECT_EQ(Trim(" \t\r\n\v\fa b\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_TRUE(StartsWith("bundle.unity3d", "bundle"));
  EXPECT_FALSE(StartsWith("b", "bundle"));
  EXPECT_TRUE(EndsWith("bundle.unity3d", ".unity3d"));
  EXPECT_FALSE(EndsWith("d", ".unity3d"));
  EXPECT_TRUE(EqualsIgnoreCase("ABCdef", "abcDEF"));
  EXPECT_FALSE(EqualsIgnoreCase("abc", "abd"));
  EXPECT_FALSE(EqualsIgnoreCase("abc", "abcd"));
}

TEST(BaseText, ParseWholeReadsOnlyANumberSpelledWhole) {
  EXPECT_EQ(ParseWhole<int32_t>("4000002"), 4000002);
  EXPECT_EQ(ParseWhole<int32_t>("-12"), -12);
  EXPECT_EQ(ParseWhole<int32_t>("2147483647"), INT32_MAX);
  EXPECT_EQ(ParseWhole<float>("1.5"), 1.5f);
  // 2147483648 is one past INT32_MAX and must fail, not wrap or clamp. A leading plus is refused
  // although a leading minus is read.
  for (const char* bad : {"", "+1", " 1", "1 ", "12abc", "abc", "2147483648", "99999999999999999999", "1.5"})
    EXPECT_EQ(ParseWhole<int32_t>(bad), std::nullopt) << '"' << bad << '"';
  // Must not wrap round to 4294967295.
  EXPECT_EQ(ParseWhole<uint32_t>("-1"), std::nullopt);
  EXPECT_EQ(ParseWhole<float>("1.5x"), std::nullopt);
}

TEST(BaseFiles, ReadsWholeFilesAndNothingElse) {
  auto dir = std::filesystem::temp_directory_path() / ("base_files_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The explicit length of 6 keeps the zero byte, which would otherwise end the string after "a".
  // The CR, LF and 0xff show that nothing is translated on the way.
  const std::string bytes("a\0b\r\n\xff", 6);
  std::ofstream(dir / "f.bin", std::ios::binary) << bytes;
  EXPECT_EQ(ReadFile(dir / "f.bin"), bytes);
  EXPECT_EQ(ReadFile(dir / "missing"), std::nullopt);
  std::filesystem::remove_all(dir);
}

TEST(BaseEscape, FormStyleRoundTrips) {
  const std::pair<std::string, std::string> cases[] = {
      {"Prefabs_Cat.unity3d", "Prefabs_Cat.unity3d"},
      {"a b+c", "a+b%2Bc"},
      {"x/y?z=1&w~", "x%2Fy%3Fz%3D1%26w%7E"},
      {"\xea\xb3\xa0", "%EA%B3%A0"},  // one Korean syllable, byte by byte
      {"", ""},
  };
  // In the form style a space becomes a plus, so a real plus has to travel as %2B or it would
  // decode to a space.
  for (const auto& [plain, escaped] : cases) {
    EXPECT_EQ(FormEncode(plain), escaped) << plain;
    EXPECT_EQ(PercentDecode(escaped, true), plain) << escaped;
  }
  // A broken escape is kept as it stands: a percent sign at the end, one without hex digits, and
  // one cut short after a single digit.
  EXPECT_EQ(PercentDecode("100%", true), "100%");
  EXPECT_EQ(PercentDecode("%zz%4", true), "%zz%4");
  EXPECT_EQ(PercentDecode("a+b%20c", false), "a+b c");
}

TEST(BaseEscape, UnreservedAndChosenMarks) {
  EXPECT_EQ(PercentEncode("a-b_c.d~e f/+*"), "a-b_c.d~e%20f%2F%2B%2A");
  // The second argument replaces the default marks: the tilde is missing from it and is now
  // escaped as %7E.
  EXPECT_EQ(PercentEncode("a-b_c.d~e f", "-_."), "a-b_c.d%7Ee%20f");
  EXPECT_EQ(PercentEncode(std::string("\0", 1)), "%00");
}

TEST(BaseBase64, StandardFormIsStrict) {
  auto b = [](std::string s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff", "+/8="},
  };
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(Base64Encode(plain), text);
    EXPECT_EQ(Base64Decode(text), b(plain)) << text;
  }
  // Missing padding, padding in the middle, too much of it, a space, a letter of the URL alphabet,
  // and data after the padding.
  for (const char* bad : {"Zm8", "Z=8=", "Zg=8", "A===", "Zm9v Yg==", "Zm-8", "Zg==Zg=="})
    EXPECT_EQ(Base64Decode(bad), std::nullopt) << bad;
}

TEST(BaseBase64, UrlFormIsUnpaddedAndCanonical) {
  const std::vector<uint8_t> bytes = {0xfb, 0xff, 0x01};
  EXPECT_EQ(Base64Encode(bytes, Base64Form::kUrlUnpadded), "-_8B");
  EXPECT_EQ(Base64Encode(std::string_view("f"), Base64Form::kUrlUnpadded), "Zg");
  EXPECT_EQ(Base64Decode("Zg", Base64Form::kUrlUnpadded), std::vector<uint8_t>{'f'});
  // "f" is 0x66, which gives "Zg" with four spare zero bits. "Zh" sets one of those bits and would
  // decode to the same byte, so it is refused to keep one spelling for each value. "Z" carries six
  // bits, too few for a byte.
  for (const char* bad : {"Zh", "Z", "Zg==", "+/8B"})
    EXPECT_EQ(Base64Decode(bad, Base64Form::kUrlUnpadded), std::nullopt) << bad;
}

TEST(BaseHash, Sha256InOneGoAndStreamed) {
  const std::string abc = "abc";
  const std::string expected = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(Sha256Hex(abc), expected);
  EXPECT_EQ(Sha256Hex(std::string_view()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // The same three bytes split into "a" and "bc" must give the digest of the whole.
  Sha256Stream stream;
  stream.Update(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("a"), 1));
  stream.Update(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("bc"), 2));
  EXPECT_EQ(HexLower(stream.Finish()), expected);
  const uint8_t bytes[] = {0x0a, 0xbc};
  EXPECT_EQ(HexUpper(bytes), "0ABC");
  EXPECT_EQ(HexLower(bytes), "0abc");
}

TEST(BaseHost, HostsPathsAndLoopback) {
  // The user part and the port are dropped and the host is lowered; the colons inside an IPv6
  // host's brackets do not count as the start of a port.
  EXPECT_EQ(UrlHost("https://User@Example.COM:8443/a/b?c=1"), "example.com");
  EXPECT_EQ(UrlHost("https://[::1]:9000/x"), "[::1]");
  EXPECT_EQ(UrlHost("no-scheme"), "");
  EXPECT_EQ(UrlPath("https://h:1/api/v1/game/request?x=1"), "/api/v1/game/request");
  EXPECT_EQ(UrlPath("https://h"), "/");
  // Only the forms libcurl reads as the loopback itself; a leading zero is octal to it (0127 is 87).
  const std::pair<const char*, bool> hosts[] = {
      {"127.0.0.1", true},
      {"127.200.3.4", true},
      {"localhost", true},
      {"LocalHost", true},
      {"[::1]", true},
      {"::1", true},
      {"[0:0:0:0:0:0:0:1]", true},
      {"128.0.0.1", false},
      {"127.0.0.256", false},
      {"127.0.0", false},
      {"example.com", false},
      {"127.0.0.1.evil.com", false},
      {"", false},
      {"0127.0.0.1", false},
      {"127.00.0.1", false},
      {"127.1", false},
      {"0x7f.0.0.1", false},
      {"2130706433", false},
      {"127.0.0.1.", false},
      {"[::2]", false},
      {"[::1", false},
      {"[::ffff:7f00:1]", false},
      {" 127.0.0.1", false},
      {"localhost.", false},
  };
  for (auto [h, loop] : hosts) EXPECT_EQ(IsLoopbackHost(h), loop) << h;
}

}  // namespace
}  // namespace base
