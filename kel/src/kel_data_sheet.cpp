/*
 * Shows a project record in one window with six pages and runs its menu commands. show() ties the
 * sheet to a record, builds the pages on the record's fields and marks the record active;
 * destroy_window() and discard_pages() undo this, so record_ is null while no project is shown.
 * Saving commands first bring the active page's fields into the record, then write the file and
 * show the record again. Commands that replace the project change the record first and then
 * refresh the page.
 */
#include "kel/kel_data_sheet.h"
#include "project_names.h"
#include "project_reset.h"

#include "api/file_dialogs.h"
#include "api/path_utils.h"
#include "daxo/messages.h"
#include "kel/flow_paint_files.h"
#include "kel/kel_globals.h"
#include "kel/project_api.h"
#include "kel/project_file.h"
#include "kel/project_pages.h"
#include "kel/project_xml.h"
#include "ui/menu.h"

#include <memory>

namespace {

constexpr int ID_SAVE_AS = 34022;
constexpr int ID_EXIT = 34023;
constexpr int ID_CHECK_FILE_NAMES = 34024;
// Has to agree with the pages built in show() and with the size of pages_, since loops and index
// checks go by it.
constexpr int page_count = 6;

std::unique_ptr<ui::menu> make_menu(bool read_only) {
    auto bar = std::make_unique<ui::menu>();
    auto file = std::make_unique<ui::menu>();
    // A project opened for viewing gets no command that could replace or store it.
    if (read_only) {
        file->add("Exit", ID_EXIT);
        bar->popup("File", std::move(file));
        return bar;
    }
    file->add("New", ui::ID_FILE_NEW)
        .add("Open...", ui::ID_FILE_OPEN)
        .separator()
        .add("Save", ui::ID_FILE_SAVE)
        .add("Save As...", ID_SAVE_AS)
        .separator()
        .add("Exit", ID_EXIT);
    auto tools = std::make_unique<ui::menu>();
    tools->add("Check File Names", ID_CHECK_FILE_NAMES);
    bar->popup("File", std::move(file));
    bar->popup("Tools", std::move(tools));
    return bar;
}

// The project API shows the project through the one sheet.
const bool sheet_installed = [] {
    // Runs while the program's statics are initialized. The sheet is fetched only inside the
    // lambda, so it is not built before someone shows a project.
    set_kel_property_sheet([](qor::kelData& k, int page, bool single_page, bool view_only) {
        return kel_data_sheet().show(k, page, single_page, view_only);
    });
    return true;
}();

} // namespace

dlgKelDataSheet& kel_data_sheet() {
    static dlgKelDataSheet sheet;
    return sheet;
}

dlgKelDataSheet::dlgKelDataSheet() : CSnapPropertySheet("Project Features") {
    const std::pair<int, void (dlgKelDataSheet::*)()> commands[] = {
        {ui::ID_FILE_NEW, &dlgKelDataSheet::on_new},
        {ui::ID_FILE_OPEN, &dlgKelDataSheet::on_open},
        {ui::ID_FILE_SAVE, &dlgKelDataSheet::on_save},
        {ID_SAVE_AS, &dlgKelDataSheet::on_save_as},
        {ID_EXIT, &dlgKelDataSheet::on_exit},
        {ID_CHECK_FILE_NAMES, &dlgKelDataSheet::on_check_file_names}};
    for (const auto& [id, handler] : commands) {
        // The init capture is needed because C++17 does not let a lambda capture a structured
        // binding by its name.
        on_command(id, [this, handler = handler] { (this->*handler)(); });
        on_update(id, [](ui::cmd_ui&) {}); // every item stays enabled
    }
}

// An open window goes through destroy_window(), which discards the pages itself; without a window
// only the pages are left to delete.
dlgKelDataSheet::~dlgKelDataSheet() {
    if (created())
        destroy_window();
    else
        discard_pages();
}

ui::property_page* dlgKelDataSheet::page(int index) const {
    return index >= 0 && index < page_count ? pages_[size_t(index)] : nullptr;
}

bool dlgKelDataSheet::show(qor::kelData& k, int start, bool single_page, bool read_only) {
    // Only one record is shown at a time. A repeated call for the record on show gives true and
    // leaves the sheet as it is; a call for another record, or for one marked active without this
    // window, gives false.
    if (k.active || created())
        return created() && record_ == &k;
    record_ = &k;
    read_only_ = read_only;
    // The sheet owns these pages through plain pointers, and discard_pages() deletes them. Their
    // order here is the meaning of the start index.
    if (!pages_[0]) {
        pages_ = {
            new dlgTestFeatures(k.flow, k, read_only),
            new dlgRefeFiles(k.file, k.refe_files, k.refe_cam, k.paint_file, k.paint, read_only),
            new dlgPSensFiles(k.file, k.sens_files, k.sens_cam, k.paint_file, k.paint, read_only),
            new dlgTSensFiles(k.file, k.T_files, k.T_cam, k.T_paint_file, k.T_paint, read_only),
            new dlg3D(k, read_only),
            new dlgResultant(k, read_only)};
    }
    // Set before the window exists, so the early returns below must go through discard_pages(),
    // which clears it again.
    k.active = true;
    if (single_page) {
        // Another index shows nothing and leaves the sheet free for a later show.
        if (start < 0 || start >= page_count) {
            discard_pages();
            return false;
        }
        add_page(pages_[size_t(start)]);
        // The lone page is number 0 in the sheet, whatever its index in pages_: start = 3 adds
        // pages_[3] and activates page 0. The other five stay built but are not added.
        set_active_page(0);
    } else {
        for (ui::property_page* p : pages_)
            add_page(p);
        // A negative start, or one that set_active_page() refuses, shows the first page.
        if (!set_active_page(start < 0 ? 0 : start))
            set_active_page(0);
    }
    if (!create()) {
        discard_pages();
        return false;
    }
    if (ui::window* main = ui::main_window(); main && main != this) {
        const ui::rect& r = main->window_rect();
        // A main window at (100, 50) puts the sheet at (175, 125).
        set_position({r.left + 75, r.top + 75});
    }
    return true;
}

