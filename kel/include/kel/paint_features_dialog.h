#pragma once

// "Paint Features" (dialog 601): a paint calibration edited in place, read
// from or written to a paint file ("*.clb") on request.
#include "kel/export.h"
#include "kel/project_record.h"
#include "ui/dialog.h"

#include <string>

class KEL_API dlgPaintFeatures : public ui::dialog {
public:
    dlgPaintFeatures(qor::paintFeatures& paint, std::string& paint_file,
                     const std::string& project_file, bool read_only, ui::window* parent = nullptr);

    // To the record: the exchange (numbers straight into the record), then the
    // two units. False when a control failed its check.
    bool update_data(bool to_record);
    void do_data_exchange(ui::data_exchange& dx) override;
    bool on_init_dialog() override;
    void on_ok() override;
    // Puts back the whole record and the file name.
    void on_cancel() override;
    void on_read();
    void on_write();

private:
    qor::paintFeatures* paint_;
    std::string* paint_file_;
    const std::string* project_file_;
    bool view_only_;
    std::string this_file_text_, p_unit_text_, t_unit_text_;
    qor::paintFeatures paint_copy_;
    std::string paint_file_copy_;
};
