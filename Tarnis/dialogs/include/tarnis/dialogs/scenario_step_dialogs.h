#pragma once

// Small parameter dialogs of the automatic convert's steps: the Gaussian
// filters of the source images and of the output cards, and the thinning of
// the foreground.
#include "tarnis/dialogs/operation_dialog.h"

namespace tarnis {

// The Gaussian filter of one stage: the diameter and the number of passes.
class gauss_step_dialog : public operation_dialog {
  public:
    int m_diameter = 3;
    int m_iter = 1;

  protected:
    gauss_step_dialog(const ui::dialog_template &t, std::string section, int diameter_id,
                      int iter_id, ui::window *parent);
    std::vector<field> fields() override;

  private:
    int diameter_id_, iter_id_;
};

} // namespace tarnis

// "Gaussian Filter (BConvert Source)".
class CGaussBS : public tarnis::gauss_step_dialog {
  public:
    explicit CGaussBS(ui::window *parent = nullptr);
};

// "Gaussian Filter (BConvert Results)".
class CGaussFBS : public tarnis::gauss_step_dialog {
  public:
    explicit CGaussFBS(ui::window *parent = nullptr);
};

struct thinning_statics {
    int m_depth = 10;
};

// "Thinning". Only the Tools operation copies the accepted depth back into
// the last-used depth.
class CThinning : public tarnis::operation_dialog, public tarnis::remembered<thinning_statics> {
  public:
    explicit CThinning(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};
