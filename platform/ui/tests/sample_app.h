/*
 * Supplies a complete little application whose parts write down what reaches them, so a test can
 * compare the records with what it expects. A test either builds a frame_run, which gives a bare
 * main frame on a chosen backend, or calls run() on an app. In the second case init_instance
 * registers a template that can make the document, frame and view, and then carries out the
 * command line. The accessors of app lead to those objects, whose vectors and counters hold the
 * records.
 */
#pragma once

// A small program of the framework for the tests: a document that records its
// hooks, a view that draws a known picture, a frame with menu, tool bar and
// status bar, and an application starting them from the command line.
#include "ui/application.h"
#include "ui/dc.h"
#include "ui/document.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/view.h"

#include <memory>
#include <string>
#include <vector>

namespace sample {

constexpr int zoom_in = 32001;
constexpr int zoom_out = 32003;
// Offered in the View menu and on the tool bar, although no class here handles it. Unlike the zoom
// commands it gets no string in app either.
constexpr int no_handler = 32005;

class doc : public ui::document {
  public:
    // Paths are added before the base class does its work, so a failed open or save is listed too.
    std::vector<std::string> opened, saved;
    int news = 0;
    bool on_new_document() override {
        ++news;
        return document::on_new_document();
    }
    bool on_open_document(const std::string &path) override {
        opened.push_back(path);
        return document::on_open_document(path);
    }
    bool on_save_document(const std::string &path) override {
        saved.push_back(path);
        return document::on_save_document(path);
    }
};

// White background, a red block at (10, 10)-(50, 30), a black frame round the
// client area and a line of text. Mouse and keys are written down as its
// handlers get them ("ldown 5,6 1": kind, client point, MK_ flags).
class picture_view : public ui::view {
  public:
    // One "draw" or "print" for each completed on_draw, kept apart from the mouse and key lines in
    // input.
    std::vector<std::string> events;
    std::vector<std::string> input;
    // A left press at (5, 6) with flags 1 becomes "ldown 5,6 1". The text has to stay stable, as
    // tests compare whole strings.
    void note(const char *what, unsigned flags, ui::point pt) {
        input.push_back(std::string(what) + " " + std::to_string(pt.x) + "," +
                        std::to_string(pt.y) + " " + std::to_string(flags));
    }
    void on_mouse_move(unsigned f, ui::point pt) override { note("move", f, pt); }
    void on_lbutton_down(unsigned f, ui::point pt) override { note("ldown", f, pt); }
    void on_lbutton_up(unsigned f, ui::point pt) override { note("lup", f, pt); }
    void on_lbutton_dbl_clk(unsigned f, ui::point pt) override { note("ldbl", f, pt); }
    void on_rbutton_down(unsigned f, ui::point pt) override { note("rdown", f, pt); }
    void on_rbutton_up(unsigned f, ui::point pt) override {
        note("rup", f, pt);
        view::on_rbutton_up(f, pt); // the context menu
    }
    void on_mbutton_down(unsigned f, ui::point pt) override { note("mdown", f, pt); }
    void on_mbutton_up(unsigned f, ui::point pt) override { note("mup", f, pt); }
    // Only the key code is kept; the repeat count is dropped, so one call is one line whatever its
    // count.
    void on_key_down(int key, int, unsigned) override {
        input.push_back("key down " + std::to_string(key));
    }
    void on_key_up(int key, int, unsigned) override {
        input.push_back("key up " + std::to_string(key));
    }
    void on_draw(ui::dc &dc) override {
        ui::size s = dc.extent();
        // The background goes first, since it would cover whatever was drawn before it.
        dc.fill_solid_rect({0, 0, s.cx, s.cy}, ui::rgb(255, 255, 255));
        dc.fill_solid_rect({10, 10, 50, 30}, ui::rgb(255, 0, 0));
        // Without a fill the rectangle draws only its outline and leaves the white area and the
        // red block visible.
        dc.select_stock_object(ui::NULL_BRUSH);
        dc.rectangle(0, 0, s.cx, s.cy);
        // Keeps the text from painting a box of background colour behind its letters.
        dc.set_bk_mode(ui::TRANSPARENT);
        dc.text_out(10, 40, "Pressure 0.5");
        // Noted last, so an entry means that the drawing calls before it have all returned.
        events.push_back(dc.is_printing() ? "print" : "draw");
    }
};

// Builds each popup completely before moving it into the bar; after the move the local pointers
// are empty and must not be used.
inline std::unique_ptr<ui::menu> standard_menu() {
    auto file = std::make_unique<ui::menu>();
    file->add("&New...\tCtrl+N", ui::ID_FILE_NEW)
        .add("&Open...\tCtrl+O", ui::ID_FILE_OPEN)
        .add("&Save\tCtrl+S", ui::ID_FILE_SAVE)
        .separator()
        .add("Recent File", ui::ID_FILE_MRU_FILE1)
        .separator()
        .add("E&xit", ui::ID_APP_EXIT);
    auto view = std::make_unique<ui::menu>();
    view->add("&Toolbar", ui::ID_VIEW_TOOLBAR)
        .add("&Status Bar", ui::ID_VIEW_STATUS_BAR)
        .separator()
        .add("Zoom &In", zoom_in)
        .add("Zoom &Out", zoom_out)
        .add("&Nothing", no_handler);
    auto help = std::make_unique<ui::menu>();
    help->add("&Contents...", ui::ID_HELP_FINDER).separator().add("&About...", ui::ID_APP_ABOUT);
    auto bar = std::make_unique<ui::menu>();
    bar->popup("&File", std::move(file))
        .popup("&View", std::move(view))
        .popup("&Help", std::move(help));
    return bar;
}

class main_frame : public ui::frame_window {
  public:
    // The same number is given to the document template in app.
    main_frame() : frame_window(100) {}
    int on_create() override {
        // All of the frame's parts are made here, so they exist whether the frame comes from
        // frame_run or from the template. Returning 0 reports success.
        set_menu(standard_menu());
        add_tool_bar("Standard", {ui::ID_FILE_NEW, ui::ID_FILE_OPEN, 0, zoom_in, no_handler});
        create_status_bar(
            {ui::ID_SEPARATOR, ui::ID_INDICATOR_CAPS, ui::ID_INDICATOR_NUM, ui::ID_INDICATOR_SCRL});
        drag_accept_files();
        return 0;
    }
};

// The backend started and a main frame made at the client rectangle `r`, set as
// the main window (the test shows it); all ended with it.
struct frame_run {
    // Wraps start and stop in an object so that member order does the work: the backend starts
    // before the frame is constructed and stops after it is destroyed.
    struct backend_on {
        explicit backend_on(ui::backend_kind kind) { ui::start(kind); }
        ~backend_on() { ui::stop(); }
    } backend;
    // Has to stay declared after the backend, because members are destroyed in reverse order.
    main_frame frame;
    // Keeps the result of load_frame, which a constructor can't return, for the test to check.
    bool loaded = false;

