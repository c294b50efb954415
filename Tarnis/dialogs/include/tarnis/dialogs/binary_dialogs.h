#pragma once

// The parameter dialogs of the binary mask operations: mending, 4/8
// connectivity spreading and 4-connectivity filling. Each is an operation
// dialog (operation_dialog.h) with last-used values, which the direct and the
// inverted operation share.
#include "tarnis/dialogs/operation_dialog.h"

struct mending_statics {
    int m_Mending_maxiter = 5;
    int m_Mending_length = 5;
};
struct spreading_statics {
    int m_Spreading_radius = 1;
    int m_Spreading_connect = 4; // 4 or 8
};
struct thickening_statics {
    float m_Thickening_radius = 3.0f;
};

// "Binary Mending (Linear Connectivity)".
class CMending : public tarnis::operation_dialog, public tarnis::remembered<mending_statics> {
  public:
    explicit CMending(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Binary 4/8 Connectivity Spreading". Radii up to 999, whatever the label
// says.
class CSpreading : public tarnis::operation_dialog, public tarnis::remembered<spreading_statics> {
  public:
    explicit CSpreading(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Binary 4-Connectivity Filling".
class CThickening : public tarnis::operation_dialog, public tarnis::remembered<thickening_statics> {
  public:
    explicit CThickening(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};
