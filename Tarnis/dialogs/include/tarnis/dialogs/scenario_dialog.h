#pragma once

// "Automatic Convert Scenario": which steps the automatic convert runs, and a
// button per step that opens its parameters. OK and Cancel both store the
// choice.
#include "tarnis/dialogs/operation_dialog.h"

#include "api/images_list.h"

#include <array>

class CConvertBin_01 : public tarnis::operation_dialog {
  public:
    // Steps in the order the automatic convert runs them.
    enum step {
        Dark,
        Flat,
        Automarq,
        Revise,
        FillUpMark,
        Filter,
        BackGround,
        Distortion,
        Alignment,
        Resim,
        Convert,
        FGThin,
        FinalFilter,
        Corr,
        Resection,
        step_count
    };

    // The step flags from the pipeline's last-used ones.
    explicit CConvertBin_01(ui::window *parent = nullptr);

    int m_CB01_Dark = 0;
    int m_CB01_Flat = 0;
    int m_CB01_Automarq = 0;
    int m_CB01_Revise = 0;
    int m_CB01_FillUpMark = 0;
    int m_CB01_Filter = 0;
    int m_CB01_BackGround = 0;
    int m_CB01_Distortion = 0;
    int m_CB01_Alignment = 0;
    int m_CB01_Resim = 0;
    int m_CB01_Convert = 0;
    int m_CB01_FGThin = 0;
    int m_CB01_FinalFilter = 0;
    int m_CB01_Corr = 0;
    int m_CB01_Resection = 0;
    // Replace the source images' markers by their primary markers after the
    // run; off until stored, since it replaces markers.
    int m_CB01_ModMark = 0;

    // Not stored; the owner switches off the steps whose input is absent.
    std::array<bool, step_count> m_step_available;

    // The project's images, for the "Marking" button's error report choice;
    // null: no images, no error report.
    const qor::imagesList *images = nullptr;

    // Loads, fills the controls and refreshes the steps; no control takes the
    // focus.
    bool on_init_dialog() override;
    // Stores the choice before closing, as OK does.
    void on_cancel() override;

    // Reads the boxes, applies the availability and the field calculation's
    // hold on its four follow-up steps, and shows the flags again.
    void refresh_steps();

  protected:
    std::vector<tarnis::field> fields() override;

  private:
    void open_marking();
};
