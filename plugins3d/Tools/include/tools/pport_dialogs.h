#pragma once

// The dialogs of "Pressure Ports...": the run's parameters, the side from which
// two-coordinate markers are projected, and the report of the run.
#include "tools/pressure_port.h"
#include "ui/dialog.h"

#include <string>

namespace tools {

class PressPortDlg : public ui::dialog {
  public:
    static constexpr int IDD = 4004;
    static constexpr int IDC_DEFLECTION = 4054;
    static constexpr int IDC_ORDER = 4055;
    static constexpr int IDC_NEW_NAME = 4056;
    static constexpr int IDC_MARKERS_FILE = 4057;
    static constexpr int IDC_BROWSE = 4058;

    double deflection = 0;
    std::string new_name = "_pp";
    int order = 0;
    std::string markers_file;

    explicit PressPortDlg(ui::window *parent = nullptr);

    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    void on_ok() override;
    void on_browse();
};

class XyYzZxDlg : public ui::dialog {
  public:
    static constexpr int IDD = 4005;
    static constexpr int IDC_FIRST_AXIS = 4059;
    static constexpr int IDC_SECOND_AXIS = 4060;
    static constexpr int IDC_NORMAL = 4061;
    static constexpr int IDC_REVERSE = 4062;

    std::string first_axis = "X";
    std::string second_axis = "Y";
    bool normalVisible = true;

    explicit XyYzZxDlg(ui::window *parent = nullptr);

    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    void on_ok() override;
};

class PPortDataOut : public ui::dialog {
  public:
    static constexpr int IDD = 4008;
    static constexpr int IDC_LIST = 1444;
    static constexpr int IDC_SAVE = 1404;

    pport_results results;

    explicit PPortDataOut(ui::window *parent = nullptr);

    bool on_init_dialog() override;
    // False when cancelled or the file could not be written (the report stays).
    bool on_save();
};

} // namespace tools
