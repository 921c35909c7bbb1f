#pragma once
// Helpers of the message golden tests: hex text to bytes and back, the two table forms the
// families use (a built message against its bytes, both ways), and the tables of result
// numbers, message ids and field tags every family checks the same way.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::string HexOf(std::span<const uint8_t> bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline std::string Canonical(std::string_view hex) {
  return HexOf(Hex(hex));
}

using AnyMsg = tmb::MsgPtr<tmb::Message>;

// The tables' builders are lambdas without captures, kept as plain function pointers: a std::function
// per case cost the batch seconds of instantiating its handler for every lambda.
using Builder = AnyMsg (*)();

// A builder lambda as a function pointer returning the message as any message.
template <class F>
Builder AsBuilder(F) {
  return []() -> AnyMsg { return F{}(); };
}

struct Golden {
  std::string name;
  Builder build;
  std::string hex;
  AnyMsg (*parse)(std::span<const uint8_t>);
};

template <class M, class F>
Golden G(std::string name, F build, std::string hex) {
  return {std::move(name), AsBuilder(build), std::move(hex),
          [](std::span<const uint8_t> b) { return AnyMsg(M::ParseFrom(b)); }};
}

// The wire-form tables spell bytes through these names.
inline std::vector<uint8_t> FromHex(std::string_view hex) {
  return Hex(hex);
}

inline std::string ToHex(std::span<const uint8_t> bytes) {
  return HexOf(bytes);
}

struct WireCase {
  template <class F>
  WireCase(std::string_view name, F build, std::string_view hex)
      : name(name), build(AsBuilder(build)), hex(hex) {}

  std::string_view name;
  Builder build;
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
    EXPECT_TRUE(parsed->Equals(*built)) << "parsed:\n"
                                        << parsed->DebugString() << "built:\n"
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

// What a reply's parse leaves of its result: whether it is present, and its number.
using ResultReader = std::pair<bool, int> (*)(std::span<const uint8_t>);

template <class M>
ResultReader ReadResult() {
  return [](std::span<const uint8_t> b) {
    auto m = M::ParseFrom(b);
    return std::pair{m->HasResult(), static_cast<int>(m->Result())};
  };
}

struct ResultCase {
  const char* name;
  std::string hex;
  ResultReader read;
  bool present;
  int value;
};

// The bytes of each case read as its reply; a number outside the reply's enum leaves no result.
inline void ExpectResults(const std::vector<ResultCase>& cases) {
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto [has, value] = c.read(Hex(c.hex));
    EXPECT_EQ(has, c.present);
    EXPECT_EQ(value, c.value);
  }
}

// A reply's last Result member, and the first number past it.
struct ResultBoundCase {
  std::string_view name;
  ResultReader read;
  int out_of_range;
  int last_member;
};

inline void ExpectResultBounds(const std::vector<ResultBoundCase>& cases) {
  for (const ResultBoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> outside{0x08, static_cast<uint8_t>(c.out_of_range)};
    const std::vector<uint8_t> member{0x08, static_cast<uint8_t>(c.last_member)};
    EXPECT_FALSE(c.read(outside).first);
    EXPECT_TRUE(c.read(member).first);
  }
}

// A number the generated classes carry (message id, field tag) against the one it must be.
template <class T>
struct NumberCase {
  const char* name;
  T actual;
  T expected;
};

using IdCase = NumberCase<int32_t>;
using TagCase = NumberCase<uint32_t>;

template <class T>
void ExpectNumbers(std::span<const NumberCase<T>> cases) {
  for (const NumberCase<T>& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

inline void ExpectIds(std::span<const IdCase> cases) {
  ExpectNumbers(cases);
}
inline void ExpectTags(std::span<const TagCase> cases) {
  ExpectNumbers(cases);
}

}  // namespace tmb::golden
