#pragma once

// The pixel work of the field calculation: intensity ratios, pressure and
// temperature from a paint calibration, P/Pstat and Cp. Each routine writes one
// result image (a card) in place and answers whether it filled the card; a
// refusal is told through the image library's messages (silent under
// quiet_mode, with one exception) and leaves the card as the table below says.
#include "algorithms/core/mask_arithmetic.h"
#include "api/image.h"
#include "api/markers.h"
#include "kel/project_record.h"

namespace tarnis {

// One image as its three stores: values, background mask, ROI mask.
struct bm_view {
    const float_store &data;
    const bool_store &bkgr;
    const bool_store &roi;
};
struct bm_card {
    float_store &data;
    bool_store &bkgr;
    bool_store &roi;
};
inline bm_view view_of(const qor::image &im) {
    return {im.data_const(), im.bkgr_const(), im.roi_mask()};
}
inline bm_card card_of(qor::image &im) {
    return {im.data(), im.bkgr(), im.roi()};
}

// Each processed pixel of the image (outside the background, in the ROI)
// becomes float(convert(double(value))): a unit conversion in place. Masks of
// another size than the values leave the image alone.
template <class Convert> void convert_processed(qor::image &im, Convert convert) {
    float_store &v = im.data();
    const bool_store &b = im.bkgr_const(), &r = im.roi_mask();
    if (b.size[0] != v.size[0] || b.size[1] != v.size[1] || r.size[0] != v.size[0] ||
        r.size[1] != v.size[1])
        return;
    for (int y = 0; y < v.size[1]; ++y) {
        float *row = v.row(y);
        const bool *br = b.row(y), *rr = r.row(y);
        for (int x = 0; x < v.size[0]; ++x)
            if (!br[x] && rr[x])
                row[x] = float(convert(double(row[x])));
    }
}

// The single-precision constant nearest to 1e-10.
inline constexpr float calibration_epsilon = 1e-10f;

} // namespace tarnis

// R = (off_sens / off_refe) / (on_sens / on_refe) on the processed pixels.
bool ratio_from_images(tarnis::bm_view off_sens, tarnis::bm_view off_refe, tarnis::bm_view on_sens,
                       tarnis::bm_view on_refe, tarnis::bm_card card);
bool ratio_from_constants(tarnis::bm_view off_sens, float x_off, tarnis::bm_view on_sens,
                          float x_on, tarnis::bm_card card);
// Pressure in the paint's unit; toff and ton in degrees Celsius.
bool psp_pressure_from_images(tarnis::bm_view off_sens, tarnis::bm_view off_refe,
                              tarnis::bm_view on_sens, tarnis::bm_view on_refe, float toff,
                              float ton, tarnis::bm_card card, float pref,
                              qor::paintFeatures paint);
bool psp_pressure_from_constants(tarnis::bm_view off_sens, float x_off, tarnis::bm_view on_sens,
                                 float x_on, float toff, float ton, tarnis::bm_card card,
                                 float pref, qor::paintFeatures paint);
// Temperature in degrees Celsius; pressures in the paint's unit.
bool tsp_temperature_from_images(tarnis::bm_view off_sens, tarnis::bm_view off_refe,
                                 tarnis::bm_view on_sens, tarnis::bm_view on_refe, float pref,
                                 float pstat, float q, tarnis::bm_card card, float toff,
                                 qor::paintFeatures paint);
bool tsp_temperature_from_constants(tarnis::bm_view off_sens, float x_off, tarnis::bm_view on_sens,
                                    float x_on, float pref, float pstat, float q,
                                    tarnis::bm_card card, float toff, qor::paintFeatures paint);
// p / pstat and (p - pstat) / q; the card takes the pressure image's masks.
bool pressure_to_p_pstat(tarnis::bm_view pressure, float pstat, tarnis::bm_card card);
bool pressure_to_cp(tarnis::bm_view pressure, float pstat, float q, tarnis::bm_card card);
// The conversions between result images of the in-situ correction: the
// target takes the source's masks and the value on each processed pixel.
bool convert_p_pstat_to_pressure(tarnis::bm_view p_pstat, tarnis::bm_card pressure, float pstat);
bool convert_pressure_to_p_pstat(tarnis::bm_view pressure, tarnis::bm_card p_pstat, float pstat);
bool convert_cp_to_pressure(tarnis::bm_view cp, tarnis::bm_card pressure, float pstat, float q);
bool convert_pressure_to_cp(tarnis::bm_view pressure, tarnis::bm_card cp, float pstat, float q);
// The calibration from a ratio image; every message shown whatever quiet_mode says.
bool convert_ratio_to_psp_pressure(tarnis::bm_view ratio, tarnis::bm_card pressure,
                                   const qor::paintFeatures &paint, float tref, float pref,
                                   float ton);
bool convert_ratio_to_temperature(tarnis::bm_view ratio, tarnis::bm_card temperature,
                                  const qor::paintFeatures &paint, float pref, float tref,
                                  float pstat, float q);
// Values 0, no background, the whole image as ROI, no markers.
void clear_bms(float_store &data, bool_store &bkgr, bool_store &roi, qor::markersArray &markers);

// In place: a ratio image becomes pressure in Pa by the paint's calibration,
// whatever the paint's unit (toff, ton in degrees Celsius, pref in Pa).
bool pressure_from_ratio_in_place(float_store &data, bool_store &bkgr, bool_store &roi, float toff,
                                  float ton, float pref, const qor::paintFeatures &paint);
// In place: pressure becomes Cp = (p - pstat) / q; all in Pa.
bool cp_in_place(float_store &data, bool_store &bkgr, bool_store &roi, float pstat, float q);
