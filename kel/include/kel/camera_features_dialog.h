#pragma once

// "Camera Features" (dialog 613): a camera model edited in place, read from
// or written to a camera file on request.
#include "api/camera_features.h"
#include "kel/export.h"
#include "ui/dialog.h"

#include <string>

class KEL_API dlgCameraFeatures : public ui::dialog {
public:
    // The camera file name is the caller's own string; it names the file the
    // model comes from and is shown relative to the project file.
    dlgCameraFeatures(qor::cameraFeatures& camera, std::string& camera_file,
                      const std::string& project_file, bool read_only,
                      ui::window* parent = nullptr);

    // Every camera dialog opened from now on disables "&Write...".
    static void read_only();

    // To the model: the exchange (numbers straight into the model), then the
    // texts whatever the exchange gave. False when a control failed its check.
    bool update_data(bool to_model);
    void do_data_exchange(ui::data_exchange& dx) override;
    bool on_init_dialog() override;
    void on_ok() override;
    // Puts back the file name, identifier, name, unit and flat-field file; the
    // numbers keep what Read... or Write... left.
    void on_cancel() override;
    void on_read();
    void on_write();

private:
    // The folder the flat-field file is named in: the camera file's.
    std::string flat_base() const;

    qor::cameraFeatures* camera_;
    std::string* camera_file_;
    const std::string* project_file_;
    bool view_only_;
    std::string this_file_text_, id_text_, name_text_, unit_text_, flat_text_;
    std::string camera_file_copy_, id_copy_, name_copy_, unit_copy_, flat_copy_;
};
