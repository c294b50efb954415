/*
 * Groups the data of one test project into nested structs: kelData inherits the names, identifiers
 * and parameters of kelStr and adds three camera models, two paints and the flow, while kelStr
 * holds one cameraFiles for each of three cameras. The parameter table is a macro that takes
 * another macro X, so one list can be expanded with different meanings; here it declares fields of
 * kelStr. The paint, flow and project records call reset() from their constructors, as most of
 * their numbers have no initialisers. Pressures and temperatures are bare numbers with unit names
 * beside them, so value and unit must change together.
 */
#pragma once

// The records of a test project: the files of each camera, the paint
// calibrations, the flow conditions and the project record with its processing
// parameters. Plain values: every field public, copies deep.
#include "api/camera_features.h"
#include "kel/export.h"

#include <list>
#include <string>

// The processing parameters of the conversion pipeline, in the order of the
// project file's "Parameters" section: (type, name, default). The name is also
// the key.
#define KEL_PARAMETERS(X)                                                                          \
    X(bool, bcon_Dark, false)                                                                      \
    X(bool, bcon_Flat, false)                                                                      \
    X(bool, bcon_Automarq, false)                                                                  \
    X(bool, bcon_Revise, false)                                                                    \
    X(bool, bcon_FillUpMark, false)                                                                \
    X(bool, bcon_Filter, false)                                                                    \
    X(bool, bcon_BackGround, false)                                                                \
    X(bool, bcon_Distortion, false)                                                                \
    X(bool, bcon_Resection, false)                                                                 \
    X(bool, bcon_Alignment, false)                                                                 \
    X(bool, bcon_Convert, false)                                                                   \
    X(bool, bcon_FGThin, false)                                                                    \
    X(bool, bcon_FinalFilter, false)                                                               \
    X(bool, bcon_Corr, false)                                                                      \
    X(bool, bcon_Resim, false)                                                                     \
    X(bool, bcon_ModMark, false)                                                                   \
    X(int, am_posneg, 1)                                                                           \
    X(float, am_bmr, 5.0f)                                                                         \
    X(bool, am_fixed, false)                                                                       \
    X(float, am_entropy, 0.1f)                                                                     \
    X(float, am_relative, 0.1f)                                                                    \
    X(int, am_rel, 1)                                                                              \
    X(bool, am_renumeration, false)                                                                \
    X(int, am_box, 5)                                                                              \
    X(bool, am_errors, false)                                                                      \
    X(double, rev_BiggestRadius, 5.0)                                                              \
    X(int, rev_iposneg, 1)                                                                         \
    X(int, num_box, 1)                                                                             \
    X(int, num_fix, 0)                                                                             \
    X(int, fum_diameter, 7)                                                                        \
    X(int, g_diameter, 3)                                                                          \
    X(int, g_iter, 1)                                                                              \
    X(int, gbs_diameter, 3)                                                                        \
    X(int, gbs_iter, 1)                                                                            \
    X(int, gfbs_diameter, 3)                                                                       \
    X(int, gfbs_iter, 1)                                                                           \
    X(bool, bg_compensate, false)                                                                  \
    X(bool, bg_select, false)                                                                      \
    X(float, bg_average, 10.0f)                                                                    \
    X(float, bg_relative, 1.0f)                                                                    \
    X(float, bg_threshold, 100.0f)                                                                 \
    X(int, bg_side, 5)                                                                             \
    X(int, bg_indent, 5)                                                                           \
    X(float, bg_value, 10.0f)                                                                      \
    X(int, bg_width, 5)                                                                            \
    X(int, bg_r1, 5)                                                                               \
    X(int, bg_r2, 5)                                                                               \
    X(int, bg_keym, 1)                                                                             \
    X(int, bg_keyb, 1)                                                                             \
    X(int, resect_type, 1)                                                                         \
    X(bool, resect_opt, false)                                                                     \
    X(bool, resect_err, false)                                                                     \
    X(int, resect_fix, 0)                                                                          \
    X(bool, resect_mall, false)                                                                    \
    X(int, resect_win, 5)                                                                          \
    X(int, resect_pow, 1)                                                                          \
    X(int, al_nsquare, 9)                                                                          \
    X(int, al_pnumber, 3)                                                                          \
    X(int, al_rtype, 1)                                                                            \
    X(int, al_nfixnum, 0)                                                                          \
    X(bool, al_immediate, false)                                                                   \
    X(bool, al_notrans, false)                                                                     \
    X(bool, al_fenwa, false)                                                                       \
    X(bool, al_macro, false)                                                                       \
    X(bool, al_micro, false)                                                                       \
    X(bool, al_fixed, false)                                                                       \
    X(int, al_fcell, 16)                                                                           \
    X(int, al_fiter, 2)                                                                            \
    X(int, al_fstep, 8)                                                                            \
    X(bool, al_info, false)                                                                        \
    X(bool, al_keyb, false)                                                                        \
    X(int, cc_ii, 1)                                                                               \
    X(int, cc_p, 1)                                                                                \
    X(int, cc_pp, 1)                                                                               \
    X(int, cc_cp, 1)                                                                               \
    X(int, cc_t, 1)                                                                                \
    X(bool, cc_bii, false)                                                                         \
    X(bool, cc_bp, false)                                                                          \
    X(bool, cc_bpp, false)                                                                         \
    X(bool, cc_bcp, false)                                                                         \
    X(bool, cc_bt, false)                                                                          \
    X(int, thin_depth, 1)                                                                          \
    X(float, pcor_diameter, 3.0f)                                                                  \
    X(bool, pcor_regime, false)                                                                    \
    X(int, pcor_order, 1)

