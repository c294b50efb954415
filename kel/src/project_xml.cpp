/*
 * Carries the project between the global record, the "project/" node of the database and files on
 * disk. read_kel_data loads an XML file into the node and from there into the record with
 * daxo2kel; another file is read as ini keys into the record, followed by the camera and paint
 * files it names, and then copied to the node with kel2daxo. write_kel_data saves the node as XML,
 * or writes the ini file first and the camera and paint files after it. The pairs of read and
 * write functions must use the same keys.
 */
#include "kel/project_xml.h"

#include "api/generic_error.h"
#include "api/ini_values.h"
#include "api/log.h"
#include "api/qor_ini_file.h"
#include "api/path_utils.h"
#include "api/string_utils.h"
#include "kel/data_set_access.h"
#include "kel/flow_paint_files.h"
#include "kel/kel_globals.h"
#include "kel/project_file.h"
#include "project_names.h"
#include "result_cards.h"

#include <vector>

namespace {

using kel_detail::result_cards;
using qor::dataSetInterface;
using qor::get;
using qor::set;

// Fixes the value type to string; text() asks for the same type, so what one writes the other can
// read.
void put(dataSetInterface& node, std::string_view path, const std::string& value) {
    set<std::string>(node, path, value);
}

std::string text(dataSetInterface& node, std::string_view path, const std::string& fallback) {
    return get<std::string>(node, path, fallback);
}

// The grid and the other names of the record, in the order of the node's keys.
struct record_key {
    const char* path;
    std::string qor::kelStr::*field;
};

// kel2daxo and daxo2kel both walk this table, so an entry added here is written and read without
// other code.
const record_key grid_keys[] = {
    {"test/image_mark_file", &qor::kelStr::image_mark_file},
    {"test/mesh_file", &qor::kelStr::mesh_file},
    {"test/mesh_mark_file", &qor::kelStr::mesh_mark_file},
    {"test_point/wind_on_mesh_file", &qor::kelStr::wind_on_mesh_file},
    {"test_point/wind_on_mesh_mark_file", &qor::kelStr::wind_on_mesh_mark_file},
    {"test_point/field_3d_file", &qor::kelStr::field_3d_file},
};

// The keys of one camera's files; tag is "refe", "sens" or "T".
struct camera_keys {
    std::string camera, dark, wind_off_dark, wind_on_dark, wind_off, wind_on, wind_off_mark,
        wind_on_mark;

