/*
 * Feeds hand-built JSON values to two layers of readers. The Read functions return whether a value
 * was usable and write it through a pointer, so the tables seed the output with a sentinel and
 * expect it unchanged after a refusal. The keyed At functions hand back a given fallback when the
 * key is missing, the value is of the wrong kind or out of range, or the document is no object.
 */
#include "engine/json_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using nlohmann::json;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kFloatMax = std::numeric_limits<float>::max();

// The library stores signed, unsigned and floating numbers as separate kinds; -2, 3u and 1.5 cover
// the three. true must be refused although C++ would convert it to 1.
TEST(JsonValues, FloatsAreFiniteNumbersThatFitAFloat) {
  struct Case {
    json value;
    std::optional<float> read;
  } cases[] = {
      {1.5, 1.5f},
      {-2, -2.0f},
      {json(3u), 3.0f},
      {0.0, 0.0f},
      {static_cast<double>(kFloatMax), kFloatMax},
      {-static_cast<double>(kFloatMax), -kFloatMax},
      {3.5e38, std::nullopt},  // just above the largest float
      {1e300, std::nullopt},
      {-1e300, std::nullopt},
      {kInf, std::nullopt},
      {-kInf, std::nullopt},
      {kNaN, std::nullopt},
      {"1.5", std::nullopt},
      {true, std::nullopt},
      {nullptr, std::nullopt},
      {json::array({1.5}), std::nullopt},
      {json::object({{"x", 1.5}}), std::nullopt},
  };
  for (const auto& c : cases) {
    float out = -7;
    // Non-finite numbers dump as null, so a failure message reading null may come from the kInf or
    // kNaN rows as well as from nullptr.
    EXPECT_EQ(ReadFloat(c.value, &out), c.read.has_value()) << c.value.dump();
    EXPECT_EQ(out, c.read.value_or(-7)) << c.value.dump();  // untouched when absent
  }
}

