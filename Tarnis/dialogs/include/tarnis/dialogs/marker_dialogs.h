#pragma once

// The dialogs of the marker operations: the searches, the numbering of the
// source images' markers, the revision and the fill-up of marker spots (each
// an operation dialog, operation_dialog.h), and the report of a marker set's
// statistics (report_dialog.h).
#include "tarnis/dialogs/operation_dialog.h"
#include "tarnis/dialogs/report_dialog.h"

#include "algorithms/markers/markers_stats.h"

#include <array>

struct automarq_statics {
    float m_bmr = 3.0f;
    float m_tresh = 1.0f;
    float m_rel = 0.4f;
    int pos_neg = -1;   // 1 peaks, -1 pits
    int regime = 1;     // stored and carried only
    int th_rel = 1;     // 0 entropy based, 1 relative based
    int high_speed = 0; // stored and carried only
};
struct automarp_statics {
    float m_bmr = 3.0f;
    int pos_neg = -1;
};
struct automark_statics {
    float m_is = 1.0f;
    float m_scale = 4.0f;
    float m_hsq = 3.0f;
    int pos_neg = -1; // 1 peaks, -1 pits
    int regime = 1;   // stored and carried only
};
struct automarl_statics {
    float m_bmr = 5.0f;
    int m_limit = 10;
    int pos_neg = -1;
};
struct revmarkers_statics {
    double m_BiggestRadius = 5.0;
    int iposneg = -1;
};
struct fillmark_statics {
    int m_diameter = 9;
};

// "Auto Marker Search". Opens with no control focused. With "Select only fixed
// markers" on, the operation searches nothing and the search's controls are
// disabled; otherwise the threshold law enables its own scale.
class CAutomarq : public tarnis::operation_dialog, public tarnis::remembered<automarq_statics> {
  public:
    explicit CAutomarq(ui::window *parent = nullptr);

    int m_fixed = 0;

    bool on_init_dialog() override;

  protected:
    std::vector<tarnis::field> fields() override;
    void enable_controls() override;
    void radio_clicked(const int &member) override;

  private:
    void enable_scales();
};

// "Markers Search by Reference".
class CAutomarp : public tarnis::operation_dialog, public tarnis::remembered<automarp_statics> {
  public:
    explicit CAutomarp(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "AutoMark Precise": the search that refines the markers' centres. Its
// section also holds other keys of the markers' search, which it leaves alone.
class CAutomark : public tarnis::operation_dialog, public tarnis::remembered<automark_statics> {
  public:
    explicit CAutomark(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Markers Search by Limited Marker's Number".
class CAutomarl : public tarnis::operation_dialog, public tarnis::remembered<automarl_statics> {
  public:
    explicit CAutomarl(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Auto Marker Search With Enumeration": the search of the source images,
// with renumbering. Its values start from literal defaults; the callers put
// the fixed-markers flag into m_fixed and say whether deformation errors can
// be shown.
class CAutomarsc : public tarnis::operation_dialog {
  public:
    explicit CAutomarsc(ui::window *parent = nullptr);

    // The process-wide fixed-markers choice that "Automatic Marking..." and the
    // scenario's "Marking" button put into m_fixed and take back after OK.
    static inline int fixed_markers = 0;

    float m_bmr = 2.0f;
    float m_entropy = 1.0f;
    float m_relative = 0.2f;
    int m_fixed = 0;
    int pos_neg = -1;
    int m_renumeration = 0;
    int m_box = 9;
    int rel = 1; // 0 entropy based, 1 relative based
    int m_errors = 0;
    bool m_errors_available = false; // set by the caller, never stored

    // The accepted search values become the last-used values of CAutomarq
    // (m_bmr, th_rel, m_tresh, m_rel, pos_neg).
    void share_with_automarq() const;

  protected:
    std::vector<tarnis::field> fields() override;
    void enable_controls() override;
    void radio_clicked(const int &member) override;

  private:
    void enable_search();
};

// "Numerate Markers (BConvert Source)".
class CCSNumerate : public tarnis::operation_dialog {
  public:
    explicit CCSNumerate(ui::window *parent = nullptr);

    int m_box = 9;
    int m_fix = 0; // 0..2 fixed markers, 3 for "3 and more"

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Revise/Draw Markers".
class CRevMarkers : public tarnis::operation_dialog, public tarnis::remembered<revmarkers_statics> {
  public:
    explicit CRevMarkers(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Fill Up Markers".
class CFillMark : public tarnis::operation_dialog, public tarnis::remembered<fillmark_statics> {
  public:
    explicit CFillMark(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Markers Statistics": the record of a marker set and the first markers'
// sign, diameter and intensity, as the operation copies them in.
class CMarkOut : public tarnis::report_dialog {
  public:
    static constexpr int listed_markers = 200;

    explicit CMarkOut(ui::window *parent = nullptr);

    markers_stats stats;
    std::array<int, listed_markers> signs{};
    std::array<float, listed_markers> diameters{};
    std::array<float, listed_markers> intensities{};

  protected:
    void report(tarnis::report_lines &out) const override;
};
