/*
 * Loads and stores a field view as keys of one settings section. Both directions pass through
 * each_key, which pairs each key with its field and calls one handler for doubles and another for
 * ints. The loader's handlers assign to the field and the writer's only read it, so a key added to
 * the visitor is at once both read and written.
 */
#include "qor/viewing_prefs.h"

#include "api/settings.h"

#include <string>

namespace {

// Visits every field with its key, in the stored order.
template <class View, class OnDouble, class OnInt>
void each_key(View& v, OnDouble on_double, OnInt on_int) {
    on_double("model_center.x", v.model_center.x);
    on_double("model_center.y", v.model_center.y);
    on_double("model_center.z", v.model_center.z);
    on_double("model_radius", v.model_radius);
    on_double("aspect", v.aspect);
    on_double("z_near", v.z_near);
    on_double("z_far", v.z_far);
    on_double("y_angle_of_view", v.y_angle_of_view);
    on_int("projection", v.projection);
    on_double("x_scroll", v.x_scroll);
    on_double("y_scroll", v.y_scroll);
    on_double("xy_scale", v.xy_scale);
    on_double("first_translate.x", v.first_translate.x);
    on_double("first_translate.y", v.first_translate.y);
    on_double("first_translate.z", v.first_translate.z);
    // Gives sixteen separate keys, from "matrix[0]" to "matrix[15]".
    for (int i = 0; i < 16; ++i)
        on_double("matrix[" + std::to_string(i) + "]", v.matrix[i]);
}

} // namespace

// The value already in the view is passed as the default of each read, so the caller should fill
// the view first.
void get_viewing_prefs(const char* section, qor::field_viewing<double>& view) {
    const std::string s = section;
    each_key(
        view, [&](const std::string& key, double& d) { d = read_double_setting(s, key, d); },
        [&](const std::string& key, int& i) { i = read_int_setting(s, key, i); });
}

// View is deduced as a const type here, which is why these handlers take const references.
void set_viewing_prefs(const char* section, const qor::field_viewing<double>& view) {
    const std::string s = section;
    each_key(
        view, [&](const std::string& key, const double& d) { write_double_setting(s, key, d); },
        [&](const std::string& key, const int& i) { write_int_setting(s, key, i); });
}
