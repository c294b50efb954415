/*
 * Turns the wind-off and wind-on sensor images into result cards: intensity ratio, pressure,
 * P/Pstat, Cp or temperature. The user's choice goes into Pipeline.OutputCards, cards are placed
 * in the list, and the calculation then fills them. References come from a second image pair in
 * double mode, otherwise from fitted planes or two constants. Pressure is calibrated first because
 * P/Pstat and Cp are derived from it. Pipeline carries the paint mode, the card choice and the
 * reference regions between these steps.
 */
#include "tarnis/pipeline/field_calculation.h"

#include "tarnis/dialogs/create_cards_dialog.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/paint_calibration.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "algorithms/core/copy_bms.h"
#include "algorithms/core/image_arithmetic.h"
#include "algorithms/core/plane_fit.h"
#include "algorithms/markers/align_by_triangles.h"
#include "api/log.h"
#include "api/path_utils.h"
#include "api/settings.h"
#include "api/units.h"
#include "kel/kel_globals.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"

#include <memory>
#include <optional>

using tarnis::Pipeline;

namespace {

// The order is shared: these values index suffixes, tarnis::output_card_names and
// Pipeline.OutputCards, which the dialog action fills by position. A new card has to go into the
// same place in all of them, before card_count.
enum card_index { ii, pressure, p_pstat, cp, temperature, card_count };
const char *const suffixes[card_count] = {"_Irefe_Isens.imp", "_Pressure.imp", "_P_to_Pst.imp",
                                          "_Cp.imp", "_T.imp"};

bool pressure_paint(const std::string &mode) {
    return mode == "double" || mode == "single";
}

// Whether the paint mode has the card at all.
bool computed_for(int card, const std::string &mode) {
    // The ratio exists in all three paint modes, temperature only in Tsingle, and the remaining
    // cards only in double and single. Any other mode string yields no card.
    if (card == ii)
        return pressure_paint(mode) || mode == "Tsingle";
    if (card == temperature)
        return mode == "Tsingle";
    return pressure_paint(mode);
}

// Reads the global choice and mode at each call, so both must stay unchanged while a calculation
// runs. A flag set for a card that the mode lacks does not count.
bool chosen(int card) {
    return Pipeline.OutputCards[card] != 0 && computed_for(card, Pipeline.PaintMode);
}

// The single-paint references: two planes, or the two constants.
struct references {
    // Both planes are set or both are null. Null planes tell the caller to use x_off and x_on
    // instead.
    std::unique_ptr<qor::image> off_plane, on_plane;
    float x_off = 0, x_on = 0;
};

// The plane a0 + ax column + ay row fitted over the reference regions of sens.
void fit_plane(const qor::image &sens, qor::image &plane) {
    // The fit runs on a copy because its ROI is replaced by the reference regions, and sens must
    // keep its own. The ROI is replaced after copy_bms, which would otherwise overwrite it.
    const int nx = sens.data_const().size[0], ny = sens.data_const().size[1];
    qor::image fit(nx, ny);
    copy_bms(sens.data_const(), sens.bkgr_const(), sens.roi_mask(), sens.markers, fit.data(),
             fit.bkgr(), fit.roi(), fit.markers);
    copy_ROI(Pipeline.ReferenceRegions, fit.roi());
    float a0 = 0, ax = 0, ay = 0, rms = 0;
    plane_fit(fit.data(), fit.bkgr(), fit.roi(), nx, ny, 0, a0, ax, ay, rms);
    float_store &v = plane.data();
    // The plane is evaluated at every pixel, not just in the fitted regions, so it can stand in
    // for a full reference image. With a0 = 100, ax = 0.5 and ay = 2, the pixel at column 4, row 3
    // gets 2 + 100 + 6 = 108.
    for (int i = 0; i < ny; ++i) {
        float *row = v.row(i);
        for (int j = 0; j < nx; ++j)
            row[j] = float(j) * ax + a0 + float(i) * ay;
    }
}

// The mean of sens over the reference regions, outside its background.
float region_mean(const qor::image &sens) {
    // As in fit_plane, a working copy takes the reference regions as its ROI, so the caller's
    // image is not altered.
    qor::image work(sens.data_const().size[0], sens.data_const().size[1]);
    copy_bms(sens.data_const(), sens.bkgr_const(), sens.roi_mask(), sens.markers, work.data(),
             work.bkgr(), work.roi(), work.markers);
    copy_ROI(Pipeline.ReferenceRegions, work.roi());
    return masked_mean(work.data(), work.bkgr(), work.roi());
}

// Picks one of three sources: fitted planes if plane_approximation is set, means over the
// reference regions if key_unit_value is 0, or else the two stored constants. The settings are
// read again on each call and written to the shared Pipeline record.
references single_paint_references(const qor::image &off, const qor::image &on) {
    tarnis::single_paint_reference &r = Pipeline.SinglePaintReference;
    r.key_unit_value = read_int_setting("ForSingle", "key_unit_value", r.key_unit_value);
    r.wind_on_refe_value =
        read_float_setting("ForSingle", "wind_on_refe_value", r.wind_on_refe_value);
    r.wind_off_refe_value =
        read_float_setting("ForSingle", "wind_off_refe_value", r.wind_off_refe_value);
    r.plane_approximation =
        read_bool_setting("ForSingle", "plane_approximation", r.plane_approximation);
    references out;
    if (r.plane_approximation) {
        const int nx = off.data_const().size[0], ny = off.data_const().size[1];
        out.off_plane = std::make_unique<qor::image>(nx, ny);
        out.on_plane = std::make_unique<qor::image>(nx, ny);
        // fit_plane writes only pixel values, so the masks and markers of the new planes have to
        // be initialised here.
        for (qor::image *plane : {out.off_plane.get(), out.on_plane.get()})
            clear_bms(plane->data(), plane->bkgr(), plane->roi(), plane->markers);
        fit_plane(off, *out.off_plane);
        fit_plane(on, *out.on_plane);
        return out;
    }
    // Both means must be taken before the regions are reset below. The plane branch has already
    // returned, so it leaves the regions in place for another run.
    if (r.key_unit_value == 0) {
        r.wind_off_refe_value = region_mean(off);
        r.wind_on_refe_value = region_mean(on);
        // The regions are used once.
        fill_mask(Pipeline.ReferenceRegions);
        // Recomputed from the mask just filled, so that the flag and the regions agree.
        Pipeline.ReferenceRegionsMarked = mask_any_clear(Pipeline.ReferenceRegions);
    }
    out.x_off = r.wind_off_refe_value;
    out.x_on = r.wind_on_refe_value;
    return out;
}

// Every pixel background, values 0: a card whose calibration was refused.
void blank(qor::image &im) {
    im.clear_values();
    fill_mask(im.bkgr());
}

} // namespace