    // The section is part of the path here: "sens" gives "test/sens_camera_file" and
    // "test_point/wind_on_sens_file". fixMarkersDaxo builds the image and marker paths by itself,
    // so a change has to be made there as well.
    explicit camera_keys(const std::string& tag)
        : camera("test/" + tag + "_camera_file"), dark("test/dark_" + tag + "_file"),
          wind_off_dark("test_point/wind_off_" + tag + "_dark_file"),
          wind_on_dark("test_point/wind_on_" + tag + "_dark_file"),
          wind_off("test_point/wind_off_" + tag + "_file"),
          wind_on("test_point/wind_on_" + tag + "_file"),
          wind_off_mark("test_point/wind_off_" + tag + "_mark_file"),
          wind_on_mark("test_point/wind_on_" + tag + "_mark_file") {}
};

// Made once: every project names its keys alike.
const camera_keys& keys_of(const std::string& tag) {
    // The returned references stay valid until the program ends. A tag other than "refe" and
    // "sens" gets the T keys.
    static const camera_keys refe("refe"), sens("sens"), T("T");
    return tag == "refe" ? refe : tag == "sens" ? sens : T;
}

// The keys of the result cards, in their order.
struct card_keys {
    std::string file, mark;
};
// Element c belongs to result_cards[c]; both directions use the same index for the key and the
// field.
const std::vector<card_keys>& result_card_keys() {
    static const std::vector<card_keys> keys = [] {
        std::vector<card_keys> out;
        for (const auto& card : result_cards)
            out.push_back({std::string("test_point/") + card.name + "_file",
                           std::string("test_point/") + card.name + "_mark_file"});
        return out;
    }();
    return keys;
}

// Equal darks of a camera that shares them go under the test-level key only.
// The form not written is removed, so that an earlier project's keys never
// come back on reading.
void write_camera_files(dataSetInterface& node, const std::string& tag, const qor::cameraFiles& f,
                        bool shares_dark) {
    // An empty name is stored too, so it overwrites the name an earlier project left in the node.
    const camera_keys& keys = keys_of(tag);
    put(node, keys.camera, f.camera_file);
    // With sharing and "d.imp" for both, test/dark_T_file gets "d.imp" and the two test-point keys
    // go. With "a.imp" and "b.imp" the two keys are written and the test-level one goes.
    if (shares_dark && f.wind_off_dark_file == f.wind_on_dark_file) {
        put(node, keys.dark, f.wind_off_dark_file);
        node.erase(keys.wind_off_dark);
        node.erase(keys.wind_on_dark);
    } else {
        put(node, keys.wind_off_dark, f.wind_off_dark_file);
        put(node, keys.wind_on_dark, f.wind_on_dark_file);
        if (shares_dark)
            node.erase(keys.dark);
    }
    put(node, keys.wind_off, f.wind_off_file);
    put(node, keys.wind_on, f.wind_on_file);
    put(node, keys.wind_off_mark, f.wind_off_mark_file);
    put(node, keys.wind_on_mark, f.wind_on_mark_file);
}

void read_camera_files(dataSetInterface& node, const std::string& tag, qor::cameraFiles& f) {
    const camera_keys& keys = keys_of(tag);
    f.camera_file = text(node, keys.camera, "");
    // The shared dark is the fallback for a missing test-point key, so both forms of
    // write_camera_files come back as the same pair of names.
    const std::string dark = text(node, keys.dark, "");
    f.wind_off_dark_file = text(node, keys.wind_off_dark, dark);
    f.wind_on_dark_file = text(node, keys.wind_on_dark, dark);
    f.wind_off_file = text(node, keys.wind_off, "");
    f.wind_on_file = text(node, keys.wind_on, "");
    f.wind_off_mark_file = text(node, keys.wind_off_mark, "");
    f.wind_on_mark_file = text(node, keys.wind_on_mark, "");
}

// The sub-nodes of the cameras, paints and flow, in the order of writing.
template <class Record> void for_each_part(dataSetInterface& node, Record& k, auto f) {
    // Record is const when writing and not when reading; the shared list keeps both directions on
    // the same sub-nodes. f meets cameras, paints and the flow in turn, so it must be generic and
    // pick the read or write overload by type.
    f(*node.node("refe_cam/", true), k.refe_cam);
    f(*node.node("sens_cam/", true), k.sens_cam);
    f(*node.node("t_cam/", true), k.T_cam);
    f(*node.node("sens_paint/", true), k.paint);
    f(*node.node("refe_paint/", true), k.T_paint); // the temperature paint
    f(*node.node("flow/", true), k.flow);
}

// Calibration-test keys of a paint, written only for a paint that names its test.
const char* const paint_test_keys[] = {"test_type",        "list_file",      "sens_camera_file",
                                       "refe_camera_file", "dark_sens_file", "dark_refe_file"};

// Row and column count from 0 in the array and from 1 in the key: gamma[1][0] is "gamma21".
std::string gamma_key(int row, int column) {
    return "gamma" + std::to_string(row + 1) + std::to_string(column + 1);
}

// Decides the form for reading and for writing. The comparison is exact, so the extension has to
// be in lower case.
bool is_xml_form(const std::string& path) {
    return file_ext(path) == "xml";
}

// The node outlives the calls, so keys of an earlier project can still be in it; that is why the
// writers erase the optional keys they do not write.
dataSetInterface& project_node() {
    return *qor::qor_db().node("project/", true);
}

// An empty path means that the project names no camera file, and nothing is written; a failed
// write raises.
void write_camera(const std::string& path, const qor::cameraFeatures& camera) {
    if (!path.empty() && !write_camera_file(path, camera))
        qor::raise<qor::FileError>("kelData", 214);
}

} // namespace

