#pragma once

// The process log in a small "Log" window: every entry committed to the log
// manager from the moment the view exists is kept in a ring of its own (the
// newest 200), and the window lists their lines, oldest first.
#include "api/log.h"

#include "ui/dialog.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class log_window;

namespace qor {

// "Log": list box 1 of the entries' lines, "&Hide" (2) and "&Copy" (3); a tool
// window that its close box and "&Hide" only hide.
class dlgLogView : public ui::dialog {
public:
    static constexpr int IDC_LIST = 1;
    static constexpr int IDC_HIDE = 2;
    static constexpr int IDC_COPY = 3;
    // How often the list is brought up to date while the window is shown.
    static constexpr int refresh_timer = 1;
    static constexpr int refresh_ms = 500;

    dlgLogView(ui::window* parent, log_window* collector);

    bool on_init_dialog() override;
    void on_size(int cx, int cy) override;
    void on_close() override;
    void on_timer(int id) override;
    // Enter does nothing; Escape hides like "&Hide".
    void on_ok() override {}
    void on_cancel() override { OnHide(); }

    void OnHide();
    // The selected lines, each followed by "\n", as the clipboard's text.
    void OnCopy();

    log_window* collector;
    // The size the window is made with.
    ui::size initial_size;
};

} // namespace qor

class log_window {
public:
    static constexpr int text_limit = log_entry::capacity; // 500 characters an entry

    // Installs the collector's callback on the log manager (null: the process's).
    log_window(bool shown, int capacity, ui::window* parent, log_mgr* manager = nullptr);
    // Removes the callback, destroys the window.
    ~log_window();
    log_window(const log_window&) = delete;
    log_window& operator=(const log_window&) = delete;

    // Makes the window at its first showing; shows it and brings it up to date,
    // or hides it.
    void show(bool on);
    // One entry (cut to 500 characters); from any thread.
    void push(const char* text);
    // After a flush of the log manager, the list box refilled with the lines of
    // the entries held, oldest first, the last line in view; nothing while the
    // window is hidden or nothing was added since the last filling.
    void refresh();
    // The texts of the entries held, oldest first.
    std::vector<std::string> entries() const;

    const int capacity;
    std::atomic<int> pending{0};
    ring_buffer<log_entry> ring;
    std::unique_ptr<qor::dlgLogView> window;
    ui::window* parent;
    bool shown;

private:
    log_mgr* manager_;
};

// What the log manager calls for every entry: forwards to log_window::push.
void log_window_callback(void* user, log_entry* entry);
