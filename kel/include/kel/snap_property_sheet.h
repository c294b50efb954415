#pragma once

// A property sheet that lets the frames around it translate a key (their
// accelerators) before the sheet itself sees it: a modeless sheet must not
// swallow the program's shortcuts.
#include "kel/export.h"
#include "ui/property_sheet.h"

#include <string>

class KEL_API CSnapPropertySheet : public ui::property_sheet {
public:
    explicit CSnapPropertySheet(const std::string& caption, ui::window* parent = nullptr,
                                int select_page = 0);

    // The enclosing frames from the nearest outwards, then the sheet's own handling.
    bool pre_translate_message(const ui::msg& m) override;
};
