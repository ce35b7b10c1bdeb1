// Extended precision in integers, and the sine and cosine of rational multiples of pi; see
// extended.h.
#include "pc/extended.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <numbers>

namespace pc {
namespace {

__extension__ typedef unsigned __int128 U128;

int BitLength(U128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  return high != 0 ? 128 - std::countl_zero(high)
                   : 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// floor(sqrt(n)) for n below 2^128.
std::uint64_t IntegerSqrt(U128 n) {
  if (n == 0) return 0;
  // Newton's iteration from above: x := (x + n / x) / 2 falls to floor(sqrt(n)) and stops there.
  U128 x = U128{1} << ((BitLength(n) + 1) / 2);
  for (;;) {
    const U128 next = (x + n / x) / 2;
    if (next >= x) return static_cast<std::uint64_t>(x);
    x = next;
  }
}

// Drops `shift` low bits of m, rounding to nearest with halves to even.
U128 RoundOff(U128 m, int shift) {
  if (shift <= 0) return m;
  const U128 kept = m >> shift;
  const U128 rest = m & ((U128{1} << shift) - 1);
  const U128 half = U128{1} << (shift - 1);
  return rest > half || (rest == half && (kept & 1) != 0) ? kept + 1 : kept;
}

}  // namespace

struct Extended::Access {
  static Extended Rounded(bool negative, std::int32_t exponent, U128 magnitude);
  static Extended Sum(const Extended& a, const Extended& b, bool subtract);
  static Extended Product(const Extended& a, const Extended& b);
  static Extended Quotient(const Extended& a, const Extended& b);
  static Extended Root(const Extended& a);
};

// magnitude * 2^exponent rounded to 64 bits.
Extended Extended::Access::Rounded(bool negative, std::int32_t exponent, U128 magnitude) {
  Extended r;
  if (magnitude == 0) return r;  // an exact zero is +0, as x - x is in the default mode
  const int length = BitLength(magnitude);
  if (length <= 64) {
    r.significand_ = static_cast<std::uint64_t>(magnitude << (64 - length));
    r.exponent_ = exponent - (64 - length);
  } else {
    U128 kept = RoundOff(magnitude, length - 64);
    int shift = length - 64;
    if (kept >> 64 != 0) {  // rounded up to the next power of two
      kept >>= 1;
      ++shift;
    }
    r.significand_ = static_cast<std::uint64_t>(kept);
    r.exponent_ = exponent + shift;
  }
  r.negative_ = negative;
  return r;
}

Extended Extended::FromInteger(std::int64_t value) {
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return Access::Rounded(value < 0, 0, magnitude);
}

Extended Extended::FromFloat(float value) {
  assert(std::isfinite(value));
  int exponent = 0;
  const float fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
  // 24 bits of significand as an integer, exactly.
  const auto bits = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
  return Access::Rounded(std::signbit(value), exponent - 24, bits);
}

Extended Extended::operator-() const {
  Extended r = *this;
  r.negative_ = !negative_;
  return r;
}

Extended Abs(const Extended& a) {
  Extended r = a;
  r.negative_ = false;
  return r;
}

// a + b, or a - b: the exact sum, rounded once. The operand of the smaller exponent is aligned
// below the other's significand with 63 guard bits; what falls below them is kept as one
// sticky bit, which is all the rounding needs of it.
Extended Extended::Access::Sum(const Extended& a, const Extended& b, bool subtract) {
  const bool bNegative = b.negative_ != subtract;
  if (b.significand_ == 0) {
    if (a.significand_ != 0) return a;
    Extended zero;  // -0 only when both are -0
    zero.negative_ = a.negative_ && bNegative;
    return zero;
  }
  if (a.significand_ == 0) {
    Extended r = b;
    r.negative_ = bNegative;
    return r;
  }
  const bool aLarger = a.exponent_ >= b.exponent_;
  const Extended& big = aLarger ? a : b;
  const Extended& small = aLarger ? b : a;
  const bool bigNegative = aLarger ? a.negative_ : bNegative;
  const bool smallNegative = aLarger ? bNegative : a.negative_;
  const std::int64_t gap = std::int64_t{big.exponent_} - small.exponent_;
  const U128 x = U128{big.significand_} << 63;
  U128 y;
  if (gap <= 63) {
    y = U128{small.significand_} << (63 - gap);
  } else if (gap - 63 >= 64) {
    y = 1;  // sticky only
  } else {
    const int shift = static_cast<int>(gap - 63);
    y = (U128{small.significand_} >> shift) |
        ((small.significand_ & ((std::uint64_t{1} << shift) - 1)) != 0 ? 1 : 0);
  }
  const std::int32_t exponent = big.exponent_ - 63;
  if (bigNegative == smallNegative) return Rounded(bigNegative, exponent, x + y);
  if (x >= y) return Rounded(bigNegative, exponent, x - y);
  return Rounded(smallNegative, exponent, y - x);
}

Extended operator+(const Extended& a, const Extended& b) {
  return Extended::Access::Sum(a, b, false);
}

Extended operator-(const Extended& a, const Extended& b) {
  return Extended::Access::Sum(a, b, true);
}

Extended operator*(const Extended& a, const Extended& b) {
  return Extended::Access::Product(a, b);
}

Extended operator/(const Extended& a, const Extended& b) {
  return Extended::Access::Quotient(a, b);
}

Extended Sqrt(const Extended& a) {
  return Extended::Access::Root(a);
}

Extended Extended::Access::Product(const Extended& a, const Extended& b) {
  if (a.significand_ == 0 || b.significand_ == 0) {
    Extended zero;
    zero.negative_ = a.negative_ != b.negative_;
    return zero;
  }
  return Rounded(a.negative_ != b.negative_, a.exponent_ + b.exponent_,
                 U128{a.significand_} * b.significand_);
}

// The quotient of the significands to 64 bits, then rounded by comparing twice the remainder
// with the divisor (the exact half is the tie).
Extended Extended::Access::Quotient(const Extended& a, const Extended& b) {
  assert(b.significand_ != 0 && "division by zero");
  Extended r;
  r.negative_ = a.negative_ != b.negative_;
  if (a.significand_ == 0) return r;
  const int shift = a.significand_ >= b.significand_ ? 63 : 64;  // a quotient of 64 bits
  const U128 numerator = U128{a.significand_} << shift;
  U128 quotient = numerator / b.significand_;
  const U128 twiceRest = (numerator % b.significand_) << 1;
  if (twiceRest > b.significand_ || (twiceRest == b.significand_ && (quotient & 1) != 0)) {
    ++quotient;
  }
  std::int32_t exponent = a.exponent_ - b.exponent_ - shift;
  if (quotient >> 64 != 0) {
    quotient >>= 1;
    ++exponent;
  }
  r.significand_ = static_cast<std::uint64_t>(quotient);
  r.exponent_ = exponent;
  return r;
}

// sqrt(significand * 2^exponent) with an even exponent: an integer square root of 64 bits,
// rounded up when the radicand lies above (root + 1/2)^2; it never lies on it.
Extended Extended::Access::Root(const Extended& a) {
  assert(!a.IsNegative() && "square root of a negative number");
  if (a.significand_ == 0) return a;
  const int shift = (a.exponent_ & 1) != 0 ? 63 : 64;
  const U128 radicand = U128{a.significand_} << shift;
  U128 root = IntegerSqrt(radicand);
  if (radicand - root * root > root) ++root;
  Extended r;
  std::int32_t exponent = (a.exponent_ - shift) / 2;
  if (root >> 64 != 0) {
    root >>= 1;
    ++exponent;
  }
  r.significand_ = static_cast<std::uint64_t>(root);
  r.exponent_ = exponent;
  return r;
}

float Extended::ToFloat() const {
  if (significand_ == 0) return negative_ ? -0.0f : 0.0f;
  // The value's binary exponent is exponent_ + 63; single precision keeps 24 bits of a normal
  // number and bits down to 2^-149 of a subnormal one.
  const std::int64_t top = std::int64_t{exponent_} + 63;
  std::int64_t drop = 40;
  if (top < -126) drop += -126 - top;
  U128 kept = drop >= 66 ? 0 : RoundOff(U128{significand_}, static_cast<int>(drop));
  const float magnitude = std::ldexp(static_cast<float>(static_cast<std::uint32_t>(kept)),
                                     static_cast<int>(exponent_ + (drop >= 66 ? 0 : drop)));
  return negative_ ? -magnitude : magnitude;
}

std::int64_t Extended::Nearest() const {
  if (significand_ == 0) return 0;
  std::uint64_t magnitude;
  if (exponent_ >= 0) {
    assert(exponent_ + (64 - std::countl_zero(significand_)) <= 63 && "beyond 63 bits");
    magnitude = significand_ << exponent_;
  } else if (exponent_ <= -66) {
    magnitude = 0;  // below one quarter
  } else {
    magnitude = static_cast<std::uint64_t>(RoundOff(U128{significand_}, -exponent_));
  }
  const auto value = static_cast<std::int64_t>(magnitude);
  return negative_ ? -value : value;
}

namespace {

// sin(r * pi / q) for 0 <= r < 2q, exact where the value is rational: by Niven's theorem the
// sine of a rational multiple of pi is rational only at 0, +-1/2 and +-1. Elsewhere the angle is
// first folded into the first quarter turn, so the double angle is as exact as it can be.
double SinOfReduced(std::int64_t r, std::int64_t q) {
  const bool negative = r >= q;  // the lower half of the circle
  if (negative) r -= q;          // now 0 <= r < q: sin(pi - x) = sin(x)
  if (2 * r > q) r = q - r;      // now 0 <= r <= q/2
  double value;
  if (r == 0) {
    value = 0.0;
  } else if (2 * r == q) {
    value = 1.0;
  } else if (6 * r == q) {
    value = 0.5;
  } else {
    value = std::sin(static_cast<double>(r) * std::numbers::pi / static_cast<double>(q));
  }
  return negative ? -value : value;
}

std::int64_t Reduced(std::int64_t p, std::int64_t q) {
  const std::int64_t period = 2 * q;
  const std::int64_t r = p % period;
  return r < 0 ? r + period : r;
}

}  // namespace

double SinPi(std::int64_t p, std::int64_t q) {
  assert(q > 0 && q < (std::int64_t{1} << 60));
  return SinOfReduced(Reduced(p, q), q);
}

double CosPi(std::int64_t p, std::int64_t q) {
  assert(q > 0 && q < (std::int64_t{1} << 60));
  // cos(x) = sin(x + pi/2): a quarter turn is q/2, so the angle is doubled to keep it whole.
  return SinOfReduced(Reduced(2 * Reduced(p, q) + q, 2 * q), 2 * q);
}

}  // namespace pc
