#pragma once

// An edit box that keeps the text it shows as its name. Part of the window-side
// core (link api_ui).
#include "api/names.h"
#include "ui/dialog.h"

class EditName : public Name {
public:
    // The dialog holding the box and the box's control identifier.
    ui::dialog* owner = nullptr;
    int id = 0;

    void attach(ui::dialog* dialog, int control) {
        owner = dialog;
        id = control;
    }
    // The first line of the box, at most 260 characters, becomes the name.
    std::string read();
    // Sets the name and puts it into the box.
    void show(const std::string& name);
    // On losing the focus: reads the box; insisting, an empty name shows
    // "Insert name, please".
    std::string leave(bool insist);
};
