/*
 * Checks pl::parseNumber by comparing accepted text with its value, and by running refused text
 * through a helper that turns the thrown pl::NumberError into its message. The whole message is
 * compared, so the caller's label, the quoted input and the wording of the range are all fixed
 * here. Both bounds are accepted values unless the fifth argument is false, which shuts out the
 * lower one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/ParseNumber.h"

namespace {

// An empty result means the text was accepted; an exception of another type is not caught here and
// fails the test.
std::string refusal(const std::function<void()>& parse) {
  try {
    parse();
  } catch (const pl::NumberError& e) { return e.what(); }
  return "";
}

TEST(ParseNumber, IntegersAreReadWholeExactlyAndInRange) {
  // This is 2^53: 9007199254740992 passes and 9007199254740993 is refused, a pair that a double
  // could not tell apart.
  constexpr std::uint64_t kMax = 1ull << 53;
  EXPECT_EQ(pl::parseNumber<std::uint64_t>("0", "--n", 0, kMax), 0u);
  EXPECT_EQ(pl::parseNumber<std::uint64_t>("9007199254740992", "--n", 0, kMax), kMax);
  EXPECT_EQ(pl::parseNumber<int>("-67108864", "--c", -(1 << 26), 1 << 26), -(1 << 26));
  for (const char* text : {"", " 1", "1 ", "+1", "01", "1e3", "1.0", "0x10", "ten", "9007199254740993",
                           "18446744073709551615", "18446744073709551616", "-1", "-0x1"}) {
    const std::string why = refusal([&] { pl::parseNumber<std::uint64_t>(text, "option --frames", 0, kMax); });
    EXPECT_EQ(why, "option --frames: \"" + std::string(text) + "\" is not a whole number from 0 to 9007199254740992")
        << text;
  }
  EXPECT_NE(refusal([] {
              pl::parseNumber<int>("2147483648", "--c", std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max());
            }),
            "")
      << "past the type is refused, not wrapped";
}

TEST(ParseNumber, RealsAreTakenAfterTheirConversion) {
  EXPECT_FLOAT_EQ(pl::parseNumber<float>("0.05", "--dt", 0.0f, 10.0f, false), 0.05f);
  EXPECT_FLOAT_EQ(pl::parseNumber<float>("1e-3", "--dt", 0.0f, 10.0f, false), 0.001f);
  EXPECT_FLOAT_EQ(pl::parseNumber<float>(".5", "--dt", 0.0f, 10.0f, false), 0.5f);
  EXPECT_FLOAT_EQ(pl::parseNumber<float>("10", "--dt", 0.0f, 10.0f, false), 10.0f);
  // 1e-40 lies below the smallest normal float, about 1.18e-38, but is still not zero.
  EXPECT_GT(pl::parseNumber<float>("1e-40", "--dt", 0.0f, 10.0f, false), 0.0f) << "a subnormal float is above 0";
  // 1e-46 is above 0 as a double and 0 as a float; 1e39 is infinite as a float.
  for (const char* text : {"1e-46", "0", "-0.0", "-1", "10.5", "1e39", "1e999", "inf", "nan", "0x1p-3", " 1", "1,5",
                           "1e", ".", "-", "1.0f", ""}) {
    const std::string why = refusal([&] { pl::parseNumber<float>(text, "option --dt", 0.0f, 10.0f, false); });
    EXPECT_EQ(why, "option --dt: \"" + std::string(text) + "\" is not a number above 0 and at most 10") << text;
  }
  EXPECT_DOUBLE_EQ(pl::parseNumber<double>("1e-46", "--x", 0.0, 1.0, false), 1e-46) << "as a double it is above 0";
}

}  // namespace
