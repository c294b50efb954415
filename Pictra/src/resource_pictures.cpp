// The pictures of the tool bar's buttons and the program's icon.
#include "pictra/resources.h"

#include "ui/dc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace pictra {

namespace {

using art = const char* const[16];

// One colour per letter; '.' is clear.
std::uint32_t colour_of(char c) {
    // The values are ARGB with the top byte as opacity: 0xFF is solid, and the 0 for '.' or an
    // unlisted letter is fully clear. Case matters, since 'g' is grey and 'G' green.
    switch (c) {
    case 'k': return 0xFF000000;
    case 'w': return 0xFFFFFFFF;
    case 'g': return 0xFFA0A0A0;
    case 'd': return 0xFF505050;
    case 'y': return 0xFFE8C040;
    case 'b': return 0xFF2050C0;
    case 'r': return 0xFFD02020;
    case 'G': return 0xFF20A040;
    case 'c': return 0xFF60C8F0;
    default: return 0;
    }
}

// Turns 16 rows of letters into 256 pixels, stored row by row from the top. Column 3 of row 2
// lands at index 2 * 16 + 3 = 35.
ui::icon_picture picture_of(const art& rows) {
    ui::icon_picture p;
    p.width = p.height = 16;
    // Everything starts clear, so a row shorter than 16 letters leaves its right end transparent.
    p.argb.assign(256, 0);
    for (int y = 0; y < 16; ++y) {
        // Every art needs all 16 rows: a missing one would be a null pointer, from which a
        // std::string must not be built.
        const std::string row = rows[y];
        for (int x = 0; x < 16 && x < int(row.size()); ++x)
            p.argb[size_t(y * 16 + x)] = colour_of(row[size_t(x)]);
    }
    return p;
}

// The rows run from top to bottom, four to a source line, with one letter for each pixel.
art file_new = {
    "................", "..kkkkkkkk......", "..kwwwwwwkk.....", "..kwwwwwwkwk....",
    "..kwwwwwwkkkk...", "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kwwwwwwwwwk...",
    "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kwwwwwwwwwk...",
    "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kkkkkkkkkkk...", "................"};
art file_open = {
    "................", "................", "..kkkk..........", ".kyyyyk.........",
    ".kyyyykkkkkkk...", ".kyyyyyyyyyyk...", ".kyyykkkkkkkkkk.", ".kyykyyyyyyyyyk.",
    ".kyykyyyyyyyyk..", ".kykyyyyyyyyyk..", ".kykyyyyyyyyk...", ".kkyyyyyyyyyk...",
    ".kkkkkkkkkkk....", "................", "................", "................"};
art file_save = {
    "................", ".kkkkkkkkkkkkkk.", ".kbkwwwwwwwwkbk.", ".kbkwwwwwwwwkbk.",
    ".kbkwwwwwwwwkbk.", ".kbkwwwwwwwwkbk.", ".kbbkkkkkkkkbbk.", ".kbbbbbbbbbbbbk.",
    ".kbbkkkkkkkkbbk.", ".kbbkggkwwwkbbk.", ".kbbkggkwwwkbbk.", ".kbbkggkwwwkbbk.",
    "..kkkkkkkkkkkkk.", "................", "................", "................"};
// Differs from zoom_out only by the upright stroke of the plus, column 6 of rows 3, 4, 6 and 7. A
// change to the lens or handle has to be made in both.
art zoom_in = {
    "................", "....kkkk........", "..kkwwwwkk......", "..kwwwkwwwk.....",
    ".kwwwwkwwwwk....", ".kwwkkkkkwwk....", ".kwwwwkwwwwk....", "..kwwwkwwwk.....",
    "..kkwwwwkkk.....", "....kkkk.kkk....", "..........kkk...", "...........kkk..",
    "............kkk.", ".............kk.", "................", "................"};
art zoom_previous = {
    "................", "................", "................", "......k.........",
    ".....kk.........", "....kGk.........", "...kGGkkkkkkkk..", "..kGGGGGGGGGGk..",
    "...kGGkkkkkkkk..", "....kGk.........", ".....kk.........", "......k.........",
    "................", "................", "................", "................"};
art zoom_out = {
    "................", "....kkkk........", "..kkwwwwkk......", "..kwwwwwwwk.....",
    ".kwwwwwwwwwk....", ".kwwkkkkkwwk....", ".kwwwwwwwwwk....", "..kwwwwwwwk.....",
    "..kkwwwwkkk.....", "....kkkk.kkk....", "..........kkk...", "...........kkk..",
    "............kkk.", ".............kk.", "................", "................"};
art roi_boxes = {
    "................", ".kk.kk.kk.kk.kk.", ".k............k.", "................",
    ".k..cccccc....k.", ".k..cccccc....k.", "....cccccc......", ".k..cccccc....k.",
    ".k............k.", "................", ".k.......ccc..k.", ".k.......ccc..k.",
    "................", ".kk.kk.kk.kk.kk.", "................", "................"};
art roi_polygon = {
    "................", "......k.........", ".....kck........", "....kccck.......",
    "...kcccccck.....", "..kccccccccck...", ".kcccccccccccck.", "..kcccccccccck..",
    "...kcccccccck...", "....kcccccck....", ".....kkkkkk.....", "................",
    "................", "................", "................", "................"};
art roi_all = {
    "................", ".kkkkkkkkkkkkkk.", ".kccccccccccccck", ".kccccccccccccck",
    ".kccccccccccccck", ".kccccccccccccck", ".kccccccccccccck", ".kccccccccccccck",
    ".kccccccccccccck", ".kccccccccccccck", ".kccccccccccccck", ".kccccccccccccck",
    ".kkkkkkkkkkkkkkk", "................", "................", "................"};
// A cross centred on column 7, row 7, with its middle left clear: each arm is five pixels long and
// stops two pixels short of the centre.
art mark = {
    "................", ".......r........", ".......r........", ".......r........",
    ".......r........", ".......r........", "................", ".rrrrr...rrrrr..",
    "................", ".......r........", ".......r........", ".......r........",
    ".......r........", ".......r........", "................", "................"};
art chart = {
    "................", ".k..............", ".k..........r...", ".k.........r....",
    ".k........r.....", ".k...r...r......", ".k..r.r.r.......", ".k.r...r........",
    ".kr.............", ".k..............", ".k..............", ".kkkkkkkkkkkkkk.",
    "................", "................", "................", "................"};
// This name hides the C library's log for the rest of the namespace, so an unqualified log(x)
// would not compile here.
art log = {
    "................", "..kkkkkkkkkkk...", "..kwwwwwwwwwk...", "..kwddddddwwk...",
    "..kwwwwwwwwwk...", "..kwdddddddwk...", "..kwwwwwwwwwk...", "..kwddddwwwwk...",
    "..kwwwwwwwwwk...", "..kwddddddwwk...", "..kwwwwwwwwwk...", "..kwdddddwwwk...",
    "..kwwwwwwwwwk...", "..kkkkkkkkkkk...", "................", "................"};
// The single 'G' in row 6 is a green dot on the grey body.
art file_print = {
    "................", "....kkkkkkk.....", "....kwwwwwk.....", "....kwwwwwk.....",
    "..kkkkkkkkkkk...", ".kgggggggggggk..", ".kgggggggggGgk..", ".kgggggggggggk..",
    ".kkkkkkkkkkkkk..", ".kgkwwwwwwwkgk..", "...kwwwwwwwk....", "...kwwwwwwwk....",
    "...kkkkkkkkk....", "................", "................", "................"};

} // namespace

