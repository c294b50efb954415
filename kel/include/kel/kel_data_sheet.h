#pragma once

// The modeless property sheet over the project ("Project Features"): six pages
// and a menu bar that starts, opens, saves and checks projects; read-only, its
// menu holds only Exit. One sheet exists in the process (kel_data_sheet); the
// project API shows it through kel_property_sheet.
#include "kel/export.h"
#include "kel/project_record.h"
#include "kel/snap_property_sheet.h"

#include <array>

class KEL_API dlgKelDataSheet : public CSnapPropertySheet {
public:
    dlgKelDataSheet();
    ~dlgKelDataSheet() override;

    // Builds and shows the sheet over the record at the start page (-1: the
    // first); with single_page that page alone. True when the sheet shows the
    // record after the call; a record shown already is left as it is.
    bool show(qor::kelData& record, int start_page, bool single_page, bool read_only);
    // The active page's exchange in the given direction; false when it failed.
    bool exchange_active_page(bool to_record);

    bool on_init_dialog() override;
    // Clears the record's active flag and discards the pages with the window.
    bool destroy_window() override;

    void on_new();
    void on_open();
    void on_save();
    void on_save_as();
    void on_exit();
    void on_check_file_names();

    // The page objects in page order (null while the sheet is closed).
    ui::property_page* page(int index) const;
    qor::kelData* record() const { return record_; }
    bool is_read_only() const { return read_only_; }

private:
    void discard_pages();

    std::array<ui::property_page*, 6> pages_{};
    qor::kelData* record_ = nullptr;
    bool read_only_ = false;
};

// The one sheet of the process, made at the first call.
KEL_API dlgKelDataSheet& kel_data_sheet();
