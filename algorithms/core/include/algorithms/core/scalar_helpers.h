#pragma once
// Small scalar routines of the image library's numeric base.

#include <cstdint>

// Exchanges the two values.
void swap_ints(int &a, int &b);

// The first value when it is smaller, else the second.
double min_double(double a, double b);

// True unless both values are strictly positive or both strictly negative, so
// a zero (or a NaN) gives true.
bool signs_differ(double a, double b);

// 0 for n < 0, 1 for n = 0, 2^n for n up to 31, and 1000000 above 31, where
// 2^n no longer fits the 32-bit result.
std::uint32_t power_of_two_capped(int n);

// Base-2 logarithms: 0 for x <= 0, else ln x / ln 2. The single-precision form
// takes the single-precision logarithm and divides it by the double-precision
// ln 2, rounding the quotient to single precision.
double log2_double(double x);
float log2_float(float x);
