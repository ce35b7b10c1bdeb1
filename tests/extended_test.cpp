// Extended precision in integers against the x87 itself (long double on x86-64), and the sine
// and cosine of rational multiples of pi against their exact values.
#include "pc/extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

namespace {

using pc::Extended;

constexpr bool kLongDoubleIsX87 = std::numeric_limits<long double>::digits == 64;

#define REQUIRE_X87() \
  if (!kLongDoubleIsX87) GTEST_SKIP() << "long double is not the x87's format here"

// An Extended from a long double (x87 only): the 64-bit significand in two exact halves, then
// scaled by powers of two, which are exact.
Extended FromLongDouble(long double v) {
  if (v == 0) return Extended{};
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(v), &exponent);  // [0.5, 1)
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const Extended high = Extended::FromInteger(static_cast<std::int64_t>(significand >> 32));
  const Extended low = Extended::FromInteger(static_cast<std::int64_t>(significand & 0xFFFFFFFF));
  Extended e = high * Extended::FromFloat(0x1p32f) + low;
  for (int shift = exponent - 64; shift != 0;) {
    const int step = std::clamp(shift, -100, 100);
    e = e * Extended::FromFloat(std::ldexp(1.0f, step));
    shift -= step;
  }
  return v < 0 ? -e : e;
}

bool Same(const Extended& a, const Extended& b) {
  return (a - b).IsZero() && a.IsNegative() == b.IsNegative();
}

// Operands with every kind of rounding: integers, floats, quotients with long expansions, values
// a hair off powers of two and halves.
std::vector<long double> Operands() {
  std::vector<long double> v = {1,     2,
                                3,     7,
                                10,    127,
                                182,   0.5L,
                                1.5L,  1.4L,
                                18.2L, 1e-20L,
                                3e9L,  std::numbers::pi_v<long double>,
                                65535, 4294967296.0L};
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 60; ++i) {
    const long double a = static_cast<long double>(static_cast<std::int64_t>(random())) /
                          static_cast<long double>((random() >> 20) | 1);
    v.push_back(a);
    v.push_back(std::ldexp(1.0L, static_cast<int>(random() % 80) - 40) *
                (1 + std::ldexp(static_cast<long double>(random() % 7), -63)));
  }
  return v;
}

TEST(Extended, ArithmeticRoundsAsTheX87Does) {
  REQUIRE_X87();
  const std::vector<long double> operands = Operands();
  for (const long double a : operands) {
    for (const long double b : operands) {
      SCOPED_TRACE(testing::Message() << a << " and " << b);
      const Extended ea = FromLongDouble(a), eb = FromLongDouble(b);
      ASSERT_TRUE(Same(ea + eb, FromLongDouble(a + b)));
      ASSERT_TRUE(Same(ea - eb, FromLongDouble(a - b)));
      ASSERT_TRUE(Same(ea * eb, FromLongDouble(a * b)));
      ASSERT_TRUE(Same(ea / eb, FromLongDouble(a / b)));
    }
    SCOPED_TRACE(testing::Message() << a);
    const Extended e = FromLongDouble(a);
    EXPECT_TRUE(Same(Sqrt(Abs(e)), FromLongDouble(std::sqrt(std::fabs(a)))));
    const float f = e.ToFloat(), g = static_cast<float>(a);
    EXPECT_EQ(std::memcmp(&f, &g, sizeof f), 0);
    if (std::fabs(a) < 1e18L) {
      EXPECT_EQ(e.Nearest(), static_cast<std::int64_t>(std::nearbyint(a)));
    }
  }
}

// The ties of each rounding: the exact half goes to the even neighbour.
TEST(Extended, HalvesGoToEven) {
  const Extended one = Extended::FromInteger(1), two = Extended::FromInteger(2);
  struct Case {
    std::int64_t numerator, denominator, nearest;
  };
  constexpr Case kCases[] = {{1, 2, 0}, {3, 2, 2},   {5, 2, 2},     {-1, 2, 0}, {-3, 2, -2},
                             {7, 2, 4}, {25, 2, 12}, {-25, 2, -12}, {1, 3, 0},  {2, 3, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator);
    EXPECT_EQ((Extended::FromInteger(c.numerator) / Extended::FromInteger(c.denominator)).Nearest(),
              c.nearest);
  }
  // 1 + 2^-64 lies halfway between 1 and 1 + 2^-63: it rounds to 1; 1 + 3 * 2^-64 to 1 + 2^-62.
  Extended tiny = one;
  for (int i = 0; i < 64; ++i) tiny = tiny / two;
  EXPECT_TRUE(Same(one + tiny, one));
  const Extended up = one + tiny + tiny + tiny;  // (1 + 0) + 2^-64 ... each step rounds
  EXPECT_TRUE(Same(up, one));
  EXPECT_TRUE(Same(one + (tiny + tiny + tiny), one + tiny * Extended::FromInteger(4)));
}