std::vector<ui::icon_picture> toolbar_pictures() {
    // The pictures carry no command id, so their order has to follow toolbar_buttons() with its
    // zeros left out: 13 pictures for 13 commands. Swapping two here would put the wrong picture
    // on both buttons.
    const art* pictures[] = {&file_new,  &file_open,   &file_save, &zoom_in, &zoom_previous,
                             &zoom_out,  &roi_boxes,   &roi_polygon, &roi_all, &mark,
                             &chart,     &log,         &file_print};
    std::vector<ui::icon_picture> out;
    for (const art* a : pictures)
        out.push_back(picture_of(*a));
    return out;
}

// A painted model in a pressure field: a colour ramp under a dark frame.
ui::icon_picture program_icon() {
    ui::icon_picture p;
    p.width = p.height = 32;
    // No fill value is needed, as the loops below set all 1024 pixels.
    p.argb.resize(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            std::uint32_t c;
            // The outermost pixel on each side forms the frame, so the ramp shows only for x and y
            // from 1 to 30.
            if (x == 0 || y == 0 || x == 31 || y == 31) {
                c = 0xFF202020;
            } else {
                // Pixels with equal x + y share a colour, so the bands run diagonally. The divisor
                // 62 is 31 + 31, which keeps t between 0 and 1.
                const double t = (x + y) / 62.0; // blue to red
                // Red stays 0 up to t = 0.25 and is full from 0.75; blue mirrors it. Near the top
                // left, x + y = 2 gives (0, 16, 255); on the middle diagonal, x + y = 31 gives
                // (128, 255, 128); near the bottom right, x + y = 60 gives (255, 16, 0).
                const int r = int(std::lround(255 * std::clamp(2 * t - 0.5, 0.0, 1.0)));
                // Green peaks at t = 0.5 and needs no clamp, because t within 0 to 1 keeps the
                // factor there too.
                const int g = int(std::lround(255 * (1 - std::abs(2 * t - 1))));
                const int b = int(std::lround(255 * std::clamp(1.5 - 2 * t, 0.0, 1.0)));
                // Each channel is at most 255, so the shifted bytes do not overlap; the top byte
                // makes the pixel opaque.
                c = 0xFF000000u | std::uint32_t(r << 16) | std::uint32_t(g << 8) | std::uint32_t(b);
            }
            p.argb[size_t(y * 32 + x)] = c;
        }
    return p;
}

} // namespace pictra
