#pragma once

// The six pages of the project property sheet. Each page edits parts of the
// project record in place: file names are shown relative to the project file
// and stored as absolute paths; a page stores its controls into the record when
// it is hidden and loads them when it is shown; Cancel puts back what the page
// copied at its initialisation. Read-only pages disable every edit and browse
// button.
#include "kel/export.h"
#include "kel/project_record.h"
#include "ui/property_sheet.h"

#include <string>
#include <vector>

namespace kel_detail {

// How a browse button chooses its file.
enum class chooser { image, image_markers, geometry_markers, mesh, field };

// A file name of the record with its edit, browse button and dialog.
struct page_name {
    int edit;
    int browse;
    std::string* name;
    chooser kind;
};

// A page of file names: each shown relative to the project file, stored
// absolute, with a browse button beside it.
class KEL_API names_page : public ui::property_page {
public:
    // Browse dialogs are owned by the main window, or by the default owner.
    names_page(const ui::dialog_template& t, std::vector<page_name> rows,
               const std::string& project_file, bool read_only, bool main_owner);

    // To the record: the exchange, then every name whatever the exchange gave.
    // False when a control failed its check.
    bool update_data(bool to_record);
    void do_data_exchange(ui::data_exchange& dx) override;
    bool on_init_dialog() override;
    void on_show_window(bool shown) override;
    void on_ok() override;
    void on_cancel() override;
    // The file dialog of row i with its name as start; a chosen path goes
    // straight into the record and the page reloads every edit.
    void browse(std::size_t i);
    const std::vector<page_name>& rows() const { return rows_; }

protected:
    bool read_only() const { return read_only_; }

private:
    std::vector<page_name> rows_;
    std::vector<std::string> texts_;
    std::vector<std::string> copies_; // empty until the page is initialised
    const std::string* project_file_;
    bool read_only_;
    bool main_owner_;
};

} // namespace kel_detail

// Test and flow conditions (dialog 603).
class KEL_API dlgTestFeatures : public ui::property_page {
public:
    dlgTestFeatures(qor::flowFeatures& flow, qor::kelStr& record, bool read_only);

    // To the record: the exchange (numbers straight into the flow record), then
    // the identifiers and units whatever the exchange gave. False when a control
    // failed its check.
    bool update_data(bool to_record);
    void do_data_exchange(ui::data_exchange& dx) override;
    bool on_init_dialog() override;
    void on_show_window(bool shown) override;
    void on_ok() override;
    void on_cancel() override;

private:
    qor::flowFeatures* flow_;
    qor::kelStr* record_;
    bool read_only_;
    std::string file_text_, test_id_text_, model_id_text_, test_point_id_text_, p_unit_text_,
        t_unit_text_;
    // Taken when the page is initialised; a page never shown puts back nothing.
    bool copied_ = false;
    std::string file_copy_, test_id_copy_, model_id_copy_, test_point_id_copy_;
    qor::flowFeatures flow_copy_;
};

// The image and marker files of one camera, with its camera and paint dialogs
// (dialogs 609, 608, 610).
class KEL_API dlgKelFiles : public kel_detail::names_page {
public:
    dlgKelFiles(std::string& project_file, qor::cameraFiles& files, qor::cameraFeatures& camera,
                std::string& paint_file, qor::paintFeatures& paint, bool read_only, int dialog_id);

    bool on_init_dialog() override;
    void on_cancel() override;
    void on_camera();
    void on_paint();

private:
    std::string* project_file_;
    qor::cameraFiles* files_;
    qor::cameraFeatures* camera_;
    std::string* paint_file_;
    qor::paintFeatures* paint_;
    bool copied_ = false;
    qor::cameraFiles files_copy_;
};

class KEL_API dlgRefeFiles : public dlgKelFiles {
public:
    dlgRefeFiles(std::string& project_file, qor::cameraFiles& files, qor::cameraFeatures& camera,
                 std::string& paint_file, qor::paintFeatures& paint, bool read_only)
        : dlgKelFiles(project_file, files, camera, paint_file, paint, read_only, 609) {}
};

class KEL_API dlgPSensFiles : public dlgKelFiles {
public:
    dlgPSensFiles(std::string& project_file, qor::cameraFiles& files, qor::cameraFeatures& camera,
                  std::string& paint_file, qor::paintFeatures& paint, bool read_only)
        : dlgKelFiles(project_file, files, camera, paint_file, paint, read_only, 608) {}
};

class KEL_API dlgTSensFiles : public dlgKelFiles {
public:
    dlgTSensFiles(std::string& project_file, qor::cameraFiles& files, qor::cameraFeatures& camera,
                  std::string& paint_file, qor::paintFeatures& paint, bool read_only)
        : dlgKelFiles(project_file, files, camera, paint_file, paint, read_only, 610) {}
};

// The grid files (dialog 612).
class KEL_API dlg3D : public kel_detail::names_page {
public:
    dlg3D(qor::kelStr& record, bool read_only);
};

// The result images and their marker files (dialog 611).
class KEL_API dlgResultant : public kel_detail::names_page {
public:
    dlgResultant(qor::kelStr& record, bool read_only);
};
