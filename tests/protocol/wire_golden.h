#pragma once
// Helpers of the message golden tests: hex text to bytes and back, and the two table forms the
// families use (a built message against its bytes, both ways).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/message.h"
#include "net/wire.h"

namespace tmb::golden {

using tmb::MsgPtr;

inline std::vector<uint8_t> Hex(std::string_view text) {
  std::vector<uint8_t> out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::string HexOf(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline std::string Canonical(std::string_view hex) { return HexOf(Hex(hex)); }

using AnyMsg = tmb::MsgPtr<tmb::Message>;

struct Golden {
  std::string name;
  std::function<AnyMsg()> build;
  std::string hex;
  std::function<AnyMsg(std::span<const uint8_t>)> parse;
};

template <class M, class F>
Golden G(std::string name, F build, std::string hex) {
  return {std::move(name), [build] { return AnyMsg(build()); }, std::move(hex),
          [](std::span<const uint8_t> b) { return AnyMsg(M::ParseFrom(b)); }};
}

inline std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  int nibbles = 0;
  uint8_t cur = 0;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else continue;
    cur = static_cast<uint8_t>(cur << 4 | v);
    if (++nibbles % 2 == 0) out.push_back(cur);
  }
  return out;
}

inline std::string ToHex(std::span<const uint8_t> bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

struct WireCase {
  std::string_view name;
  std::function<MsgPtr<tmb::Message>()> build;
  std::string_view hex;
};

// Built message -> exact bytes, and the same bytes -> an equal message.
inline void ExpectWireForms(const std::vector<WireCase>& cases) {
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.name);
    MsgPtr<tmb::Message> built = c.build();
    std::vector<uint8_t> expected = FromHex(c.hex);
    EXPECT_EQ(ToHex(built->ToByteArray()), ToHex(expected));
    EXPECT_EQ(built->SerializedSize(), static_cast<int32_t>(expected.size()));
    tmb::WireReader reader{std::span<const uint8_t>(expected)};
    auto builder = built->NewBuilderForType();
    builder->MergeFrom(reader);
    MsgPtr<tmb::Message> parsed = builder->BuildMessage();
    EXPECT_TRUE(parsed->Equals(*built)) << "parsed:\n" << parsed->DebugString() << "built:\n"
                                        << built->DebugString();
  }
}

template <class M>
MsgPtr<M> Parse(std::string_view hex) {
  std::vector<uint8_t> bytes = FromHex(hex);
  return M::ParseFrom(std::span<const uint8_t>(bytes));
}

// Built message -> exactly the golden bytes; the bytes -> an equal message that writes them again.
inline void ExpectGolden(const Golden& c) {
  const std::vector<uint8_t> bytes = Hex(c.hex);
  AnyMsg built = c.build();
  EXPECT_EQ(HexOf(built->ToByteArray()), Canonical(c.hex));
  EXPECT_EQ(built->SerializedSize(), static_cast<int32_t>(bytes.size()));
  AnyMsg parsed = c.parse(bytes);
  EXPECT_TRUE(parsed->Equals(*built)) << parsed->DebugString() << "vs\n" << built->DebugString();
  EXPECT_EQ(HexOf(parsed->ToByteArray()), Canonical(c.hex));
}

}  // namespace tmb::golden
