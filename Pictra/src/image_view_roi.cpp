// The ROI tools of the image view: boxes and polygons added to the current
// image's ROI, "ROI All" and "Invert ROI". A box or polygon after a full ROI
// defines the ROI alone.
#include "pictra/image_doc.h"
#include "pictra/image_view.h"
#include "pictra/resources.h"
#include "pictra/roi_tools.h"

#include "daxo/images.h"
#include "ui/command.h"
#include "ui/cursor.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The window point a vertex is drawn at: its pixel's corner.
ui::point vertex_point(const view_geometry& g, ui::point pixel) {
    // No half pixel is added here, unlike in DrawMarkers: pixel 10 with kx = 4 and x0 = 100 gives
    // 140.
    return {trunc_int(pixel.x * g.kx + g.x0), trunc_int(pixel.y * g.ky + g.y0)};
}

void plain_square(ui::dc& dc, ui::point p) {
    // GDI leaves out the right and bottom edges, so + 3 gives a 5 by 5 square with p in its
    // middle.
    dc.rectangle(p.x - 2, p.y - 2, p.x + 3, p.y + 3);
}

} // namespace

void ImageView::AddRoiCommands() {
    on_command(pictra::ID_ROI_BOXES, [this] { OnRoiBoxes(); });
    on_command(pictra::ID_ROI_POLYGON, [this] { OnRoiPolygon(); });
    on_command(pictra::ID_ROI_ALL, [this] { OnRoiAll(); });
    on_command(pictra::ID_ROI_INVERT, [this] { OnRoiInvert(); });
    for (int id : {pictra::ID_ROI_BOXES, pictra::ID_ROI_POLYGON, pictra::ID_ROI_ALL,
                   pictra::ID_ROI_INVERT})
        cmd_target::on_update(id, [](ui::cmd_ui& ui) { ui.enable(qor::get_images().count() > 0); });
}

// Shared start of the box and polygon tools. EndTool(false) comes first because it releases the
// cursor's confinement and overwrites tools.state from tools.previous; done later, it would undo
// the lines below.
void ImageView::StartRoiTool(int tool, const ui::cursor& cursor) {
    EndTool(false);
    current_cursor = cursor;
    ui::set_cursor(current_cursor);
    tools.previous = tools.state;
    tools.state = tool;
    // Holds the cursor over the drawn image, until on_lbutton_up or EndTool lets it go.
    ConfineCursor(geometry.destination);
}

void ImageView::OnRoiBoxes() {
    // With any tool running, the command only ends that tool. It has to be chosen again to start
    // drawing boxes.
    if (tools.state != tool_none) {
        EndTool(true);
        invalidate(false);
        return;
    }
    StartRoiTool(tool_roi_box, box_cursor);
}

void ImageView::OnRoiPolygon() {
    if (tools.state != tool_none) {
        // Ending the polygon tool this way drops its vertices.
        if (tools.state == tool_roi_polygon) {
            // EndTool leaves the polygon fields alone, so they have to be cleared here.
            tools.polygon_state = 0;
            tools.polygon.clear();
        }
        EndTool(true);
        invalidate(false);
        return;
    }
    StartRoiTool(tool_roi_polygon, line_cursor);
    // Another command may have ended an earlier polygon through EndTool, which keeps the vertices,
    // so a new polygon starts by dropping them.
    tools.polygon_state = 0;
    tools.polygon.clear();
}

void ImageView::OnRoiAll() {
    EndTool(true);
    qor::image* im = qor::get_images().current();
    ImageDoc* doc = GetDocument();
    if (im && doc) {
        ui::wait_cursor wait;
        im->fill_roi(true);
        // The display bitmap is rebuilt after the ROI has changed and before the repaint below
        // shows it.
        doc->refresh_display();
        doc->set_modified_flag(true);
    }
    invalidate(false);
}

void ImageView::OnRoiInvert() {
    // Read before EndTool, which resets the state. With a tool running the command only ends the
    // tool, and the ROI stays as it is.
    const bool tool_active = tools.state != tool_none;
    EndTool(true);
    qor::image* im = qor::get_images().current();
    ImageDoc* doc = GetDocument();
    if (!tool_active && im && doc) {
        ui::wait_cursor wait;
        invert_roi(*im);
        doc->refresh_display();
        doc->set_modified_flag(true);
    }
    invalidate(false);
}

