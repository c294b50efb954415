#pragma once

// "SingleLayer Paint Type": whether a project with only the sensitive images
// holds a pressure- or a temperature-sensitive paint. The paint mode detection
// shows it and takes m_type however it was closed.
#include "tarnis/dialogs/operation_dialog.h"

class CPTselect : public tarnis::operation_dialog {
  public:
    explicit CPTselect(ui::window *parent = nullptr);

    int m_type = 0; // 0 pressure ("P"), 1 temperature ("T")

    // Remembers m_type as loaded, for the close box.
    bool on_init_dialog() override;
    // Cancel and the close box store nothing and leave m_type as it was loaded.
    void on_cancel() override;

  protected:
    std::vector<tarnis::field> fields() override;

  private:
    int loaded_type_ = 0;
};
