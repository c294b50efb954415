// A 2DARE module for the program's tests: operations in a resource menu and in
// a new one, a submenu, a separator first in its group, an operation that asks
// for help while it runs, and operations that change or empty the list, throw,
// or are never enabled. DECOY builds the module planted in the current
// folder, which must never load.
#include "daxo/plg2dapi_plug_info.h"

#include "api/generic_error.h"
#include "api/image.h"
#include "api/images_list.h"
#include "ui/command.h"
#include "ui/help.h"

#include <cerrno>
#include <cstddef>
#include <stdexcept>

namespace {

plg2dapi_plug_info block;

void nothing(qor::imagesList&) {}

#ifndef DECOY
// F1 in the operation's own dialog (206).
void ask_help(qor::imagesList&) { ui::request_help(ui::HID_BASE_RESOURCE + 206, ui::HELP_CONTEXT); }

// v -> 100 - v inside the current image's ROI.
void negate_roi(qor::imagesList& list) {
    qor::image* im = list.current();
    if (!im)
        return;
    float* v = im->data().data;
    const bool* inside = im->roi().data;
    const std::size_t n = std::size_t(im->nx) * std::size_t(im->ny);
    for (std::size_t i = 0; i < n; ++i)
        if (inside[i])
            v[i] = 100.0f - v[i];
}
void empty_list(qor::imagesList& list) { list.clear(); }
void throw_generic(qor::imagesList&) { qor::raise<qor::GenericError>("pictra_ops", 41); }
void throw_system(qor::imagesList&) { qor::raise<qor::SystemError>("pictra_ops", 42); }
void throw_missing(qor::imagesList&) {
    qor::raise<qor::SystemError>("pictra_ops", 44, "No such thing", ENOENT);
}
void throw_runtime(qor::imagesList&) { throw std::runtime_error("runtime trouble"); }
#endif

plg2dapiFormatInfo operation(const char* group, const char* name, const char* help_file,
                             const char* topic, void (*action)(qor::imagesList&) = nothing) {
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

extern "C" __attribute__((visibility("default"))) plg2dapi_plug_info* GetInfo2DAPI() {
    block.formats.clear();
#ifdef DECOY
    block.plugin_name = "2DARE Plugin Decoy";
    block.formats.push_back(
        operation("Decoy", "Planted...", "decoy.chm", "decoy.chm::/html/planted.htm"));
#else
    block.plugin_name = "2DARE Plugin Test";
    block.formats.push_back(
        operation("Edit", "Flip/Rotate...", "edit2d.chm", "edit2d.chm::/html/edit_flip.htm"));
    block.formats.push_back(separator_2d("Edit"));
    block.formats.push_back(operation("Edit", "Gauss Filter Fast...", "edit2d.chm", ""));
    block.formats.push_back(separator_2d("Z Eveveva"));
    block.formats.push_back(operation("Z Eveveva", "Closed Regions Wipe$ BG...", "BConvert.chm",
                                      "BConvert.chm::/html/wipe_bg.htm"));
    block.formats.push_back(operation("Z Eveveva", "Closed Regions Wipe$ ROI...", "BConvert.chm",
                                      "BConvert.chm::/html/wipe_roi.htm"));
    block.formats.push_back(operation("Z Eveveva", "Help Inside...", "BConvert.chm",
                                      "BConvert.chm::/html/help_inside.htm", ask_help));
    // What the routing must survive, after the menus above.
    block.formats.push_back(operation("Tools", "Negate ROI", "", "", negate_roi));
    block.formats.push_back(operation("Tools", "Empty List", "", "", empty_list));
    block.formats.push_back(operation("Tools", "Throw Error", "", "", throw_generic));
    block.formats.push_back(operation("Tools", "Throw System Error", "", "", throw_system));
    block.formats.push_back(operation("Tools", "Throw Missing File", "", "", throw_missing));
    block.formats.push_back(operation("Tools", "Throw Runtime Error", "", "", throw_runtime));
    plg2dapiFormatInfo disabled = operation("Tools", "Never Enabled", "", "");
    disabled.enabled = never;
    block.formats.push_back(disabled);
#endif
    block.reserved = 0;
    return &block;
}
