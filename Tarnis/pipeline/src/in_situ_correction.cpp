/*
 * Corrects one result image against the readings at the pressure ports. The function name of the
 * port markers decides which quantity is corrected; its image is taken from the list or computed
 * from another result image through the paint calibration. Image and port values are brought to
 * common units, corrected by correct_by_pressure_ports, and pressure and temperature are then
 * turned back to the flow's units. Images missing from the list are stood in for by temporaries,
 * and only a corrected temporary is handed to the list.
 */
#include "tarnis/pipeline/in_situ_correction.h"

#include "tarnis/dialogs/create_cards_dialog.h"
#include "tarnis/dialogs/pressure_port_dialogs.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/paint_calibration.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "algorithms/core/pressure_ports.h"
#include "api/log.h"
#include "api/path_utils.h"
#include "api/units.h"
#include "daxo/messages.h"
#include "kel/kel_globals.h"
#include "ui/cursor.h"

#include <memory>

using tarnis::Pipeline;

namespace {

// The numbers index the cards, Pipeline.OutputCards, output_card_names and the file suffixes
// alike, so a change of order here has to be made in all of them.
enum card_index { ii, pressure, p_pstat, cp, temperature, card_count };

// The flow values in the paint's units (temperatures in degrees Celsius) and
// the flow's own units.
struct flow_values {
    float pref, pstat, q, tref, ton;
    std::string p_unit, t_unit, paint_unit;
};

// Each value is narrowed to float before its conversion and again after it, so the calculations
// start from single precision whatever the flow data holds.
flow_values read_flow(const qor::paintFeatures &paint) {
    const qor::flowFeatures &flow = get_flow();
    auto p = [&](double v) {
        return float(convert_pressure(double(float(v)), flow.p_unit, paint.default_pressure_unit));
    };
    auto t = [&](double v) {
        return float(convert_temperature(double(float(v)), flow.t_unit, "c"));
    };
    // The list is positional and must follow the member order of flow_values: the wind-off
    // pressure becomes pref, the wind-off temperature tref and the wind-on temperature ton.
    return {p(flow.wind_off_p), p(flow.static_p), p(flow.dynamic_p), t(flow.wind_off_t),
            t(flow.wind_on_t),  flow.p_unit,      flow.t_unit,       paint.default_pressure_unit};
}

// One run's result images: the list's, temporaries for those it lacks. A made
// card (chosen and present) is taken as it is; the others may be computed.
struct result_images {
    qor::image *card[card_count] = {};
    std::unique_ptr<qor::image> temporary[card_count];
    // The answer depends on temporary[c] being held, so ask before a temporary is released to the
    // list; afterwards the same card would look as if it had come from there.
    bool made(int c) const { return Pipeline.OutputCards[c] != 0 && !temporary[c]; }
};

} // namespace