void bconvert_make_output_cards(qor::imagesList &list) {
    const qor::image *off = tarnis::project_image(list, tarnis::wind_off_sens);
    if (!off)
        return;
    // Cards already in the list are skipped, so calling this again adds no duplicates.
    for (int card : {ii, pressure, p_pstat, cp, temperature}) {
        const char *name = tarnis::output_card_names[card];
        if (Pipeline.OutputCards[card] != 1 || !computed_for(card, Pipeline.PaintMode) ||
            tarnis::project_image(list, name))
            continue;
        // Copying the wind-off image gives the card matching dimensions; its pixel values are only
        // a starting content until the calculation writes the card.
        auto copy = std::make_unique<qor::image>(*off);
        copy->data().name = name;
        list.add(copy.release(), true);
    }
}

// Returns false when a needed image is absent or the paint calibration is refused. In the refused
// case it still runs to the end, so newly made cards join the list.
bool bconvert_field_calculation(qor::imagesList &list, bool snapshot) {
    qor::paintFeatures paint = get_paint();
    if (snapshot)
        save_undo_snapshot(list);
    const qor::flowFeatures &flow = get_flow();
    const std::string &paint_unit = paint.default_pressure_unit;
    // Values are narrowed to float before and after conversion, so the calibration works with
    // single-precision inputs. Pressures go to the paint's unit and temperatures to Celsius, the
    // units in which the calibration is run.
    auto to_paint = [&](double v) {
        return float(convert_pressure(double(float(v)), flow.p_unit, paint_unit));
    };
    auto to_celsius = [&](double v) {
        return float(convert_temperature(double(float(v)), flow.t_unit, "c"));
    };
    const float pref = to_paint(flow.wind_off_p), pstat = to_paint(flow.static_p),
                q = to_paint(flow.dynamic_p), toff = to_celsius(flow.wind_off_t),
                ton = to_celsius(flow.wind_on_t);
    // Changes only the local copy of the paint features, to match the Celsius inputs.
    paint.default_temperature_unit.assign(1, 'c');
    const std::string project = get_kel().file;
    const std::string base = file_dir(project) + file_name(project);

    const std::string &mode = Pipeline.PaintMode;
    qor::image *off = tarnis::project_image(list, tarnis::wind_off_sens);
    qor::image *on = tarnis::project_image(list, tarnis::wind_on_sens);
    if (!off || !on) {
        get_log().set_level(2).write("Field calculation: no \"wind_off_sens\" or \"wind_on_sens\"");
        return false;
    }
    const int nx = on->data().size[0], ny = on->data().size[1];

    // The cards: reused from the list, new, or a temporary Pressure for P_Pstat and Cp.
    qor::image *cards[card_count] = {};
    // Owns the cards created here until they are handed to the list; on an early return they are
    // freed. Cards found in the list appear only in the raw pointer array.
    std::unique_ptr<qor::image> made[card_count];
    // If only Cp is chosen, a Pressure card is still made as its input, but never added to the
    // list.
    const bool derived = chosen(p_pstat) || chosen(cp);
    for (int card : {ii, pressure, temperature, p_pstat, cp}) {
        const bool wanted = chosen(card) || (card == pressure && derived);
        if (!wanted)
            continue;
        // An unchosen Pressure card already in the list is not looked up, so a temporary
        // calculation cannot overwrite it.
        if (chosen(card))
            cards[card] = tarnis::project_image(list, tarnis::output_card_names[card]);
        if (!cards[card]) {
            made[card] = std::make_unique<qor::image>();
            made[card]->recreate(nx, ny);
            cards[card] = made[card].get();
        }
    }

    bool calibrated = true;
    if (pressure_paint(mode) || mode == "Tsingle") {
        const tarnis::bm_view off_s = tarnis::view_of(*off), on_s = tarnis::view_of(*on);
        references refs;
        const qor::image *off_r = nullptr, *on_r = nullptr;
        if (mode == "double") {
            off_r = tarnis::project_image(list, tarnis::wind_off_refe);
            on_r = tarnis::project_image(list, tarnis::wind_on_refe);
            if (!off_r || !on_r) {
                get_log().set_level(2).write("Field calculation: no reference images");
                return false;
            }
        } else {
            refs = single_paint_references(*off, *on);
            off_r = refs.off_plane.get();
            on_r = refs.on_plane.get();
        }
        // Testing one pointer is enough: double mode has checked both, and the single-paint planes
        // come as a pair.
        const bool images = off_r != nullptr;
        if (cards[ii]) {
            if (images)
                ratio_from_images(off_s, tarnis::view_of(*off_r), on_s, tarnis::view_of(*on_r),
                                  tarnis::card_of(*cards[ii]));
            else
                ratio_from_constants(off_s, refs.x_off, on_s, refs.x_on,
                                     tarnis::card_of(*cards[ii]));
        }
        // The two calibrations below belong to different modes, so at most one runs. If neither
        // does, calibrated stays true and this -1 is never used as an index.
        int calibrated_card = -1;
        if (pressure_paint(mode) && cards[pressure]) {
            calibrated_card = pressure;
            tarnis::bm_card c = tarnis::card_of(*cards[pressure]);
            calibrated =
                images ? psp_pressure_from_images(off_s, tarnis::view_of(*off_r), on_s,
                                                  tarnis::view_of(*on_r), toff, ton, c, pref, paint)
                       : psp_pressure_from_constants(off_s, refs.x_off, on_s, refs.x_on, toff, ton,
                                                     c, pref, paint);
            if (calibrated) {
                // Both factors go through pascals. From kPa to bar, 50 becomes 50 * 1000 / 100000
                // = 0.5.
                const double from = convert_pressure(1, paint_unit, "pa");
                const double to = convert_pressure(1, flow.p_unit, "pa");
                tarnis::convert_processed(*cards[pressure],
                                          [&](double v) { return v * from / to; });
            }
        }
        if (mode == "Tsingle" && cards[temperature]) {
            calibrated_card = temperature;
            tarnis::bm_card c = tarnis::card_of(*cards[temperature]);
            calibrated = images ? tsp_temperature_from_images(off_s, tarnis::view_of(*off_r), on_s,
                                                              tarnis::view_of(*on_r), pref, pstat,
                                                              q, c, toff, paint)
                                : tsp_temperature_from_constants(off_s, refs.x_off, on_s, refs.x_on,
                                                                 pref, pstat, q, c, toff, paint);
            // Temperature scales can differ by an offset as well as a factor (20 degrees Celsius
            // is 293.15 K), so each value goes through the converter.
            if (calibrated)
                tarnis::convert_processed(*cards[temperature], [&](double v) {
                    return convert_temperature(v, "c", flow.t_unit);
                });
        }
        if (!calibrated) {
            // No believable values: the new cards of the refused law and
            // those derived from it stay empty.
            for (int card : {calibrated_card, int(p_pstat), int(cp)})
                if (made[card])
                    blank(*made[card]);
            get_log()
                .set_level(2)
                .write("Field calculation: paint calibration refused, \"")
                .write(tarnis::output_card_names[calibrated_card])
                .write("\" not computed");
        }
    }

    if (pressure_paint(mode) && calibrated && cards[pressure]) {
        // The Pressure card is now in the flow unit, so the static and dynamic pressures must
        // return to that unit before the ratios are formed. Doing this before the card's
        // conversion would mix units.
        const float pstat_f = float(convert_pressure(double(pstat), paint_unit, flow.p_unit));
        const float q_f = float(convert_pressure(double(q), paint_unit, flow.p_unit));
        if (cards[p_pstat])
            pressure_to_p_pstat(tarnis::view_of(*cards[pressure]), pstat_f,
                                tarnis::card_of(*cards[p_pstat]));
        if (cards[cp])
            pressure_to_cp(tarnis::view_of(*cards[pressure]), pstat_f, q_f,
                           tarnis::card_of(*cards[cp]));
    }
    for (int card = 0; card < card_count; ++card)
        if (cards[card] && computed_for(card, mode))
            markers_copy_selected(off->markers, cards[card]->markers);

    ui::end_wait_cursor();
    for (qor::image *card : cards)
        if (card)
            card->update_draw_range();
    // This sets the order in which new cards enter the list, which differs from the enum order.
    for (int card : {p_pstat, temperature, pressure, ii, cp}) {
        // Reused cards are already in the list, and a temporary Pressure is not chosen, so neither
        // is added; the temporary one is freed on return.
        if (!made[card] || !chosen(card))
            continue;
        // From here the list holds the card, since the unique_ptr has given it up.
        qor::image *added = made[card].release();
        added->data().name = tarnis::output_card_names[card];
        added->info.name = base + suffixes[card];
        list.add(added, true);
    }
    set_project_images_flag(list, true);
    list.select_last();
    return calibrated;
}

