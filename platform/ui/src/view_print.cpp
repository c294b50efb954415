// Printing (PDF pages at 300 per inch), print preview and the exports of a view.
#include "ui/application.h"
#include "ui/common_dialogs.h"
#include "ui/dispatcher.h"
#include "ui/document.h"
#include "ui/frame.h"
#include "ui/view.h"

#include "api/log.h"
#include "api/string_utils.h"
#include "backend.h"
#include "canvas.h"

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace ui {

namespace {

// A4 at 300 pixels per inch.
constexpr int page_width_px = 2480;
// At 300 pixels per inch, 3508 pixels are about 11.69 inches, the height of A4.
constexpr int page_height_px = 3508;
constexpr int printer_dpi = 300;
// Divides both page sides evenly: 2480 / 4 = 620 and 3508 / 4 = 877, so a preview page loses no
// partial row or column.
constexpr int preview_shrink = 4;

// Fills in what printing and preview share, so both lay out the same page. Without an application
// object the margins are zero and the drawing rectangle is the whole page.
print_info make_print_info(bool preview) {
    print_info info;
    info.preview = preview;
    info.dpi = printer_dpi;
    info.page_width = page_width_px;
    info.page_height = page_height_px;
    rect m = app() ? app()->page_margins : rect{};
    // Margins come in thousandths of an inch. Multiplying before the integer division keeps the
    // precision: 500 gives 500 * 300 / 1000 = 150 pixels, while 255 gives 76, the fraction being
    // dropped.
    auto px = [](int thousandths) { return thousandths * printer_dpi / 1000; };
    info.margins = {px(m.left), px(m.top), px(m.right), px(m.bottom)};
    // In page pixels from the top left corner: margins of 150 on every side give {150, 150, 2330,
    // 3358}.
    info.draw_rect = {info.margins.left, info.margins.top, page_width_px - info.margins.right,
                      page_height_px - info.margins.bottom};
    return info;
}

std::string lower_ext(const std::string &path) {
    // The dot stays in the result, so "A.PNG" gives ".png"; a path with no extension gives an
    // empty string.
    return ascii_lower(std::filesystem::path(path).extension().string());
}

// A printer DC on a picture at a fraction of the printer's resolution.
class preview_dc : public dc {
  public:
    preview_dc(cairo_surface_t *s, int page_w, int page_h) : dc(kind::printer) {
        cairo_t *cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, 1.0 / preview_shrink, 1.0 / preview_shrink);
        // The DC is told the full page size and the printer's resolution, not those of the small
        // surface. A view therefore computes the same coordinates as for the PDF, and the scale
        // set above turns 2480 units into 620 pixels.
        attach(cr, page_w, page_h, printer_dpi, nullptr);
        cairo_destroy(cr);
    }
    // The surface belongs to the caller and has to outlive this object.
    ~preview_dc() override { detach(); }
};

// One print run's hooks on a DC, page by page.
bool run_pages(view &v, dc &d, print_info &info, const std::function<void()> &page_done) {
    // Runs before the page range is read, so a view can still set min_page and max_page here.
    dispatch([&] { v.on_begin_printing(d, info); });
    // Both ends are included and max_page is read again on each pass, so a handler may move the
    // end while printing. A range of 1 to 3 prints three pages; one with max below min prints
    // none, yet the begin and end hooks still run.
    for (int p = info.min_page; p <= info.max_page && info.continue_printing; ++p) {
        info.current_page = p;
        bool ok = dispatch([&] {
            v.on_prepare_dc(d, &info);
            v.on_print(d, info);
        });
        // A failed dispatch ends the run after this page; page_done is still called for it.
        if (!ok)
            info.continue_printing = false;
        page_done();
    }
    // Runs after a stopped run too, so a view can release here what it set up in
    // on_begin_printing.
    dispatch([&] { v.on_end_printing(d, info); });
    return info.continue_printing;
}

} // namespace

// An override may change the page range in the info, or return false to cancel before any output
// is opened.
bool view::on_prepare_printing(print_info &) {
    return true;
}

void view::on_begin_printing(dc &, print_info &) {}
void view::on_prepare_dc(dc &, print_info *) {}

// Passes on no page number, so a view that prints several different pages has to override this.
void view::on_print(dc &d, print_info &) {
    on_draw(d);
}

void view::on_end_printing(dc &, print_info &) {}

// A document at /data/run.xyz gives /data/run.pdf. One without a path gives its title plus .pdf, a
// relative name, and an empty title becomes Untitled.pdf.
std::string view::default_print_path() const {
    namespace fs = std::filesystem;
    if (document_ && !document_->get_path_name().empty()) {
        fs::path p(document_->get_path_name());
        return (p.parent_path() / (p.stem().string() + ".pdf")).string();
    }
    std::string title = document_ ? document_->get_title() : std::string();
    return (title.empty() ? std::string("Untitled") : title) + ".pdf";
}

