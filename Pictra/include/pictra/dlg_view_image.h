#pragma once

// "Image": the active image chosen from the images list by name.
#include "api/dlg_images_list.h"

#include "ui/dialog.h"

class dlgViewImage : public ui::dialog {
public:
    dlgViewImage(qor::imagesList* list, ui::window* parent = nullptr);

    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange& dx) override;
    // Closes with OK, then makes the chosen image the list's current one.
    void on_ok() override;

    dlgImagesList combo;
    qor::imagesList* images; // not owned
};
