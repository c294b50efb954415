// A 2DARE module for the manager's tests: OPS_A builds three records, otherwise
// two; one separator each.
#include "daxo/plg2dapi_plug_info.h"
#include "daxo/plug2dapi.h"

#include "api/generic_error.h"
#include "api/log.h"

namespace {

// Static storage, because GetInfo2DAPI returns its address and the records are read after that
// call.
plg2dapi_plug_info block;

// Asks the process's manager, so the text shows what getActivePlugin answers at the moment of the
// call.
std::string active_name() {
    const plg2dapiFormatInfo* active = qor::get_2dare()->getActivePlugin();
    return active ? "active " + active->name : std::string("none active");
}

void report(qor::imagesList&) { get_log().set_level(3).write(active_name()); }

#ifdef OPS_A
// The name is read before the error is raised, while the action still runs, so the error text
// shows which record was active.
void fail(qor::imagesList&) { qor::raise<qor::ValueError>("ops_module", 1, qor::keep_text(active_name())); }

#else
void failing_draw(qor::imagesList&) { qor::raise<qor::StateError>("ops_module", 2); }
#endif

// Reuses the name as the description and takes always as the enabled test, so the records differ
// just in the values passed in.
plg2dapiFormatInfo operation(const char* group, const char* name, void (*action)(qor::imagesList&),
                             const char* help_file, const char* topic) {
    plg2dapiFormatInfo record;
    record.group = group;
    record.name = name;
    record.description = name;
    record.action = action;
    record.enabled = always;
    record.help_file = help_file;
    record.help_topic = topic;
    return record;
}

} // namespace

// Starts from an empty list on each call, so repeated calls do not add duplicates.
extern "C" __attribute__((visibility("default"))) plg2dapi_plug_info* GetInfo2DAPI() {
    block.plugin_name = "2DARE Plugin " MODULE_NAME;
    block.formats.clear();
#ifdef OPS_A
    block.formats.push_back(operation("Filters", "Smooth", report, "a.chm", "a.chm::/html/smooth.htm"));
    block.formats.push_back(separator_2d("Filters"));
    block.formats.push_back(operation("Filters", "Fail", fail, "a.chm", "a.chm::/html/fail.htm"));
#else
    plg2dapiFormatInfo spectrum = operation("Transform", "Spectrum", report, "b.chm", "");
    // A draw function that raises lets a test tell errors of the draw path from those of the
    // action.
    spectrum.draw = failing_draw;
    block.formats.push_back(spectrum);
    block.formats.push_back(separator_2d("Transform"));
#endif
    block.reserved = 0;
    return &block;
}
