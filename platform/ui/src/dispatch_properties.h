#pragma once

// What a dispatch slider stores beside its range, position and enabled flag.
#include "ui/dispatch_slider.h"

#include <map>

namespace ui {

struct dispatch_properties {
    std::map<int, dispatch_value> stored;
};

} // namespace ui