namespace qor {

// The files of one camera of the test point.
struct KEL_API cameraFiles {
    std::string camera_file;
    std::string wind_off_file;
    std::string wind_on_file;     // the first entry when the project names a ".lst" list
    // A list file with the entries a, b and c gives wind_on_file = a and list = {b, c}. Code that
    // walks the wind-on images must therefore take wind_on_file first and then this list, and the
    // number of images is list.size() + 1.
    std::list<std::string> list;  // the further entries of that list, in file order
    std::string wind_off_dark_file;
    std::string wind_on_dark_file;
    std::string wind_off_mark_file;
    std::string wind_on_mark_file;
    std::string wind_off_ROI_file;
    std::string wind_on_ROI_file;

    // A new object needs no call to this, since strings and lists start out empty; it matters when
    // an object is used again for another project.
    void reset();
};

// The calibration of one paint.
struct KEL_API paintFeatures {
    // p = A + B x + C x^2 with A = gamma[0][0] + gamma[0][1] T + gamma[0][2] T^2, and so on.
    double gamma[3][3];
    // Unit of the four pressures below. The numbers do not carry it themselves, so assigning a new
    // name here would silently change what they mean; adjust_units() has to convert from the old
    // name before it stores the new one.
    std::string default_pressure_unit;
    double normalizing_pressure;
    double minimal_pressure;
    double maximal_pressure;
    double tolerance_pressure;
    std::string default_temperature_unit;
    double normalizing_temperature;
    double minimal_temperature;
    double maximal_temperature;
    // A width, not a point on the scale, so a change of unit must scale it without shifting it: a
    // tolerance of 5 K is still 5 in degrees Celsius, whereas converting it like a temperature
    // would give -268.15.
    double tolerance_temperature;
    // The calibration test; a reset leaves these alone.
    std::string list_file;
    std::string sens_camera_file;
    std::string refe_camera_file;
    std::string dark_sens_file;
    std::string dark_refe_file;
    // Initialised here because reset() leaves it alone: without the initialiser a new object would
    // hold an indeterminate flag. The file names above need nothing of the kind, as strings start
    // empty.
    bool test_type = false; // true: a two-camera ("double") test

    // The coefficients, pressures and temperatures have no initialisers, so a new paint depends on
    // this call for its first values. A number added to the struct must be set in reset() or be
    // given an initialiser of its own.
    paintFeatures() { reset(); }
    void reset();
    // Converts the pressures and temperatures (the temperature tolerance as a
    // difference), then takes the new unit names.
    void adjust_units(const std::string& pressure_unit, const std::string& temperature_unit);
};

// The flow conditions of the test point.
struct KEL_API flowFeatures {
    double mach;
    double alpha;
    double beta;
    std::string p_unit;
    double wind_off_p;
    double static_p;
    double dynamic_p;
    std::string t_unit;
    double wind_off_t;
    double wind_on_t;

