// The document's file commands and their update rules.
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"
#include "orvex/resources.h"

#include "api/file_dialogs.h"
#include "api/field_selection.h"
#include "api/generic_error.h"
#include "api/log.h"
#include "api/path_utils.h"
#include "daxo/field_io.h"
#include "daxo/format_managers.h"
#include "daxo/messages.h"
#include "ui/cursor.h"
#include "ui/dispatcher.h"
#include "ui/progress.h"

#include <exception>
#include <unistd.h>

// Runs a field document's file commands and decides when each is enabled. Open, append and refresh
// all hand their paths to read_files, which reads them one by one and lists them in last_files,
// and then call UpdateField to bring normals, selection, draw lists and camera in line with the
// blocks in master. Open resets the document first, append keeps what is there, and refresh erases
// the blocks and reads the listed paths again. A file that fails is reported and the others are
// still read.
bool undo_available = false;

namespace {

// The open modes of the field file dialogs.
constexpr int save_as_mode = 0, open_mode = 2, append_mode = 3;

std::string last_failure;

// Says why a file gave nothing; the text names it.
void show_read_failure(const std::string& path, const std::string& why) {
    // Each failure replaces the one before, so after several bad files the text names the last of
    // them.
    last_failure = "Cannot read " + path + "\n" + why;
    qor::message(last_failure, false);
}

// Why a file that exists gave no blocks.
std::string why_unread(const std::string& path) {
    // The tests go from the path to the contents, so each answer relies on the earlier tests
    // having passed.
    if (!is_file(path))
        return is_directory(path) ? "It is not a file." : "The file does not exist.";
    if (access(path.c_str(), R_OK) != 0)
        return "The file cannot be read.";
    plg3dFormatInfo format;
    if (!qor::get_3dio()->format_for(path, false, format))
        return "No field format reads this kind of file.";
    return "It holds no block.";
}

bool reading_is_supported() { return qor::get_3dio()->reading_is_supported(); }
bool writing_is_supported() { return qor::get_3dio()->writing_is_supported(); }

} // namespace

// This is a reference to the shared text, so a caller that needs it beyond the next read must copy
// it.
std::string& last_read_failure() { return last_failure; }

// The handlers capture this, so they are valid only as long as the document lives.
OrvexDoc::OrvexDoc() : field_draw(&master) {
    on_command(ui::ID_FILE_NEW, [] {}); // never the framework's New
    on_command(ui::ID_FILE_OPEN, [this] { OnFileOpen(); });
    on_command(orvex::ID_FILE_APPEND, [this] { OnFileAppend(); });
    on_command(orvex::ID_FILE_REFRESH, [this] { OnFileRefresh(); });
    on_command(ui::ID_FILE_CLOSE, [this] { OnFileClose(); });
    on_command(ui::ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    on_update(ui::ID_FILE_OPEN, [](ui::cmd_ui& ui) { ui.enable(reading_is_supported()); });
    on_update(ui::ID_FILE_SAVE, [this](ui::cmd_ui& ui) {
        ui.enable(writing_is_supported() && master.blocks_number() > 0);
    });
    for (int id : {orvex::ID_FILE_APPEND, orvex::ID_FILE_REFRESH, ui::ID_FILE_CLOSE,
                   ui::ID_FILE_SAVE_AS, ui::ID_FILE_PRINT, ui::ID_FILE_PRINT_PREVIEW})
        on_update(id, [this](ui::cmd_ui& ui) { ui.enable(master.blocks_number() > 0); });
}

OrvexDoc::~OrvexDoc() = default;

bool OrvexDoc::on_new_document() {
    if (!document::on_new_document())
        return false;
    set_modified_flag(false);
    return true;
}

bool OrvexDoc::may_discard() { return save_modified(); }

// Returns how many files gave a field. Callers clear what must go beforehand and call UpdateField
// afterwards, since nothing here rebuilds the drawing.
int OrvexDoc::read_files(const std::vector<std::string>& paths) {
    qor::message_flood_guard first_only;
    ui::progress_ctrl bar;
    bar.create(ui::WS_CHILD | ui::WS_VISIBLE | ui::PBS_SMOOTH, ui::rect{200, 270, 700, 290},
               nullptr, 1);
    bar.set_range(0, int(paths.size()));
    int read = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        try {
            // A false result carries no reason, so why_unread looks for one afterwards; exceptions
            // bring their own text.
            if (read_field(*this, path))
                ++read;
            else
                show_read_failure(path, why_unread(path));
        } catch (const qor::GenericError& e) {
            show_read_failure(path, ui::error_text(e));
        } catch (const std::exception& e) {
            show_read_failure(path, e.what());
        }
        // Failed paths are listed too, so a later refresh tries them again.
        last_files.push_back(path);
        bar.set_pos(int(i + 1));
    }
    return read;
}

bool OrvexDoc::on_open_document(const std::string& path) {
    last_failure.clear();
    // A file that cannot be read leaves the document as it was.
    if (!is_file(path) || access(path.c_str(), R_OK) != 0) {
        show_read_failure(path, why_unread(path));
        return false;
    }
    ui::wait_cursor wait;
    field_draw.reset();
    field_draw.active_function.clear();
    reset();
    last_files.clear();
    const int read = read_files({path});
    UpdateField(true, false);
    set_modified_flag(false);
    // Only one path was passed, so read is 0 or 1, and 0 tells the caller that nothing came in.
    return read > 0;
}

