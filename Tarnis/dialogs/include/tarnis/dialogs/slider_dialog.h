#pragma once

// A small dialog of the plug-in that holds one progress bar. Nothing in the
// system shows it yet; whoever does sets the bar's position through it.
#include "ui/dialog.h"
#include "ui/progress.h"

class CSlider : public ui::dialog {
  public:
    explicit CSlider(ui::window *parent = nullptr);

    // The bar of control 1474, bound by the data exchange: a child of the shown
    // dialog in its control's place, else of the main window (a null object
    // without one).
    ui::progress_ctrl m_progress;

    // Binds the bar afresh, then sets its range to 0..100.
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    void set_position(const int &position);

  private:
    void bind_bar();
};