namespace qor {

// The keys and value types must match those of the read below one for one.
void write(dataSetInterface& node, const cameraFeatures& c) {
    put(node, "camera_ID", c.camera_ID);
    put(node, "camera_name", c.camera_name);
    put(node, "default_length_unit", c.default_length_unit);
    set<double>(node, "focus", c.focus);
    set<double>(node, "dx", c.dx);
    set<double>(node, "dy", c.dy);
    set<int>(node, "ncx", c.ncx);
    set<int>(node, "ncy", c.ncy);
    set<int>(node, "nfx", c.nfx);
    set<int>(node, "nfy", c.nfy);
    set<double>(node, "cx", c.cx);
    set<double>(node, "cy", c.cy);
    set<double>(node, "a2", c.a2);
    set<double>(node, "a4", c.a4);
    put(node, "flat_file", c.flat_file);
}

// A missing key keeps the field's present value, apart from flat_file.
void read(dataSetInterface& node, cameraFeatures& c) {
    c.camera_ID = text(node, "camera_ID", c.camera_ID);
    c.camera_name = text(node, "camera_name", c.camera_name);
    c.default_length_unit = text(node, "default_length_unit", c.default_length_unit);
    c.focus = get<double>(node, "focus", c.focus);
    c.dx = get<double>(node, "dx", c.dx);
    c.dy = get<double>(node, "dy", c.dy);
    c.ncx = get<int>(node, "ncx", c.ncx);
    c.ncy = get<int>(node, "ncy", c.ncy);
    c.nfx = get<int>(node, "nfx", c.nfx);
    c.nfy = get<int>(node, "nfy", c.nfy);
    c.cx = get<double>(node, "cx", c.cx);
    c.cy = get<double>(node, "cy", c.cy);
    c.a2 = get<double>(node, "a2", c.a2);
    c.a4 = get<double>(node, "a4", c.a4);
    // Falls back to empty, so the flat image of an earlier camera does not stay.
    c.flat_file = text(node, "flat_file", "");
}

void write(dataSetInterface& node, const paintFeatures& p) {
    // Columns are the outer loop, so the keys go out as gamma11, gamma21, gamma31, gamma12 and so
    // on.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            set<double>(node, gamma_key(row, column), p.gamma[row][column]);
    put(node, "default_pressure_unit", p.default_pressure_unit);
    set<double>(node, "normalizing_pressure", p.normalizing_pressure);
    set<double>(node, "minimal_pressure", p.minimal_pressure);
    set<double>(node, "maximal_pressure", p.maximal_pressure);
    set<double>(node, "tolerance_pressure", p.tolerance_pressure);
    put(node, "default_temperature_unit", p.default_temperature_unit);
    set<double>(node, "normalizing_temperature", p.normalizing_temperature);
    set<double>(node, "minimal_temperature", p.minimal_temperature);
    set<double>(node, "maximal_temperature", p.maximal_temperature);
    set<double>(node, "tolerance_temperature", p.tolerance_temperature);
    // list_file marks a paint that has a calibration test; the read checks for the same key.
    if (p.list_file.empty()) {
        // An earlier paint's test must not be read back into this one.
        for (const char* key : paint_test_keys)
            node.erase(key);
        return;
    }
    set<int>(node, "test_type", p.test_type ? 1 : 0);
    put(node, "list_file", p.list_file);
    put(node, "sens_camera_file", p.sens_camera_file);
    put(node, "refe_camera_file", p.refe_camera_file);
    put(node, "dark_sens_file", p.dark_sens_file);
    put(node, "dark_refe_file", p.dark_refe_file);
}

void read(dataSetInterface& node, paintFeatures& p) {
    // A coefficient without a key keeps its present value, so the matrix may be given in part.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            p.gamma[row][column] = get<double>(node, gamma_key(row, column), p.gamma[row][column]);
    p.default_pressure_unit = text(node, "default_pressure_unit", "Pa");
    p.normalizing_pressure = get<double>(node, "normalizing_pressure", p.normalizing_pressure);
    p.minimal_pressure = get<double>(node, "minimal_pressure", p.minimal_pressure);
    p.maximal_pressure = get<double>(node, "maximal_pressure", p.maximal_pressure);
    p.tolerance_pressure = get<double>(node, "tolerance_pressure", p.tolerance_pressure);
    p.default_temperature_unit = text(node, "default_temperature_unit", "K");
    p.normalizing_temperature =
        get<double>(node, "normalizing_temperature", p.normalizing_temperature);
    p.minimal_temperature = get<double>(node, "minimal_temperature", p.minimal_temperature);
    p.maximal_temperature = get<double>(node, "maximal_temperature", p.maximal_temperature);
    p.tolerance_temperature = get<double>(node, "tolerance_temperature", p.tolerance_temperature);
    // The write stores the six test keys as a group or erases them together, so this one key tells
    // for the group. Without it the test fields keep what p held.
    if (!node.exists("list_file"))
        return;
    // Stored as 1 or 0; a missing key counts as true.
    p.test_type = get<int>(node, "test_type", 1) != 0;
    p.list_file = text(node, "list_file", "");
    p.sens_camera_file = text(node, "sens_camera_file", "");
    p.refe_camera_file = text(node, "refe_camera_file", "");
    p.dark_sens_file = text(node, "dark_sens_file", "");
    p.dark_refe_file = text(node, "dark_refe_file", "");
}

void write(dataSetInterface& node, const flowFeatures& f) {
    put(node, "t_unit", f.t_unit);
    put(node, "p_unit", f.p_unit);
    set<double>(node, "alpha", f.alpha);
    set<double>(node, "beta", f.beta);
    set<double>(node, "dynamic_p", f.dynamic_p);
    set<double>(node, "mach", f.mach);
    set<double>(node, "static_p", f.static_p);
    set<double>(node, "wind_off_p", f.wind_off_p);
    set<double>(node, "wind_off_t", f.wind_off_t);
    set<double>(node, "wind_on_t", f.wind_on_t);
}

// Units fall back to K and Pa, the ones flowFeatures::reset sets; the numbers fall back to their
// present values.
void read(dataSetInterface& node, flowFeatures& f) {
    f.t_unit = text(node, "t_unit", "K");
    f.p_unit = text(node, "p_unit", "Pa");
    f.alpha = get<double>(node, "alpha", f.alpha);
    f.beta = get<double>(node, "beta", f.beta);
    f.dynamic_p = get<double>(node, "dynamic_p", f.dynamic_p);
    f.mach = get<double>(node, "mach", f.mach);
    f.static_p = get<double>(node, "static_p", f.static_p);
    f.wind_off_p = get<double>(node, "wind_off_p", f.wind_off_p);
    f.wind_off_t = get<double>(node, "wind_off_t", f.wind_off_t);
    f.wind_on_t = get<double>(node, "wind_on_t", f.wind_on_t);
}

} // namespace qor

