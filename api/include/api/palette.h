#pragma once

// The colour table of a field family: RGBA colours with a value range.
#include <string>
#include <vector>

// One colour, components from 0 to 1; a colour made without values is white.
struct RGBA {
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
    double alpha = 1.0;
};

class palette {
public:
    std::vector<RGBA> entries; // lowest value first
    std::string name;
    double minimum = 0;
    double maximum = 0;
    double offset = 0;
    double scale = 0;

    // The built-in rainbow.
    palette() { reset(); }
    palette(const palette&) = default;
    palette& operator=(const palette&) = default;

    // The 128 built-in colours, "rainbow.lut", range 0 to 1; until a range is
    // set every value maps to colour 1 (scale 0, offset 1).
    void reset();
    // Spreads the colours evenly over minimum..maximum; a range narrower than
    // 1e-5 counts as 1e-5 wide.
    void set_range(double minimum, double maximum);
    // The colour of the value: below the range the first, from the top of the
    // range up the last; a value that maps to no number (NaN) the first.
    void color_at(double value, RGBA& out) const;
    // The colours of a ".lut" file (title word, count, then red green blue from
    // 0 to 1 per colour); the name stays. Colours the file does not supply keep
    // theirs. A file that cannot be read, or a count outside 1..65536, gives the
    // built-in rainbow. An empty path changes nothing.
    void load_lut(const std::string& path);
};
