#pragma once

#include "ui/dc.h"
#include "ui/export.h"
#include "ui/window.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class document;
class frame_window;
class preview_window;

// What a print run tells the view's print hooks. Pages are measured in printer
// pixels at `dpi`; `draw_rect` is the page less the page-setup margins.
struct print_info {
    bool preview = false;
    int dpi = 300;
    int page_width = 0, page_height = 0;
    rect margins;   // in printer pixels
    rect draw_rect; // page less margins
    int min_page = 1, max_page = 1, current_page = 1;
    bool continue_printing = true;
    std::string path; // the PDF written
};

// A view: the client area of the frame showing its document. on_draw draws for
// the screen, the printer (a PDF page), an export (BMP, PNG, SVG) and memory
// pictures alike; the DC's kind and is_printing tell them apart.
class UI_API view : public window {
  public:
    view();
    ~view() override;

    document *get_document() const { return document_; }
    frame_window *get_parent_frame() const { return frame_; }

    // Made in the frame for the document: on_create (-1 stops it), then the view
    // is the frame's active view. destroy_window runs on_destroy.
    bool create(frame_window &frame, document *doc);
    virtual int on_create();
    virtual void on_initial_update();
    // The document changed: by default the view repaints with erase.
    virtual void on_update(view *sender, long hint, void *extra);
    virtual void on_draw(dc &dc);
    void on_paint(dc &dc) override;
    bool paints() const override { return true; }
    virtual void on_activate_view(bool activate, view *activated, view *deactivated);

    // Routing: the view's own handlers, then the document's.
    bool on_cmd_msg(int id, int code, cmd_ui *ui, handler_info *info) override;

    // Printing to PDF: prepare, begin, one on_print per page (by default
    // on_draw), end. Print asks the file name (default "<title>.pdf" beside the
    // document); direct printing takes the default unasked. False when cancelled
    // or not written.
    virtual bool on_prepare_printing(print_info &info);
    virtual void on_begin_printing(dc &dc, print_info &info);
    virtual void on_prepare_dc(dc &dc, print_info *info);
    virtual void on_print(dc &dc, print_info &info);
    virtual void on_end_printing(dc &dc, print_info &info);
    bool print_to(const std::string &pdf_path, bool preview = false);
    std::string default_print_path() const;
    void on_file_print();
    void on_file_print_direct();
    void on_file_print_preview();

    // One on_draw of the client size into a file: ".bmp" (24 bits), ".png",
    // ".svg" (the metafile) or ".pdf" (printed).
    bool export_to(const std::string &path);

    // The view's client area in screen pixels, kept by the frame's layout.
    void place(const rect &screen);

    // The last print preview (null before one was asked for).
    preview_window *preview() const { return preview_.get(); }

  private:
    friend class frame_window;
    friend class document;
    document *document_ = nullptr;
    frame_window *frame_ = nullptr;
    std::unique_ptr<preview_window> preview_;
};

// Print preview: the pages of a print run drawn at screen resolution, shown in a
// window of their own (headless: kept for inspection).
class UI_API preview_window : public window {
  public:
    explicit preview_window(view &v);
    ~preview_window() override;
    // Draws the pages (a quarter of the printer's resolution) and shows them.
    bool render();
    int page_count() const { return int(pages_.size()); }
    const dib &page(int i) const { return pages_.at(size_t(i)); }
    void on_paint(dc &dc) override;

  private:
    view &view_;
    std::vector<dib> pages_;
};

} // namespace ui