bool bconvert_correct_in_situ(qor::imagesList &list, bool interactive) {
    // The unit is changed on a local object. It has to be Celsius because read_flow delivers tref
    // and ton in Celsius for the same conversions.
    const qor::paintFeatures paint = [] {
        qor::paintFeatures p = get_paint();
        p.default_temperature_unit.assign(1, 'c');
        return p;
    }();
    if (interactive)
        save_undo_snapshot(list);
    {
        // The card dialog is not shown here; only its remembered choices are read. Their order in
        // the braces is that of card_index.
        CCreateCards cards;
        cards.get_settings();
        Pipeline.OutputCards = {cards.m_ii, cards.m_p, cards.m_pp, cards.m_cp, cards.m_t};
    }
    auto table = std::make_unique<pport_table>();
    init_pport_table(*table);
    ppstart_statics params;
    {
        CPPStart dialog;
        if (interactive) {
            if (dialog.do_modal() != ui::IDOK)
                return false;
        } else {
            dialog.get_settings();
            // An empty text means that the remembered values are in range. Unattended, a bad value
            // is logged and ends the step before any image is touched.
            const std::string problem = dialog.check_ranges();
            if (!problem.empty()) {
                get_log().set_level(2).write("Correction in situ: ").write(problem);
                return false;
            }
        }
        params = dialog;
        // Stored only after the dialog was accepted or the ranges passed, so a cancel leaves the
        // previous settings in force.
        CPPStart::statics = params;
    }
    ui::begin_wait_cursor();
    // Ended before the display ranges, or on any earlier way out.
    struct wait_guard {
        // The flag makes end take effect once: after the explicit call further down, the
        // destructor does nothing and the cursor count stays balanced.
        bool on = true;
        void end() {
            if (on)
                ui::end_wait_cursor();
            on = false;
        }
        ~wait_guard() { end(); }
    } wait;
    // A separate array, because the port values are converted to other units in place below while
    // list.markers has to keep the flow's units.
    qor::markersArray ports = list.markers;
    if (ports.markers.empty()) {
        qor::message("No File Marker_CORR", false);
        return false;
    }
    const std::string corr = get_kel().Corr_mark_file;
    const std::string report = file_dir(corr) + file_name(corr) + "_CORR.txt";
    const flow_values flow = read_flow(paint);
    // The temporaries need a size before any card is computed; wind_on_sens gives it, or
    // wind_off_sens when the first is absent.
    const qor::image *size_of = tarnis::project_image(list, tarnis::wind_on_sens);
    if (!size_of)
        size_of = tarnis::project_image(list, tarnis::wind_off_sens);
    if (!size_of) {
        get_log().set_level(2).write(
            "Correction in situ: no \"wind_on_sens\" or \"wind_off_sens\" to size the cards");
        return false;
    }
    const int nx = size_of->data_const().size[0], ny = size_of->data_const().size[1];
    result_images r;
    for (int c = 0; c < card_count; ++c) {
        r.card[c] = tarnis::project_image(list, tarnis::output_card_names[c]);
        if (!r.card[c]) {
            r.temporary[c] = std::make_unique<qor::image>();
            r.temporary[c]->recreate(nx, ny);
            // card[c] is set for each index from here on, so the lambdas below can dereference it
            // without a test; made tells whether the image has usable content.
            r.card[c] = r.temporary[c].get();
        }
    }
    auto view = [&](int c) { return tarnis::view_of(*r.card[c]); };
    auto out = [&](int c) { return tarnis::card_of(*r.card[c]); };
    const float pstat_flow =
        float(convert_pressure(double(flow.pstat), flow.paint_unit, flow.p_unit));
    const float q_flow = float(convert_pressure(double(flow.q), flow.paint_unit, flow.p_unit));

    // A Pressure image in the paint's unit: the list's, or computed from the first
    // made card of the order given. False when none is made.
    bool pressure_from_list = false;
    // The sources are tried in the order given and the first made one wins. For a Cp correction
    // with only the ratio image made, p_pstat is passed over, the ratio gives a pressure in the
    // paint's unit, and that pressure then gives Cp.
    auto obtain_pressure = [&](std::initializer_list<int> sources) {
        if (r.made(pressure)) {
            pressure_from_list = true;
            return true;
        }
        for (int source : sources) {
            if (!r.made(source))
                continue;
            if (source == p_pstat)
                convert_p_pstat_to_pressure(view(p_pstat), out(pressure), flow.pstat);
            else if (source == cp)
                convert_cp_to_pressure(view(cp), out(pressure), flow.pstat, flow.q);
            else
                convert_ratio_to_psp_pressure(view(ii), out(pressure), paint, flow.tref, flow.pref,
                                              flow.ton);
            return true;
        }
        return false;
    };

    const std::string &quantity = ports.function_name;
    // Stays -1 for a quantity that no branch below knows. Nothing is corrected then, and the
    // function still finishes and returns true.
    int corrected = -1;
    bool available = true;
    if (quantity == "Pressure") {
        available = obtain_pressure({p_pstat, cp, ii});
        corrected = pressure;
    } else if (quantity == "T") {
        corrected = temperature;
        if (!r.made(temperature)) {
            // Temperature has a single possible source, the ratio image; pressure cards are of no
            // use for it.
            available = r.made(ii);
            if (available)
                convert_ratio_to_temperature(view(ii), out(temperature), paint, flow.pref,
                                             flow.tref, flow.pstat, flow.q);
        }
    } else if (quantity == "P_Pstat" || quantity == "Cp") {
        corrected = quantity == "Cp" ? cp : p_pstat;
        if (!r.made(corrected)) {
            available = obtain_pressure({corrected == cp ? p_pstat : cp, ii});
            // A list Pressure holds the flow's unit, a computed one the paint's.
            const float pstat = pressure_from_list ? pstat_flow : flow.pstat;
            const float q = pressure_from_list ? q_flow : flow.q;
            if (available && corrected == cp)
                convert_pressure_to_cp(view(pressure), out(cp), pstat, q);
            else if (available)
                convert_pressure_to_p_pstat(view(pressure), out(p_pstat), pstat);
        }
    }
    if (!available) {
        qor::message("No Correction due to absence of choosen active field", false);
        // Back to -1, so that neither the correction nor the naming further down touches a card
        // without content.
        corrected = -1;
    } else if (corrected >= 0) {
        qor::image &im = *r.card[corrected];
        const bool from_list = !r.temporary[corrected];
        if (corrected == pressure) {
            if (from_list)
                tarnis::convert_processed(im, [&](double v) {
                    return convert_pressure(v, flow.p_unit, flow.paint_unit);
                });
            // The ports are read in the flow's units, and the correction compares them with the
            // image, so both must be in the paint's unit first. P_Pstat and Cp are ratios and need
            // no conversion.
            for (marker &m : ports.markers)
                m.f = convert_pressure(m.f, flow.p_unit, flow.paint_unit);
        } else if (corrected == temperature) {
            if (from_list)
                tarnis::convert_processed(
                    im, [&](double v) { return convert_temperature(v, flow.t_unit, "c"); });
            for (marker &m : ports.markers)
                m.f = convert_temperature(m.f, flow.t_unit, "c");
        }
        // A local variable, so params keeps the chosen regime. If it is -1 after the call, no
        // report is written.
        int regime = params.m_regime;
        correct_by_pressure_ports(im.data(), im.bkgr(), im.roi(), ports, *table, regime,
                                  params.m_order, params.m_diameter);
        // Pressure and temperature images in the list hold the flow's units, so the corrected
        // image returns to them before it is shown or added.
        if (corrected == pressure)
            tarnis::convert_processed(
                im, [&](double v) { return convert_pressure(v, flow.paint_unit, flow.p_unit); });
        else if (corrected == temperature)
            tarnis::convert_processed(
                im, [&](double v) { return convert_temperature(v, "c", flow.t_unit); });
        if (regime != -1)
            pressure_port_report(report, *table);
    }

    wait.end();
    for (qor::image *im : r.card)
        im->update_draw_range();
    // A made card was corrected in place and keeps its name. Any other gets the standard name and
    // a file name built from the project's, such as the project name followed by "_Cp.imp".
    if (corrected >= 0 && !r.made(corrected)) {
        static const char *const suffixes[card_count] = {"", "_Pressure.imp", "_P_to_Pst.imp",
                                                         "_Cp.imp", "_T.imp"};
        const std::string project = get_kel().file;
        qor::image &im = *r.card[corrected];
        im.data().name = tarnis::output_card_names[corrected];
        im.info.name = file_dir(project) + file_name(project) + suffixes[corrected];
        // release passes ownership to the list; the remaining temporaries are freed with r on
        // return. A card that was already in the list has no temporary and is not added twice.
        if (r.temporary[corrected])
            list.add(r.temporary[corrected].release(), true);
    }
    set_project_images_flag(list, true);
    list.select_last();
    return true;
}
