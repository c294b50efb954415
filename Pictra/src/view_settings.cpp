/*
 * Keeps one shared set of decorations, display font and page margins, which callers change through
 * references.
 */
#include "pictra/view_settings.h"

decors_options& view_decorations() {
    static decors_options decors;
    return decors;
}

ui::font& display_font() {
    static ui::font font{ui::log_font{"Arial", -10, 400, false}};
    return font;
}

ui::rect& page_margins() {
    static ui::rect margins;
    return margins;
}
