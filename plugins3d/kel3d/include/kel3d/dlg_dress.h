#pragma once

// "Initialize Dress Options": the image to dress with, the two options kept
// under "Dress", and the reference camera's features.
#include "api/dlg_images_list.h"
#include "kel3d/dress.h"
#include "ui/dialog.h"

namespace kel3d {

class dlgDress : public ui::dialog {
  public:
    static constexpr int IDD = 2002;
    static constexpr int IDC_IMAGES = 1259;
    static constexpr int IDC_CHECK_NORMALS = 1260;
    static constexpr int IDC_LOAD_VIEWING = 1261;
    static constexpr int IDC_CAMERA = 1262;

    explicit dlgDress(dress_options &options);

    int load_viewing = 0;
    int check_normals = 0;
    dlgImagesList images_combo;

    void do_data_exchange(ui::data_exchange &dx) override;
    bool on_init_dialog() override;
    void on_ok() override;
    void on_cancel() override;
    void on_camera();

  private:
    dress_options *options_;
};

} // namespace kel3d