    frame_run(ui::backend_kind kind, const ui::rect &r) : backend(kind) {
        loaded = frame.load_frame();
        ui::set_main_window(&frame);
        frame.move_window(r);
    }
    ~frame_run() {
        // Closed while the frame is still a whole object and the backend is running; the members
        // are destroyed only after this body.
        frame.destroy_window();
        ui::set_main_window(nullptr);
    }
    // A copy would stop the same backend a second time.
    frame_run(const frame_run &) = delete;
    frame_run &operator=(const frame_run &) = delete;
};

class app : public ui::application {
  public:
    app() : application("Sample") {
        // Each string has two parts split by the newline: a longer description and a short name.
        ui::set_string(zoom_in, "Zoom image fragment\nZoom In");
        ui::set_string(zoom_out, "Return to the initial image size\nZoom Out");
    }
    bool init_instance() override {
        load_std_profile_settings(8);
        // Registered before the command line is processed, because opening or creating a document
        // needs a template. The three factories decide the concrete types that the accessors below
        // cast to.
        add_doc_template(std::make_unique<ui::doc_template>(
            100, "Sample\n\nSample\nSample Files (*.xyz)\n.xyz\nSample.Document\nSample Document",
            [] { return std::make_unique<doc>(); }, [] { return std::make_unique<main_frame>(); },
            [] { return std::make_unique<picture_view>(); }));
        ui::command_line_info info;
        parse_command_line(info);
        // The result decides whether the program goes on, so a failed command ends the start.
        return process_shell_command(info);
    }
    // The static casts are valid only while the template's factories make exactly these classes;
    // change both together. Before init_instance there is no template and the result is null.
    sample::doc *document() const {
        return get_doc_template() ? static_cast<sample::doc *>(get_doc_template()->get_document())
                                  : nullptr;
    }
    main_frame *frame() const {
        return get_doc_template() ? static_cast<main_frame *>(get_doc_template()->get_frame())
                                  : nullptr;
    }
    picture_view *view() const {
        return get_doc_template() ? static_cast<picture_view *>(get_doc_template()->get_view())
                                  : nullptr;
    }
};

// Runs the program with these arguments (after the program's name).
inline int run(app &a, std::vector<std::string> args) {
    // Inserted before any pointers are taken, since the insertion can move the strings and leave
    // earlier pointers dangling.
    args.insert(args.begin(), "sample");
    std::vector<char *> argv;
    for (auto &s : args)
        argv.push_back(s.data());
    // The closing null follows the convention for argv and is not counted: one argument "a.xyz"
    // gives a count of 2 and three entries. The pointers lead into args, which lives until a.run
    // returns.
    argv.push_back(nullptr);
    return a.run(int(args.size()), argv.data());
}

} // namespace sample
