#pragma once

#include "ui/dialog.h"
#include "ui/export.h"
#include "ui/window.h"

#include <string>
#include <vector>

namespace ui {

class property_sheet;

// A page of a property sheet: a dialog whose window is made when its tab is first
// chosen. The sheet calls the page hooks; on_ok and on_cancel do nothing here
// (they run for every page when the sheet ends, also for pages never shown).
class UI_API property_page : public dialog {
  public:
    explicit property_page(const dialog_template &t);
    // A page destroyed before its sheet leaves the sheet first.
    ~property_page() override;

    // The tab text: the template's caption.
    const std::string &page_title() const { return get_template().caption; }
    property_sheet *sheet() const { return sheet_; }

    // Becoming active: exchanges into the controls, except the first time (the
    // init did it). Leaving: exchanges from the controls; false keeps the page.
    virtual bool on_set_active();
    virtual bool on_kill_active();
    // Apply (and OK): on_ok; Cancel: on_cancel.
    virtual bool on_apply();
    virtual void on_reset();
    void on_ok() override;
    void on_cancel() override;
    void on_close() override;

    void set_modified(bool on = true);
    bool modified() const { return modified_; }

  private:
    friend class property_sheet;
    property_sheet *sheet_ = nullptr;
    bool first_active_ = true;
    bool modified_ = false;
};

namespace sheet_flags {
constexpr unsigned no_apply_button = 1u << 0;
} // namespace sheet_flags

// Identifiers of the sheet's buttons.
constexpr int ID_APPLY_NOW = 0x3021;

// A property sheet, modal or modeless, over pages it does not own; a page and its
// sheet may be destroyed in either order. Modal sheets
// have OK, Cancel and (unless no_apply_button) Apply; modeless ones no buttons.
class UI_API property_sheet : public window {
  public:
    explicit property_sheet(const std::string &caption, window *parent = nullptr,
                            int select_page = 0);
    ~property_sheet() override;

    void add_page(property_page *page);
    void remove_page(property_page *page);
    void remove_page(int index);
    int get_page_count() const { return int(pages_.size()); }
    property_page *get_page(int index) const;
    int get_page_index(const property_page *page) const;

    // Before the window exists: the page shown first. While shown: switches (the
    // active page may refuse to leave). False, and no change, for a bad index.
    bool set_active_page(int index);
    bool set_active_page(property_page *page);
    int get_active_index() const { return active_; }
    property_page *get_active_page() const;

    void set_title(const std::string &title) { set_window_text(title); }
    unsigned flags() const { return flags_; }
    void set_flags(unsigned f) { flags_ = f; }
    bool has_buttons() const { return modal_; }

    // IDOK or IDCANCEL (or an end_dialog code); -1 when running already.
    int do_modal();
    bool create(window *owner = nullptr);
    void end_dialog(int result);
    bool running() const { return running_; }
    bool ended() const { return ended_; }
    int result() const { return result_; }
    bool modal_ended() const override { return ended_; }
    bool is_modal() const { return modal_; }
    bool in_modal_run() const override { return running_ && modal_; }

    // Hook after the window and the first page exist.
    virtual bool on_init_dialog();
    bool destroy_window() override;
    void on_close() override;

    // The sheet's buttons and keys (user or code).
    void press_ok();
    void press_cancel();
    void press_apply();
    // The user chose a tab.
    void user_tab(int index);

    // Page area and tab row in client pixels (made when the window is made).
    const rect &page_rect() const { return page_rect_; }

  private:
    bool activate(int index);
    void make_window(bool modal);
    // Makes the window, shows the first page and runs the init hook.
    void open_sheet(bool modal);
    void close_window();

    std::vector<property_page *> pages_;
    unsigned flags_ = 0;
    int active_ = 0;
    bool modal_ = false;
    bool running_ = false;
    bool ended_ = false;
    int result_ = 0;
    rect page_rect_;
};

} // namespace ui
