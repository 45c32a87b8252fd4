/*
 * Tests the number texts, rounding, padding and parsing of Numbers.h against tables of cases. Each
 * loop streams the case's expected text or input after the check, so a failing line names its
 * case.
 */
#include "common/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "common/Bytes.h"

namespace vorn {
namespace {

// Reads four 0xFF bytes through GetF32; the tables below expect the result to print as NaN ("NAN"
// in general format, "" in the settings format).
double ErasedFloat() {
  const uint8_t erased[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  return GetF32(erased);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct TextCase {
  double v;
  const char* text;
};

TEST(Numbers, FloatToStrGeneralFormat) {
  const TextCase cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.00001, "1E-5"},
      {0.0001, "0.0001"},
      {0.000001, "1E-6"},
      {-2.5e-7, "-2.5E-7"},
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {0.125, "0.125"},
      {100, "100"},
      {25000000, "25000000"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {999999999999999, "999999999999999"},
      {999999999999999.9, "1E15"},  // rounds to 16 integer digits
      {1e15, "1E15"},
      {123456789012345678.0, "1.23456789012346E17"},
      {1.5e20, "1.5E20"},
      {-1.5e-20, "-1.5E-20"},
      {static_cast<double>(273.15f), "273.149993896484"},  // device floats widen
      {static_cast<double>(0.1f), "0.100000001490116"},
      {kNaN, "NAN"},
      {ErasedFloat(), "NAN"},
      {kInf, "INF"},
      {-kInf, "-INF"},
  };
  // The streamed text tells which of the many cases failed.
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.v), c.text) << c.text;
  }
}

TEST(Numbers, FloatToStrGRoundsTheDecimalDigitsHalfUp) {
  struct Case {
    double v;
    int precision;
    const char* text;
  };
  // Halves are decided on the decimal text: 2.5 at one digit is "3", but 0.35 is stored below its
  // half and gives "0.3".
  const Case cases[] = {
      {2.5, 1, "3"},
      {-2.5, 1, "-3"},
      {0.125, 2, "0.13"},
      {0.35, 1, "0.3"},  // 0.34999999999999997 in binary
      {9.96, 2, "10"},
      {99999.5, 5, "1E5"},
      {1234.5678, 6, "1234.57"},
      {0.000123456, 3, "0.000123"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStrG(c.v, c.precision), c.text) << c.text;
  }
}

TEST(Numbers, SettingsReportFormat) {
  // Seven significant digits with three-digit exponents; 12345678 has eight integer digits and
  // goes to "1.234568E007", and 9999999.6 rounds up to eight digits and becomes "1E007".
  const TextCase cases[] = {
      {0.0, "0"},
      {0.00001, "1E-005"},
      {0.0001, "0.0001"},
      {25000000, "2.5E007"},
      {1234567, "1234567"},
      {12345678, "1.234568E007"},
      {9999999.6, "1E007"},
      {1.23456789, "1.234568"},
      {-2.5e-7, "-2.5E-007"},
      {1e100, "1E100"},
      {1e-100, "1E-100"},
      {1e-300, "1E-300"},
      {static_cast<double>(273.15f), "273.15"},
      {static_cast<double>(0.1f), "0.1"},
      {-101.325, "-101.325"},
      {kNaN, ""},
      {ErasedFloat(), ""},
      {kInf, ""},
  };
  // Non-finite values must give the empty text here, not "NAN".
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStrSettings(c.v), c.text) << c.text;
  }
}