void ImageView::RoiBoxUp() {
    // Has to come before OnRoiInvert, which inverts only when no tool is active. It leaves
    // tools.down and tools.current untouched, so the box can still be read from them below.
    EndTool(true);
    qor::image* im = qor::get_images().current();
    ImageDoc* doc = GetDocument();
    if (!im || !doc)
        return;
    ui::wait_cursor wait;
    if (roi_is_full(*im))
        OnRoiInvert(); // no tool runs now: the full ROI becomes empty

    const ui::point a = geometry.pixel_of(tools.down), b = geometry.pixel_of(tools.current);
    // The far row and column stay out of the box.
    const int left = std::clamp(std::min(a.x, b.x), 0, im->nx);
    const int right = std::clamp(std::max(a.x, b.x), 0, im->nx);
    const int top = std::clamp(std::min(a.y, b.y), 0, im->ny);
    const int bottom = std::clamp(std::max(a.y, b.y), 0, im->ny);
    bool* roi = im->roi().data;
    // Pixels are only ever set to true, so the box is added to what the ROI already holds.
    for (int r = top; r < bottom; ++r)
        std::fill_n(roi + std::size_t(r) * std::size_t(im->nx) + std::size_t(left),
                    std::size_t(right - left), true);

    doc->refresh_display();
    doc->set_modified_flag(true);
    wait.end();
    invalidate(true);
}

// One click of the polygon tool, by polygon_state: 0 has no vertices yet, 1 collects them, and 2
// is a closed outline waiting for one more click, whose pixel goes to fill_polygon along with the
// vertices. After the fill the state returns to 0 and the tool ends.
void ImageView::PolygonClick(unsigned, ui::point pt) {
    const ui::point pixel = geometry.pixel_of(pt);
    switch (tools.polygon_state) {
    case 0:
        tools.polygon_state = 1;
        invalidate(false);
        tools.polygon.push_back(pixel);
        break;
    case 1: {
        const ui::point first = tools.polygon.front();
        const ui::point w0 = vertex_point(geometry, first);
        // Closes on a click less than 8 window pixels from the first vertex on both axes. The
        // second test is for strong zoom, where one pixel may be 20 window pixels wide and a click
        // 15 away from its corner still means the same pixel.
        if ((std::abs(pt.x - w0.x) < 8 && std::abs(pt.y - w0.y) < 8) || pixel == first) {
            tools.polygon_state = 2;
            current_cursor = polygon_close_cursor;
            ui::set_cursor(current_cursor);
        }
        tools.polygon.push_back(pixel);
        break;
    }
    default: {
        qor::image* im = qor::get_images().current();
        ImageDoc* doc = GetDocument();
        if (!im || !doc)
            return;
        {
            ui::wait_cursor wait;
            if (roi_is_full(*im))
                OnRoiInvert(); // the tool still runs: this only ends it
            fill_polygon(*im, tools.polygon, pixel);
        }
        // Cleared before the repaint, so the finished outline is no longer kept as a polygon in
        // progress.
        tools.polygon_state = 0;
        tools.polygon.clear();
        doc->set_modified_flag(true);
        doc->refresh_display();
        EndTool(true);
        invalidate(false);
        break;
    }
    }
}

// Redraws the outline after a repaint: inverted lines from vertex to vertex, with a plain square
// on each. The raster mode is switched for every part and restored at the end, because on_draw
// goes on to use the same dc.
void ImageView::DrawPolygonInProgress(ui::dc& dc) {
    if (tools.polygon.empty())
        return;
    const int old_rop = dc.get_rop2();
    dc.set_rop2(ui::R2_COPYPEN);
    const ui::point w0 = vertex_point(geometry, tools.polygon.front());
    plain_square(dc, w0);
    dc.move_to(w0);
    for (const ui::point& vertex : tools.polygon) {
        const ui::point w = vertex_point(geometry, vertex);
        dc.set_rop2(ui::R2_NOT);
        dc.line_to(w);
        dc.set_rop2(ui::R2_COPYPEN);
        plain_square(dc, w);
        dc.move_to(w);
    }
    // While vertices are still being collected, a line also follows the mouse. The repaint has
    // wiped it, so it is drawn again to the last mouse position.
    if (tools.polygon_state == 1) {
        dc.set_rop2(ui::R2_NOT);
        dc.line_to(tools.previous_point);
    }
    dc.set_rop2(old_rop);
}
