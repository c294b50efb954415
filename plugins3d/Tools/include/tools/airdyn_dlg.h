#pragma once

// "Distributed Loads": the reference values, both passes of the loads shown at
// once and after every Calculate, and the ".ady" parameter file.
#include "tools/loads.h"
#include "ui/dialog.h"

#include <string>

namespace tools {

// The values every opening starts from and every Calculate stores, for the
// life of the module.
airdyn_par &remembered_loads();

// The ".ady" text of the values and of both passes.
std::string ady_text(const airdyn_par &par, const load_results &closed_loop,
                     const load_results &body_surface);

class airdyn_dlg : public ui::dialog, public airdyn_par {
  public:
    static constexpr int IDD = 4001;
    static constexpr int IDC_CALCULATE = 4011;
    static constexpr int IDC_WRITE = 4049;
    static constexpr int IDC_P_INF = 4012;
    static constexpr int IDC_BODY_FIRST = 4018;   // 4018..4026: body surface results
    static constexpr int IDC_CLOSED_FIRST = 4027; // 4027..4035: closed-loop results
    static constexpr int IDC_HINGE_MOMENT = 4046;

    explicit airdyn_dlg(master_t &master, ui::window *parent = nullptr);

    // One pass over the master with the dialog's values; false, with the error
    // box, without a pressure function.
    bool integrate(bool closed_loop, load_results &out);

    // The results last shown.
    load_results body_surface, closed_loop;

    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    void on_calculate();
    void on_write();

  private:
    // The controls' values taken; a value out of range shows the framework's
    // message and is kept as it stands.
    void take_values();
    bool both_passes();
    master_t &master_;
};

} // namespace tools
