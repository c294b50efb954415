#pragma once

// What the image view draws with, kept once for the process: the decoration
// switches and the display font (read at start-up and written at exit), and the
// page margins of Page Setup.
#include "ui/dc.h"
#include "ui/types.h"

// Five switches used as booleans, in their stored order.
struct decors_options {
    int axes = 0;
    int bar = 0;
    int lattice = 0;
    int function = 0;
    int info = 0;

    // Start-up: the switches, then the display font, from the settings; the page
    // margins emptied. Exit: both written back.
    void read();
    void write() const;
};

decors_options& view_decorations();
// Arial, 10 pixels high, until the settings say otherwise.
ui::font& display_font();
// Left, top, right and bottom in thousandths of an inch; empty at start.
ui::rect& page_margins();
