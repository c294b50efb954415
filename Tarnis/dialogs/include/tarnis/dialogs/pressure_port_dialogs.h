#pragma once

// The correction of a pressure field by its ports: the parameters dialog and
// the report of the fit, port by port.
#include "tarnis/dialogs/operation_dialog.h"
#include "tarnis/dialogs/report_dialog.h"

#include "algorithms/core/pport_table.h"

struct ppstart_statics {
    float m_diameter = 7.0f; // gage disc in pixels
    int m_order = 1;         // of the correction polynomial: 0, 1, 2
    int m_regime = 0;        // "Correct Field"
};

class CPPStart : public tarnis::operation_dialog, public tarnis::remembered<ppstart_statics> {
  public:
    explicit CPPStart(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

class PPortDataOut : public tarnis::report_dialog {
  public:
    explicit PPortDataOut(ui::window *parent = nullptr);

    pport_table table; // the operation copies the filled record in

  protected:
    void report(tarnis::report_lines &out) const override;
};
