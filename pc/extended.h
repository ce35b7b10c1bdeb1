// The PC's floating point as the programs use it, computed the same way in every build.
//
// The programs compute their tables and matrices in extended precision: the x87's 80-bit
// format, a 64-bit significand rounded to nearest with halves to even after every operation. On
// x86-64 that is what `long double` is; in the browser build `long double` is a 128-bit software
// type that rounds elsewhere, so the same expression can end up one unit apart. Two tools make
// both builds compute the same bits:
//
//  - `Extended`: the x87's arithmetic (+, -, *, /, square root, conversions) in integers. Each
//    operation gives exactly what the x87 gives for normal numbers in its default rounding
//    mode; the programs' values stay far inside the format's range, so neither overflow nor
//    underflow is modelled.
//  - `SinPi`, `CosPi`: sine and cosine of p/q turns of a half circle (the angle p*pi/q), with p
//    reduced modulo 2q in integers first and the value exact where it is rational (0, +-1/2,
//    +-1). A program that rounds such a value to an integer or a float gets the correctly
//    rounded result of the exact angle, which equals the extended-precision one wherever the
//    exact value is not within about 1e-9 of a rounding boundary (the tests hold each table
//    against long double over its whole domain).
#pragma once

#include <cstdint>

namespace pc {

class Extended {
 public:
  constexpr Extended() = default;  // +0

  static Extended FromInteger(std::int64_t value);  // exact
  static Extended FromFloat(float value);           // exact; finite values only

  friend Extended operator+(const Extended& a, const Extended& b);
  friend Extended operator-(const Extended& a, const Extended& b);
  friend Extended operator*(const Extended& a, const Extended& b);
  friend Extended operator/(const Extended& a, const Extended& b);  // b must not be 0
  Extended operator-() const;
  friend Extended Sqrt(const Extended& a);  // a must not be negative
  friend Extended Abs(const Extended& a);

  bool IsNegative() const { return negative_ && significand_ != 0; }
  bool IsZero() const { return significand_ == 0; }

  // Rounded to single precision, nearest with halves to even (subnormal results included).
  float ToFloat() const;
  // Rounded to an integer, nearest with halves to even (what nearbyint does in the default
  // rounding mode). The value must fit 63 bits.
  std::int64_t Nearest() const;

 private:
  // value = (-1)^negative * significand * 2^exponent; a nonzero significand has its top bit set.
  bool negative_ = false;
  std::int32_t exponent_ = 0;
  std::uint64_t significand_ = 0;

  struct Access;  // extended.cpp's rounding of wide results
  friend struct Access;
};

// sin(p * pi / q) and cos(p * pi / q) in double precision, q > 0.
double SinPi(std::int64_t p, std::int64_t q);
double CosPi(std::int64_t p, std::int64_t q);

}  // namespace pc
