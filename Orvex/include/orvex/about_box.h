#pragma once

// The programs' About boxes: the icon drawn big, four texts of the program,
// physical and available memory, free disk space and the processor.
#include "orvex/big_icon.h"

#include "ui/dialog.h"

#include <string>

// Where each program puts the box's parts.
struct about_layout {
    int dialog_id;
    const char* caption;
    int icon, product, version, legal, company;
    int physical_memory, available_memory, free_disk, cpu;
    unsigned icon_styles; // beside owner_draw
};

// What the box says of the program.
struct about_texts {
    std::string product, version, legal_notice, company;
};

class about_box : public ui::dialog {
public:
    about_box(const about_layout& layout, about_texts texts, int icon_id, ui::window* parent);
    // The texts; memory and free disk space (of the current folder) in KB.
    bool on_init_dialog() override;

    big_icon icon;

private:
    about_layout layout_;
    about_texts texts_;
};