TEST(Numbers, FixedAndWidth) {
  struct Case {
    double v;
    int decimals;
    const char* text;
  };
  // In the `decimals` table a negative value whose text rounds to zero loses its minus sign.
  const Case cases[] = {
      {0.125, 2, "0.13"},  // exact half: away from zero on the decimal text
      {-0.125, 2, "-0.13"},
      {2.675, 2, "2.67"},  // 2.67499999999999982 in binary
      {-1.005, 2, "-1.00"},
      {0.5, 0, "1"},
      {2.5, 0, "3"},
      {-0.001, 2, "0.00"},  // no "-0.00"
      {-0.0, 3, "0.000"},
      {1e-7, 5, "0.00000"},
      {0.000005, 5, "0.00001"},
      {123.456, 5, "123.45600"},
      {99.995, 2, "100.00"},  // 99.99500000000000455 in binary
      {9.9999996, 6, "10.000000"},
      {25000000, 0, "25000000"},
      {1e20, 2, "100000000000000000000.00"},
      {0.1, 20, "0.10000000000000000600"},  // 18 significant digits, then zeros
      {kNaN, 2, "NAN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFixed(c.v, c.decimals), c.text) << c.text;
  }
  // The width only pads: 12345.678 at one decimal needs 7 characters and stays whole at width 3.
  EXPECT_EQ(FormatWidth(3.14159, 10, 2), "      3.14");
  EXPECT_EQ(FormatWidth(-3.14159, 6, 3), "-3.142");
  EXPECT_EQ(FormatWidth(12345.678, 3, 1), "12345.7");
  EXPECT_EQ(FormatWidth(0, 5, 0), "    0");
}

TEST(Numbers, PaddingCountsCharactersNotBytes) {
  // "Ошибка" is 6 characters but 12 bytes; width 8 adds two spaces, so padding counts code points.
  EXPECT_EQ(PadLeft("Ошибка", 8), "  Ошибка");
  EXPECT_EQ(PadRight("Нет", 5), "Нет  ");
  EXPECT_EQ(PadLeft("abcdef", 3), "abcdef");
  EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
  EXPECT_EQ(PadLeft("", 2), "  ");
  EXPECT_EQ(PadLeft("7", 7), "      7");
}

TEST(Numbers, RoundingHalvesToEven) {
  // Exact halves go to the even neighbour, and values just off the half (2.4999999, 2.5000001)
  // round normally.
  const double halves[][2] = {{0.5, 0},   {1.5, 2},   {2.5, 2},       {3.5, 4},      {-0.5, -0.0},
                              {-1.5, -2}, {-2.5, -2}, {2.4999999, 2}, {2.5000001, 3}};
  for (const auto& h : halves) EXPECT_EQ(RoundHalfEven(h[0]), h[1]) << h[0];

  struct Case {
    double v;
    int decimals;
    double result;
  };
  // Halves to even after scaling: 0.125 gives 0.12 but 0.375 gives 0.38; with -2 decimals 1250 is
  // 12.5 hundreds and goes to 1200, 1350 goes to 1400.
  const Case cases[] = {
      {0.125, 2, 0.12},
      {0.375, 2, 0.38},
      {-0.125, 2, -0.12},
      {2.675, 2, 2.67},
      {1.005, 2, 1.0},
      // 0.00005 is a hair above the half in binary. Scaled in extended
      // precision it stays above and rounds up; a double product would be
      // exactly 0.5 and go down to 0.
      {0.00005, 4, 0.0001},
      {12.5, 0, 12},
      {13.5, 0, 14},
      {1250, -2, 1200},
      {1350, -2, 1400},
      {273.15, 1, 273.1},  // 273.14999999999998 in binary: below the half
      {static_cast<double>(273.15f), 2, 273.15},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundDecimals(c.v, c.decimals), c.result) << c.v << " to " << c.decimals;
  }
  // NaN passes through rounding.
  EXPECT_TRUE(std::isnan(RoundDecimals(kNaN, 2)));

  // Here the `decimals` field holds the significant digit count; 123456.5 goes to the even 123456,
  // 123457.5 to 123458.
  const Case significant[] = {
      {123456.5, 6, 123456},
      {123457.5, 6, 123458},
      {0.0012345678, 3, 0.00123},
      {-987654321, 2, -990000000},
      {9.99999, 3, 10.0},
      {0, 5, 0},
      {100, 1, 100},
      {1.5, 1, 2},
  };
  for (const auto& c : significant) {
    EXPECT_EQ(RoundSignificant(c.v, c.decimals), c.result) << c.v << " to " << c.decimals;
  }
}

TEST(Numbers, ParseNumbers) {
  struct Case {
    const char* text;
    bool ok;
    double v;
  };
  // Each float text either parses to the value or fails.
  const Case floats[] = {
      {"1.5", true, 1.5},       {" -2.5E-3 ", true, -0.0025},
      {"+7", true, 7},          {".5", true, 0.5},
      {"5.", true, 5},          {"1E-005", true, 1e-5},
      {"2.5E007", true, 2.5e7}, {"1e400", false, 0},
      {"NAN", false, 0},        {"inf", false, 0},
      {"-INF", false, 0},       {"1,5", false, 0},
      {"", false, 0},           {"-", false, 0},
      {"0x10", false, 0},       {"1.5E", false, 0},
      {"1 2", false, 0},        {"--1", false, 0},
      {"+-1", false, 0},        {"*****", false, 0},
  };
  for (const auto& c : floats) {
    // The sentinel -123 shows whether a failing parse wrote to the output.
    double v = -123;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.v) << c.text;
    } else {
      EXPECT_EQ(v, -123) << "output touched on failure: " << c.text;
    }
  }
  // Every settings text reads back as the rounded value.
  for (double v : {0.00001, 25000000.0, 1.23456789, -2.5e-7}) {
    // Each settings text must read back as the value rounded to 7 significant digits, e.g.
    // 1.23456789 is printed "1.234568" and reads back as 1.234568.
    double back = 0;
    ASSERT_TRUE(TryStrToFloat(FloatToStrSettings(v), back)) << v;
    EXPECT_DOUBLE_EQ(back, RoundSignificant(v, 7));
  }

  struct IntCase {
    const char* text;
    bool ok;
    long long v;
  };
  // "9223372036854775808" is one above the largest long long and must fail.
  const IntCase ints[] = {
      {"42", true, 42},
      {" -7 ", true, -7},
      {"+3", true, 3},
      {"9223372036854775807", true, 9223372036854775807LL},
      {"9223372036854775808", false, 0},
      {"1.0", false, 0},
      {"", false, 0},
      {"+-1", false, 0},
      {"0x1", false, 0},
      {"12a", false, 0},
  };
  for (const auto& c : ints) {
    long long v = -123;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    // On failure the sentinel must still be there.
    EXPECT_EQ(v, c.ok ? c.v : -123) << c.text;
  }
}

}  // namespace
}  // namespace vorn
