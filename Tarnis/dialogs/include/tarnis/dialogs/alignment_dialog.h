#pragma once

// "Image Alignment": the polynomial and the micro alignment, which exclude
// each other, the tracking window, report switches and the displacement
// options. The plug-in may keep one object for its whole life and show it
// many times; each showing loads the stored keys over its members.
#include "tarnis/dialogs/operation_dialog.h"

struct alignment_statics {
    int m_nsquare = 9;
    int pnumber = 10; // number of polynomial coefficients: 0, 3, 6, 10
    int rtype = 1;    // 1 link, 2 move and rotate
    int nfixnumber = 0;
    int m_Fenwa = 0;
};

// The last-used "Show errors" and "Polynomial", which the callers put into the
// dialog before showing it (the constructor does not take them).
struct alignment_switches {
    int m_immediate = 1;
    int m_no_trans = 0;
};

class CAlignment : public tarnis::operation_dialog, public tarnis::remembered<alignment_statics> {
  public:
    explicit CAlignment(ui::window *parent = nullptr);

    static inline alignment_switches switches{};

    int m_immediate = 1; // "Show errors"
    int m_no_trans = 1;  // "Polynomial"
    int m_macro = 0;
    int m_micro = 0; // "Micro Alignment"
    int m_fixed = 0; // "Markers are Fixed and Correct": 4 fixed markers
    // The displacement options, stored and carried only.
    int m_Fenwa_cellSize = 16;
    int m_Fenwa_stepSize = 8;
    int m_Fenwa_Iterations = 1;
    int m_info = 1;
    int m_keyb = 0; // "Optimize", never enabled

    // "Show errors" and "Polynomial" from the last-used switches.
    void put_in_switches();

    // Loads the stored keys, fills the controls, refreshes, checks the radio
    // groups and fills again; no control takes the focus.
    bool on_init_dialog() override;

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
    // The two methods and what each enables (from the members).
    void refresh() override;
    // A power, law or fixed-markers button checks the three groups, no more.
    void radio_clicked(const int &member) override;

  private:
    void enable_ok();
    void enable_fenwa_options();
};
