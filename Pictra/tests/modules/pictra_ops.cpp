// A 2DARE module for the program's tests: operations in a resource menu and in
// a new one, a submenu, a separator first in its group, and an operation that
// asks for help while it runs. DECOY builds the module planted in the current
// folder, which must never load.
#include "daxo/plg2dapi_plug_info.h"

#include "ui/command.h"
#include "ui/help.h"

namespace {

plg2dapi_plug_info block;

void nothing(qor::imagesList&) {}

#ifndef DECOY
// F1 in the operation's own dialog (206).
void ask_help(qor::imagesList&) { ui::request_help(ui::HID_BASE_RESOURCE + 206, ui::HELP_CONTEXT); }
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
#endif
    block.reserved = 0;
    return &block;
}