// Copies the global record into the node with the names as they stand, relative after an ini read;
// empty names are stored too, so they replace older ones.
void kel2daxo(dataSetInterface& node) {
    const qor::kelData& k = get_kel_data();
    put(node, "head/file", k.file);
    put(node, "head/dir", k.dir);
    put(node, "head/version", k.version);
    put(node, "head/last_modification", date_string());
    put(node, "test/test_id", k.test_id);
    // Stored as 1 or 0; daxo2kel and fixMarkersDaxo read it with 1 as the default, so a missing
    // key means single.
    set<int>(node, "test/single", k.single ? 1 : 0);
    put(node, "test_point/test_point_id", k.test_point_id);
    put(node, "test/model_id", k.model_id);
    // For these two cameras both darks are stored even when equal; the T camera may fold them into
    // one key.
    write_camera_files(node, "refe", k.refe_files, false);
    write_camera_files(node, "sens", k.sens_files, false);
    write_camera_files(node, "T", k.T_files, true);
    put(node, "test/paint_file", k.paint_file);
    put(node, "test/T_paint_file", k.T_paint_file);
    for (const auto& key : grid_keys)
        put(node, key.path, k.*key.field);
    // Files first, then markers, in two passes over the same index.
    const std::vector<card_keys>& cards = result_card_keys();
    for (std::size_t c = 0; c < cards.size(); ++c)
        put(node, cards[c].file, k.*result_cards[c].file);
    for (std::size_t c = 0; c < cards.size(); ++c)
        put(node, cards[c].mark, k.*result_cards[c].mark);
    put(node, "test_point/wind_off_sens_reference_file", k.wind_off_sens_reference_file);
    for_each_part(node, k,
                  [](dataSetInterface& part, const auto& record) { qor::write(part, record); });
}