// Null means the choice is accepted. Acceptance does not promise that each ticked card is
// computed: computed_for still filters them by mode.
const char *output_cards_refusal(const std::string &mode, int m_p, int m_pp, int m_cp, int m_t) {
    if (pressure_paint(mode) && m_t == 1)
        return "< T > card is of no use\n\n Recheck...";
    if (mode == "Tsingle" && m_p == 1 && m_pp == 1 && m_cp == 1)
        return "< P >< P/Pstat >< Cp > cards are of no use\n\n Recheck...";
    return nullptr;
}

void bconvert_field_calculation_action(qor::imagesList &list) {
    // A refused choice brings up a new dialog, and cancelling leaves without touching any image.
    for (;;) {
        CCreateCards dialog;
        if (dialog.do_modal() != ui::IDOK)
            return;
        // Positional, in the order of card_index.
        Pipeline.OutputCards = {dialog.m_ii, dialog.m_p, dialog.m_pp, dialog.m_cp, dialog.m_t};
        if (const char *refusal = output_cards_refusal(Pipeline.PaintMode, dialog.m_p, dialog.m_pp,
                                                       dialog.m_cp, dialog.m_t)) {
            ui::message_box(refusal, ui::MB_OK | ui::MB_ICONEXCLAMATION);
            continue;
        }
        break;
    }
    ui::begin_wait_cursor();
    // Runs before the calculation so that it finds these cards by name and writes into them
    // instead of making its own.
    bconvert_make_output_cards(list);
    bconvert_field_calculation(list, true);
    list.select_last();
    ui::end_wait_cursor();
}
