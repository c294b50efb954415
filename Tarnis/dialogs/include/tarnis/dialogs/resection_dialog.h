#pragma once

// "Resection Methods ": how an image is resected onto the project's grid. Its
// section and first key do not follow the family's naming; every click reads
// and validates the controls before the radio groups and "All" are applied.
#include "tarnis/dialogs/operation_dialog.h"

class CdlgResect : public tarnis::operation_dialog {
  public:
    explicit CdlgResect(ui::window *parent = nullptr);

    int m_resect_type = 0; // key "Resect Type": 0 "Resect 1", 1 "Resect 2"
    int m_opt = 1;
    int m_mall = 0; // "All": every marker fixed
    int m_err = 1;
    int m_fix = 0; // fixed markers 0..2, 3 for ">=3"
    int m_pow = 3; // polynomial coefficients: 0, 3, 6, 10
    int m_win = 9; // half the tracking window

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
    // Reads the controls, checks the groups whose member matches a button,
    // enables the fixed-marker buttons while "All" is off, fills the controls.
    void refresh() override;
};
