/*
 * Reads and writes flow conditions and paint calibrations as ini keys in the layouts 2.0, 2.5 and
 * 2.51. Tables of key names describe the layouts, so one reader and one writer per kind of data
 * serve them all, and a null name marks a key the layout lacks. Reading stores the version it
 * finds in flow_file_version or paint_file_version, and a later write chooses its layout by that
 * global, with an empty version standing for 2.51. The order of reads and writes therefore decides
 * the format of the written file.
 */
#include "kel/flow_paint_files.h"

#include "api/ini_values.h"
#include "api/path_utils.h"
#include "api/qor_ini_file.h"
#include "kel/kel_globals.h"
#include "key_writer.h"

#include <iostream>

namespace {

// ---- Flow conditions ----

struct flow_layout {
    const char* version_section; // null: the layout has no version key
    const char* version_key;
    const char* section;
    const char* mach;
    const char* alpha;
    const char* beta;
    const char* p_unit;
    const char* wind_off_p;
    const char* static_p;
    const char* dynamic_p;
    const char* t_unit;
    const char* wind_off_t;
    const char* wind_on_t;
};

// A file written in this layout gets no version key, and read_flow_features() takes just that
// absence as the sign of 2.0.
const flow_layout flow_20 = {
    nullptr, nullptr, "Flow Features",
    "Mach", "Alpha", "Beta", "Pressure Unit", "Reference Pressure", "Static Pressure",
    "Dynamic Pressure", "Temperature Unit", "Reference Temperature", "Static Temperature"};
// Apart from the version key, three names differ from 2.0: the reference pressure and temperature
// are called wind off, and the static temperature is the model temperature.
const flow_layout flow_25 = {
    "Head", "Version", "Flow Features",
    "Mach", "Alpha", "Beta", "Pressure Unit", "Wind off Pressure", "Static Pressure",
    "Dynamic Pressure", "Temperature Unit", "Wind off Temperature", "Model Temperature"};
// The version is written here as "head" and "version" but asked for as "Head" and "Version", so
// recognizing such a file depends on the ini lookup ignoring case.
const flow_layout flow_251 = {
    "head", "version", "test_point",
    "mach", "alpha", "beta", "default_pressure_unit", "wind_off_pressure", "static_pressure",
    "dynamic_pressure", "default_temperature_unit", "wind_off_temperature",
    "wind_on_temperature"};

// Numbers fall back to the value already in f, so a key absent from the file leaves its field
// alone; the two units fall back to Pa and K instead. The layout is compared by address below, so
// pass one of the tables above and not a copy.
void read_flow(const std::string& path, const flow_layout& l, qor::flowFeatures& f) {
    const char* s = l.section;
    f.mach = ini_get_double(path, s, l.mach, f.mach);
    f.alpha = ini_get_double(path, s, l.alpha, f.alpha);
    f.beta = ini_get_double(path, s, l.beta, f.beta);
    f.p_unit = ini_get_string(path, s, l.p_unit, "Pa");
    f.wind_off_p = ini_get_double(path, s, l.wind_off_p, f.wind_off_p);
    f.static_p = ini_get_double(path, s, l.static_p, f.static_p);
    f.dynamic_p = ini_get_double(path, s, l.dynamic_p, f.dynamic_p);
    f.t_unit = ini_get_string(path, s, l.t_unit, "K");
    f.wind_off_t = ini_get_double(path, s, l.wind_off_t, f.wind_off_t);
    // The older name of the wind-on temperature serves when the newer is absent.
    if (&l == &flow_251)
        f.wind_on_t = ini_get_double(path, s, "model_temperature", f.wind_on_t);
    // wind_on_t may already hold the older key's value, which serves as the default here:
    // model_temperature=290 alone gives 290, and with wind_on_temperature=300 beside it the result
    // is 300.
    f.wind_on_t = ini_get_double(path, s, l.wind_on_t, f.wind_on_t);
}

void write_flow(const std::string& path, const flow_layout& l, const qor::flowFeatures& f) {
    auto put = [&](const char* section, const char* key, const std::string& value) {
        kel_detail::put_key(path, section, key, value, kel_detail::flow_write_line);
    };
    // The version text comes from the global and not from the table, so write_flow_features() must
    // have settled it before the call.
    if (l.version_section)
        put(l.version_section, l.version_key, flow_file_version);
    const char* s = l.section;
    put(s, l.mach, double_to_setting_text(f.mach));
    put(s, l.alpha, double_to_setting_text(f.alpha));
    put(s, l.beta, double_to_setting_text(f.beta));
    put(s, l.p_unit, f.p_unit);
    put(s, l.wind_off_p, double_to_setting_text(f.wind_off_p));
    put(s, l.static_p, double_to_setting_text(f.static_p));
    put(s, l.dynamic_p, double_to_setting_text(f.dynamic_p));
    put(s, l.t_unit, f.t_unit);
    put(s, l.wind_off_t, double_to_setting_text(f.wind_off_t));
    put(s, l.wind_on_t, double_to_setting_text(f.wind_on_t));
}

// ---- Paint calibration files ----

struct paint_layout {
    const char* gamma; // key prefix, followed by the row and column digits
    const char* p_unit;
    const char* normalizing_p;
    const char* minimal_p;
    const char* maximal_p;
    const char* tolerance_p; // null: not in this layout
    const char* t_unit;
    const char* normalizing_t;
    const char* minimal_t;
    const char* maximal_t;
    const char* tolerance_t;
};

// Layouts 2.0 and 2.5 differ only by their section and version key.
const paint_layout paint_old = {
    "Gamma", "Pressure Unit", "Normalizing Pressure", "Minimal Pressure",
    "Maximal Pressure", nullptr, "Temperature Unit", "Normalizing Temperature",
    "Minimal Temperature", "Maximal Temperature", nullptr};
// The only paint layout with tolerances. write_paint() also recognizes it by its address to decide
// on the test section.
const paint_layout paint_251 = {
    "gamma", "default_pressure_unit", "normalizing_pressure", "minimal_pressure",
    "maximal_pressure", "tolerance_pressure", "default_temperature_unit",
    "normalizing_temperature", "minimal_temperature", "maximal_temperature",
    "tolerance_temperature"};

// Keys in the files' order: gamma11, gamma21, gamma31, gamma12, ...
template <class F>
void for_each_gamma(const char* prefix, F f) {
    // The first digit is the row and the second the column, both counted from 1: i = 1 and j = 0
    // give gamma21 for gamma[1][0]. Reading and writing both go through this loop, which keeps
    // keys and elements paired.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            f(std::string(prefix) + char('1' + i) + char('1' + j), i, j);
}

// The section is passed apart from the layout because 2.0 and 2.5 share paint_old but keep their
// keys in "Calibration" and "Calibr". As with the flow, missing numbers keep the record's values
// and missing units become Pa and K.
void read_paint(const std::string& path, const paint_layout& l, const char* section,
                qor::paintFeatures& p) {
    const char* s = section;
    for_each_gamma(l.gamma, [&](const std::string& key, int i, int j) {
        p.gamma[i][j] = ini_get_double(path, s, key, p.gamma[i][j]);
    });
    p.default_pressure_unit = ini_get_string(path, s, l.p_unit, "Pa");
    p.normalizing_pressure = ini_get_double(path, s, l.normalizing_p, p.normalizing_pressure);
    p.minimal_pressure = ini_get_double(path, s, l.minimal_p, p.minimal_pressure);
    p.maximal_pressure = ini_get_double(path, s, l.maximal_p, p.maximal_pressure);
    // Where the layout has no tolerance key, the record keeps the tolerance it came with.
    if (l.tolerance_p)
        p.tolerance_pressure = ini_get_double(path, s, l.tolerance_p, p.tolerance_pressure);
    p.default_temperature_unit = ini_get_string(path, s, l.t_unit, "K");
    p.normalizing_temperature =
        ini_get_double(path, s, l.normalizing_t, p.normalizing_temperature);
    p.minimal_temperature = ini_get_double(path, s, l.minimal_t, p.minimal_temperature);
    p.maximal_temperature = ini_get_double(path, s, l.maximal_t, p.maximal_temperature);
    if (l.tolerance_t)
        p.tolerance_temperature =
            ini_get_double(path, s, l.tolerance_t, p.tolerance_temperature);
}

// Unlike the numbers in read_paint(), a missing name becomes empty here, so no file name of an
// earlier read stays in the record.
void read_paint_test(const std::string& path, qor::paintFeatures& p) {
    const char* s = "test";
    // A missing type counts as double. Text other than exactly "double" gives false, which
    // write_paint() stores as "single".
    p.test_type = ini_get_string(path, s, "type", "double") == "double";
    p.list_file = ini_get_string(path, s, "list_file", "");
    p.sens_camera_file = ini_get_string(path, s, "sens_camera_file", "");
    p.refe_camera_file = ini_get_string(path, s, "refe_camera_file", "");
    p.dark_sens_file = ini_get_string(path, s, "dark_sens_file", "");
    p.dark_refe_file = ini_get_string(path, s, "dark_refe_file", "");
}

// Mirrors read_paint(): the same table and section must be used for both, or the values land under
// keys that the reader does not ask for.
void write_paint(const std::string& path, const paint_layout& l, const char* section,
                 const qor::paintFeatures& p) {
    auto put = [&](const char* in, const std::string& key, const std::string& value) {
        kel_detail::put_key(path, in, key, value, kel_detail::paint_write_line);
    };
    const char* s = section;
    for_each_gamma(l.gamma, [&](const std::string& key, int i, int j) {
        put(s, key, double_to_setting_text(p.gamma[i][j]));
    });
    put(s, l.p_unit, p.default_pressure_unit);
    put(s, l.normalizing_p, double_to_setting_text(p.normalizing_pressure));
    put(s, l.minimal_p, double_to_setting_text(p.minimal_pressure));
    put(s, l.maximal_p, double_to_setting_text(p.maximal_pressure));
    if (l.tolerance_p)
        put(s, l.tolerance_p, double_to_setting_text(p.tolerance_pressure));
    put(s, l.t_unit, p.default_temperature_unit);
    put(s, l.normalizing_t, double_to_setting_text(p.normalizing_temperature));
    put(s, l.minimal_t, double_to_setting_text(p.minimal_temperature));
    put(s, l.maximal_t, double_to_setting_text(p.maximal_temperature));
    if (l.tolerance_t)
        put(s, l.tolerance_t, double_to_setting_text(p.tolerance_temperature));
    // The test section belongs to 2.51 alone, and an empty list_file means there is no test to
    // store. The layout is compared by address, so it has to be the table itself.
    if (&l != &paint_251 || p.list_file.empty())
        return;
    put("test", "type", p.test_type ? "double" : "single");
    put("test", "list_file", p.list_file);
    put("test", "sens_camera_file", p.sens_camera_file);
    put("test", "refe_camera_file", p.refe_camera_file);
    put("test", "dark_sens_file", p.dark_sens_file);
    put("test", "dark_refe_file", p.dark_refe_file);
}

// An unknown version is only reported: the readers then leave the record as it was, while the
// version global keeps the text found in the file.
void unknown_version() { std::cerr << "Unknown file version" << std::endl; }

} // namespace

