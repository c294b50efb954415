#pragma once

// The empty "Python" dialog of command 32053.
#include "ui/dialog.h"

class dlgPython : public ui::dialog {
public:
    explicit dlgPython(ui::window* parent = nullptr);
};
