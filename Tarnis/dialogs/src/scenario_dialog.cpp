// The automatic convert's scenario: the step boxes, their enabling, and the
// step buttons that open the steps' own dialogs.
#include "tarnis/dialogs/scenario_dialog.h"

#include "tarnis/dialogs/alignment_dialog.h"
#include "tarnis/dialogs/background_dialog.h"
#include "tarnis/dialogs/create_cards_dialog.h"
#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/dialogs/pressure_port_dialogs.h"
#include "tarnis/dialogs/resection_dialog.h"
#include "tarnis/dialogs/scenario_step_dialogs.h"
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/project_grid.h"

#include "ui/dialog_template.h"

namespace {

using tarnis::check;

constexpr int scenario_box = 9001;
constexpr int markers_box = 9002;

// One line of the scenario: a check box and, for a step with settings of its own, the button that
// opens them.
struct step_row {
    int box;
    const char *label;
    int button; // 0: none
    const char *button_text;
};

// Top to bottom; "Resect Images" stands above "Alignment of Images".
constexpr step_row rows[] = {
    {1545, "Dark Frame Subtraction", 0, ""},
    {1546, "Flat Field Correction", 0, ""},
    {1547, "Automatic Marking", 1570, "Marking"},
    {1548, "Markers Precise Positioning", 2191, "Positioning"},
    {1549, "Fill Up Markers", 1574, "Fill Up"},
    {1551, "Filtering", 1571, "Filtering"},
    {1557, "BackGround Work", 1572, "Back Ground"},
    {1553, "Distortion Correction", 0, ""},
    {2195, "Resect Images", 2196, "Resection"},
    {1555, "Alignment of Images", 1573, "Alignment"},
    {1559, "Field Calculation", 2175, "Fields..."},
    {2171, "ForeGround Thinning", 2197, "Thinning"},
    {1561, "Filter Output Fields", 2174, "Final Filtering"},
    {2199, "Correction in situ", 2198, "Correction"},
    {1563, "Resect Output Fields", 2176, "Resection"},
};

// The boxes held off while "Field Calculation" is off.
constexpr int follow_ups[] = {1561, 1563, 2171, 2199};

// Walks the rows table, so the table's order is the order on the screen. A row whose button is 0
// yields only its check box.
const ui::dialog_template &scenario_template() {
    static const ui::dialog_template t = [] {
        std::vector<ui::control_template> c{ui::group_box(scenario_box, "Scenario")};
        for (const step_row &r : rows) {
            ui::control_template box = ui::check_box(r.box, r.label, scenario_box);
            box.width = 200; // the buttons in one column
            c.push_back(box);
            if (r.button)
                c.push_back(ui::button(r.button, r.button_text, scenario_box, ui::style::beside));
        }
        c.push_back(ui::group_box(markers_box, "Initial Markers"));
        c.push_back(ui::check_box(2192, "Modify", markers_box));
        return tarnis::operation_template(331, "Automatic Convert Scenario", std::move(c));
    }();
    return t;
}

// A step dialog shown on its own; true after OK.
template <class D> bool accepted(D &d) {
    return d.do_modal() == ui::IDOK;
}

// Drops the dialog's result and copies nothing back here. Steps whose choices must reach shared
// statics use accepted() in their handlers instead.
template <class D> void show_step() {
    D d(nullptr);
    d.do_modal();
}

// True only when the list exists and all four images, wind-off and wind-on of both kinds, are
// found in it with at least one marker each. The first one missing or unmarked settles it.
bool all_sources_marked(const qor::imagesList *list) {
    if (!list)
        return false;
    for (const char *name : {tarnis::wind_off_sens, tarnis::wind_on_sens, tarnis::wind_off_refe,
                             tarnis::wind_on_refe}) {
        const qor::image *im = tarnis::project_image(*list, name);
        if (!im || im->markers.size() == 0)
            return false;
    }
    return true;
}

} // namespace

