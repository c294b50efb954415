#pragma once

// The camera dialogs that the calibration ("Calibration") and the deformation
// calculation ("Deformation Calculation") show before they run: the cameras
// offered by name, the files of the selected one in read-only boxes, and four
// processing options per camera, which the caller reads back after OK. Their
// buttons open the parameter dialogs of the marker steps.
#include "ruzure/ruzure_api.h"

#include "ui/dialog.h"

#include <array>
#include <string>
#include <vector>

namespace ruzure {

class camera_dialog : public ui::dialog {
  public:
    using names = std::array<std::string, camera_slots>;
    using options = std::array<bool, camera_slots>;

    // Filled by the caller: the cameras offered, in its order.
    names camera_name;
    int count = 0;
    // Per camera, read back after OK.
    options automarking{};
    options precise_positions{};
    options enumeration{};
    options distortion{};

    // What the controls show for the selected camera: its files in member
    // order, then its four options (automarking, precise_positions,
    // enumeration, distortion).
    std::vector<std::string> shown_files;
    std::array<int, 4> shown_options{};

    // The first offered camera of that name into the controls.
    void show_camera(const std::string &name);

    // The names into the combo box, the options cleared, the first camera shown.
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;

  protected:
    // The combo box, the option boxes in the order above, and the buttons that
    // open CAutomard, CReviseMarkerd and CEnumd.
    struct control_ids {
        int combo;
        std::array<int, 4> option_boxes;
        std::array<int, 3> buttons;
    };
    // A file array and the edit that shows it.
    struct file_column {
        names *files;
        int edit;
    };

    camera_dialog(const ui::dialog_template &t, const control_ids &ids, ui::window *parent);

    // The class's file arrays, in member order.
    virtual std::vector<file_column> file_columns() = 0;
    // Whether opening clears the callers' distortion options too.
    virtual bool clears_distortion() const = 0;

  private:
    options &option(int k);
    int offered() const;
    int selected() const;
    void show_at(int index);
    void restore_selection(int index);
    void option_clicked(int k);

    control_ids ids_;
};

// "Calibration": the ready calibration cameras.
class CCameraList : public camera_dialog {
  public:
    explicit CCameraList(ui::window *parent = nullptr);

    names camera_file;
    names mesh_mark_file;
    names image_mark_file;
    names calibration_map;
    names calibration_mark_file;
    names calibration_data_file;

  protected:
    std::vector<file_column> file_columns() override;
    bool clears_distortion() const override { return true; }
};

// "Deformation Calculation": the ready calculation cameras. "Distortion"
// shows what the caller set (the camera's calibration) and cannot be changed.
class CCameraCalc : public camera_dialog {
  public:
    explicit CCameraCalc(ui::window *parent = nullptr);

    names camera_file;
    names mesh_mark_file;
    names image_mark_file;
    names wind_off_map;
    names wind_on_map;
    names wind_off_mark_file;
    names wind_on_mark_file;
    names calibration_data_file;
    names deformation_data_file;

  protected:
    std::vector<file_column> file_columns() override;
    bool clears_distortion() const override { return false; }
};

} // namespace ruzure
