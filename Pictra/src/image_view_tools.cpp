// The image view's interaction: the tool state, zoom and pan, the cursors, the
// mouse, the keys that switch images and the context menu.
#include "pictra/image_doc.h"
#include "pictra/image_view.h"
#include "pictra/resources.h"

#include "orvex/rect_clamp.h"

#include "daxo/images.h"
#include "ui/client_dc.h"
#include "ui/command.h"
#include "ui/menu.h"

#include <algorithm>
#include <cstdlib>

void ImageView::show_cursor(bool show) {
    // The system returns its new display count. EndTool relies on this stored value, so cursor
    // changes within the view should go through here.
    cursor_count = ui::show_cursor(show);
}

// Takes client coordinates, while the system calls need screen ones. The cursor is first moved to
// the nearest point of the rectangle and then clipped to it.
void ImageView::ConfineCursor(const ui::rect& r) {
    const ui::point corner = client_to_screen({r.left, r.top});
    const ui::rect screen{corner.x, corner.y, corner.x + r.width(), corner.y + r.height()};
    ui::set_cursor_pos(clamp_to_rect(screen, ui::get_cursor_pos()));
    ui::clip_cursor(&screen);
}

void ImageView::SwapCursor() {
    current_cursor = saved_cursor;
    // set_cursor returns the cursor shown until now, so the two cursors change places and a second
    // call restores them.
    saved_cursor = ui::set_cursor(current_cursor);
}

void ImageView::XorLine(ui::point from, ui::point to) {
    ui::client_dc dc(*this);
    // Inverts the pixels under the line, so drawing the same line twice restores the image without
    // a repaint.
    dc.set_rop2(ui::R2_NOT);
    dc.move_to(from);
    dc.line_to(to);
}

void ImageView::xor_box(ui::point to) {
    ui::client_dc dc(*this);
    dc.set_rop2(ui::R2_NOT);
    // Without the null brush the rectangle would be filled; only its outline is to be inverted.
    dc.select_object(ui::brush::stock(ui::NULL_BRUSH));
    dc.rectangle(tools.down.x, tools.down.y, to.x, to.y);
}

void ImageView::EndTool(bool reset) {
    ui::clip_cursor(nullptr);
    // The count may be off in either direction when a tool is cut short. One of the two loops
    // brings it to 0, the lowest value at which the cursor is visible.
    while (cursor_count < 0)
        cursor_count = ui::show_cursor(true);
    while (cursor_count > 0)
        cursor_count = ui::show_cursor(false);
    if (reset) {
        tools.state = tool_none;
        current_cursor = saved_cursor = arrow_cursor;
        ui::set_cursor(arrow_cursor);
    } else {
        saved_cursor = ui::set_cursor(current_cursor);
        tools.state = tools.previous;
    }
    if (tools.chart_open) {
        tools.menu_index = 0;
        // Cleared before the nested call, which would otherwise recurse without end. That call
        // makes the reset complete even when this one was asked to keep the previous tool.
        tools.chart_open = false;
        chart->Hide();
        EndTool(true);
    }
}

void ImageView::ZoomBy(double factor, double dx, double dy) {
    ImageDoc* doc = GetDocument();
    if (!doc)
        return;
    // Worked out on a copy: if zoom_rect_by refuses, both of the document's rectangles stay as
    // they were and nothing is repainted.
    ui::rect zoom = doc->zoom_rect;
    if (!zoom_rect_by(geometry, zoom, factor, dx, dy))
        return;
    doc->prev_zoom_rect = doc->zoom_rect;
    doc->zoom_rect = zoom;
    EndTool(false);
    invalidate(true);
}

void ImageView::OnZoomIn() {
    EndTool(true);
    current_cursor = box_cursor;
    ui::set_cursor(current_cursor);
    // on_lbutton_up restores this state after the drag, so one command gives one box.
    tools.previous = tool_none;
    tools.state = tool_zoom_box;
    ConfineCursor(geometry.destination);
}

bool ImageView::on_set_cursor(ui::window* w, int hit_test, unsigned message) {
    // inside is kept by on_mouse_move. Beyond the image the base class chooses the cursor.
    if (hit_test == ui::HTCLIENT && inside) {
        ui::set_cursor(current_cursor);
        return true;
    }
    return view::on_set_cursor(w, hit_test, message);
}

void ImageView::on_mouse_move(unsigned flags, ui::point pt) {
    view::on_mouse_move(flags, pt);
    tools.current = clamp_to_rect(geometry.destination, pt);
    // True when clamping left the point unchanged, that is, when the mouse is over the image.
    inside = tools.current == pt;
    UpdateStatus();

    const int state = tools.state;
    const ui::point from = tools.down, was = tools.previous_point, now = tools.current;
    if ((state == tool_zoom_box || state == tool_roi_box) && tools.button_down) {
        // Drawing the old box again erases it, and then the new one is drawn. This works only
        // while previous_point is exactly the corner last drawn, hence its update at the end.
        xor_box(was);
        xor_box(now);
    } else if (state == tool_chart && tools.button_down) {
        XorLine(from, was);
        XorLine(from, now);
    } else if (state == tool_roi_polygon && tools.polygon_state == 1) {
        XorLine(from, was);
        XorLine(from, now);
        ui::client_dc dc(*this);
        dc.rectangle(from.x - 2, from.y - 2, from.x + 3, from.y + 3);
    }
    tools.previous_point = now;
}