bool view::print_to(const std::string &pdf_path, bool preview) {
    print_info info = make_print_info(preview);
    info.path = pdf_path;
    // Starts as false so that a handler cut off before the assignment counts as a refusal.
    bool go = false;
    dispatch([&] { go = on_prepare_printing(info); });
    if (!go)
        return false;
    // Opened only after the view has agreed, so a cancelled print does not touch the file.
    pdf_dc d(pdf_path, info.page_width, info.page_height, info.dpi);
    if (!d.ok()) {
        message_box("Cannot write " + pdf_path, MB_OK | MB_ICONERROR);
        return false;
    }
    bool all = run_pages(*this, d, info, [&] { d.end_page(); });
    // Closed on its own line rather than inside the return expression, where a stopped run would
    // skip the call.
    bool written = d.close();
    get_log().set_level(4).write("Printed to ").write(pdf_path);
    return all && written;
}

void view::on_file_print() {
    file_dialog fd(false, "pdf", default_print_path(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   "PDF Files (*.pdf)|*.pdf||", main_window());
    fd.title = "Print";
    if (fd.do_modal() != IDOK)
        return;
    print_to(fd.path_name());
}

void view::on_file_print_direct() {
    print_to(default_print_path());
}

void view::on_file_print_preview() {
    // Assigning the new window destroys an earlier preview, whose destructor closes it on the
    // screen.
    preview_ = std::make_unique<preview_window>(*this);
    preview_->render();
}

bool view::export_to(const std::string &path) {
    // A view not yet laid out still gets a picture of at least 1 by 1 pixel.
    const size s{std::max(1, client_size().cx), std::max(1, client_size().cy)};
    const std::string ext = lower_ext(path);
    // Repeats the steps of a screen paint on another DC: background first, then the drawing. The
    // null print info tells on_prepare_dc that this is not a print run.
    auto draw = [&](dc &d) {
        return dispatch([&] {
            prepare_handler();
            on_erase_bkgnd(d);
            on_prepare_dc(d, nullptr);
            on_draw(d);
        });
    };
    if (ext == ".bmp" || ext == ".png") {
        image_dc d(s.cx, s.cy, dc::kind::memory);
        if (!draw(d))
            return false;
        return ext == ".bmp" ? write_bmp(path, d.to_dib()) : d.write_png(path);
    }
    if (ext == ".svg") {
        svg_dc d(path, s.cx, s.cy, app_name());
        if (!d.ok() || !draw(d))
            return false;
        return d.close();
    }
    // PDF takes the print path: A4 pages, margins and printing hooks instead of the client area's
    // size.
    if (ext == ".pdf")
        return print_to(path);
    get_log().set_level(2).write("No export to ").write(path);
    return false;
}

preview_window::preview_window(view &v) : view_(v) {
    set_window_text("Print Preview");
    set_window_styles(window_style::own_paint | window_style::resizable);
}

preview_window::~preview_window() {
    // Done here and not left to the base class, because on_destroy is virtual and an override in
    // this class could no longer be reached from the base destructor.
    destroy_window();
}

bool preview_window::render() {
    // Dropped before the view is asked, so a refusal leaves no pages of an earlier run.
    pages_.clear();
    print_info info = make_print_info(true);
    bool go = false;
    dispatch([&] { go = view_.on_prepare_printing(info); });
    if (!go)
        return false;
    const int w = info.page_width / preview_shrink, h = info.page_height / preview_shrink;
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    {
        // The enclosing block ends this DC before the surface under it is destroyed.
        preview_dc d(s, info.page_width, info.page_height);
        run_pages(view_, d, info, [&] {
            // Cairo requires a flush before the pixels are read directly, or pending drawing could
            // be missing.
            cairo_surface_flush(s);
            dib page(w, h, 24);
            const unsigned char *data = cairo_image_surface_get_data(s);
            int stride = cairo_image_surface_get_stride(s);
            for (int r = 0; r < h; ++r) {
                auto *src =
                    reinterpret_cast<const std::uint32_t *>(data + size_t(h - 1 - r) * stride);
                std::uint8_t *dst = page.row(r);
                for (int x = 0; x < w; ++x, dst += 3) {
                    // Each source pixel is a 32-bit number with blue in the low byte, so 0xFF8000
                    // is stored as the bytes 00, 80, FF.
                    dst[0] = std::uint8_t(src[x]);
                    dst[1] = std::uint8_t(src[x] >> 8);
                    dst[2] = std::uint8_t(src[x] >> 16);
                }
            }
            // The next page starts blank.
            cairo_t *cr = cairo_create(s);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_destroy(cr);
            pages_.push_back(std::move(page));
        });
    }
    cairo_surface_destroy(s);
    // Only the first render places and opens the window; a later one keeps the position the user
    // gave it. The rectangle is set before opening, 620 by 877 at (80, 60).
    if (!created()) {
        move_window({80, 60, 80 + w, 60 + h});
        mark_created(true);
        detail::current().open_window(*this, false);
    }
    invalidate(true);
    return !pages_.empty();
}

// Stretches the first page over the whole client area, so its proportions follow the window's
// shape.
void preview_window::on_paint(dc &d) {
    if (pages_.empty())
        return;
    const dib &p = pages_.front();
    d.stretch_dib_bits(0, 0, client_size().cx, client_size().cy, 0, 0, p.width(), p.height(),
                       p.bits.data(), p.info, DIB_RGB_COLORS, SRCCOPY);
}

} // namespace ui
