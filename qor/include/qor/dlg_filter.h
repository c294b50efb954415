#pragma once
// The "Filter/Threshold" dialog: the filter options of the processing entries and
// of the image-processing plug-in, kept under "Filter" followed by a suffix.
#include "algorithms/camera/filter_options.h"
#include "qor/export.h"
#include "ui/dialog.h"

#include <string>

class QORLIB_API dlgFilter : public ui::dialog, public qor::filter_options {
  public:
    static constexpr int IDD = 809;

    explicit dlgFilter(ui::window *parent = nullptr);
    ~dlgFilter() override;

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;

    // Dx, Dy, Darning and Repeat need a filter; the threshold only "Fast 3D".
    void enable_dlg_items();
    void on_change_method();
    void get_settings(const std::string &suffix);
    void write_settings(const std::string &suffix);
    void set_options(const qor::filter_options &options);
};
