// The image view: construction, commands, layout and drawing, the status line,
// Page Setup.
#include "pictra/image_view.h"
#include "pictra/dlg_chart.h"
#include "pictra/log_window.h"
#include "pictra/image_doc.h"
#include "pictra/image_utils.h"
#include "pictra/resources.h"

#include "api/number_text.h"
#include "daxo/images.h"
#include "ui/command.h"
#include "ui/common_dialogs.h"
#include "ui/frame.h"

#include <utility>

QorView::QorView() {
    // IDC_LINE stands for the whole set: if it loads, the cursors are taken as registered and are
    // not registered again. The check has to come before the loads below.
    if (!ui::load_cursor(pictra::IDC_LINE).valid())
        pictra::register_cursors();
    arrow_cursor = ui::load_standard_cursor(ui::IDC_ARROW);
    pan_cursor = ui::load_cursor(pictra::IDC_PAN);
    zoom_cursor = ui::load_cursor(pictra::IDC_ZOOM_DRAG);
    line_cursor = ui::load_cursor(pictra::IDC_LINE);
    box_cursor = ui::load_cursor(pictra::IDC_BOX);
    polygon_close_cursor = ui::load_cursor(pictra::IDC_POLYGON_CLOSE);
    // The six mark cursors have consecutive ids from IDC_MARK_FIRST. OnMark clamps its index to
    // 0..5 to match.
    for (int i = 0; i < 6; ++i)
        mark_cursors[i] = ui::load_cursor(pictra::IDC_MARK_FIRST + i);
    current_cursor = saved_cursor = arrow_cursor;
}

QorView::~QorView() = default;

ImageView::ImageView() {
    on_command(pictra::ID_ZOOM_IN, [this] { OnZoomIn(); });
    on_command(pictra::ID_ZOOM_PREVIOUS, [this] { OnZoomPrevious(); });
    on_command(pictra::ID_ZOOM_OUT, [this] { OnZoomOut(); });
    on_command(ui::ID_FILE_PAGE_SETUP, [this] { OnFilePageSetup(); });
    for (int id : {pictra::ID_ZOOM_IN, pictra::ID_ZOOM_PREVIOUS, pictra::ID_ZOOM_OUT,
                   ui::ID_FILE_PAGE_SETUP, ui::ID_FILE_PRINT, ui::ID_FILE_PRINT_PREVIEW})
        cmd_target::on_update(id, [](ui::cmd_ui& ui) { ui.enable(qor::get_images().count() > 0); });
    // Each of these binds the commands of one group of tools. AddChartCommands also creates the
    // chart dialog, which OnChart and ChartLineUp use without a null check.
    AddRoiCommands();
    AddMarkerCommands();
    AddChartCommands();
    AddDecorCommands();
}

// Null when no document is attached or it is of another type, so callers test the result before
// use.
ImageDoc* ImageView::GetDocument() const {
    return dynamic_cast<ImageDoc*>(get_document());
}

// Fills geometry for the given device and returns true only when there is an image to draw. With
// an image but no display bitmap it returns false after info_text and the layout have already been
// updated.
bool ImageView::ComputeLayout(ui::dc& dc) {
    const qor::image* im = qor::get_images().current();
    if (!im)
        return false;
    info_text = "M=" + to_string(im->info.mach) + ",Alpha=" + to_string(im->info.alpha) +
                ",Beta=" + to_string(im->info.beta);

    view_geometry& g = geometry;
    ui::rect area;
    ui::size chars;
    const bool printing = dc.is_printing();
    if (!printing) {
        area = get_client_rect();
        g.bar_width = 12;
        // The character size is measured on the screen and kept, because the printing branch
        // scales this stored value instead of measuring again.
        char_extent = dc.get_text_extent("0");
        chars = char_extent;
    } else {
        const int px = dc.get_device_caps(ui::LOGPIXELSX), py = dc.get_device_caps(ui::LOGPIXELSY);
        area = printer_area(dc.get_device_caps(ui::HORZRES), dc.get_device_caps(ui::VERTRES), px,
                            py, page_margins());
        // A fifth of an inch, rounded down to a multiple of 4 by the integer divisions: 600 pixels
        // per inch give 120, and 203 give 40.
        g.bar_width = px / 5 / 4 * 4;
        // The scale from screen text to printer text, as a whole number: at 600 pixels per inch t
        // is 7, so the font height and the character cell both grow sevenfold and the layout keeps
        // matching the text.
        const int t = px / 80;
        print_font = display_font();
        print_font.lf.height *= t;
        chars = {char_extent.cx * t, char_extent.cy * t};
    }
    g.place_layout(area, chars, view_decorations());
    if (!printing) {
        // The size of the last screen layout is remembered so that a later print can take its
        // aspect from it.
        last_layout_width = g.layout.width();
        last_layout_height = g.layout.height();
    } else if (last_layout_width > 0 && last_layout_height > 0) {
        // A print before any screen drawing has no aspect to keep.
        g.fit_aspect(last_layout_width / last_layout_height);
    }

    ImageDoc* doc = GetDocument();
    if (!doc || !doc->display_bitmap)
        return false;
    // A default rectangle means that the document has no zoom yet. Both rectangles get the full
    // image, so Zoom Previous has something valid to swap in before the first zoom.
    if (doc->zoom_rect == ui::rect{})
        doc->zoom_rect = doc->prev_zoom_rect = image_rect(*im);
    g.place_image(doc->zoom_rect, im->nx, im->ny);
    return true;
}

