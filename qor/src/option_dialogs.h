#pragma once
// The plain option dialogs of the processing entries: each edits one record (or
// two values) and keeps it in a settings section of its own.
#include "api/camera_features.h"
#include "qor/options.h"
#include "ui/dialog.h"

#include <string>

class dlgAutomark : public ui::dialog, public qor::automark_options {
  public:
    static constexpr int IDD = 801;
    explicit dlgAutomark(ui::window *parent = nullptr);

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;
    void get_settings();
    void write_settings();
};

// "Align Images": sections "Connect" followed by a suffix; its own opening and OK
// use the plain section.
class dlgConnect : public ui::dialog, public qor::connect_options {
  public:
    static constexpr int IDD = 802;
    explicit dlgConnect(ui::window *parent = nullptr);

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;
    void get_settings(const std::string &suffix);
    void write_settings(const std::string &suffix);
    // An owner keeping its copy under "Connect" + suffix: the copy goes under the
    // plain section, the dialog runs, and after OK the values go under the suffix.
    int run_for(const std::string &suffix);
};

class dlgConvert : public ui::dialog, public qor::convert_options {
  public:
    static constexpr int IDD = 810;
    explicit dlgConvert(ui::window *parent = nullptr);

    std::string suffix = "Cp"; // the section is "Convert" followed by it
    int check_threshold = 0;   // the "&Threshold" box; threshold follows it on writing

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;
    void get_settings();
    void write_settings();

  private:
    void enable_limits();
    void set_default_limits();
};

// "Camera Features": edits the record it was made on; no settings.
class dlgCamera : public ui::dialog {
  public:
    static constexpr int IDD = 811;
    explicit dlgCamera(qor::cameraFeatures &camera, ui::window *parent = nullptr);

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;

  private:
    qor::cameraFeatures &camera_;
    qor::cameraFeatures edited_; // the record changes only on a good OK
    std::string unit_;
};

class dlgSelfIllumination : public ui::dialog {
  public:
    static constexpr int IDD = 807;
    explicit dlgSelfIllumination(ui::window *parent = nullptr);

    double reflection_ratio = 1.0;
    int check_visibility = 0;

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;
    void get_settings();
    void write_settings();
};
