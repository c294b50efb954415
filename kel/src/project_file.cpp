/*
 * Reads and writes a project record as an ini file in one of three layouts, picked by its version
 * text. read_kel_strings runs the matching reader, hands a result name from an older file to its
 * card, then makes the file names absolute; write_kel_strings runs the matching writer inside one
 * batch and commits it. The readers pass the older result name on through three static strings, so
 * two reads must not run at the same time. full_path and alt_path switch names between absolute
 * and relative against the folder of k.file, which must be set before either call.
 */
#include "kel/project_file.h"

#include "api/generic_error.h"
#include "api/ini_values.h"
#include "api/path_utils.h"
#include "api/qor_ini_file.h"
#include "api/string_utils.h"
#include "kel/ini_keys.h"
#include "key_writer.h"
#include "result_cards.h"

#include <fstream>
#include <vector>

namespace qor {

namespace {

using kel_detail::result_cards;
using kel_detail::source;

// The result name of older files ("Field", or "field_file" with the card named
// by "field_function"). Emptied at the start of every read, so a file that
// names none never gets the previous project's.
std::string legacy_result_function;
// While this is empty, apply_legacy_result leaves the cards as the layout reader filled them.
std::string legacy_result_file;
// Copied together with legacy_result_file, so a card does not get the older marker file without
// the older result it belongs to.
std::string legacy_result_mark_file;

const char* const test = "test";
const char* const test_point = "test_point";
const char* const parameters = "Parameters";

// The default may itself come from another get, which is how a key falls back on an older or more
// general one, as the mesh and dark names do in read_251 and read_camera.
std::string get(const std::string& path, const std::string& section, const std::string& key,
                const std::string& default_value = std::string()) {
    return ini_get_string(path, section, key, default_value);
}

// Writes the key even when the value is empty; the layout writers go through put_if_set, which
// filters such calls.
void put(const std::string& path, const std::string& section, const std::string& key,
         const std::string& value) {
    kel_detail::put_key(path, section, key, value, kel_detail::project_write_line);
}

// An empty value never creates a key, but empties one that holds a value.
void put_if_set(const std::string& path, const std::string& section, const std::string& key,
                const std::string& value) {
    // The old value is looked up for an empty new one alone. With Cp_file now empty, a file that
    // lacks the key stays without it, while one holding "old.imp" goes on to put and has it
    // emptied, so the next read does not bring the old name back.
    if (value.empty() && get(path, section, key).empty())
        return;
    put(path, section, key, value);
}

// The case of the extension does not matter: "points.LST" is a list as well as "points.lst".
bool names_list(const std::string& name) { return to_lower(file_ext(name)) == "lst"; }

// The keys of one camera: tag is "refe", "sens" or "T".
struct camera_keys {
    // Whole key names without their section, which the caller chooses.
    std::string camera, wind_off, wind_on, wind_off_dark, wind_on_dark, dark, wind_off_mark,
        wind_on_mark, wind_off_ROI, wind_on_ROI;