void ImageView::on_lbutton_down(unsigned flags, ui::point pt) {
    view::on_lbutton_down(flags, pt);
    const ui::rect& d = geometry.destination;
    if (!d.contains(pt))
        return;
    tools.button_down = true;
    tools.down = tools.previous_point = clamp_to_rect(d, pt);
    // The polygon works on the press, so on_lbutton_up has no case for it. Returning here also
    // means that Shift and Ctrl do not start a pan or zoom during a polygon.
    if (tools.state == tool_roi_polygon) {
        PolygonClick(flags, pt);
        return;
    }
    // The flags must match exactly, so Shift and Ctrl together start neither. Pan and zoom only
    // interrupt the current tool, which is kept in tools.previous until the button is released.
    if (flags == (ui::MK_LBUTTON | ui::MK_SHIFT) || flags == (ui::MK_LBUTTON | ui::MK_CONTROL)) {
        const bool pan = (flags & ui::MK_SHIFT) != 0;
        current_cursor = pan ? pan_cursor : zoom_cursor;
        saved_cursor = ui::set_cursor(current_cursor);
        tools.previous = tools.state;
        tools.state = pan ? tool_pan : tool_zoom;
    } else if (tools.state == tool_zoom_box || tools.state == tool_roi_box) {
        ConfineCursor(d);
        // The inverted box shows the position during the drag, so the cursor is hidden. The
        // release restores it, directly for the zoom box and through EndTool for the ROI box.
        show_cursor(false);
    } else if (tools.state == tool_chart) {
        ConfineCursor(d);
        invalidate(false);
    }
}

void ImageView::on_lbutton_up(unsigned flags, ui::point pt) {
    view::on_lbutton_up(flags, pt);
    ui::clip_cursor(nullptr);
    // Only a click the view took: the button went down on the image.
    if (!tools.button_down)
        return;
    const ui::rect& d = geometry.destination;
    // The box tool confines the cursor to the destination: its end lies there.
    const ui::point up = tools.state == tool_zoom_box ? clamp_to_rect(d, pt) : pt;
    const int dx = up.x - tools.down.x, dy = up.y - tools.down.y;
    switch (tools.state) {
    case tool_pan:
        SwapCursor();
        // Restored before ZoomBy, which returns early without calling EndTool when the zoom is
        // refused.
        tools.state = tools.previous;
        if (std::abs(dx) > 10 || std::abs(dy) > 10)
            ZoomBy(1.0, dx, dy);
        break;
    case tool_zoom:
        SwapCursor();
        tools.state = tools.previous;
        if (std::abs(dy) > 10) {
            // The factor grows with the drag's share of the height, and its direction decides
            // which way: over a height of 400, 100 down gives 1.5 and 100 up gives 1 / 1.5, so the
            // two cancel out.
            double f = std::abs(dy) * 2.0 / d.height() + 1.0;
            if (dy < 0)
                f = 1.0 / f;
            ZoomBy(f, 0.0, 0.0);
        }
        break;
    case tool_zoom_box: {
        SwapCursor();
        show_cursor(true);
        tools.state = tools.previous;
        // The lower limit of 10 avoids a division by zero and keeps a tiny box from asking for an
        // enormous zoom.
        const double fy = double(d.height()) / std::max(std::abs(dy), 10);
        const double fx = double(d.width()) / std::max(std::abs(dx), 10);
        const ui::rect& l = geometry.layout;
        // The smaller factor keeps the whole box in view: a 200 by 50 box in an 800 by 400
        // destination gives 4 and 8, and 4 is used. The shifts run from the box's centre to the
        // layout's: a layout from 0 to 800 and a box from 100 to 300 give 400 - 200 = 200.
        ZoomBy(std::min(fx, fy), (l.right + l.left - tools.down.x - up.x) * 0.5,
               (l.bottom + l.top - tools.down.y - up.y) * 0.5);
        break;
    }
    case tool_chart:
        ChartLineUp();
        break;
    case tool_roi_box:
        RoiBoxUp();
        break;
    case tool_mark:
        MarkUp();
        break;
    default:
        break;
    }
    tools.button_down = false;
}

void ImageView::on_key_down(int key, int repeat, unsigned flags) {
    if (key != ui::VK_TAB && key != ui::VK_SPACE) {
        view::on_key_down(key, repeat, flags);
        return;
    }
    qor::imagesList& list = qor::get_images();
    // The high bit tells that Shift is held down now.
    if (ui::get_key_state(ui::VK_SHIFT) & 0x8000)
        list.select_previous();
    else
        list.select_next();
    if (ImageDoc* doc = GetDocument())
        doc->activate_image();
}

void ImageView::on_context_menu(ui::window*, ui::point pt) {
    // No menu in the middle of a drag, which would lose its button release.
    if (tools.button_down)
        return;
    if (tools.state == tool_mark) {
        // While marking, the right button opens the marker options again through OnMark instead of
        // a menu.
        on_cmd_msg(pictra::ID_MARK, ui::CN_COMMAND, nullptr, nullptr);
        return;
    }
    const auto menu = pictra::load_view_menu();
    ui::menu* popup = menu->get_sub_menu(tools.menu_index);
    if (!popup)
        return;
    const bool chart_menu = tools.menu_index == 1;
    // The chart's menu gets an arrow and a raised display count. Both are undone after the menu
    // closes, so the line cursor comes back.
    if (chart_menu) {
        show_cursor(true);
        current_cursor = arrow_cursor;
        saved_cursor = ui::set_cursor(current_cursor);
    }
    popup->track_popup_menu(ui::TPM_RIGHTBUTTON, pt, ui::main_window());
    if (chart_menu) {
        show_cursor(false);
        SwapCursor();
    }
    invalidate(false);
}
