#pragma once

// The display colours of the image program: 256 entries of which four ranges
// are used, the paint colours for values inside the ROI, the background inside
// the ROI, and paler copies of both for what lies outside the ROI. The table is
// laid out like a bitmap's colour table, so it is copied entry for entry.
#include "ui/dib.h"

#include <array>
#include <cstdint>
#include <string>

class image_palette {
public:
    std::string name; // "rainbow.lut", or the ".lut" path as it was given
    std::array<ui::rgb_quad, 256> colors{};
    std::uint8_t paint_lo = 10;
    std::uint8_t paint_hi = 137;
    std::uint8_t roi_bkgr = 138;
    std::uint8_t pale_lo = 139;
    std::uint8_t pale_hi = 202;
    std::uint8_t pale_bkgr = 203;

    image_palette() { reset(); }

    // The built-in rainbow and a white ROI background.
    bool reset();
    // The pale indices and colours from the paint colours; false, and nothing
    // changed, unless the paint range holds 128 colours.
    bool make_pale();
    // A ".lut" text: a title word, the count n, n colours as red, green and blue
    // from 0 to 1. Colours 1 to 128 become the paint colours, the 129th the ROI
    // background. Throws qor::FileError and leaves the palette as it was when the
    // file cannot be read or holds fewer than n colours.
    bool load_lut(const std::string& path);
    // The Fashion dialog's "&Palette...": a ".lut" chosen from the program
    // folder; false when cancelled or the file was refused.
    bool choose_lut();

    // Section "Palette": "Lut" and the ROI background's bytes.
    void load_settings();
    void save_settings() const;
};

// The colour dialog for one entry; on OK the entry takes the chosen colour.
void choose_background_color(image_palette& palette, int index);
