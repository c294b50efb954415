/*
 * Maintains a table of 256 colours for painting images, with paler copies, and keeps the choice in
 * the settings. After reset the paint colours take entries 10 to 137 and the ROI background 138;
 * make_pale derives entries 139 to 203 from them. Code that changes a paint or background colour
 * must therefore run make_pale afterwards. A ".lut" file can replace the paint colours and the
 * background, and only the file's name and the background bytes are stored.
 */
#include "pictra/image_palette.h"

#include "api/file_dialogs.h"
#include "api/generic_error.h"
#include "api/path_utils.h"
#include "api/rainbow.h"
#include "api/settings.h"
#include "api/string_utils.h"
#include "daxo/settings.h"
#include "ui/common_dialogs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>

namespace {

const char* const section = "Palette";
const char* const builtin_name = "rainbow.lut";

// Two thirds of the way to white: 31 gives 179, 0 gives 170, 255 stays.
std::uint8_t pale(std::uint8_t c) { return std::uint8_t(c + 2 * ((255 - c) / 3)); }

ui::rgb_quad pale(const ui::rgb_quad& q) {
    return {pale(q.blue), pale(q.green), pale(q.red), q.reserved};
}

// A colour number of a ".lut" file as a byte: truncated toward zero, low 8 bits.
bool lut_byte(double v, std::uint8_t& out) {
    if (!std::isfinite(v))
        return false;
    // 0.5 gives 127.5 and is cut to 127, and 1.0 gives 255. Values above 1 wrap: 1.01 gives 257,
    // whose low byte is 1.
    const double scaled = v * 255.0;
    // Converting a double that does not fit an int is undefined, so such numbers are refused
    // before the cast.
    if (scaled <= double(INT_MIN) - 1.0 || scaled >= double(INT_MAX) + 1.0)
        return false;
    out = std::uint8_t(int(scaled) & 0xFF);
    return true;
}

// One background byte from its setting; "no key", an empty text or no number
// keep the byte.
void read_byte_setting(const char* key, std::uint8_t& byte) {
    std::string text = qor::reg_get_string(section, key, "no key");
    if (text == "no key")
        return;
    // Accepts a decimal comma by turning it into a point before the text is parsed.
    std::replace(text.begin(), text.end(), ',', '.');
    byte = byte_from_string(text, byte);
}

} // namespace

bool image_palette::reset() {
    name = builtin_name;
    paint_lo = 10;
    paint_hi = 137;
    for (int k = 0; k < qor::rainbow_size; ++k) {
        const unsigned char* c = qor::rainbow_colors[k];
        // The rainbow table is ordered red, green, blue while rgb_quad starts with blue, so the
        // components are swapped.
        colors[size_t(paint_lo + k)] = {c[2], c[1], c[0], 0};
    }
    roi_bkgr = std::uint8_t(paint_hi + 1);
    colors[roi_bkgr] = {255, 255, 255, 0};
    return make_pale();
}

bool image_palette::make_pale() {
    // The halving below needs exactly 128 paint colours. With another count nothing is changed and
    // the result is false.
    if (paint_hi - paint_lo != 127)
        return false;
    pale_lo = std::uint8_t(paint_hi + 2);
    pale_hi = std::uint8_t(pale_lo + 63);
    pale_bkgr = std::uint8_t(pale_hi + 1);
    // Every second paint colour gets a pale copy, 64 in all: entry 139 comes from 10, 140 from 12
    // and 202 from 136. The source index counts from 10, where reset puts paint_lo.
    for (int k = pale_lo; k <= pale_hi; ++k)
        colors[size_t(k)] = pale(colors[size_t(10 + 2 * (k - pale_lo))]);
    colors[pale_bkgr] = pale(colors[roi_bkgr]);
    return true;
}

bool image_palette::load_lut(const std::string& path) {
    // Paint colours and the ROI background: what a file may replace.
    const int first = paint_lo, slots = paint_hi + 2 - paint_lo;
    // Colours are read into a copy, so a file that breaks off or holds a bad number throws with
    // the palette and its name unchanged.
    std::array<ui::rgb_quad, 256> work = colors;

    std::ifstream in(path);
    if (!in)
        qor::raise<qor::FileError>("palette", 124);
    std::string title;
    int n = 0;
    // The title is read as a single word, up to the first white space; the count must follow it
    // and be at least 1.
    if (!(in >> title >> n) || n < 1)
        qor::raise<qor::FileError>("palette", 128);
    // Every colour is read; those beyond the used entries are not kept.
    for (int i = 0; i < n; ++i) {
        double rgb[3];
        std::uint8_t bytes[3];
        if (!(in >> rgb[0] >> rgb[1] >> rgb[2]) || !lut_byte(rgb[0], bytes[0]) ||
            !lut_byte(rgb[1], bytes[1]) || !lut_byte(rgb[2], bytes[2]))
            qor::raise<qor::FileError>("palette", 134);
        // The first colour goes to entry 10 and the 129th to 138. A shorter file leaves the
        // remaining entries as they were, and a bad number in a surplus row still rejects the
        // file.
        if (i < slots) {
            ui::rgb_quad& q = work[size_t(first + i)];
            q.red = bytes[0];
            q.green = bytes[1];
            q.blue = bytes[2];
        }
    }
    name = path;
    std::copy(work.begin() + first, work.begin() + first + slots, colors.begin() + first);
    make_pale();
    return true;
}

bool image_palette::choose_lut() {
    std::string path = std::string(module_folder()) + "*.lut";
    // False means either that no file was chosen or that the chosen one failed to load; the
    // palette is unchanged in both cases.
    if (!choose_file(true, "Palette", "lut", path, "", nullptr))
        return false;
    try {
        return load_lut(path);
    } catch (const qor::FileError&) {
        return false; // logged where it was raised
    }
}

void image_palette::load_settings() {
    // The order matters: the file may replace the background entry, the stored background bytes
    // then override it, and make_pale comes last to pick up both.
    name = read_string_setting(section, "Lut", builtin_name);
    if (name != builtin_name) {
        try {
            load_lut(name);
        } catch (const qor::FileError&) {
            // The built-in colours stay; the stored name is kept.
        }
    }
    ui::rgb_quad& bkgr = colors[roi_bkgr];
    read_byte_setting("BkgrBlue", bkgr.blue);
    read_byte_setting("BkgrGreen", bkgr.green);
    read_byte_setting("BkgrRed", bkgr.red);
    make_pale();
}

void image_palette::save_settings() const {
    // Paint colours are not written one by one; load_settings gets them back by reading the named
    // file again.
    write_string_setting(section, "Lut", name);
    const ui::rgb_quad& bkgr = colors[roi_bkgr];
    write_string_setting(section, "BkgrBlue", byte_to_string(bkgr.blue));
    write_string_setting(section, "BkgrGreen", byte_to_string(bkgr.green));
    write_string_setting(section, "BkgrRed", byte_to_string(bkgr.red));
}

void choose_background_color(image_palette& palette, int index) {
    // The mask keeps any index within the 256 entries. The entry is changed in place and only on
    // OK; its pale copy stays as it was until make_pale runs.
    ui::rgb_quad& entry = palette.colors[size_t(index & 0xFF)];
    ui::color_dialog d(ui::rgb(entry.red, entry.green, entry.blue));
    if (d.do_modal() != ui::IDOK)
        return;
    entry.red = std::uint8_t(ui::get_r(d.get_color()));
    entry.green = std::uint8_t(ui::get_g(d.get_color()));
    entry.blue = std::uint8_t(ui::get_b(d.get_color()));
}
