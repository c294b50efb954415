#pragma once

// Numbers read from text as an input stream's >> reads them in the classic
// locale, without a stream: white space is skipped, the number's characters are
// taken as the stream takes them, and p ends where the stream would stop, also
// after a failure. So "1e" fails after both characters, "0x10" gives 0 before
// the 'x', "inf" and "nan" fail at once. A failed read gives 0, an overflowing
// one the largest value of its sign; a double that underflows gives 0. At the
// end of the text nothing is read and the value is left as it was.
#include <cstdint>

// The white space a stream skips.
inline bool is_stream_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool scan_double(const char*& p, const char* end, double& value);
bool scan_int(const char*& p, const char* end, int& value);
// An unsigned 64-bit integer as a stream reads one: a minus sign negates it
// modulo 2^64, so "-1" gives the largest value.
bool scan_uint64(const char*& p, const char* end, std::uint64_t& value);
// A decimal count of digits only, as the header patterns take them: false when
// it needs more than 63 bits.
bool digits_value(const char* first, const char* last, std::int64_t& value);
