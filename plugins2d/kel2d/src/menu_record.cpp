// The entries in menu order: the position of an entry decides its command
// identifier in the host, so the order and the separators are part of it.
#include "kel2d/menu_record.h"

#include "kel2d/project_commands.h"

#include "daxo/record_predicates.h"
#include "kel/project_api.h"

namespace kel2d {

namespace {

using action_fn = void (*)(qor::imagesList &);
using enable_fn = bool (*)(const qor::imagesList &);

// One entry: no name makes a separator of the group.
struct entry {
    // The table fills these fields in this order, so {kel_menu} alone leaves the name and
    // everything after it null, which is how the separators are written.
    const char *group;
    const char *name = nullptr;
    const char *description = nullptr;
    action_fn action = nullptr;
    enable_fn enabled = nullptr;
    // The bare page name, which build_menu_record puts behind the help file: "resect_image.htm"
    // becomes "kel2d.chm::/html/resect_image.htm". A named entry needs one, because a null pointer
    // cannot be appended to a std::string.
    const char *page = nullptr;
};

constexpr const char *kel_menu = "KEL Processing";
constexpr const char *help_file = "kel2d.chm";

// A '$' in a name splits it into a submenu and the item inside it, so the three "Current Image
// Processing$" entries share one submenu. The enable tests that already take the list alone stand
// here directly; those that need the grid or ignore the list go through a wrapper in
// project_commands.
const entry entries[] = {
    {kel_menu},
    {kel_menu, "Manage Project...", "Manage KEL Project", new_project, project_is_available,
     "manage_kel_project.htm"},
    {kel_menu, "View Project...", "View KEL Project", view_project, kel_project_has_image,
     "view_kel_project.htm"},
    {kel_menu},
    {kel_menu, "Open Project and Data...", "Open KEL Project", open_data, no_project_run_active,
     "open_kel_data.htm"},
    {kel_menu, "Close Project and Data", "Close KEL Project", close_data, kel_project_has_image,
     "close_kel_data.htm"},
    {kel_menu, "Save Results", "Save Results", save_data, kel_project_has_image,
     "save_kel_data.htm"},
    {kel_menu},
    {kel_menu, "Resect Current Image...", "Resection", resect_current_image,
     project_has_image_and_mesh, "resect_image.htm"},
    {kel_menu, "Resect Test Data...", "Resection", resect_test_data, project_has_image_and_mesh,
     "resect_test_data.htm"},
    {kel_menu},
    {kel_menu, "Current Image Processing$Filter/Threshold...", "Filter", filter_current_image,
     image_is_present, "filter_image.htm"},
    {kel_menu, "Current Image Processing$Fast Automark...", "Automarking", automark_current_image,
     image_is_present, "automark_image.htm"},
    {kel_menu, "Current Image Processing$Image Features...", "Image Features", image_features,
     image_is_present, "image_features.htm"},
    {"Tools"},
    {"Tools", "Image Features...", "Image Features", image_features, image_is_present,
     "image_features.htm"},
};

} // namespace

// Turns each entry into one host record in the same order. The caller owns the block and gets its
// address back, so it must outlive the use of the result.
plg2dapi_plug_info *build_menu_record(plg2dapi_plug_info &block) {
    block.plugin_name = "2DARE Plugin kel2d";
    block.formats.clear(); // keeps its storage
    for (const entry &e : entries) {
        if (!e.name)
            block.formats.push_back(separator_2d(e.group));
        else
            block.formats.push_back({e.group, e.name, e.description, e.action, e.enabled, simulate,
                                     help_file, std::string(help_file) + "::/html/" + e.page});
    }
    block.reserved = 0;
    return &block;
}

} // namespace kel2d
