#pragma once

#include "ui/export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

class window;

constexpr unsigned CF_TEXT = 1;

// The clipboard: text, and private records of formats registered by name. A
// private record travels as text: the marker "VARNOK-CLIP", the format's name and
// the record's length on the first line, then the bytes in hex; so it passes
// between processes, and a text whose length does not match is refused. The
// headless backend keeps the clipboard inside the process.
//
// Open before setting or getting, close after; empty drops what is there.
UI_API bool open_clipboard(window *owner = nullptr);
UI_API bool close_clipboard();
UI_API bool empty_clipboard();
// One non-zero id per name (the same name gives the same id); 0 for an empty name.
UI_API unsigned register_clipboard_format(const std::string &name);
UI_API std::string clipboard_format_name(unsigned format);

UI_API bool set_clipboard_text(const std::string &text);
UI_API bool get_clipboard_text(std::string &text);
UI_API bool set_clipboard_data(unsigned format, const std::vector<std::uint8_t> &data);
UI_API bool get_clipboard_data(unsigned format, std::vector<std::uint8_t> &data);
// Whether the clipboard holds data of the format now (needs no open).
UI_API bool is_clipboard_format_available(unsigned format);

// The text form of a private record and its reading (false: not a record of that
// name, or damaged, or of the wrong length).
UI_API std::string encode_clipboard_record(const std::string &name,
                                           const std::vector<std::uint8_t> &data);
UI_API bool decode_clipboard_record(const std::string &text, const std::string &name,
                                    std::vector<std::uint8_t> &data);

} // namespace ui