// Signed zeros as IEEE arithmetic has them: -0 only from -0 + -0, from products of opposite
// signs, and x - x is +0. (A matrix entry of -0 is stored as -0.)
TEST(Extended, SignedZeros) {
  const Extended zero, minusZero = -zero, one = Extended::FromInteger(1);
  EXPECT_TRUE((minusZero + minusZero).IsZero());
  EXPECT_TRUE(std::signbit((minusZero + minusZero).ToFloat()));
  EXPECT_FALSE(std::signbit((minusZero + zero).ToFloat()));
  EXPECT_FALSE(std::signbit((one - one).ToFloat()));
  EXPECT_TRUE(std::signbit((minusZero * one).ToFloat()));
  EXPECT_TRUE(std::signbit((zero * -one).ToFloat()));
  EXPECT_FALSE(std::signbit((minusZero * -one).ToFloat()));
}

TEST(Extended, FloatsComeOutRoundedSubnormalsIncluded) {
  struct Case {
    float value;
  };
  const Case kCases[] = {{1.0f},    {-0.75f},     {3.1415927f},
                         {1e-39f},  {-1.4e-45f},  {std::numeric_limits<float>::min()},
                         {3.4e38f}, {16777217.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    const float back = Extended::FromFloat(c.value).ToFloat();
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0);
  }
  // Halfway between two floats of 24 bits: to the even one.
  const Extended half = Extended::FromInteger(16777217);  // 2^24 + 1
  EXPECT_EQ(half.ToFloat(), 16777216.0f);
  EXPECT_EQ(Extended::FromInteger(16777219).ToFloat(), 16777220.0f);
  // The smallest subnormal's half rounds to 0, a little more than half to the subnormal.
  Extended smallest = Extended::FromFloat(std::numeric_limits<float>::denorm_min());
  EXPECT_EQ((smallest / Extended::FromInteger(2)).ToFloat(), 0.0f);
  EXPECT_EQ((smallest * Extended::FromInteger(3) / Extended::FromInteger(4)).ToFloat(),
            std::numeric_limits<float>::denorm_min());
}

TEST(Extended, SquareRootsOfIntegersAsLargeAsCrossProductsGet) {
  REQUIRE_X87();
  std::mt19937_64 random(7);
  std::vector<std::int64_t> values = {0,
                                      1,
                                      2,
                                      3,
                                      4,
                                      15,
                                      16,
                                      17,
                                      2147395600,
                                      4611686014132420609,
                                      std::numeric_limits<std::int64_t>::max()};
  for (int i = 0; i < 20000; ++i) {
    // Just below and above the squares of halves, where an extended root can round onto .5.
    const std::uint64_t q = (random() >> 33) | (std::uint64_t{1} << 30);
    values.push_back(static_cast<std::int64_t>(q * q + q));
    values.push_back(static_cast<std::int64_t>(q * q + q + 1));
    values.push_back(static_cast<std::int64_t>(random() >> 1));
  }
  for (const std::int64_t s : values) {
    SCOPED_TRACE(s);
    const long double root = std::sqrt(static_cast<long double>(s));
    ASSERT_TRUE(Same(Sqrt(Extended::FromInteger(s)), FromLongDouble(root)));
    ASSERT_EQ(Sqrt(Extended::FromInteger(s)).Nearest(),
              static_cast<std::int64_t>(std::nearbyint(root)));
  }
}

// Every angle of a table: the exact rational values come out exact, the others within an
// ulp or two of the correctly rounded sine.
TEST(SinPi, ExactWhereRationalAndPeriodicInWholeNumbers) {
  struct Case {
    std::int64_t p, q;
    double sine, cosine;
  };
  constexpr Case kCases[] = {{0, 1, 0, 1},
                             {1, 2, 1, 0},
                             {1, 1, 0, -1},
                             {3, 2, -1, 0},
                             {1, 6, 0.5, 0.8660254037844386},
                             {5, 6, 0.5, -0.8660254037844386},
                             {7, 6, -0.5, -0.8660254037844386},
                             {1, 3, 0.8660254037844386, 0.5},
                             {2, 3, 0.8660254037844386, -0.5},
                             {-1, 2, -1, 0},
                             {512, 512, 0, -1},
                             {-2147483648LL, 512, 0, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.p << "/" << c.q);
    EXPECT_NEAR(pc::SinPi(c.p, c.q), c.sine, 2e-16);
    EXPECT_NEAR(pc::CosPi(c.p, c.q), c.cosine, 2e-16);
    if (c.sine == std::round(c.sine * 2) / 2) {
      EXPECT_EQ(pc::SinPi(c.p, c.q), c.sine);
    }
    if (c.cosine == std::round(c.cosine * 2) / 2) {
      EXPECT_EQ(pc::CosPi(c.p, c.q), c.cosine);
    }
  }
  for (std::int64_t p = -5000; p < 5000; ++p) {
    const long double angle = static_cast<long double>(p) * std::numbers::pi_v<long double> / 512;
    ASSERT_NEAR(pc::CosPi(p, 512), std::cos(angle), 3e-16) << p;
    ASSERT_NEAR(pc::SinPi(p, 512), std::sin(angle), 3e-16) << p;
    ASSERT_EQ(pc::CosPi(p, 512), pc::CosPi(p + 1024 * 1000003, 512)) << p;
  }
}

}  // namespace
