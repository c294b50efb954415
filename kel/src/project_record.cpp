/*
 * Sets the records of the project to their default state and converts paint and flow values to
 * other units. kelStr::reset clears the camera files through their own reset and takes the
 * parameter defaults from the KEL_PARAMETERS list. Both adjust_units methods take the present unit
 * from the record itself, so values and unit names must change together.
 */
#include "kel/project_record.h"

#include "api/units.h"

namespace qor {

void cameraFiles::reset() {
    camera_file.clear();
    wind_off_file.clear();
    wind_on_file.clear();
    list.clear();
    wind_off_dark_file.clear();
    wind_on_dark_file.clear();
    wind_off_mark_file.clear();
    wind_on_mark_file.clear();
    wind_off_ROI_file.clear();
    wind_on_ROI_file.clear();
}

void paintFeatures::reset() {
    for (auto& row : gamma)
        for (double& g : row)
            g = 0.0;
    gamma[1][0] = 1.0; // the intensity ratio maps to itself
    default_pressure_unit = "Pa";
    // The three start equal, so the pressure range begins as a single point.
    normalizing_pressure = minimal_pressure = maximal_pressure = 100000.0;
    tolerance_pressure = 0.0;
    default_temperature_unit = "K";
    normalizing_temperature = minimal_temperature = maximal_temperature = 293.16;
    tolerance_temperature = 1.0;
}

void paintFeatures::adjust_units(const std::string& pressure_unit,
                                 const std::string& temperature_unit) {
    // A reference to the field, not a copy: the unit name may change only after the last pressure
    // is converted, or the rest would be taken as already in the new unit.
    const std::string& p = default_pressure_unit;
    normalizing_pressure = convert_pressure(normalizing_pressure, p, pressure_unit);
    minimal_pressure = convert_pressure(minimal_pressure, p, pressure_unit);
    maximal_pressure = convert_pressure(maximal_pressure, p, pressure_unit);
    tolerance_pressure = convert_pressure(tolerance_pressure, p, pressure_unit);
    default_pressure_unit = pressure_unit;

    // For a tolerance of 1 K turned to Celsius, 1 converts to -272.15 and 0 to -273.15; the
    // difference is 1 degree.
    const std::string& t = default_temperature_unit;
    normalizing_temperature = convert_temperature(normalizing_temperature, t, temperature_unit);
    minimal_temperature = convert_temperature(minimal_temperature, t, temperature_unit);
    maximal_temperature = convert_temperature(maximal_temperature, t, temperature_unit);
    // A tolerance is a difference: the offsets of the scales cancel.
    tolerance_temperature = convert_temperature(tolerance_temperature, t, temperature_unit) -
                            convert_temperature(0.0, t, temperature_unit);
    default_temperature_unit = temperature_unit;
}

void flowFeatures::reset() {
    mach = alpha = beta = 0.0;
    p_unit = "Pa";
    wind_off_p = static_p = dynamic_p = 0.0;
    t_unit = "K";
    wind_off_t = wind_on_t = 0.0;
}

void flowFeatures::adjust_units(const std::string& pressure_unit,
                                const std::string& temperature_unit) {
    // The old unit is needed by the three calls, so p_unit is replaced after them; the same goes
    // for t_unit.
    wind_off_p = convert_pressure(wind_off_p, p_unit, pressure_unit);
    static_p = convert_pressure(static_p, p_unit, pressure_unit);
    dynamic_p = convert_pressure(dynamic_p, p_unit, pressure_unit);
    p_unit = pressure_unit;
    wind_off_t = convert_temperature(wind_off_t, t_unit, temperature_unit);
    wind_on_t = convert_temperature(wind_on_t, t_unit, temperature_unit);
    t_unit = temperature_unit;
}

void kelStr::reset() {
    single = true;
    file.clear();
    test_id.clear();
    model_id.clear();
    test_point_id.clear();
    version.clear();
    refe_files.reset();
    sens_files.reset();
    T_files.reset();
    // The seven result marker names, Corr_mark_file among them, are not in this list and so
    // survive a reset; forget_result_markers empties them.
    for (std::string* name :
         {&paint_file, &T_paint_file, &Irefe_Isens_file, &Pressure_file, &P_Pstat_file, &Cp_file,
          &Irefe_Isens_ROI_file, &Pressure_ROI_file, &P_Pstat_ROI_file, &Cp_ROI_file,
          &wind_off_sens_reference_file, &wind_off_sens_reference_ROI_file, &Irefe_IT_file,
          &T_file, &Irefe_IT_ROI_file, &T_ROI_file, &image_mark_file, &mesh_file, &mesh_mark_file,
          &wind_on_mesh_file, &wind_on_mesh_mark_file, &field_3d_file})
        name->clear();
    list_mode = false;
// The third entry of the list is the default, which read_parameters later keeps for a missing key.
#define KEL_RESET_PARAMETER(type, name, value) name = value;
    KEL_PARAMETERS(KEL_RESET_PARAMETER)
#undef KEL_RESET_PARAMETER
}

} // namespace qor
