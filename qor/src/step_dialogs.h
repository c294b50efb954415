#pragma once
// The dialogs that collect the steps of a run and open the option dialogs as
// sub-dialogs: resection, the test-data runs and the pressure field.
#include "option_dialogs.h"
#include "qor/dlg_filter.h"

#include "api/camera_features.h"
#include "api/field_data.h"
#include "api/images_list.h"

#include <string>

class dlgResect : public ui::dialog, public qor::resect_options {
  public:
    static constexpr int IDD = 803;
    explicit dlgResect(ui::window *parent = nullptr);

    dlgConnect connect_dlg; // kept under "Connect_resect"
    int check_optimize = 0; // the "Optimization" box; mfc_optimize follows it

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;
    void get_settings();
    void write_settings();

    // Set by every "Resect Test Data" dialog made in the process, never reset:
    // later "Resect" dialogs hide their "Camera Features" button.
    static bool hide_camera_button;

  private:
    void set_markers(int value);
};

// The six sources of the test-data runs, in processing order.
struct test_data_flags {
    int wind_off_refe_enable = 1;
    int wind_on_refe_enable = 1;
    int wind_off_p_enable = 1;
    int wind_on_p_enable = 1;
    int wind_off_t_enable = 1;
    int wind_on_t_enable = 1;

    int *at(int i);
};

class dlgResectTestData : public ui::dialog, public test_data_flags {
  public:
    static constexpr int IDD = 804;
    explicit dlgResectTestData(ui::window *parent = nullptr);

    int automark_enable = 1;
    int dark_subtraction_enable = 1;
    int flat_field_correction_enable = 1;
    int distortion_correction_enable = 1;
    int verbose = 1;
    dlgAutomark automark_dlg;
    dlgResect resect_dlg;

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;
    void get_settings();
    void write_settings();
};

class dlgSelfIlluminationTestData : public ui::dialog, public test_data_flags {
  public:
    static constexpr int IDD = 808;
    explicit dlgSelfIlluminationTestData(ui::window *parent = nullptr);

    dlgSelfIllumination self_illumination_dlg; // read only when "Options" opens it

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;
    void get_settings();
    void write_settings();
};

class dlgMakeField : public ui::dialog {
  public:
    static constexpr int IDD = 805;
    dlgMakeField(const qor::imagesList &images, const qor::field_data<double> &data,
                 ui::window *parent = nullptr);

    std::string field_name; // the section is "MakeField" followed by it
    int dark_subtraction_enable = 0;
    int flat_field_correction_enable = 0;
    int automark_enable = 0;
    int fillup_markers_enable = 0;
    int filtering_enable = 0;
    int distortion_correction_enable = 0;
    int alignment_enable = 0;
    int final_filtering_enable = 0;
    int resect_enable = 0;
    int verbose = 1;

    dlgAutomark automark_dlg;
    dlgConnect connect_dlg; // "Connect_make_field"
    dlgConvert convert_dlg;
    dlgResect resect_dlg;
    dlgFilter filter_dlg;       // "Filter_fo": each preparation
    dlgFilter final_filter_dlg; // "Filter_final_fo": the result

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;
    void get_settings();
    void write_settings();

  private:
    const qor::imagesList &images_;
    const qor::field_data<double> &data_;
    void run_filter(dlgFilter &filter, const std::string &suffix);
};
