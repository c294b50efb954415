// The plug-in's menu record. The position of an entry decides its command
// identifier in the host, so the order is part of it.
#include "fenwa/menu_record.h"

#include "fenwa/actions.h"

namespace fenwa {

namespace {

const char *const group = "Fenwa";
const char *const help_file = "Fenwa.chm";

struct entry {
    const char *name;
    const char *description;
    void (*action)(qor::imagesList &);
    bool (*enabled)(const qor::imagesList &);
    const char *page;
};

// Inserting or moving an entry shifts the identifiers of those behind it, so new ones belong at
// the end. The enabled function takes the image list and tells whether the entry can be used.
const entry entries[] = {
    {"Fenwa", "Perform Fenwa algorithm on 2 images (exactly 2 images)", fenwa_action,
     has_two_images, "fenwa.htm"},
    {"Fenwa Massive", "Perform Fenwa algorithm on N images for averaging", fenwa_massive_action,
     always, "fenwa_massive.htm"},
    {"Revise Cross Markers", "Revise Cross Markers", revise_cross_markers_action, has_image,
     "fenwa_cross_marker.htm"},
    {"Revise Pit Markers", "Revise Pit Markers", revise_pit_markers_action, has_image,
     "fenwa_pit_marker.htm"},
    {"Revise Bump Markers", "Revise Bump Markers", revise_bump_markers_action, has_image,
     "fenwa_bump_marker.htm"},
};

} // namespace

plg2dapi_plug_info *build_menu_record(plg2dapi_plug_info &block) {
    // Clearing first lets the record be built again in the same block without doubling the
    // entries.
    block.formats.clear();
    for (const entry &e : entries) {
        plg2dapiFormatInfo record;
        record.group = group;
        record.name = e.name;
        record.description = e.description;
        record.action = e.action;
        record.enabled = e.enabled;
        record.draw = simulate;
        record.help_file = help_file;
        // Joins help file and page into one topic: the first entry gives
        // Fenwa.chm::/html/fenwa.htm.
        record.help_topic = std::string(help_file) + "::/html/" + e.page;
        block.formats.push_back(record);
    }
    block.reserved = 0;
    block.plugin_name = "2DARE Plugin Fenwa";
    // The caller's own block is returned, so it must outlive any use of the pointer.
    return &block;
}

} // namespace fenwa