void ImageView::DrawImage(ui::dc& dc, const ui::rect& d, const ui::rect& s) {
    // The display's colours are true colours: there is no palette to realise.
    const ImageDoc* doc = GetDocument();
    if (!doc || !doc->display_bitmap)
        return;
    // When the image is shrunk, this mode drops the surplus rows and columns instead of blending
    // them, so no colours appear that the display bitmap lacks.
    dc.set_stretch_blt_mode(ui::COLORONCOLOR);
    dc.stretch_dib_bits(d.left, d.top, d.width(), d.height(), s.left, s.top, s.width(), s.height(),
                        doc->find_bitmap_bits(), doc->display_info(), ui::DIB_RGB_COLORS,
                        ui::SRCCOPY);
}

void ImageView::on_draw(ui::dc& dc) {
    // Nothing repaints the screen after a print: the mouse keeps the screen's mapping.
    const view_geometry screen = geometry;
    // ComputeLayout must come first: the image, axes, bar, title and lattice are all placed by the
    // geometry it fills. When it fails, only the status line and the markers are still handled.
    if (ComputeLayout(dc)) {
        const ui::font old = dc.select_object(dc.is_printing() ? print_font : display_font());
        DrawImage(dc, geometry.destination, geometry.source);
        const decors_options& decors = view_decorations();
        if (decors.axes)
            DrawAxes(dc);
        if (decors.bar)
            DrawBar(dc);
        if (decors.function || decors.info)
            DrawTitle(dc);
        if (decors.lattice)
            DrawLattice(dc);
        dc.select_object(old);
        if (tools.state == tool_roi_polygon)
            DrawPolygonInProgress(dc);
    }
    UpdateStatus();
    // While the marking tool runs the markers are drawn even if hidden, since its clicks move,
    // switch and delete them.
    if (!tools.markers_hidden || tools.state == tool_mark)
        DrawMarkers(dc, true);
    if (dc.is_printing())
        geometry = screen;
}

// Builds the status text for the pixel under tools.current. It runs on every mouse move and every
// draw, so it reads a single pixel and gives up early outside the visible part.
void ImageView::UpdateStatus() {
    const qor::image* im = qor::get_images().current();
    if (!im)
        return;
    const view_geometry& g = geometry;
    const ui::point pixel = g.pixel_of(tools.current);
    // From pixel index to image coordinate: pixel 10 with scale 0.5 and offset -20 gives -15.
    const double x = to_precision(pixel.x * g.x_scale + g.x_offset, 4);
    const double y = to_precision(pixel.y * g.y_scale + g.y_offset, 4);
    status_text = " X=" + to_string(x) + ",Y=" + to_string(y);

    // One pixel exactly, because image_values_in_rect writes as many elements as the rectangle
    // holds and the two locals below have room for one each.
    const ui::rect one{pixel.x, pixel.y, pixel.x + 1, pixel.y + 1};
    if (!one.intersects(g.source))
        return; // off the visible image: the status bar keeps its text
    float value = 0.0f;
    bool background = false;
    if (!image_values_in_rect(*im, &value, &background, one))
        return;
    const std::string name = im->data_store ? im->data_store->name : std::string();
    // The pixel's value stays a float: its 4 digits print as 6 significant ones,
    // where a double would show the binary rest ("-78.18000000000001").
    status_text +=
        "," + name + "=" + (background ? std::string("Bkgr") : to_string(to_precision(value, 4)));
    if (ui::frame_window* frame = get_parent_frame())
        frame->set_message_text("Field " + name + ";  " + info_text + ";   " + status_text);
}

void ImageView::RealizeDocumentPalette(ui::window*) {
    // Every surface shows true colours: realising a palette changes nothing.
}

void ImageView::on_activate_view(bool activate, ui::view* activated, ui::view* deactivated) {
    view::on_activate_view(activate, activated, deactivated);
    if (activate)
        RealizeDocumentPalette(this);
}

void ImageView::OnFilePageSetup() {
    ui::page_setup_dialog d(ui::main_window());
    // The dialog starts from zero margins, and the stored ones change only on OK. ComputeLayout
    // reads them at the next print.
    d.margins = {};
    if (d.do_modal() == ui::IDOK)
        page_margins() = d.margins;
}

void ImageView::OnZoomPrevious() {
    if (ImageDoc* doc = GetDocument())
        std::swap(doc->zoom_rect, doc->prev_zoom_rect);
    EndTool(true);
    invalidate(true);
}

void ImageView::OnZoomOut() {
    ImageDoc* doc = GetDocument();
    const qor::image* im = qor::get_images().current();
    if (doc && im) {
        // The old rectangle has to be saved before it is overwritten, or Zoom Previous could not
        // return to it.
        doc->prev_zoom_rect = doc->zoom_rect;
        doc->zoom_rect = image_rect(*im);
    }
    EndTool(true);
    invalidate(true);
}