bool dlgKelDataSheet::on_init_dialog() {
    // show() sets read_only_ before it calls create(), as the choice of menu depends on it.
    set_menu(make_menu(read_only_));
    CSnapPropertySheet::on_init_dialog();
    set_title("Project Features");
    return true;
}

bool dlgKelDataSheet::destroy_window() {
    if (record_)
        record_->active = false;
    bool destroyed = CSnapPropertySheet::destroy_window();
    // The pages go only after the base class has destroyed the window, which may still use them
    // until then.
    discard_pages();
    return destroyed;
}

void dlgKelDataSheet::discard_pages() {
    if (record_)
        record_->active = false;
    for (int i = page_count - 1; i >= 0; --i) {
        // A page is taken out of the sheet before it is deleted, so that the sheet keeps no
        // pointer to it. The entry is then set to null, which tells the next show() to build new
        // pages.
        remove_page(pages_[size_t(i)]);
        delete pages_[size_t(i)];
        pages_[size_t(i)] = nullptr;
    }
    record_ = nullptr;
    read_only_ = false;
}

// True stores the page's fields in the record, false shows the record in the fields. Only the
// active page takes part; without one, or with a page of neither type, both casts give null and
// the result is true.
bool dlgKelDataSheet::exchange_active_page(bool to_record) {
    ui::property_page* p = get_active_page();
    if (auto* test = dynamic_cast<dlgTestFeatures*>(p))
        return test->update_data(to_record);
    if (auto* names = dynamic_cast<kel_detail::names_page*>(p))
        return names->update_data(to_record);
    return true; // the sheet has no fields of its own
}

void dlgKelDataSheet::on_new() {
    clear_kel();
    exchange_active_page(false);
}

namespace {

std::string start_name(const qor::kelStr& k) {
    return k.file.empty() ? std::string("*.kel") : k.file;
}

} // namespace

// A project opened over another starts from a reset record, as the project
// API's open does: nothing of the previous project survives the read.
void dlgKelDataSheet::on_open() {
    if (!record_)
        return; // a command that outlived the sheet
    std::string path = start_name(*record_);
    // Nothing has been cleared yet, so leaving the file dialog without a choice keeps the current
    // project.
    if (!choose_file(true, "Flow Features", "kel", path, "", nullptr))
        return;
    clear_kel();
    kel_detail::forget_result_markers();
    read_kel_data(path, false);
    // The flow conditions are read from the project file itself, and only after clear_kel(),
    // because keys missing there keep the values found in the record.
    read_flow_features(path, record_->flow);
    record_->dir = file_dir(path);
    exchange_active_page(false);
}

void dlgKelDataSheet::on_save() {
    if (!record_)
        return;
    // Without this step, what was typed into the active page would be missing from the file.
    exchange_active_page(true);
    write_kel_data(record_->file);
    exchange_active_page(false);
}

// The page stores its names, and every name becomes absolute, while the record
// still names the old file: names relative to the old folder keep their files.
void dlgKelDataSheet::on_save_as() {
    if (!record_)
        return;
    std::string path = start_name(*record_);
    if (!choose_file(false, "Flow Features", "kel", path, "", nullptr))
        return;
    exchange_active_page(true);
    // With the project in /old the name "a.dat" becomes "/old/a.dat", and so still means the same
    // file once the project is saved in /new.
    qor::full_path(*record_);
    record_->file = path;
    record_->dir = file_dir(path);
    write_kel_data(record_->file);
    exchange_active_page(false);
}

void dlgKelDataSheet::on_exit() {
    user_close();
}

void dlgKelDataSheet::on_check_file_names() {
    if (!record_)
        return;
    // The check covers the names as the active page shows them now, saved or not.
    exchange_active_page(true);
    const qor::kelData& k = *record_;
    bool all = true;
    // Every name is tried, so that each absent file gets its log entry. Names
    // the record holds relative are taken in the project's folder.
    auto check = [&](const std::string& name) {
        // An empty name counts as not set and passes.
        if (!name.empty() && !file_exists(kel_detail::stored_name(name, k.file)))
            all = false;
    };
    // The flat file is kept with the camera's features and not with its list of files, hence the
    // second argument.
    auto check_camera = [&](const qor::cameraFiles& f, const qor::cameraFeatures& camera) {
        for (const std::string* name :
             {&f.camera_file, &f.wind_off_dark_file, &f.wind_on_dark_file, &f.wind_off_file,
              &f.wind_on_file, &f.wind_off_mark_file, &f.wind_on_mark_file})
            check(*name);
        check(camera.flat_file);
    };
    check(k.file);
    check_camera(k.refe_files, get_refe_cam());
    check_camera(k.sens_files, get_sens_cam());
    check(k.paint_file);
    check_camera(k.T_files, get_T_cam());
    check(k.T_paint_file);
    for (const std::string* name :
         {&k.mesh_file, &k.mesh_mark_file, &k.image_mark_file, &k.field_3d_file,
          &k.Irefe_Isens_file, &k.Pressure_file, &k.P_Pstat_file, &k.Cp_file,
          &k.Irefe_Isens_mark_file, &k.Pressure_mark_file, &k.P_Pstat_mark_file, &k.Cp_mark_file})
        check(*name);
    // Only full success is announced here. Since empty names pass, a project without any file
    // names gets this message too.
    if (all)
        qor::message("All Files are OK", false);
}
