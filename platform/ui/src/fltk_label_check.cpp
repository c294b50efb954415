// Whether a template's labels fit the boxes the layout gives them, as the fltk
// backend's widgets draw their labels.
#include "ui/dialog_template.h"
#include "ui/fltk_backend.h"

#include "fltk_internal.h"
#include "layout.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace ui::fltk {

namespace {

struct extent {
    int w = 0, h = 0;
};

// The text as drawn, wrapped at `wrap` pixels when that is not 0.
extent measured(const std::string &text, int wrap = 0) {
    fl_font(FL_HELVETICA, fltk_detail::label_size);
    extent e{wrap, 0};
    const std::string plain = fltk_detail::plain_label(text);
    fl_measure(plain.c_str(), e.w, e.h, 0);
    return e;
}

std::string described(const dialog_template &t, const control_template &c, const std::string &text,
                      extent need, extent room) {
    return t.caption + " (" + std::to_string(t.id) + "), control " + std::to_string(c.id) + ": \"" +
           text + "\" needs " + std::to_string(need.w) + " x " + std::to_string(need.h) + ", has " +
           std::to_string(room.w) + " x " + std::to_string(room.h);
}

bool fits(extent need, extent room) {
    return need.w <= room.w && need.h <= room.h;
}

// The room an outside label has left of its control: up to the nearest control
// of its row on the left, else the client area's edge.
int room_left_of(const std::vector<rect> &frames, size_t i) {
    const rect &r = frames[i];
    int limit = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        const rect &o = frames[k];
        if (k == i || o.right > r.left || o.bottom <= r.top || o.top >= r.bottom)
            continue;
        limit = std::max(limit, o.right);
    }
    return r.left - 3 - limit; // FLTK keeps 3 pixels before the control
}

} // namespace

std::vector<std::string> clipped_labels(const dialog_template &t) {
    const detail::layout_result laid = detail::layout_template(
        t, [](const std::string &s) { return fltk_detail::text_extent(s); });
    std::vector<std::string> out;
    for (size_t i = 0; i < t.controls.size(); ++i) {
        const control_template &c = t.controls[i];
        const rect &f = laid.frames[i];
        const int w = f.width(), h = f.height();
        switch (c.kind) {
        case control_kind::static_text:
            if (!c.text.empty()) {
                // Inside a box, left aligned: 3 pixels in on each side, wrapped there.
                const extent room{w > 11 ? w - 6 : w, h};
                const extent need = measured(c.text, room.w);
                if (!fits(need, room))
                    out.push_back(described(t, c, c.text, need, room));
            }
            break;
        case control_kind::check_box:
        case control_kind::radio:
            if (!c.text.empty()) {
                const extent room{w - fltk_detail::label_size - 4, h};
                const extent need = measured(c.text);
                if (!fits(need, room))
                    out.push_back(described(t, c, c.text, need, room));
            }
            break;
        case control_kind::button:
            if (!c.text.empty() && !(c.styles & style::owner_draw)) {
                const extent room{w - Fl::box_dw(FL_UP_BOX), h - Fl::box_dh(FL_UP_BOX)};
                const extent need = measured(c.text);
                if (!fits(need, room))
                    out.push_back(described(t, c, c.text, need, room));
            }
            break;
        case control_kind::group_box:
            if (!c.text.empty()) {
                const extent room{w - 20, 18};
                const extent need = measured(c.text);
                if (!fits(need, room))
                    out.push_back(described(t, c, c.text, need, room));
            }
            break;
        case control_kind::edit:
        case control_kind::combo_box:
        case control_kind::list_box:
        case control_kind::slider:
        case control_kind::dispatch_slider:
            if (!c.label.empty()) {
                const extent room{room_left_of(laid.frames, i), h};
                const extent need = measured(c.label);
                if (!fits(need, room))
                    out.push_back(described(t, c, c.label, need, room));
            }
            break;
        case control_kind::picture:
            break;
        }
    }
    return out;
}

} // namespace ui::fltk
