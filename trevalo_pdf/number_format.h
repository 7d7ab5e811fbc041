#pragma once
// Locale-independent number formatting for the report.

#include <string>

namespace lumivex {

/// Fixed point with exactly two decimals: 0.5 -> "0.50".
std::string format_fixed2(double value);

/// The shortest decimal form that reads back as the same double, with ".0"
/// after a whole number and the exponent form below 1e-4 or from 1e16 on:
/// 0.05 -> "0.05", 0 -> "0.0", 1e-05 -> "1e-05", 0.0001 -> "0.0001".
std::string format_shortest(double value);

}  // namespace lumivex
