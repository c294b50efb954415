// Copy, Cut and Paste of whole blocks: the clipboard carries a 512-byte record
// that names the transfer file, and the blocks travel in that file.
#include "orvex/clipboard_block.h"
#include "orvex/clipboard_calls.h"
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"

#include "api/field_copy.h"
#include "api/field_selection.h"
#include "api/field_xml.h"
#include "api/generic_error.h"
#include "api/log.h"
#include "daxo/field_io.h"
#include "daxo/messages.h"
#include "ui/application.h"
#include "ui/command.h"
#include "ui/cursor.h"
#include "ui/dispatcher.h"

#include <exception>
#include <ios>

namespace {

void file_error(const std::string& why) {
    get_log().set_level(1).write("Copy: ").write(why);
    qor::message(qor::FileError::default_text, false);
}

// The selected blocks into this program's transfer file, and the record that
// names it; false, the failure shown, when the file was not written.
bool write_transfer_file(OrvexDoc& doc, std::vector<std::uint8_t>& block) {
    const std::string program = ui::app() ? ui::app()->profile_name() : std::string("Orvex");
    const std::string path = orvex::transfer_file(program);
    if (!orvex::make_transfer_folder()) {
        file_error("no private transfer folder");
        return false;
    }
    if (!orvex::make_block(orvex::copy_stamp(), path, block)) {
        file_error("the transfer file's path is too long for the record: " + path);
        return false;
    }
    try {
        qor::FieldMaster<qor::xyzVec<double>> copied;
        qor::copy_blocks(copied, doc.master, false);
        qor::write_field_xml(path, copied, doc.ambient, doc.features, 6, std::ios::fixed);
    } catch (const qor::GenericError& e) {
        get_log().set_level(1).write("Copy: ").write(ui::error_text(e)).write(" - ").write(path);
        qor::message(e.what, false);
        return false;
    } catch (const std::exception& e) {
        file_error(e.what());
        return false;
    }
    return true;
}

bool refuse(const char* text) {
    qor::message(text, false);
    return false;
}

} // namespace

clipboard_calls& clipboard_seam() {
    static clipboard_calls calls;
    return calls;
}

void OrvexView::install_clipboard_commands() {
    on_command(ui::ID_EDIT_COPY, [this] { OnEditCopy(); });
    on_command(ui::ID_EDIT_CUT, [this] { OnEditCut(); });
    on_command(ui::ID_EDIT_PASTE, [this] { OnEditPaste(); });
    for (int id : {ui::ID_EDIT_COPY, ui::ID_EDIT_CUT})
        on_update(id, [this](ui::cmd_ui& ui) { ui.enable(blocks_wholly_selected()); });
    on_update(ui::ID_EDIT_PASTE, [this](ui::cmd_ui& ui) {
        ui.enable(clipboard_format != 0 && clipboard_seam().available(clipboard_format));
    });
}

bool OrvexView::blocks_wholly_selected() {
    OrvexDoc* doc = GetDocument();
    if (!doc || doc->master.blocks_number() == 0)
        return false;
    try {
        return qor::selection_state(doc->master) == 1;
    } catch (const qor::GenericError&) {
        return false; // no selection flags yet
    }
}

bool OrvexView::OnEditCopy() {
    OrvexDoc* doc = GetDocument();
    if (!doc)
        return false;
    const clipboard_calls& calls = clipboard_seam();
    if (!calls.open(this))
        return refuse("OpenClipboard Error");
    // The file before the clipboard is emptied: a write that fails leaves the
    // clipboard as it was.
    std::vector<std::uint8_t> block;
    if (!write_transfer_file(*doc, block)) {
        calls.close();
        return false;
    }
    if (!calls.empty()) {
        calls.close();
        return refuse("EmptyClipboard Error");
    }
    const bool set = calls.set(clipboard_format, block);
    calls.close();
    return set || refuse("SetClipboardData Error");
}

void OrvexView::OnEditCut() {
    OrvexDoc* doc = GetDocument();
    if (!doc)
        return;
    ui::wait_cursor wait;
    EndInteraction(true);
    // Only blocks that reached the clipboard are erased.
    if (!OnEditCopy())
        return;
    doc->undo_master.assign(doc->master);
    qor::erase_selected_blocks(doc->master);
    doc->UpdateField(false, true);
    undo_available = true;
    doc->set_modified_flag(true);
    wait.end();
    invalidate(true);
}

void OrvexView::OnEditPaste() {
    OrvexDoc* doc = GetDocument();
    if (!doc)
        return;
    const clipboard_calls& calls = clipboard_seam();
    if (clipboard_format == 0 || !calls.available(clipboard_format)) {
        refuse("IsClipboardFormatAvailable Error");
        return;
    }
    if (!calls.open(this)) {
        refuse("OpenClipboard Error");
        return;
    }
    std::vector<std::uint8_t> data;
    std::string stamp, path, reason;
    if (!calls.get(clipboard_format, data)) {
        calls.close();
        refuse("GetClipboardData Error");
        return;
    }
    // A record from outside is read whole before any file is opened.
    if (!orvex::read_block(data.data(), data.size(), orvex::transfer_folder(), stamp, path,
                           reason)) {
        calls.close();
        get_log().set_level(1).write("Paste refused: ").write(reason);
        refuse("GetClipboardData Error");
        return;
    }
    if (stamp == orvex::last_pasted_stamp()) {
        if (!qor::message("You have already inserted these blocks.\nDo You want to repeart this "
                          "operation?",
                          true)) {
            calls.close();
            return;
        }
    } else {
        orvex::last_pasted_stamp() = stamp;
    }
    calls.close();

    ui::wait_cursor wait;
    doc->field_draw.reset();
    const bool was_empty = doc->master.blocks_number() == 0;
    try {
        read_field(*doc, path);
    } catch (const qor::GenericError& e) {
        // A transfer file that cannot be read adds nothing; the display is rebuilt all the same.
        get_log().set_level(1).write("Paste: ").write(ui::error_text(e)).write(" - ").write(path);
    }
    doc->UpdateField(was_empty, false);
    doc->set_modified_flag(true);
    wait.end();
    invalidate(true);
}
