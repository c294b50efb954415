/*
 * Builds a plain-text report of a field's limits, mean and deviation, and shows it in a message.
 * Text and display are separate, so the report can be had without any window.
 */
#include "qor/field_features.h"

#include "api/number_text.h"
#include "daxo/messages.h"
#include "ui/cursor.h"

std::string field_features_text(qor::FieldMaster<qor::xyzVec<double>>& master,
                                 const std::string& name) {
    const int i = master.field_index(name);
    // A name that is no function reports the start values of the limits.
    double min = 1e32, max = -1e32;
    master.function_limits(i, min, max);
    const double mean = master.function_mean(i);
    const double deviation = master.function_deviation(i);
    auto num = [](double v) { return to_string(v, 5); };
    return "Active Region of \"" + name + "\" Field\n\n" + "Minimun\t\t" + num(min) + "\n" +
           "Maximum\t\t" + num(max) + "\n" + "Mean\t\t" + num(mean) + "\n" + "Std Deviation\t" +
           num(deviation) + "\n\n";
}

void field_features(qor::FieldMaster<qor::xyzVec<double>>& master, const std::string& name) {
    ui::wait_cursor busy;
    const std::string text = field_features_text(master, name);
    // The wait cursor is ended by hand because its scope lasts until the function returns, which
    // is after the message has been shown.
    busy.end();
    qor::message(text, false);
}
