// The ratio image of the current image turned into Cp in place, by the
// project's paint calibration and test conditions.
#include "tarnis/operations/unregistered_operations.h"

#include "tarnis/operations/operation_body.h"
#include "tarnis/pipeline/paint_calibration.h"

#include "api/units.h"
#include "kel/kel_globals.h"

// A refused calibration leaves the ratio, which is then not taken for a
// pressure.
bool op_ratio_to_pressure_cp(qor::imagesList &list) {
    tarnis::operation_body body(list);
    qor::image *im = body.image();
    if (!im)
        return true;
    body.run([&] {
        const qor::flowFeatures &flow = get_flow();
        const qor::paintFeatures paint = get_paint();
        const auto pa = [&](double v) {
            return float(convert_pressure(double(float(v)), flow.p_unit, "pa"));
        };
        const auto celsius = [&](double v) {
            return float(convert_temperature(double(float(v)), flow.t_unit, "c"));
        };
        const float pref = pa(flow.wind_off_p), pstat = pa(flow.static_p), q = pa(flow.dynamic_p);
        const float toff = celsius(flow.wind_off_t), ton = celsius(flow.wind_on_t);
        body.record_change();
        if (pressure_from_ratio_in_place(im->data(), im->bkgr(), im->roi(), toff, ton, pref, paint))
            cp_in_place(im->data(), im->bkgr(), im->roi(), pstat, q);
    });
    return true;
}

bool action_ratio_to_pressure_cp(qor::imagesList &list) {
    return op_ratio_to_pressure_cp(list);
}