// The reverse of kel2daxo. Missing keys mostly give empty names, so those of the last project do
// not stay, while fields not read here, such as the processing parameters, keep the values of the
// present record.
void daxo2kel(dataSetInterface& node) {
    // Read into a copy: a value of the wrong type half way leaves the project whole.
    qor::kelData k = get_kel_data();
    // read_kel_data puts the path under this key before the call.
    k.file = text(node, "head/file", k.file);
    // Without a version the record takes "2.51", and write_kel_strings would use that layout.
    k.version = text(node, "head/version", "2.51");
    k.test_id = text(node, "test/test_id", "");
    k.test_point_id = text(node, "test_point/test_point_id", "");
    k.model_id = text(node, "test/model_id", "");
    k.single = get<int>(node, "test/single", 1) != 0;
    read_camera_files(node, "sens", k.sens_files);
    read_camera_files(node, "refe", k.refe_files);
    read_camera_files(node, "T", k.T_files);
    k.wind_off_sens_reference_file = text(node, "test_point/wind_off_sens_reference_file", "");
    k.paint_file = text(node, "test/paint_file", "");
    k.T_paint_file = text(node, "test/T_paint_file", "");
    for (const auto& key : grid_keys)
        k.*key.field = text(node, key.path, "");
    const std::vector<card_keys>& cards = result_card_keys();
    for (std::size_t c = 0; c < cards.size(); ++c)
        k.*result_cards[c].file = text(node, cards[c].file, "");
    for (std::size_t c = 0; c < cards.size(); ++c)
        k.*result_cards[c].mark = text(node, cards[c].mark, "");
    for_each_part(node, k, [](dataSetInterface& part, auto& record) { qor::read(part, record); });
    // Reached when the reads above have succeeded; until this line the global record is unchanged.
    get_kel_data() = k;
}

// Names a marker file for images that carry markers but have no marker key in the node. It changes
// the node alone; the global record gets the names through daxo2kel.
void fixMarkersDaxo(dataSetInterface& node, qor::imagesList& list) {
    const bool two_paint = get<int>(node, "test/single", 1) == 0;
    for (const char* name : {"wind_off_sens", "wind_on_sens", "wind_off_refe", "wind_on_refe"}) {
        const std::string image_name = name;
        // In a single project the two reference images are passed over, even if the list holds
        // them.
        if (!two_paint && image_name.ends_with("_refe"))
            continue;
        qor::image* im = list.find_image(image_name);
        if (!im || im->markers.size() == 0)
            continue;
        const std::string mark_key = "test_point/" + image_name + "_mark_file";
        // A marker file that is already named is kept.
        if (!text(node, mark_key, "").empty())
            continue;
        // No image file, no name to give: a bare ".mrk" would be shared by them all.
        const std::string file = text(node, "test_point/" + image_name + "_file", "");
        if (file.empty())
            continue;
        // For the image "run/on.imp" the key gets "run/on.mrk", next to the image.
        put(node, mark_key, strip_ext(file) + ".mrk");
    }
}

