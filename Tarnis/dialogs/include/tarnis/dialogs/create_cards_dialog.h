#pragma once

// "Create Cards": which result images the field calculation makes. The stored
// flags are kept apart from the boxes, so that a flag stored as anything but
// 0 or 1 stays as it is until its box is clicked.
#include "tarnis/dialogs/operation_dialog.h"

class CCreateCards : public tarnis::operation_dialog {
  public:
    explicit CCreateCards(ui::window *parent = nullptr);

    // The stored flags: intensity ratio, pressure, P/Pstat, Cp, temperature.
    int m_ii = 0;
    int m_p = 0;
    int m_pp = 0;
    int m_cp = 0;
    int m_t = 0;
    // The boxes' states, exchanged with the controls.
    int box_ii = 0;
    int box_p = 0;
    int box_pp = 0;
    int box_cp = 0;
    int box_t = 0;

  protected:
    std::vector<tarnis::field> fields() override;
    // Each box on exactly when its flag is 1.
    void derive_fields() override;
    // OK: some card chosen, and no temperature card with a pressure card.
    void enable_controls() override;
};
