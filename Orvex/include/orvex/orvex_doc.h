#pragma once

// The field viewer's document: a framework document that is also the field data
// it shows. It handles the file commands, keeps the display state of the field,
// one undo copy of the field master and the paths the last Open and Appends read.
#include "orvex/field_draw.h"

#include "api/field_data.h"
#include "ui/command.h"
#include "ui/document.h"

#include <string>
#include <vector>

class OrvexDoc : public ui::document, public qor::field_data<double> {
public:
    OrvexDoc();
    ~OrvexDoc() override;

    bool on_new_document() override;
    // Command line and recent files. Each file that gives nothing is shown; false
    // when nothing was read.
    bool on_open_document(const std::string& path) override;
    // Writes only a modified document; a write that fails is shown and answers
    // false, the modified flag kept.
    bool on_save_document(const std::string& path) override;

    // After every change of the grid: normals, the selection field, the lists,
    // then the camera fitted (fit) and kept (keep) or reset.
    void UpdateField(bool fit, bool keep);
    // Enabled with blocks and a user function (or without one when allowed).
    void EnableIfField(ui::cmd_ui& ui, bool allow_without_functions);
    // Every view ends its mouse interaction and repaints.
    void RefreshViews(bool erase);
    // The backdrop's pixels from the image the field data holds, when it changed.
    void UpdateBackdrop();

    void OnFileOpen();
    void OnFileAppend();
    void OnFileRefresh();
    void OnFileClose();
    void OnFileSaveAs();

    qor::FieldMaster<qor::xyzVec<double>> undo_master;
    fieldDraw field_draw;
    std::vector<std::string> last_files;

private:
    // Reads the files in order into the field data, each path then on the
    // last-files list; the number of files that gave blocks.
    int read_files(const std::vector<std::string>& paths);
    // The save prompt: false when the command is to stop (Cancel, or a save
    // that failed).
    bool may_discard();
};

// The undo master holds a state that Undo may restore.
extern bool undo_available;

// The message of the last read that failed and showed one; start-up ends with
// it. Empty when none did.
std::string& last_read_failure();