// Opens a project in either form, filling both the global record and the node. Both ways return
// false; the failures raised here come as exceptions.
bool read_kel_data(const std::string& path, bool) {
    if (is_xml_form(path)) {
        dataSetInterface& project = project_node();
        qor::load_xml(project, path);
        // Set after the load, because a head/file stored in the XML may be the path it was saved
        // under; the path it was opened from must win.
        put(project, "head/file", path);
        daxo2kel(project);
        return false;
    }
    // A reference: this form reads straight into the global record, while daxo2kel works on a
    // copy.
    qor::kelData& k = get_kel_data();
    {
        // Each file is read once, whatever the number of its keys.
        ini_read_scope once;
        // Must exist before the first read: the number keys found bad during the reads below are
        // looked up in it afterwards.
        bad_number_keys bad;
        // Comes first, since the calls below open the files whose names it fills in and has made
        // absolute.
        qor::read_kel_strings(path, k);
        // The flow values are keys of the project file itself, hence path and not a name from the
        // record.
        read_flow_features(path, k.flow);
        read_camera_file(k.refe_files.camera_file, k.refe_cam);
        read_camera_file(k.sens_files.camera_file, k.sens_cam);
        read_camera_file(k.T_files.camera_file, k.T_cam);
        read_paint_file(k.paint_file, k.paint);
        read_paint_file(k.T_paint_file, k.T_paint);
        if (!bad.found().empty()) {
            // Garbage read as a number would give plausible wrong results.
            for (const bad_number_key& key : bad.found())
                get_log().set_level(1).write("Project not read: ").write(bad_number_text(key));
            // The record is already filled with this project's values, so it is cleared before the
            // error leaves. The log gets the full list of bad keys, the exception the first one.
            clear_kel();
            qor::raise<qor::ValueError>("kelStr", 316,
                                        qor::keep_text(bad_number_text(bad.found().front())));
        }
    }
    // Held back until the files are read, because those calls use the absolute names. The node
    // below then gets relative ones.
    qor::alt_path(k);
    kel2daxo(project_node());
    return false;
}

void write_kel_data(const std::string& path) {
    const qor::kelData& g = get_kel_data();
    if (is_xml_form(path)) {
        // The node is refreshed from the record first, so changes made to the record since the
        // last read are saved.
        kel2daxo(project_node());
        qor::save_xml(project_node(), path);
        return;
    }
    // The globals stay as they are: the file gets a copy with relative names.
    qor::kelStr copy = g;
    using kel_detail::stored_name;
    // The five absolute names are taken now, because alt_path below makes the copy's names
    // relative, while the camera and paint files are written after that. An empty name stays
    // empty.
    const std::string refe_camera = stored_name(copy.refe_files.camera_file, path);
    const std::string sens_camera = stored_name(copy.sens_files.camera_file, path);
    const std::string T_camera = stored_name(copy.T_files.camera_file, path);
    const std::string paint = stored_name(copy.paint_file, path);
    const std::string T_paint = stored_name(copy.T_paint_file, path);
    // alt_path takes this as its base, so the names become relative to the folder being written
    // to, not to the one the project was opened from.
    copy.file = path;
    qor::alt_path(copy);
    {
        // The project file is replaced once, with its flow keys.
        ini_write_batch batch;
        qor::write_kel_strings(path, copy);
        write_flow_features(path, g.flow);
        if (!batch.commit())
            qor::raise<qor::FileError>("kelStr", 470);
    }
    // Written after the commit, so a project file that could not be replaced leaves the camera and
    // paint files untouched. The values come from the global record, the paths from the absolute
    // names taken above.
    write_camera(sens_camera, g.sens_cam);
    write_camera(refe_camera, g.refe_cam);
    write_camera(T_camera, g.T_cam);
    write_paint_file(paint, g.paint);
    write_paint_file(T_paint, g.T_paint);
}
