/*
 * Formats doubles for the report independently of the locale: std::to_chars produces the digits,
 * and the shortest form is rebuilt from its scientific output into plain or exponent notation.
 */
#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace lumivex {

std::string format_fixed2(double value) {
    char buf[400];
    // The largest finite double needs 309 integer digits in fixed notation, so 400 chars hold any
    // value with its sign, point and two decimals.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    return std::string(buf, res.ptr);
}

std::string format_shortest(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits in scientific form: "d.ddde[+-]xx".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    const std::size_t e = sci.find('e');
    // Example: 1234.5 gives "1.2345e+03", so digits becomes "12345" and exponent 3.
    const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits.push_back(c);

    // Zero yields exponent 0 and so takes the plain path below, giving "0.0".
    if (value != 0 && (exponent < -4 || exponent >= 16)) {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) out.push_back('0');
        out += std::to_string(magnitude);
        return out;
    }
    if (exponent < 0) {
        out += "0.";
        // 0.05 reads "5e-02": one zero follows "0.", then the digit "5".
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const auto int_len = static_cast<std::size_t>(exponent) + 1;
    // Digits that do not reach the point are padded with zeros: 100 is "1e+02", int_len 3, giving
    // "100.0".
    if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
    } else {
        out.append(digits, 0, int_len);
        out += '.';
        out.append(digits, int_len);
    }
    return out;
}

}  // namespace lumivex
