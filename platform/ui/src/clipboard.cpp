/*
 * Holds one text on the clipboard and carries private binary formats inside that text as a hex
 * record. Callers open the clipboard, then empty, write or read it, then close it; reads and
 * writes are refused while it is not open. Contents pass through detail::current(), and the
 * backend definitions below keep them in a string of this process. Since there is a single text,
 * storing a private record there replaces plain text and the other way round.
 */
#include "ui/clipboard.h"

#include "api/log.h"
#include "backend.h"

#include <cstdlib>
#include <map>

namespace ui {

namespace {

// Ids count up from here in order of registration: the first name gets 0xC000, the second 0xC001.
constexpr unsigned first_private_format = 0xC000;
const char *const marker = "VARNOK-CLIP ";

// Built at first use, so names can be registered even while other statics are being initialised.
std::map<std::string, unsigned> &formats() {
    static std::map<std::string, unsigned> f;
    return f;
}

bool opened = false;

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string text_in_process;

} // namespace

bool detail::backend::clipboard_set(const std::string &text) {
    text_in_process = text;
    return true;
}

bool detail::backend::clipboard_get(std::string &text) {
    text = text_in_process;
    return true;
}

bool open_clipboard(window *) {
    if (opened) {
        get_log().set_level(3).write("Clipboard open already");
        return false;
    }
    opened = true;
    return true;
}

// Tells whether it was open, so a second close in a row returns false.
bool close_clipboard() {
    bool was = opened;
    opened = false;
    return was;
}

// Emptying stores an empty text, which is_clipboard_format_available then reports as no CF_TEXT.
bool empty_clipboard() {
    if (!opened)
        return false;
    return detail::current().clipboard_set({});
}

// A name keeps its first id. Names are not removed from the map, so its size gives the next free
// number. An empty name gets 0, outside the private range.
unsigned register_clipboard_format(const std::string &name) {
    if (name.empty())
        return 0;
    auto it = formats().find(name);
    if (it != formats().end())
        return it->second;
    unsigned id = first_private_format + unsigned(formats().size());
    formats()[name] = id;
    return id;
}

std::string clipboard_format_name(unsigned format) {
    for (const auto &[name, id] : formats())
        if (id == format)
            return name;
    return {};
}

// With name "abc" and bytes 0x0A 0xFF the marker is followed by "abc 2", a newline and "0aff".
std::string encode_clipboard_record(const std::string &name,
                                    const std::vector<std::uint8_t> &data) {
    static const char digits[] = "0123456789abcdef";
    std::string out = marker + name + " " + std::to_string(data.size()) + "\n";
    out.reserve(out.size() + 2 * data.size());
    for (std::uint8_t b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Writes to data only after the whole record has been decoded, so a refused record leaves the
// caller's bytes as they were.
bool decode_clipboard_record(const std::string &text, const std::string &name,
                             std::vector<std::uint8_t> &data) {
    // The space after the name keeps "ab" from matching a record named "abc".
    const std::string head = marker + name + " ";
    if (name.empty() || text.compare(0, head.size(), head) != 0)
        return false;
    size_t nl = text.find('\n', head.size());
    if (nl == std::string::npos)
        return false;
    const std::string count = text.substr(head.size(), nl - head.size());
    char *end = nullptr;
    unsigned long long n = std::strtoull(count.c_str(), &end, 10);
    std::string body = text.substr(nl + 1);
    // Line ends after the digits are dropped, so a text that gained a final newline still has the
    // expected length.
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        body.pop_back();
    if (count.empty() || *end != '\0' || body.size() != 2 * n) {
        get_log().set_level(2).write("Clipboard record of a wrong length refused: ").write(name);
        return false;
    }
    std::vector<std::uint8_t> out(static_cast<size_t>(n));
    for (size_t i = 0; i < out.size(); ++i) {
        int hi = hex_value(body[2 * i]), lo = hex_value(body[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            get_log().set_level(2).write("Damaged clipboard record refused: ").write(name);
            return false;
        }
        out[i] = std::uint8_t(hi * 16 + lo);
    }
    data = std::move(out);
    return true;
}

bool set_clipboard_text(const std::string &text) {
    if (!opened)
        return false;
    return detail::current().clipboard_set(text);
}

bool get_clipboard_text(std::string &text) {
    if (!opened)
        return false;
    return detail::current().clipboard_get(text);
}

bool set_clipboard_data(unsigned format, const std::vector<std::uint8_t> &data) {
    if (!opened)
        return false;
    if (format == CF_TEXT)
        return set_clipboard_text(std::string(data.begin(), data.end()));
    std::string name = clipboard_format_name(format);
    if (name.empty())
        return false;
    return detail::current().clipboard_set(encode_clipboard_record(name, data));
}

bool get_clipboard_data(unsigned format, std::vector<std::uint8_t> &data) {
    if (!opened)
        return false;
    std::string text;
    if (!detail::current().clipboard_get(text))
        return false;
    if (format == CF_TEXT) {
        data.assign(text.begin(), text.end());
        return true;
    }
    return decode_clipboard_record(text, clipboard_format_name(format), data);
}

// Does not need an open clipboard. Only the head of the record is compared, so a record with
// damaged digits counts as available although get_clipboard_data refuses it.
bool is_clipboard_format_available(unsigned format) {
    std::string text;
    if (!detail::current().clipboard_get(text))
        return false;
    if (format == CF_TEXT)
        return !text.empty();
    std::string name = clipboard_format_name(format);
    return !name.empty() && text.compare(0, std::string(marker).size() + name.size() + 1,
                                         std::string(marker) + name + " ") == 0;
}

} // namespace ui
