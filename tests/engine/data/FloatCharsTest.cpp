// The portable number conversions the web build uses agree with std::from_chars / std::to_chars.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/FloatChars.h"

namespace {

// Each text goes through both parsers, which must agree on the error code, on how far they read
// and, where it can be compared, on the value.
TEST(FloatCharsTest, ReadingAgreesWithFromChars) {
  const char* cases[] = {"0",
                         "-0",
                         "1.5",
                         "-2.25e-3",
                         "1e308",
                         "1e309",
                         "1e-400",
                         "3.14abc",
                         "inf",
                         "-nan",
                         "+1",
                         " 1",
                         "0x10",
                         "-0x1p3",
                         "",
                         ".5",
                         "5.",
                         "e5",
                         "-",
                         "12345678901234567890",
                         "2.2250738585072014e-308"};
  for (const char* text : cases) {
    std::string s = text;
    // No case parses to -7, so a success reported without storing a value shows up as a mismatch.
    double expected = -7, actual = -7;
    auto want = std::from_chars(s.data(), s.data() + s.size(), expected);
    auto got = lumen::portableFloatFromChars(s.data(), s.data() + s.size(), actual);
    EXPECT_EQ(got.ec, want.ec) << "\"" << text << "\"";
    // The end offset pins partial reads: "3.14abc" must stop at 4, and "0x10" at 1, since only its
    // zero is taken.
    EXPECT_EQ(got.ptr - s.data(), want.ptr - s.data()) << "\"" << text << "\"";
    // A failed parse such as "1e309" has no value to compare, and NaN never equals itself, so
    // these cases rest on the code and offset alone.
    if (want.ec == std::errc() && !std::isnan(expected)) {
      EXPECT_EQ(actual, expected) << "\"" << text << "\"";
    }
  }
}

TEST(FloatCharsTest, WritingIsShortestAndReadsBack) {
  const double doubles[] = {0.0,  0.1,        1.0 / 3, -2.5,
                            1e21, 123456.789, 5e-324,  std::numeric_limits<double>::max()};
  for (double value : doubles) {
    char want[64], got[64];
    auto w = std::to_chars(want, want + sizeof want, value);
    auto g = lumen::portableFloatToChars(got, got + sizeof got, value);
    ASSERT_EQ(g.ec, std::errc());
    // The buffer starts uninitialised, so the text is cut at g.ptr to give strtod a terminated
    // string.
    double back = std::strtod(std::string(got, g.ptr).c_str(), nullptr);
    EXPECT_EQ(back, value) << std::string(got, g.ptr);
    // Same number of significant digits as the shortest form (the notation may differ).
    auto digits = [](const char* b, const char* e) {
      std::string s(b, e);
      // Exponent digits are not significant: "1e+21" is cut to "1" and counts 1.
      s = s.substr(0, s.find_first_of("eE"));
      int n = 0;
      bool leading = true;
      for (char c : s)
        if (c >= '0' && c <= '9') {
          // Zeros before the first nonzero digit are skipped, so "0.1" counts 1 and "0" counts 0.
          if (c != '0') leading = false;
          if (!leading) ++n;
        }
      return n;
    };
    EXPECT_LE(digits(got, g.ptr), digits(want, w.ptr))
        << std::string(got, g.ptr) << " vs " << std::string(want, w.ptr);
  }
  const float floats[] = {0.1f, 3.4028235e38f, 1.17549435e-38f, -7.25f};
  for (float value : floats) {
    char got[64];
    auto g = lumen::portableFloatToChars(got, got + sizeof got, value);
    ASSERT_EQ(g.ec, std::errc());
    // Narrowing comes first because the double nearest 0.1 differs from 0.1f widened to double.
    EXPECT_EQ(static_cast<float>(std::strtod(std::string(got, g.ptr).c_str(), nullptr)), value);
  }
  char tiny[3];
  // Even ".125" needs four characters, so three cannot hold the value.
  EXPECT_EQ(lumen::portableFloatToChars(tiny, tiny + sizeof tiny, 0.125).ec, std::errc::value_too_large);
}

}  // namespace
