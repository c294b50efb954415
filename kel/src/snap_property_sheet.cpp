/*
 * A property sheet that offers a message to the frame windows up its owner chain before handling
 * it itself.
 */
#include "kel/snap_property_sheet.h"

#include "ui/frame.h"

CSnapPropertySheet::CSnapPropertySheet(const std::string& caption, ui::window* parent,
                                       int select_page)
    : property_sheet(caption, parent, select_page) {}

bool CSnapPropertySheet::pre_translate_message(const ui::msg& m) {
    int depth = 0; // an owner chain never loops, but a bound costs nothing
    // The nearest frame that takes the message ends the walk, and the sheet's own handling is
    // skipped.
    for (ui::window* w = owner(); w && depth < 32; w = w->owner(), ++depth)
        if (auto* frame = dynamic_cast<ui::frame_window*>(w);
            frame && frame->pre_translate_message(m))
            return true;
    return property_sheet::pre_translate_message(m);
}