    // The tag stands first in the camera key and inside the others: "sens" gives
    // "sens_camera_file", "wind_off_sens_dark_file" and "dark_sens_file". The reader and the
    // writer share these strings, so a change here cuts off the values in existing files.
    explicit camera_keys(const std::string& tag)
        : camera(tag + "_camera_file"), wind_off("wind_off_" + tag + "_file"),
          wind_on("wind_on_" + tag + "_file"), wind_off_dark("wind_off_" + tag + "_dark_file"),
          wind_on_dark("wind_on_" + tag + "_dark_file"), dark("dark_" + tag + "_file"),
          wind_off_mark("wind_off_" + tag + "_mark_file"),
          wind_on_mark("wind_on_" + tag + "_mark_file"),
          wind_off_ROI("wind_off_" + tag + "_ROI_file"),
          wind_on_ROI("wind_on_" + tag + "_ROI_file") {}
};

// Made once: every project names its keys alike.
const camera_keys& keys_of(const std::string& tag) {
    // Static locals are built on the first call and live until the program ends, so the returned
    // reference stays valid.
    static const camera_keys refe("refe"), sens("sens"), T("T");
    // A tag other than "refe" and "sens" gets the keys of T without an error.
    return tag == "refe" ? refe : tag == "sens" ? sens : T;
}

// The keys of the result cards, in their order.
struct card_keys {
    std::string file, roi, mark;
};
// Element c belongs to result_cards[c]; read_251 indexes both with the same number, so neither may
// be filtered or sorted alone.
const std::vector<card_keys>& result_card_keys() {
    // The lambda runs once, on the first call; later calls return the finished vector.
    static const std::vector<card_keys> keys = [] {
        std::vector<card_keys> out;
        for (const auto& card : result_cards)
            out.push_back({std::string(card.name) + "_file", std::string(card.name) + "_ROI_file",
                           std::string(card.name) + "_mark_file"});
        return out;
    }();
    return keys;
}

// ---- Parameters: one read and one write per type ----

void read_parameter(const std::string& path, const char* key, bool& v) {
    // The present value is the default: an absent key leaves the field as it was. The record must
    // therefore be reset before a read if missing keys are to mean the standard values.
    v = ini_get_bool(path, parameters, key, v);
}
// The non-const reference binds to the exact type, so the field's type picks the overload, and a
// parameter of a type without one does not compile.
void read_parameter(const std::string& path, const char* key, int& v) {
    v = ini_get_int(path, parameters, key, v);
}
void read_parameter(const std::string& path, const char* key, float& v) {
    v = read_float_key(path, parameters, key, v);
}
void read_parameter(const std::string& path, const char* key, double& v) {
    v = ini_get_double(path, parameters, key, v);
}

// The result of the write goes through the same check as the commit in write_kel_strings.
void write_parameter(const std::string& path, const char* key, bool v) {
    kel_detail::check_written(write_bool_key(path, parameters, key, v),
                              kel_detail::project_write_line);
}
void write_parameter(const std::string& path, const char* key, int v) {
    kel_detail::check_written(ini_set_int(path, parameters, key, v),
                              kel_detail::project_write_line);
}
void write_parameter(const std::string& path, const char* key, float v) {
    kel_detail::check_written(ini_set_float(path, parameters, key, v),
                              kel_detail::project_write_line);
}
void write_parameter(const std::string& path, const char* key, double v) {
    kel_detail::check_written(ini_set_double(path, parameters, key, v),
                              kel_detail::project_write_line);
}

void read_parameters(const std::string& path, kelStr& k) {
// #name turns the field's own name into the key: renaming a field renames its key, and the values
// in existing files would no longer be found.
#define KEL_READ_PARAMETER(type, name, value) read_parameter(path, #name, k.name);
    KEL_PARAMETERS(KEL_READ_PARAMETER)
#undef KEL_READ_PARAMETER
}

// Goes through the same KEL_PARAMETERS list as the read and kelStr::reset, so an entry added there
// is read, written and reset without further code, provided its type has the overloads above.
void write_parameters(const std::string& path, const kelStr& k) {
#define KEL_WRITE_PARAMETER(type, name, value) write_parameter(path, #name, k.name);
    KEL_PARAMETERS(KEL_WRITE_PARAMETER)
#undef KEL_WRITE_PARAMETER
}

// ---- Layout 2.51 ----

void write_camera(const std::string& path, const std::string& tag, const cameraFiles& f,
                  bool list_test) {
    // list_test is true for the two cameras whose wind-on key may name a ".lst" file; the T
    // camera's key is written as a plain name.
    const camera_keys& keys = keys_of(tag);
    put_if_set(path, test, keys.camera, f.camera_file);
    // Different darks get a key each under the test point; equal ones, two empty ones included, go
    // as a single name under the test. With "a.imp" for both, dark_sens_file holds "a.imp", which
    // read_camera takes as the default of both fields.
    if (f.wind_off_dark_file != f.wind_on_dark_file) {
        put_if_set(path, test_point, keys.wind_off_dark, f.wind_off_dark_file);
        put_if_set(path, test_point, keys.wind_on_dark, f.wind_on_dark_file);
    } else {
        put_if_set(path, test, keys.dark, f.wind_off_dark_file);
    }
    put_if_set(path, test_point, keys.wind_off, f.wind_off_file);
    // A key that names a list of test points keeps it.
    if (!(list_test && names_list(get(path, test_point, keys.wind_on))))
        put_if_set(path, test_point, keys.wind_on, f.wind_on_file);
    put_if_set(path, test_point, keys.wind_off_ROI, f.wind_off_ROI_file);
    put_if_set(path, test_point, keys.wind_on_ROI, f.wind_on_ROI_file);
    put_if_set(path, test_point, keys.wind_off_mark, f.wind_off_mark_file);
    put_if_set(path, test_point, keys.wind_on_mark, f.wind_on_mark_file);
}

// Also takes versions it does not know: write_kel_strings sends here whatever is not "2.0" or
// "2.5". That is why the version comes from the record and is not a constant as in write_25.
void write_251(const std::string& path, const kelStr& k) {
    put_if_set(path, "head", "version", k.version);
    put_if_set(path, "head", "last_modification", date_string());
    put_if_set(path, test, "test_id", k.test_id);
    put_if_set(path, test_point, "test_point_id", k.test_point_id);
    put_if_set(path, test, "model_id", k.model_id);
    // read_251 compares with "single" alone: a missing key counts as single, some other text as
    // double.
    put_if_set(path, test, "type", k.single ? "single" : "double");
    write_camera(path, "refe", k.refe_files, true);
    write_camera(path, "sens", k.sens_files, true);
    write_camera(path, "T", k.T_files, false);
    put_if_set(path, test, "paint_file", k.paint_file);
    put_if_set(path, test, "T_paint_file", k.T_paint_file);
    put_if_set(path, test, "image_mark_file", k.image_mark_file);
    put_if_set(path, test, "mesh_file", k.mesh_file);
    put_if_set(path, test, "mesh_mark_file", k.mesh_mark_file);
    put_if_set(path, test_point, "wind_on_mesh_file", k.wind_on_mesh_file);
    put_if_set(path, test_point, "wind_on_mesh_mark_file", k.wind_on_mesh_mark_file);
    put_if_set(path, test_point, "field_3d_file", k.field_3d_file);
    // Three loops group the keys by kind: the result files first, then their ROI files, then their
    // marker files. k.*card.file reaches the field through the card's pointer to member.
    for (const auto& card : result_cards)
        put_if_set(path, test_point, std::string(card.name) + "_file", k.*card.file);
    for (const auto& card : result_cards)
        put_if_set(path, test_point, std::string(card.name) + "_ROI_file", k.*card.roi);
    for (const auto& card : result_cards)
        put_if_set(path, test_point, std::string(card.name) + "_mark_file", k.*card.mark);
    put_if_set(path, test_point, "wind_off_sens_reference_file", k.wind_off_sens_reference_file);
    put_if_set(path, test_point, "wind_off_sens_reference_ROI_file",
               k.wind_off_sens_reference_ROI_file);
    write_parameters(path, k);
}

// The wind-on image of the reference or sensitive camera, or a ".lst" list of
// test points: its first word is the wind-on image, the rest fill the list
// unless it is filled already.
void read_wind_on(const std::string& path, const std::string& key, cameraFiles& f, int line,
                  bool* list_mode) {
    // The name as the file has it, possibly relative. full_path makes an image name absolute
    // later, but a list file is opened right here and must be resolved on the spot.
    std::string name = get(path, test_point, key);
    if (!names_list(name)) {
        f.wind_on_file = name;
        return;
    }
    // Null for the reference camera, whose list leaves the mode alone. The flag is set here but
    // not cleared; kelStr::reset does that.
    if (list_mode)
        *list_mode = true;
    // A relative list name belongs to the project's folder, like every other name.
    std::ifstream in(full_file_path(name, path));
    // line is the caller's list_line, so the error tells which camera's list failed.
    if (!in)
        raise<FileError>(source, line, "Error opening file for reading!");
    // Words end at white space, so a name in the list cannot contain a blank. A file with "a.imp
    // b.imp c.imp" gives wind_on_file "a.imp" and the list "b.imp", "c.imp"; an empty file gives
    // an empty name and adds nothing.
    std::string word;
    f.wind_on_file = in >> word ? word : std::string();
    if (f.list.empty())
        while (in >> word)
            f.list.push_back(word);
}

// list_line does two jobs: above zero it allows a ".lst" name for the wind-on image and is the
// number an error carries; zero makes the key a plain name.
void read_camera(const std::string& path, const std::string& tag, cameraFiles& f, int list_line,
                 bool* list_mode) {
    const camera_keys& keys = keys_of(tag);
    f.camera_file = get(path, test, keys.camera);
    // The test-level dark stands in for a test-point dark without a key, so it is read first. With
    // "d.imp" here and "e.imp" as the wind-on dark, the wind-off dark becomes "d.imp" and the
    // wind-on dark is "e.imp".
    std::string dark = get(path, test, keys.dark);
    f.wind_off_dark_file = get(path, test_point, keys.wind_off_dark, dark);
    f.wind_on_dark_file = get(path, test_point, keys.wind_on_dark, dark);
    f.wind_off_file = get(path, test_point, keys.wind_off);
    f.wind_off_mark_file = get(path, test_point, keys.wind_off_mark);
    f.wind_on_mark_file = get(path, test_point, keys.wind_on_mark);
    f.wind_off_ROI_file = get(path, test_point, keys.wind_off_ROI);
    f.wind_on_ROI_file = get(path, test_point, keys.wind_on_ROI);
    if (list_line > 0)
        read_wind_on(path, keys.wind_on, f, list_line, list_mode);
    else
        f.wind_on_file = get(path, test_point, keys.wind_on);
}

// Fields are assigned straight into k, so an exception from a list file leaves the record partly
// filled.
void read_251(const std::string& path, kelStr& k) {
    k.test_id = get(path, test, "test_id");
    k.model_id = get(path, test, "model_id");
    k.test_point_id = get(path, test_point, "test_point_id");
    k.single = get(path, test, "type", "single") == "single";
    // The sensitive camera decides k.list_mode. It is read first, so when neither list opens, the
    // error is the one of this camera.
    read_camera(path, "sens", k.sens_files, 88, &k.list_mode);
    read_camera(path, "refe", k.refe_files, 124, nullptr);
    read_camera(path, "T", k.T_files, 0, nullptr);
    k.wind_off_sens_reference_file = get(path, test_point, "wind_off_sens_reference_file");
    k.wind_off_sens_reference_ROI_file = get(path, test_point, "wind_off_sens_reference_ROI_file");
    k.paint_file = get(path, test, "paint_file");
    k.T_paint_file = get(path, test, "T_paint_file");
    k.image_mark_file = get(path, test, "image_mark_file");
    // geometry_file and geometry_mark_file are other names of the mesh keys, used when the mesh
    // key is missing.
    k.mesh_file = get(path, test, "mesh_file", get(path, test, "geometry_file"));
    k.mesh_mark_file = get(path, test, "mesh_mark_file", get(path, test, "geometry_mark_file"));
    // Needs the mesh names read just above: without wind-on keys the same mesh serves for both
    // states.
    k.wind_on_mesh_file = get(path, test_point, "wind_on_mesh_file", k.mesh_file);
    k.wind_on_mesh_mark_file = get(path, test_point, "wind_on_mesh_mark_file", k.mesh_mark_file);
    k.field_3d_file = get(path, test_point, "field_3d_file");
    const std::vector<card_keys>& cards = result_card_keys();
    for (std::size_t c = 0; c < cards.size(); ++c)
        k.*result_cards[c].file = get(path, test_point, cards[c].file);
    for (std::size_t c = 0; c < cards.size(); ++c)
        k.*result_cards[c].roi = get(path, test_point, cards[c].roi);
    for (std::size_t c = 0; c < cards.size(); ++c)
        k.*result_cards[c].mark = get(path, test_point, cards[c].mark);
    k.Corr_mark_file = get(path, test_point, "Corr_mark_file");
    // These go to the statics instead of a card, since the card they belong to depends on the
    // function name; apply_legacy_result settles that after the reader returns.
    legacy_result_function = get(path, test_point, "field_function");
    legacy_result_file = get(path, test_point, "field_file");
    legacy_result_mark_file = get(path, test_point, "field_mark_file");
    read_parameters(path, k);
}

// ---- Layout 2.5 ----

void write_25(const std::string& path, const kelStr& k) {
    put_if_set(path, "Head", "Last Modification", date_string());
    // The version key is needed: without it the file would be read back as layout 2.0.
    put_if_set(path, "Head", "version", "2.5");
    const char* image = "Image";
    put_if_set(path, image, "Wind Off Sensitive", k.sens_files.wind_off_file);
    put_if_set(path, image, "Wind Off Sensitive Markers", k.sens_files.wind_off_mark_file);
    put_if_set(path, image, "Wind Off Reference", k.refe_files.wind_off_file);
    put_if_set(path, image, "Wind Off Reference Markers", k.refe_files.wind_off_mark_file);
    put_if_set(path, image, "Wind On Sensitive", k.sens_files.wind_on_file);
    put_if_set(path, image, "Wind On Sensitive Markers", k.sens_files.wind_on_mark_file);
    put_if_set(path, image, "Wind On Reference", k.refe_files.wind_on_file);
    put_if_set(path, image, "Wind On Reference Markers", k.refe_files.wind_on_mark_file);
    put_if_set(path, image, "Field", k.Cp_file);
}

void read_25(const std::string& path, kelStr& k) {
    k.paint_file = get(path, "Calibr", "Calibr");
    // One camera file serves both cameras, and below one dark image per camera serves wind-off and
    // wind-on; the chained assignments give both fields the same name.
    k.sens_files.camera_file = k.refe_files.camera_file = get(path, "Camera", "Camera");
    const char* image = "Image";
    k.sens_files.wind_off_dark_file = k.sens_files.wind_on_dark_file =
        get(path, image, "Dark Sensitive");
    k.refe_files.wind_off_dark_file = k.refe_files.wind_on_dark_file =
        get(path, image, "Dark Reference");
    k.sens_files.wind_off_file = get(path, image, "Wind Off Sensitive");
    k.refe_files.wind_off_file = get(path, image, "Wind Off Reference");
    k.sens_files.wind_on_file = get(path, image, "Wind On Sensitive");
    k.refe_files.wind_on_file = get(path, image, "Wind On Reference");
    k.sens_files.wind_off_mark_file = get(path, image, "Wind Off Sensitive Markers");
    k.refe_files.wind_off_mark_file = get(path, image, "Wind Off Reference Markers");
    k.sens_files.wind_on_mark_file = get(path, image, "Wind On Sensitive Markers");
    k.refe_files.wind_on_mark_file = get(path, image, "Wind On Reference Markers");
    k.mesh_file = get(path, "3D Image", "Geometry");
    k.mesh_mark_file = get(path, "3D Image", "Geometry Markers");
    // This reader has no key for a wind-on mesh, so the wind-off one is used for both; mesh_file
    // must be set before.
    k.wind_on_mesh_file = k.mesh_file;
    k.wind_on_mesh_mark_file = k.mesh_mark_file;
    // "Field" is what the writer stores Cp_file under.
    legacy_result_function = "Cp";
    // Not put into Cp_file here: apply_legacy_result does it, together with the marker file.
    legacy_result_file = get(path, image, "Field");
    legacy_result_mark_file = get(path, image, "Field Markers");
}

// ---- Layout 2.0 ----

void write_20(const std::string& path, const kelStr& k) {
    // No version key is written: a file without one is what read_kel_strings takes as 2.0.
    put_if_set(path, "Head", "Last Modification", date_string());
    const char* image = "Image";
    // "Reference" means the wind-off image of the sensitive camera here, not the reference camera,
    // and "Intensity" means its wind-on image.
    put_if_set(path, image, "Reference", k.sens_files.wind_off_file);
    put_if_set(path, image, "Reference Markers", k.sens_files.wind_off_mark_file);
    put_if_set(path, image, "Intensity", k.sens_files.wind_on_file);
    put_if_set(path, image, "Intensity Markers", k.sens_files.wind_on_mark_file);
    put_if_set(path, image, "Field", k.Cp_file);
}

// Fills the sensitive camera alone; refe_files and T_files keep what they held.
void read_20(const std::string& path, kelStr& k) {
    k.paint_file = get(path, "Calibration", "Clb");
    k.sens_files.camera_file = get(path, "Camera", "Cam");
    const char* image = "Image";
    k.sens_files.wind_off_dark_file = k.sens_files.wind_on_dark_file = get(path, image, "Dark");
    k.sens_files.wind_off_file = get(path, image, "Reference");
    k.sens_files.wind_on_file = get(path, image, "Intensity");
    k.sens_files.wind_off_mark_file = get(path, image, "Reference Markers");
    k.sens_files.wind_on_mark_file = get(path, image, "Intensity Markers");
    k.mesh_file = get(path, "Geometry", "Apt");
    k.mesh_mark_file = get(path, "Geometry", "Markers");
    k.wind_on_mesh_file = k.mesh_file;
    k.wind_on_mesh_mark_file = k.mesh_mark_file;
    legacy_result_function = "Cp";
    legacy_result_file = get(path, image, "Field");
    legacy_result_mark_file = get(path, image, "Field Markers");
}

// Gives the older result name to the card whose name equals legacy_result_function. With "Cp" and
// "cp.imp", the card named "Cp" gets "cp.imp" and the older marker name; a function name that fits
// no card changes nothing.
void apply_legacy_result(kelStr& k) {
    if (legacy_result_file.empty())
        return;
    for (const auto& card : result_cards) {
        // Every card but Irefe_IT had a legacy name.
        if (legacy_result_function != card.name || card.file == &kelStr::Irefe_IT_file)
            continue;
        // A result named by a key of its own wins. The marker name is replaced along with the
        // file, so the two stay a pair.
        if ((k.*card.file).empty()) {
            k.*card.file = legacy_result_file;
            k.*card.mark = legacy_result_mark_file;
        }
        // Stops at the matching card even when it was filled already; the older name is not
        // offered to another.
        return;
    }
}

// ---- File names ----

std::string kelStr::*const record_names[] = {
    &kelStr::paint_file,
    &kelStr::T_paint_file,
    &kelStr::Irefe_Isens_file,
    &kelStr::Pressure_file,
    &kelStr::P_Pstat_file,
    &kelStr::Cp_file,
    &kelStr::Irefe_IT_file,
    &kelStr::T_file,
    &kelStr::Irefe_Isens_ROI_file,
    &kelStr::Pressure_ROI_file,
    &kelStr::P_Pstat_ROI_file,
    &kelStr::Cp_ROI_file,
    &kelStr::Irefe_IT_ROI_file,
    &kelStr::T_ROI_file,
    &kelStr::Irefe_Isens_mark_file,
    &kelStr::Pressure_mark_file,
    &kelStr::P_Pstat_mark_file,
    &kelStr::Cp_mark_file,
    &kelStr::Irefe_IT_mark_file,
    &kelStr::T_mark_file,
    &kelStr::Corr_mark_file,
    &kelStr::wind_off_sens_reference_file,
    &kelStr::wind_off_sens_reference_ROI_file,
    &kelStr::image_mark_file,
    &kelStr::mesh_file,
    &kelStr::mesh_mark_file,
    &kelStr::wind_on_mesh_file,
    &kelStr::wind_on_mesh_mark_file,
    &kelStr::field_3d_file,
};

// A new file name field has to be listed here, or in record_names if it belongs to the record
// itself; otherwise it is skipped when names are made absolute or relative.
std::string cameraFiles::*const camera_names[] = {
    &cameraFiles::camera_file,       &cameraFiles::wind_off_file,
    &cameraFiles::wind_on_file,      &cameraFiles::wind_off_dark_file,
    &cameraFiles::wind_on_dark_file, &cameraFiles::wind_off_mark_file,
    &cameraFiles::wind_on_mark_file, &cameraFiles::wind_off_ROI_file,
    &cameraFiles::wind_on_ROI_file,
};

// Every file name of the record (the cameras' lists are not names here).
template <class F>
void for_each_file_name(kelStr& k, F f) {
    // f gets a reference to the string itself, so it can rewrite the name in place. k.file is not
    // visited, being the base of the others.
    for (cameraFiles* camera : {&k.refe_files, &k.sens_files, &k.T_files})
        for (auto name : camera_names)
            f(camera->*name);
    for (auto name : record_names)
        f(k.*name);
}

} // namespace

// Fills k from the file at path. Fields without a key in the layout keep their old values, so a
// caller that wants none of them resets k first. The names end up absolute, which read_kel_data
// relies on to open the files they name.
void read_kel_strings(const std::string& path, kelStr& k) {
    legacy_result_function.clear();
    legacy_result_file.clear();
    legacy_result_mark_file.clear();
    // Set before the readers run: full_path below resolves the names against it.
    k.file = path;
    k.version = get(path, "head", "version");
    if (k.version.empty()) {
        k.version = "2.0";
        read_20(path, k);
    } else if (k.version == "2.5") {
        read_25(path, k);
    } else if (k.version == "2.51") {
        read_251(path, k);
    } else {
        // The legacy names are still empty on this way, so the next call gives no card a name.
        FileError logged(source, 460); // logged, not thrown: the record stays as it is
        (void)logged;
    }
    // Must come before full_path, so that a name taken from an older key is made absolute too.
    apply_legacy_result(k);
    full_path(k);
}

// Stores the names just as k holds them; a caller that wants relative ones runs alt_path first, as
// write_kel_data does on its copy.
void write_kel_strings(const std::string& path, const kelStr& k) {
    // The file is replaced once with every key, or left as it was: a kill
    // between two keys never leaves a project without the others.
    ini_write_batch batch;
    if (k.version == "2.0")
        write_20(path, k);
    else if (k.version == "2.5")
        write_25(path, k);
    else
        write_251(path, k);
    // The commit is the step that replaces the file, so its result is checked like that of a
    // single write.
    kel_detail::check_written(batch.commit(), kel_detail::project_write_line);
}

void full_path(kelStr& k) {
    const std::string base = k.file;
    for_each_file_name(k, [&](std::string& name) { name = full_file_path(name, base); });
}

// The reverse of full_path, and it also sets k.dir. k.file must already be the path the names are
// to be relative to.
void alt_path(kelStr& k) {
    k.dir = drive_and_dir(k.file);
    const std::string base = k.file;
    for_each_file_name(k, [&](std::string& name) { name = relative_path(name, base); });
}

} // namespace qor