    // As with the paint, the plain doubles would be indeterminate without this call. It also makes
    // a local flowFeatures, such as the copy a dialog keeps for Cancel, readable before anything
    // is assigned to it.
    flowFeatures() { reset(); }
    void reset();
    // Takes the wanted units; the present ones come from p_unit and t_unit. Those two must
    // therefore still name the units of the stored numbers when this is called, so do not assign
    // them beforehand.
    void adjust_units(const std::string& pressure_unit, const std::string& temperature_unit);
};

// The project record. File-name fields carry their project-file key as name.
struct KEL_API kelStr {
    std::string dir; // project folder; a reset keeps it
    // The property pages show file names relative to this path but store absolute ones. Changing
    // it alone alters how the names below are displayed, not which files they refer to.
    std::string file; // empty: no project open
    std::string test_id;
    std::string model_id;
    std::string test_point_id;
    std::string version;
    // The initialiser runs before the constructor body, so if reset() assigns this field, its
    // value is the one a new record starts with.
    bool single = true;
    // Holds names, not contents: the camera models, paint calibrations and flow conditions live in
    // kelData. Copying a kelStr therefore copies the paths but none of the data read from those
    // files.
    cameraFiles refe_files;
    std::string paint_file;
    cameraFiles sens_files;
    std::string Irefe_Isens_file;
    std::string Pressure_file;
    std::string P_Pstat_file;
    std::string Cp_file;
    std::string Irefe_Isens_ROI_file;
    std::string Pressure_ROI_file;
    std::string P_Pstat_ROI_file;
    std::string Cp_ROI_file;
    // The seven result marker files survive a reset.
    std::string Irefe_Isens_mark_file;
    std::string Pressure_mark_file;
    std::string P_Pstat_mark_file;
    std::string Cp_mark_file;
    std::string Corr_mark_file; // read from the project file, never written
    std::string wind_off_sens_reference_file;
    std::string wind_off_sens_reference_ROI_file;
    std::string T_paint_file;
    cameraFiles T_files;
    std::string Irefe_IT_file;
    std::string T_file;
    // This field and T_mark_file bring the five result marker names above to the seven that a
    // reset keeps. Code that reuses a record for another project has to overwrite or clear them
    // itself.
    std::string Irefe_IT_mark_file;
    std::string T_mark_file;
    std::string Irefe_IT_ROI_file;
    std::string T_ROI_file;
    std::string image_mark_file;
    std::string mesh_file;
    std::string mesh_mark_file;
    std::string wind_on_mesh_file;
    std::string wind_on_mesh_mark_file;
    std::string field_3d_file;
    // This cannot be worked out from the file lists: a list file with a single entry fills
    // wind_on_file and leaves list empty, exactly as a plain image name does. The flag is what
    // tells the two cases apart.
    bool list_mode = false; // the project named a ".lst" list as wind-on sensitive image

// Turns an entry such as X(int, am_posneg, 1) into the field "int am_posneg;". The third argument
// is dropped, so the declaration does not apply the default; the fields depend on reset() for
// their first values. As the name is also the key in the project file, renaming an entry changes
// the key under which its value is looked up.
#define KEL_DECLARE_PARAMETER(type, name, value) type name;
    // New parameters belong in the table, not here. Its lines are joined by backslashes before
    // comments are removed, so a "//" comment inside the table would swallow the entries after it.
    // A type containing a comma, such as std::map<int, int>, would be split into two macro
    // arguments.
    KEL_PARAMETERS(KEL_DECLARE_PARAMETER)
#undef KEL_DECLARE_PARAMETER

    kelStr() { reset(); }
    // A field added to this record by hand keeps the value of the previous project through a reset
    // unless reset() is extended to clear it. The exceptions, dir and the result marker names, are
    // marked at their declarations.
    void reset();
};

// The whole project: the record, the camera models, the paints and the flow.
struct KEL_API kelData : kelStr {
    // The members from here on lie outside kelStr. Calling reset() on a kelData runs the inherited
    // kelStr::reset(), which is not virtual and does not know them, so the paints and the flow
    // need their own reset(). Likewise, assigning a kelData to a kelStr copies the base part and
    // drops cameras, paints and flow.
    cameraFeatures sens_cam;
    cameraFeatures refe_cam;
    cameraFeatures T_cam;
    paintFeatures paint;
    paintFeatures T_paint;
    flowFeatures flow;
    bool active = false; // while the project property sheet shows this project
};

} // namespace qor
