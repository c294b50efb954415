// The plug-in's menu record. The position of an entry decides its command
// identifier in the host, so the order and the separators are part of it.
#include "ruzure/menu_record.h"

#include "ruzure/open_project.h"
#include "ruzure/procedures.h"
#include "ruzure/ruzure_api.h"

namespace ruzure {

namespace {

const char *const group = "3D Deformations";
const char *const help_file = "Kestrion.chm";

// When name is null, build_menu_record reads none of the other fields, so they may stay null too.
struct entry {
    const char *name = nullptr; // null: a separator
    const char *description = nullptr;
    void (*action)(qor::imagesList &) = nullptr;
    bool (*enabled)(const qor::imagesList &) = nullptr;
    const char *page = nullptr;
};

// The enabled functions of Calibration and Calculation answer true only once one or two cameras
// are ready, respectively.
const entry entries[] = {
    {},
    {"Open Project", "Open project for calculation of model deformations", open_deformation_project,
     open_project_enabled, "Kestrion_open.htm"},
    {},
    {"Calibration...", "Specific Cameras Calibration", for_calibration, calibration_enabled,
     "Kestrion_calibr.htm"},
    {"Calculation...", "Calculates Deformation Vectors At Marker Points", for_deformation,
     calculation_enabled, "Kestrion_calcul.htm"},
    {},
    {"Close Project", "Close project for calculation of model deformations",
     close_deformation_project, always, "Kestrion_close.htm"},
};

} // namespace

// Fills the caller's block in place and returns its address. The formats are cleared first, so a
// second call gives the same list instead of a doubled one.
plg2dapi_plug_info *build_menu_record(plg2dapi_plug_info &block) {
    block.plugin_name = "2DARE Plugin Ruzure";
    block.formats.clear();
    for (const entry &e : entries) {
        // Each record starts as a separator of the group; a named entry then overwrites the fields
        // that make it a command.
        plg2dapiFormatInfo record = separator_2d(group);
        if (e.name) {
            record.name = e.name;
            record.description = e.description;
            record.action = e.action;
            record.enabled = e.enabled;
            // Gives, for instance, "Kestrion.chm::/html/Kestrion_open.htm", a page inside the
            // compiled help file. A named entry must therefore have a page, as appending a null
            // pointer is undefined.
            record.help_topic = std::string(help_file) + "::/html/" + e.page;
        }
        record.draw = simulate;
        record.help_file = help_file;
        block.formats.push_back(record);
    }
    block.reserved = 0;
    return &block;
}

} // namespace ruzure
