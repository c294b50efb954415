#pragma once

// The parameter dialogs of the marker steps that the camera dialogs open: the
// automatic marker search, the precise marker positions and the enumeration.
// Each remembers its values in the settings; the procedures read them unshown
// through get_settings.
#include "tarnis/dialogs/operation_dialog.h"

namespace ruzure {

// "Auto Marker Search", section "Automarq". The section is shared with the
// image-processing plug-in's search, whose two keys of its own (m_fixed,
// high_speed) this dialog neither reads nor writes; its radius keeps its own
// label and range.
class CAutomard : public tarnis::operation_dialog {
  public:
    explicit CAutomard(ui::window *parent = nullptr);

    float m_bmr = 3.0f;
    float m_tresh = 1.0f;
    float m_rel = 0.2f;
    int pos_neg = -1; // 1 peaks, -1 pits
    int regime = 1;   // stored and carried only
    int th_rel = 1;   // 0 entropy based, 1 relative based

  protected:
    std::vector<tarnis::field> fields() override;
    void enable_controls() override;
};

// "Precise Calculation Of Marker Positions", section "ReviseMarkerd".
class CReviseMarkerd : public tarnis::operation_dialog {
  public:
    explicit CReviseMarkerd(ui::window *parent = nullptr);

    float m_bmr = 5.0f;
    int pos_neg = -1;

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Enumeration", section "Enumd".
class CEnumd : public tarnis::operation_dialog {
  public:
    explicit CEnumd(ui::window *parent = nullptr);

    int m_box = 9;
    int m_show = 1;

  protected:
    std::vector<tarnis::field> fields() override;
};

} // namespace ruzure
