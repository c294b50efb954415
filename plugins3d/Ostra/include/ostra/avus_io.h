#pragma once

// What the three AVUS readers and the writer share: their stdout lines (which
// also go to the log), the whole file in memory with its length known before
// anything is sized from it, and big-endian numbers.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace ostra {

// Prints the formatted line on stdout and writes it, without its line feed, to the log.
void report(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The whole file; false when it cannot be opened or read.
bool load_file(const std::string &path, std::string &bytes);

// Count items of the given size (4 or 8) each with its bytes reversed; answer
// the number of whole items moved.
std::size_t read_big_endian(void *buffer, std::size_t size, std::size_t count, std::FILE *file);
std::size_t write_big_endian(const void *buffer, std::size_t size, std::size_t count,
                             std::FILE *file);

// Big-endian values out of bytes held in memory; every read is bounded by the
// bytes' end and answers false past it.
class be_reader {
  public:
    explicit be_reader(std::string_view bytes, std::uint64_t at = 0) : bytes_(bytes), at_(at) {}

    std::uint64_t position() const { return at_; }
    std::uint64_t left() const { return at_ >= bytes_.size() ? 0 : bytes_.size() - at_; }
    bool seek(std::uint64_t at) {
        if (at > bytes_.size())
            return false;
        at_ = at;
        return true;
    }
    bool skip(std::uint64_t n) {
        if (n > left())
            return false;
        at_ += n;
        return true;
    }
    bool int32(std::int32_t &v) {
        if (left() < 4)
            return false;
        std::uint32_t u;
        std::memcpy(&u, bytes_.data() + at_, 4);
        v = std::int32_t(__builtin_bswap32(u));
        at_ += 4;
        return true;
    }
    // A real of 4 or 8 bytes, narrowed to float.
    bool real(int size, float &v) {
        if (left() < std::uint64_t(size))
            return false;
        if (size == 8) {
            std::uint64_t u;
            std::memcpy(&u, bytes_.data() + at_, 8);
            v = float(std::bit_cast<double>(__builtin_bswap64(u)));
        } else {
            std::uint32_t u;
            std::memcpy(&u, bytes_.data() + at_, 4);
            v = std::bit_cast<float>(__builtin_bswap32(u));
        }
        at_ += std::uint64_t(size);
        return true;
    }
    bool text(std::size_t n, std::string &out);

  private:
    std::string_view bytes_;
    std::uint64_t at_;
};

// Appends big-endian values to a byte string.
void put_int32(std::string &out, std::int32_t v);
void put_float(std::string &out, float v);

// Text scanning as the formatted files need it: numbers split by white space.
class text_reader {
  public:
    explicit text_reader(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}

    std::size_t position() const { return at_; }
    void seek(std::size_t at) { at_ = at; }
    std::size_t left() const { return text_.size() - at_; }
    bool at_end() const { return at_ >= text_.size(); }
    void skip_space();
    // A decimal integer after white space; false (position after the white
    // space) when none is there or it does not fit.
    bool integer(std::int32_t &v);
    bool short_integer(std::int16_t &v);
    bool real(float &v);
    // One character, any.
    bool skip_char();
    // Exactly n characters, fewer at the end.
    std::string_view take(std::size_t n);

  private:
    std::string_view text_;
    std::size_t at_;
};

// The first item of a text file: a number (formatted), something else
// (unformatted), or nothing but white space (empty).
enum class first_item { number, other, empty };
first_item classify(std::string_view bytes);

} // namespace ostra