void read_flow_features(const std::string& path, qor::flowFeatures& flow) {
    ini_read_scope once; // the file is read once for all its keys
    flow_file_version = ini_get_string(path, "Head", "Version", "");
    if (flow_file_version.empty()) {
        // The missing version is replaced by the text "2.0" because an empty one would make the
        // next write choose 2.51.
        flow_file_version = "2.0";
        read_flow(path, flow_20, flow);
    } else if (flow_file_version == "2.5") {
        read_flow(path, flow_25, flow);
    } else if (flow_file_version == "2.51") {
        read_flow(path, flow_251, flow);
    } else {
        unknown_version();
    }
}

void write_flow_features(const std::string& path, const qor::flowFeatures& flow) {
    // Set in the global and not in a local, since write_flow() takes the version text for the file
    // from there. Versions other than 2.0 and 2.5 get the 2.51 layout below.
    if (flow_file_version.empty())
        flow_file_version = "2.51";
    if (flow_file_version == "2.0")
        write_flow(path, flow_20, flow);
    else if (flow_file_version == "2.5")
        write_flow(path, flow_25, flow);
    else
        write_flow(path, flow_251, flow);
}

void read_paint_file(const std::string& path, qor::paintFeatures& paint) {
    // An empty path means no paint file; the record and paint_file_version both stay as they are.
    if (path.empty())
        return;
    std::string file = full_file_path(path);
    ini_read_scope once; // the file is read once for all its keys
    paint_file_version = ini_get_string(file, "Head", "Version", "");
    if (paint_file_version.empty()) {
        paint_file_version = "2.0";
        read_paint(file, paint_old, "Calibration", paint);
    } else if (paint_file_version == "2.5") {
        read_paint(file, paint_old, "Calibr", paint);
    } else if (paint_file_version == "2.51") {
        read_paint(file, paint_251, "paint", paint);
        // Only 2.51 has this section, so after reading an older file the test fields still hold
        // what the record had before.
        read_paint_test(file, paint);
    } else {
        unknown_version();
    }
}

void write_paint_file(const std::string& path, const qor::paintFeatures& paint) {
    // Comes before the check of the path, so a call with an empty path also turns an empty version
    // into 2.51.
    if (paint_file_version.empty())
        paint_file_version = "2.51";
    if (path.empty())
        return;
    std::string file = full_file_path(path);
    // A 2.0 file is written in the newest layout: 2.0 is only ever read.
    if (paint_file_version == "2.5") {
        kel_detail::put_key(file, "Head", "Version", "2.5", kel_detail::paint_write_line);
        write_paint(file, paint_old, "Calibr", paint);
    } else {
        // The version key goes out together with the layout, so a file once read as 2.0 is
        // recognized as 2.51 on its next read. paint_file_version itself is not changed by this.
        kel_detail::put_key(file, "head", "version", "2.51", kel_detail::paint_write_line);
        write_paint(file, paint_251, "paint", paint);
    }
}
