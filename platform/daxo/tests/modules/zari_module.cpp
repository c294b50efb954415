// A 3ZARI module for the manager's tests: ZARI_A builds a separator and two
// operations, otherwise one operation and a separator after it.
#include "daxo/plg3dapi_plug_info.h"
#include "daxo/plug3dapi.h"
#include "daxo/record_predicates.h"

#include "api/generic_error.h"
#include "api/log.h"

namespace {

plg3dapi_plug_info block;

// Goes through get_3zari, which refreshes the manager before the active record is asked for.
std::string active_name() {
    const plg3dapiFormatInfo* active = qor::get_3zari()->getActivePlugin();
    return active ? "active " + active->name : std::string("none active");
}

void report(qor::field_data<double>& data) {
    // Leaves the running record's name in the data as well, where the caller can check it after
    // the action.
    data.function_name = active_name();
    get_log().set_level(3).write(active_name());
}

#ifdef ZARI_A
void fail(qor::field_data<double>&) {
    qor::raise<qor::ValueError>("zari_module", 1, qor::keep_text(active_name()));
}
#endif

} // namespace

extern "C" __attribute__((visibility("default"))) plg3dapi_plug_info* GetInfo3DAPI() {
#ifdef ZARI_A
    // Built on the first call and then reused. build_3dapi_block copies the records, so the block
    // itself is filled afresh each time.
    static const std::vector<plg3dapiFormatInfo> operations = {
        {"Tools", "Report", "Writes the running record", report, always, yes, "a.chm",
         "a.chm::/html/report.htm"},
        {"Tools", "Fail", "Throws", fail, always, no, "a.chm", "a.chm::/html/fail.htm"},
    };
    // Naming the group here puts the separator first, giving three records: separator, Report,
    // Fail.
    return build_3dapi_block(block, MODULE_NAME, "Tools", operations);
#else
    // The separator is an item of the list here, which places it after Mark.
    static const std::vector<plg3dapiFormatInfo> operations = {
        {"Edit", "Mark", "Writes the running record", report, field_is_active, no, "b.chm", ""},
        separator_3d("Edit"),
    };
    return build_3dapi_block(block, MODULE_NAME, "", operations);
#endif
}
