/*
 * Reads doubles and integers from the text between p and end with the results a stream's >> would
 * give, without building a stream. The scan functions skip leading white space, leave p behind the
 * characters they took and return false on failure. The value is then 0 when no number was read
 * and a limit of the type when it is too large, but it stays untouched when only white space was
 * left. digits_value differs: it takes no white space and wants the whole range to be one number.
 */
#include "api_convert/number_scan.h"

#include <charconv>
#include <climits>
#include <limits>
#include <system_error>

namespace {

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal exponent of the first significant digit of a number's text as
// the stream took it (sign dropped), saturated: below 0 for magnitudes under 1.
long long leading_exponent(const char* s, const char* end) {
    // For "0.00012e-3" the three zeros after the point bring position to -3, the exponent is -3,
    // and the result is -3 - 1 - 3 = -7, as in 1.2e-7. For "123" position ends at 3 and the result
    // is 2.
    long long position = 0; // digits before the point, leading zeros left out
    bool seen = false, point = false;
    const char* q = s;
    for (; q != end && *q != 'e' && *q != 'E'; ++q) {
        if (*q == '.') {
            point = true;
        } else if (!seen && *q == '0') {
            if (point)
                --position;
        } else if (!seen) {
            seen = true;
            if (!point)
                position = 1;
        } else if (!point) {
            ++position;
        }
    }
    long long exponent = 0;
    if (q != end) {
        ++q;
        bool negative = false;
        if (q != end && (*q == '+' || *q == '-'))
            negative = *q++ == '-';
        // The exponent stops growing once it is past 100000000, so a long run of digits cannot
        // overflow it.
        for (; q != end; ++q)
            exponent = exponent > 100000000 ? exponent : exponent * 10 + (*q - '0');
        if (negative)
            exponent = -exponent;
    }
    return position - 1 + exponent;
}

} // namespace

bool scan_double(const char*& p, const char* end, double& value) {
    while (p != end && is_stream_space(*p))
        ++p;
    if (p == end)
        return false;
    const char* start = p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* body = p;
    // Most numbers from_chars takes exactly as the stream does: those that
    // begin with a digit (or a point and a digit) and do not stop at an
    // exponent mark, which the stream would take and fail on.
    const bool digit_first =
        body != end && (is_digit(*body) || (*body == '.' && body + 1 != end && is_digit(body[1])));
    // A minus sign is left in for from_chars to read. Texts such as "inf" and "nan", which
    // from_chars would accept, do not begin with a digit and so end in the failure at the bottom.
    if (digit_first) {
        auto r = std::from_chars(negative ? start : body, end, value);
        if (r.ec == std::errc() && (r.ptr == end || (*r.ptr != 'e' && *r.ptr != 'E'))) {
            p = r.ptr;
            return true;
        }
    }
    // Takes the characters a stream would take, even if they make no number. In "1e+ 5" p stops
    // after the plus sign; from_chars then reads only the "1", its end differs from p, and the
    // read fails with value 0.
    bool mantissa = false, point = false;
    while (p != end) {
        const char c = *p;
        if (is_digit(c)) {
            mantissa = true;
            ++p;
        } else if (c == '.' && !point) {
            point = true;
            ++p;
        } else if ((c == 'e' || c == 'E') && mantissa) {
            ++p;
            if (p != end && (*p == '+' || *p == '-'))
                ++p;
            while (p != end && is_digit(*p))
                ++p;
            break;
        } else {
            break;
        }
    }
    // from_chars takes no plus sign.
    const char* first = negative ? start : body;
    auto r = std::from_chars(first, p, value);
    if (r.ec == std::errc() && r.ptr == p)
        return true;
    // from_chars leaves value alone when the number is out of range and does not tell which way.
    // The leading exponent decides: "1e-400" becomes a zero and succeeds, while "1e400" gives the
    // largest double and fails. Both keep the sign.
    if (r.ec == std::errc::result_out_of_range && r.ptr == p) {
        if (leading_exponent(body, p) < 0) {
            value = negative ? -0.0 : 0.0;
            return true;
        }
        value = negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
        return false;
    }
    value = 0;
    return false;
}

bool scan_int(const char*& p, const char* end, int& value) {
    while (p != end && is_stream_space(*p))
        ++p;
    if (p == end)
        return false;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* digits = p;
    unsigned long long magnitude = 0;
    constexpr unsigned long long cap = 1ull << 40; // far beyond any int
    // Past the cap the magnitude stays as it is, but the digits are still passed over, so p ends
    // behind the whole number also when it does not fit.
    for (; p != end && is_digit(*p); ++p)
        magnitude = magnitude > cap ? magnitude : magnitude * 10 + unsigned(*p - '0');
    if (p == digits) {
        value = 0;
        return false;
    }
    // The negative side reaches one further: a magnitude of 2147483648 is INT_MIN. It is negated
    // as a long long because an int cannot hold it before the sign is applied.
    if (negative) {
        if (magnitude > 1ull + INT_MAX) {
            value = INT_MIN;
            return false;
        }
        value = int(-(long long)magnitude);
        return true;
    }
    if (magnitude > (unsigned long long)INT_MAX) {
        value = INT_MAX;
        return false;
    }
    value = int(magnitude);
    return true;
}

bool scan_uint64(const char*& p, const char* end, std::uint64_t& value) {
    const char* q = p; // kept in a register, p written once
    while (q != end && is_stream_space(*q))
        ++q;
    if (q == end) {
        p = q;
        return false;
    }
    bool negative = false;
    if (*q == '+' || *q == '-') {
        negative = *q == '-';
        ++q;
    }
    const char* digits = q;
    std::uint64_t magnitude = 0;
    // Up to 19 digits cannot overflow.
    const char* safe = end - q > 19 ? q + 19 : end;
    for (; q != safe && is_digit(*q); ++q)
        magnitude = magnitude * 10 + unsigned(*q - '0');
    // A 64-bit number may have 20 digits, so from the 20th on each step is checked. The flag stays
    // set once raised, since later steps work on a magnitude that has already wrapped.
    bool overflow = false;
    for (; q != end && is_digit(*q); ++q)
        overflow |= __builtin_mul_overflow(magnitude, 10u, &magnitude) ||
                    __builtin_add_overflow(magnitude, unsigned(*q - '0'), &magnitude);
    p = q;
    if (q == digits) {
        value = 0;
        return false;
    }
    if (overflow) {
        value = UINT64_MAX;
        return false;
    }
    // A minus sign is no failure for an unsigned value: "-1" wraps to 18446744073709551615 and
    // returns true.
    value = negative ? std::uint64_t(0) - magnitude : magnitude;
    return true;
}

// from_chars reads a minus sign, so negative numbers are turned down by the last test. The value
// may be written even when the result is false: "12x" leaves 12 in it.
bool digits_value(const char* first, const char* last, std::int64_t& value) {
    auto r = std::from_chars(first, last, value);
    return r.ec == std::errc() && r.ptr == last && value >= 0;
}
