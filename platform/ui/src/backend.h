#pragma once

// The interface between the model and a backend. Every call has a harmless
// default, so a backend overrides only what it shows.
#include "ui/common_dialogs.h"
#include "ui/framework.h"
#include "ui/types.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class window;
class dialog;
class control;
class property_sheet;
} // namespace ui

namespace ui::detail {

struct file_request {
    bool open = true;
    const std::vector<filter_entry> *filters = nullptr;
    int filter_index = 1;
    std::string name; // initial name ("*", "*.pk", "report")
    std::string dir;  // initial folder
    std::string title;
    bool multi = false;
    window *owner = nullptr;
};

struct file_answer {
    bool ok = false;
    std::vector<std::string> names; // as chosen: full paths or names in `dir`
    int filter_index = 1;
};

class backend {
  public:
    virtual ~backend() = default;
    virtual backend_kind kind() const = 0;

    // A dialog or sheet window is made (after its controls and layout exist) or
    // closed; run_modal returns when the window's modal run ended.
    virtual void open_window(window &, bool /*modal*/) {}
    virtual void close_window(window &) {}
    virtual void run_modal(window &w) = 0;
    // Model state changed: caption, place, shown, enabled; a control; the page.
    virtual void window_changed(window &) {}
    virtual void control_changed(dialog &, control &) {}
    virtual void page_changed(property_sheet &) {}

    // Layout measure of a text in pixels.
    virtual int text_width(const std::string &s) const { return 7 * int(s.size()); }
    virtual size screen_size() const { return {1280, 1024}; }

    virtual int message_box(const std::string &text, const std::string &caption, unsigned type,
                            window *owner) = 0;
    virtual file_answer file_dialog(const file_request &r) = 0;
    virtual bool color_dialog(colorref &c, window *owner) = 0;
    virtual std::vector<std::string> font_faces() const {
        return {"Arial", "Courier New", "MS Sans Serif", "Times New Roman"};
    }
};

// The process's backend; starts the framework from the environment when needed.
backend &current();
// Null before the framework started (the model works unshown).
backend *current_if_started();

std::unique_ptr<backend> make_headless();
std::unique_ptr<backend> make_fltk();

} // namespace ui::detail