CConvertBin_01::CConvertBin_01(ui::window *parent)
    : operation_dialog(scenario_template(), "ConvertBin_01", parent) {
    // The boxes start from the pipeline's current step flags. m_CB01_ModMark is not among the
    // flags copied here.
    const tarnis::convert_step_flags &f = tarnis::Pipeline.ConvertStepFlags;
    m_CB01_Dark = f.Dark, m_CB01_Flat = f.Flat, m_CB01_Automarq = f.Automarq;
    m_CB01_Revise = f.Revise, m_CB01_FillUpMark = f.FillUpMark, m_CB01_Filter = f.Filter;
    m_CB01_BackGround = f.BackGround, m_CB01_Distortion = f.Distortion;
    m_CB01_Alignment = f.Alignment, m_CB01_Resim = f.Resim, m_CB01_Convert = f.Convert;
    m_CB01_FGThin = f.FGThin, m_CB01_FinalFilter = f.FinalFilter, m_CB01_Corr = f.Corr;
    m_CB01_Resection = f.Resection;
    // Every step starts as available. An entry set to false after construction disables its box at
    // the next refresh_steps(), provided the step is listed there.
    m_step_available.fill(true);

    // "Field Calculation", 1559, is left out because it needs a handler of its own:
    // refresh_steps() switches the dependent boxes off with it but does not switch all of them on
    // again.
    for (const step_row &r : rows)
        if (r.box != 1559)
            on(ui::event::clicked, r.box, [this] { refresh_steps(); });
    on(ui::event::clicked, 1559, [this] {
        // Asks the control itself, because m_CB01_Convert still holds the value from before the
        // click until refresh_steps() reads the dialog.
        const bool on = is_dlg_button_checked(1559) != 0;
        for (int id : follow_ups)
            enable_item(id, on);
        // Has to follow the enabling: it disables "Correction in situ" again if that step is not
        // available.
        refresh_steps();
    });

    on(ui::event::clicked, 1570, [this] { open_marking(); });
    on(ui::event::clicked, 2191, [] { show_step<CRevMarkers>(); });
    on(ui::event::clicked, 1574, [] {
        CFillMark d(nullptr);
        // Only the diameter is taken over, and only after OK; a cancelled dialog leaves the
        // statics alone.
        if (accepted(d))
            CFillMark::statics.m_diameter = d.m_diameter;
    });
    on(ui::event::clicked, 1571, [] { show_step<CGaussBS>(); });
    on(ui::event::clicked, 1572, [] {
        CBG_Dlg d(nullptr);
        // Both choices are opened up before the dialog is shown, whatever the images at hand may
        // offer.
        d.m_roi_available = 1;
        d.m_bg_available = 1;
        if (accepted(d))
            CBG_Dlg::statics = d;
    });
    // "Resect Images" and "Resect Output Fields" open the same dialog class with the same
    // "CResect" section, so there is one set of resection parameters for both steps.
    for (int id : {2196, 2176})
        on(ui::event::clicked, id, [] { show_step<CdlgResect>(); });
    on(ui::event::clicked, 1573, [] {
        CAlignment d(nullptr);
        // Loads the shared switches into the dialog before it is shown; after OK they are stored
        // again below, together with the statics.
        d.put_in_switches();
        if (!accepted(d))
            return;
        alignment_statics &s = CAlignment::statics;
        s.m_nsquare = d.m_nsquare, s.pnumber = d.pnumber, s.rtype = d.rtype;
        s.nfixnumber = d.nfixnumber;
        CAlignment::switches = {d.m_immediate, d.m_no_trans};
    });
    on(ui::event::clicked, 2175, [] { show_step<CCreateCards>(); });
    on(ui::event::clicked, 2174, [] { show_step<CGaussFBS>(); });
    on(ui::event::clicked, 2197, [] { show_step<CThinning>(); });
    on(ui::event::clicked, 2198, [] { show_step<CPPStart>(); });
}

// The names of two members are easy to mix up: m_CB01_Resim belongs to "Resect Images", 2195, and
// m_CB01_Resection to "Resect Output Fields", 1563. The order here is not the order on the screen.
std::vector<tarnis::field> CConvertBin_01::fields() {
    return {check("m_CB01_Alignment", m_CB01_Alignment, 1555),
            check("m_CB01_BackGround", m_CB01_BackGround, 1557),
            check("m_CB01_Automarq", m_CB01_Automarq, 1547),
            check("m_CB01_Convert", m_CB01_Convert, 1559),
            check("m_CB01_Dark", m_CB01_Dark, 1545),
            check("m_CB01_Distortion", m_CB01_Distortion, 1553),
            check("m_CB01_FillUpMark", m_CB01_FillUpMark, 1549),
            check("m_CB01_Filter", m_CB01_Filter, 1551),
            check("m_CB01_FinalFilter", m_CB01_FinalFilter, 1561),
            check("m_CB01_Flat", m_CB01_Flat, 1546),
            check("m_CB01_Resection", m_CB01_Resection, 1563),
            check("m_CB01_Revise", m_CB01_Revise, 1548),
            check("m_CB01_FGThin", m_CB01_FGThin, 2171),
            check("m_CB01_Resim", m_CB01_Resim, 2195),
            check("m_CB01_ModMark", m_CB01_ModMark, 2192),
            check("m_CB01_Corr", m_CB01_Corr, 2199)};
}

bool CConvertBin_01::on_init_dialog() {
    operation_dialog::on_init_dialog();
    // Must follow the base class's initialisation: it begins by reading the controls into the
    // members, so the controls have to be filled by then.
    refresh_steps();
    return false;
}

// Cancelling still reads the boxes and writes the settings, so the ticks are kept. Only the
// IDCANCEL result tells the caller not to run the scenario.
void CConvertBin_01::on_cancel() {
    update_data(true);
    write_settings();
    end_dialog(ui::IDCANCEL);
}

// Reads the boxes, applies the rules to the members and the enabling, then writes the members
// back. A member changed before the read would be overwritten by the old state of its box.
void CConvertBin_01::refresh_steps() {
    update_data(true);
    // The box itself stays enabled; without resection data a tick in it is simply cleared again by
    // the refresh that its click starts.
    if (resection_data_absent())
        m_CB01_Resection = 0;
    const std::pair<int, step> ruled[] = {{1555, Alignment}, {1545, Dark},      {2199, Corr},
                                          {1546, Flat},      {1547, Automarq},  {1549, FillUpMark},
                                          {1551, Filter},    {1557, BackGround}};
    for (const auto &[id, s] : ruled)
        enable_item(id, m_step_available[s]);
    // Comes after the availability pass on purpose: that pass may have enabled 2199, which has to
    // end up disabled while "Field Calculation" is off. The four dependent steps lose their ticks
    // as well, so none of them is left on without the fields it works on.
    if (m_CB01_Convert == 0) {
        m_CB01_FinalFilter = m_CB01_Resection = m_CB01_FGThin = m_CB01_Corr = 0;
        for (int id : follow_ups)
            enable_item(id, false);
    }
    update_data(false);
}

void CConvertBin_01::open_marking() {
    CAutomarsc d(nullptr);
    d.m_fixed = CAutomarsc::fixed_markers;
    // The errors are offered only in a "double" project, and only once all four source images
    // carry markers.
    d.m_errors_available = tarnis::Pipeline.PaintMode == "double" && all_sources_marked(images);
    if (!accepted(d))
        return;
    // Kept for the next opening, which starts from this value; a cancelled dialog does not get
    // this far.
    CAutomarsc::fixed_markers = d.m_fixed;
    d.share_with_automarq();
}
