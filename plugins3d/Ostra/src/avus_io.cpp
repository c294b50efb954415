/*
 * Supplies the shared file and number handling: printing and logging a line, loading a file whole,
 * reversing bytes for big-endian data, and scanning numbers out of text. The scanner keeps a view
 * of the text and a position that moves forward as items are accepted, and classify runs it over
 * the start of a file to tell text from binary. Byte reversal is unconditional, so big-endian
 * results depend on a little-endian host.
 */
#include "ostra/avus_io.h"

#include "api/log.h"

#include <bit>
#include <charconv>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ostra {

namespace {

// Works on a byte copy, so it needs no alignment. On a little-endian host 12 is stored as 0C 00 00
// 00 and comes back as 00 00 00 0C.
template <class T> T swapped(T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
        std::swap(b[i], b[sizeof(T) - 1 - i]);
    std::memcpy(&v, b, sizeof(T));
    return v;
}

void reverse_items(unsigned char *p, std::size_t size, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k, p += size)
        for (std::size_t i = 0; i < size / 2; ++i)
            std::swap(p[i], p[size - 1 - i]);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

void report(const char *format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass for a long line needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string line;
    if (n >= 0 && std::size_t(n) < sizeof small) {
        line.assign(small, std::size_t(n));
    } else if (n > 0) {
        // One extra byte for the terminating zero that vsnprintf writes; the later resize drops it
        // again. A line of exactly 512 characters already comes here.
        line.resize(std::size_t(n) + 1);
        std::vsnprintf(line.data(), line.size(), format, again);
        line.resize(std::size_t(n));
    }
    va_end(again);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    // Only one line feed is removed, and only after the line has gone to stdout complete.
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    get_log().write(line);
}

bool load_file(const std::string &path, std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // The size is found by seeking to the end, so the file must be seekable. Each step runs only
    // if the one before it succeeded, and the file is closed on either outcome.
    bool ok = fseeko(f, 0, SEEK_END) == 0;
    const off_t size = ok ? ftello(f) : -1;
    ok = ok && size >= 0 && fseeko(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(std::size_t(size));
        // A short read counts as failure, though bytes has already been resized by then.
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok;
}

std::size_t read_big_endian(void *buffer, std::size_t size, std::size_t count, std::FILE *file) {
    const std::size_t n = std::fread(buffer, size, count, file);
    // Only whole items are reversed; bytes of a partial last item stay in file order.
    reverse_items(static_cast<unsigned char *>(buffer), size, n);
    return n;
}

std::size_t write_big_endian(const void *buffer, std::size_t size, std::size_t count,
                             std::FILE *file) {
    // Reversal happens in a copy because the caller's buffer is const and must keep its values.
    std::vector<unsigned char> copy(static_cast<const unsigned char *>(buffer),
                                    static_cast<const unsigned char *>(buffer) + size * count);
    reverse_items(copy.data(), size, count);
    return std::fwrite(copy.data(), size, count, file);
}

// When too few bytes are left, neither the position nor out changes.
bool be_reader::text(std::size_t n, std::string &out) {
    if (left() < n)
        return false;
    out.assign(bytes_.data() + at_, n);
    at_ += n;
    return true;
}

void put_int32(std::string &out, std::int32_t v) {
    const std::uint32_t u = swapped(std::uint32_t(v));
    out.append(reinterpret_cast<const char *>(&u), 4);
}

void put_float(std::string &out, float v) {
    const std::uint32_t u = swapped(std::bit_cast<std::uint32_t>(v));
    out.append(reinterpret_cast<const char *>(&u), 4);
}

void text_reader::skip_space() {
    while (at_ < text_.size() && is_space(text_[at_]))
        ++at_;
}

// from_chars accepts a minus sign but no plus, so a plus is stepped over first. On failure at and
// v keep their values. Scanning stops at the first character that is not a digit: "12.5" gives 12
// and leaves the position on the point.
template <class I> static bool scan_integer(std::string_view text, std::size_t &at, I &v) {
    std::size_t p = at;
    if (p < text.size() && text[p] == '+')
        ++p;
    const char *end = text.data() + text.size();
    const auto r = std::from_chars(text.data() + p, end, v);
    if (r.ec != std::errc())
        return false;
    at = std::size_t(r.ptr - text.data());
    return true;
}

bool text_reader::integer(std::int32_t &v) {
    skip_space();
    return scan_integer(text_, at_, v);
}

bool text_reader::short_integer(std::int16_t &v) {
    skip_space();
    return scan_integer(text_, at_, v);
}

bool text_reader::real(float &v) {
    skip_space();
    std::size_t p = at_;
    if (p < text_.size() && text_[p] == '+')
        ++p;
    const auto r = std::from_chars(text_.data() + p, text_.data() + text_.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond a float: infinity or zero with its sign, as a scan gives.
        const std::string token(text_.data() + p, r.ptr);
        // The token copy gives strtof a terminated string that ends where from_chars stopped. For
        // example, 1e50 becomes infinity and is accepted.
        v = std::strtof(token.c_str(), nullptr);
        at_ = std::size_t(r.ptr - text_.data());
        return true;
    }
    if (r.ec != std::errc())
        return false;
    at_ = std::size_t(r.ptr - text_.data());
    return true;
}

bool text_reader::skip_char() {
    if (at_ >= text_.size())
        return false;
    ++at_;
    return true;
}

// The result is a view into the scanned text, not a copy, so it lasts only as long as that text.
std::string_view text_reader::take(std::size_t n) {
    const std::size_t k = std::min(n, left());
    const std::string_view out = text_.substr(at_, k);
    at_ += k;
    return out;
}

first_item classify(std::string_view bytes) {
    text_reader in(bytes);
    in.skip_space();
    if (in.at_end())
        return first_item::empty;
    std::int32_t v;
    // Remembers where the item starts, for the digit test after a failed integer scan.
    std::size_t p = in.position();
    // Digits that overflow still make a number.
    if (in.integer(v))
        return first_item::number;
    if (p < bytes.size() && (bytes[p] == '+' || bytes[p] == '-'))
        ++p;
    // 99999999999 does not fit 32 bits but starts with a digit, so it is a number; a lone sign or
    // a zero byte, as a big-endian record length usually starts with, is not.
    return p < bytes.size() && bytes[p] >= '0' && bytes[p] <= '9' ? first_item::number
                                                                   : first_item::other;
}

} // namespace ostra