// An unmodified document counts as saved and nothing is written. After a failed write the modified
// flag stays set, so the edits still count as unsaved.
bool OrvexDoc::on_save_document(const std::string& path) {
    if (!is_modified())
        return true;
    try {
        write_field(*this, path);
    } catch (const qor::GenericError& e) {
        qor::message("Cannot write " + path + "\n" + ui::error_text(e), false);
        return false;
    } catch (const std::exception& e) {
        qor::message("Cannot write " + path + "\n" + e.what(), false);
        return false;
    }
    set_modified_flag(false);
    return true;
}

void OrvexDoc::OnFileOpen() {
    if (!may_discard())
        return;
    last_files.clear();
    std::vector<std::string> paths;
    if (choose_field_files(open_mode, paths, get_path_name(), false) && !paths.empty()) {
        ui::wait_cursor wait;
        field_draw.reset();
        field_draw.active_function.clear();
        reset();
        set_path_name(paths.front(), true);
        read_files(paths);
        UpdateField(true, false);
        // Several files merged into one document match no single file on disk, so the result
        // counts as modified: one path gives false, three give true.
        set_modified_flag(paths.size() > 1);
    }
    RefreshViews(true);
}

// There is no reset here: the new paths join last_files behind the old ones, so a refresh reads
// both, and the camera is not refitted.
void OrvexDoc::OnFileAppend() {
    std::vector<std::string> paths;
    if (choose_field_files(append_mode, paths, get_path_name(), false) && !paths.empty()) {
        ui::wait_cursor wait;
        field_draw.reset();
        field_draw.active_function.clear();
        read_files(paths);
        UpdateField(false, true);
        set_modified_flag(true);
    }
    RefreshViews(true);
}

void OrvexDoc::OnFileRefresh() {
    if (!last_files.empty()) {
        ui::wait_cursor wait;
        // The edits since the last read can come back.
        undo_master.assign(master);
        undo_available = true;
        std::vector<std::string> families;
        for (int b = 0; b < master.blocks_number(); ++b)
            families.push_back(master.block_family(b));
        // Erasing from the back keeps the remaining indices valid.
        for (int b = master.blocks_number() - 1; b >= 0; --b)
            master.erase_block(b);
        // read_files appends to last_files while it walks its argument. Passing last_files itself
        // would add a path for each one read and the loop would not end, so the list moves to a
        // vector of its own.
        const std::vector<std::string> paths = std::move(last_files);
        last_files.clear();
        read_files(paths);
        // Families return by position, within the shorter of the two counts: with three saved
        // families and two blocks read, blocks 0 and 1 get theirs and the third is dropped.
        for (int b = 0; b < int(families.size()) && b < master.blocks_number(); ++b)
            master.set_block_family(b, families[size_t(b)]);
        UpdateField(false, true);
        set_modified_flag(true);
    }
    RefreshViews(true);
}

void OrvexDoc::OnFileClose() {
    ui::wait_cursor wait;
    if (!may_discard())
        return;
    field_draw.reset();
    field_draw.active_function.clear();
    reset();
    set_path_name("Untitled", false);
    set_modified_flag(false);
    wait.end();
    RefreshViews(true);
}

void OrvexDoc::OnFileSaveAs() {
    std::vector<std::string> paths;
    if (!choose_field_file_to_write(save_as_mode, master, paths, get_path_name(), false) ||
        paths.empty()) {
        RefreshViews(true);
        return;
    }
    const std::string& path = paths.front();
    // on_save_document skips an unmodified document, so the flag is set to force the write to the
    // chosen path.
    set_modified_flag(true);
    if (on_save_document(path)) {
        // The document takes the new path only after the write succeeded.
        set_path_name(path, true);
        change_dir(path);
    }
    RefreshViews(true);
}

// The rebuild has to come before the fit, which reads the box centre and half size of field_draw.
void OrvexDoc::UpdateField(bool fit, bool keep) {
    master.compute_normals();
    qor::add_cleared_selection(master);
    field_draw.rebuild();
    // Without a visible block the box is empty and its half size negative.
    if (fit && field_draw.half_size >= 0)
        view.fit(field_draw.box_centre, field_draw.half_size);
    if (keep) {
        view.history_reset();
        view.history_previous();
    } else {
        view.reset_view();
        view.history_reset();
    }
}

// Blocks without user functions enable the command only when the caller allows it; without blocks
// it is disabled either way.
void OrvexDoc::EnableIfField(ui::cmd_ui& ui, bool allow_without_functions) {
    ui.enable(master.blocks_number() > 0 &&
              (master.user_field_count() > 0 || allow_without_functions));
}

void OrvexDoc::RefreshViews(bool erase) {
    for (ui::view* v : views()) {
        // Only field views have an interaction to end; other kinds of view are just redrawn.
        if (auto* orvex_view = dynamic_cast<OrvexView*>(v))
            orvex_view->EndInteraction(true);
        v->invalidate(erase);
    }
}