TEST(JsonValues, BooleansAreOnlyTrueAndFalse) {
  struct Case {
    json value;
    std::optional<bool> read;
  } cases[] = {
      {true, true},      {false, false},         {1, std::nullopt},
      {0, std::nullopt}, {"true", std::nullopt}, {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    // Both starting values are needed: if 0 were wrongly stored as false, a start of false would
    // hide it.
    for (bool before : {false, true}) {
      bool out = before;
      EXPECT_EQ(ReadBool(c.value, &out), c.read.has_value()) << c.value.dump();
      EXPECT_EQ(out, c.read.value_or(before)) << c.value.dump();
    }
  }
}

// The fraction is cut towards zero, so 7.9 gives 7 and -7.9 gives -7. A value outside the
// inclusive bounds is refused, not clamped: 10 in [0, 9] reads nothing.
TEST(JsonValues, IntsKeepToTheirBoundsAndDropTheFraction) {
  struct Case {
    json value;
    int lo, hi;
    std::optional<int> read;
  } cases[] = {
      {5, INT_MIN, INT_MAX, 5},
      {7.9, INT_MIN, INT_MAX, 7},
      {-7.9, INT_MIN, INT_MAX, -7},
      {INT_MAX, INT_MIN, INT_MAX, INT_MAX},
      {INT_MIN, INT_MIN, INT_MAX, INT_MIN},
      {3e9, INT_MIN, INT_MAX, std::nullopt},
      {-3e9, INT_MIN, INT_MAX, std::nullopt},
      {json(4294967296u), INT_MIN, INT_MAX, std::nullopt},  // would wrap to 0 in a plain cast
      {1e300, INT_MIN, INT_MAX, std::nullopt},
      {kInf, INT_MIN, INT_MAX, std::nullopt},
      {kNaN, INT_MIN, INT_MAX, std::nullopt},
      {0, 1, INT_MAX, std::nullopt},
      {1, 1, INT_MAX, 1},
      {0.5, 1, INT_MAX, std::nullopt},
      {9, 0, 9, 9},
      {10, 0, 9, std::nullopt},
      {-1, 0, 9, std::nullopt},
      {"5", INT_MIN, INT_MAX, std::nullopt},
      {true, INT_MIN, INT_MAX, std::nullopt},
      {nullptr, INT_MIN, INT_MAX, std::nullopt},
  };
  for (const auto& c : cases) {
    int out = -42;
    EXPECT_EQ(ReadInt(c.value, &out, c.lo, c.hi), c.read.has_value())
        << c.value.dump() << " in [" << c.lo << ", " << c.hi << "]";
    EXPECT_EQ(out, c.read.value_or(-42)) << c.value.dump();
  }
}

// Reading is all or nothing. The kind is checked even when no elements are wanted, so null with
// count 0 fails while an empty array passes, and a bare 1.0 does not pass for an array of one.
TEST(JsonValues, FloatArraysNeedTheExactLengthAndEveryElementReadable) {
  struct Case {
    json value;
    size_t count;
    bool read;
  } cases[] = {
      {json::array({1, 2.5, -3}), 3, true},
      {json::array({1, 2.5, -3}), 2, false},
      {json::array({1, 2.5, -3}), 4, false},
      {json::array(), 0, true},
      {json::array({1, "2", 3}), 3, false},
      {json::array({1, 2, 1e300}), 3, false},  // a bad last element leaves the first ones unwritten
      {json::array({1, kNaN, 3}), 3, false},
      {json::array({1, nullptr, 3}), 3, false},
      {json::array({json::array({1}), 2, 3}), 3, false},
      {json::object({{"x", 1}, {"y", 2}, {"z", 3}}), 3, false},
      {1.0, 1, false},
      {nullptr, 0, false},
  };
  for (const auto& c : cases) {
    float out[4] = {-9, -9, -9, -9};
    EXPECT_EQ(ReadFloats(c.value, out, c.count), c.read) << c.value.dump() << " as " << c.count;
    for (size_t i = 0; i < 4; ++i) {
      // The index is evaluated only for readable rows and positions below count, because indexing
      // a const non-array throws and indexing past the end is undefined.
      const float want = c.read && i < c.count ? c.value[i].get<float>() : -9.0f;
      EXPECT_EQ(out[i], want) << c.value.dump() << " as " << c.count << " at " << i;
    }
  }
}

TEST(JsonValues, KeyedReadsFallBackOnMissingKeysWrongKindsAndNonObjects) {
  // A braced list whose entries are all pairs led by a string becomes an object; {0.5, 1} starts
  // with a number and stays an array.
  const json doc = {{"f", 2.5},           {"huge", 1e300},           {"i", 12},        {"neg", -3},
                    {"b", true},          {"s", "고양이"},           {"v2", {0.5, 1}}, {"v3", {1, 2, 3}},
                    {"v4", {1, 2, 3, 4}}, {"v4bad", {1, 2, "3", 4}}, {"null", nullptr}};
  // The array and the number carry the same 2.5 that doc holds under f, so a reader that looked
  // past the kind would not return the fallback.
  const json notObjects[] = {json::array({2.5}), json(2.5), json("f"), json()};

  struct FloatCase {
    const char* key;
    float want;
  } floats[] = {{"f", 2.5f},  {"i", 12.0f},    {"huge", -1.0f}, {"b", -1.0f},
                {"s", -1.0f}, {"null", -1.0f}, {"none", -1.0f}};
  for (const auto& c : floats) EXPECT_EQ(FloatAt(doc, c.key, -1.0f), c.want) << c.key;

  struct IntCase {
    const char* key;
    // Out of bounds means the fallback here too: 12 in [0, 11] gives 77, not 11.
    int lo, hi, want;
  } ints[] = {{"i", INT_MIN, INT_MAX, 12},
              {"f", INT_MIN, INT_MAX, 2},
              {"neg", INT_MIN, INT_MAX, -3},
              {"neg", 0, INT_MAX, 77},
              {"i", 0, 11, 77},
              {"huge", INT_MIN, INT_MAX, 77},
              {"s", INT_MIN, INT_MAX, 77},
              {"none", INT_MIN, INT_MAX, 77}};
  for (const auto& c : ints) EXPECT_EQ(IntAt(doc, c.key, 77, c.lo, c.hi), c.want) << c.key;
  EXPECT_EQ(IntAt(doc, "i", 77), 12);  // default bounds

  EXPECT_TRUE(BoolAt(doc, "b", false));
  // Trying both fallbacks shows that 12 is neither true nor false to the reader.
  for (const char* key : {"i", "s", "null", "none"}) {
    EXPECT_FALSE(BoolAt(doc, key, false)) << key;
    EXPECT_TRUE(BoolAt(doc, key, true)) << key;
  }

  EXPECT_EQ(StringAt(doc, "s"), "고양이");
  EXPECT_EQ(StringAt(doc, "none"), "");
  for (const char* key : {"f", "b", "null", "v2", "none"}) EXPECT_EQ(StringAt(doc, key, "x"), "x") << key;

  EXPECT_EQ(Vector2At(doc, "v2", {9, 9}), Vector2(0.5f, 1));
  EXPECT_EQ(Vector4At(doc, "v4", {9, 9, 9, 9}), Vector4(1, 2, 3, 4));
  // v3 and v4 start with two good numbers, yet a longer array is not cut down to fit.
  for (const char* key : {"v3", "v4", "f", "none"})
    EXPECT_EQ(Vector2At(doc, key, {9, 9}), Vector2(9, 9)) << key;
  // In v4bad one string spoils the whole vector; the three good numbers are not mixed with the
  // fallback.
  for (const char* key : {"v2", "v3", "v4bad", "s", "none"})
    EXPECT_EQ(Vector4At(doc, key, {9, 9, 9, 9}), Vector4(9, 9, 9, 9)) << key;

  for (const json& other : notObjects) {
    EXPECT_EQ(FloatAt(other, "f", -1.0f), -1.0f) << other.dump();
    EXPECT_EQ(IntAt(other, "f", 77), 77) << other.dump();
    EXPECT_TRUE(BoolAt(other, "f", true)) << other.dump();
    EXPECT_EQ(StringAt(other, "f", "x"), "x") << other.dump();
    EXPECT_EQ(Vector2At(other, "f", {9, 9}), Vector2(9, 9)) << other.dump();
    EXPECT_EQ(Vector4At(other, "f", {9, 9, 9, 9}), Vector4(9, 9, 9, 9)) << other.dump();
  }
}

}  // namespace
}  // namespace engine
