#pragma once

// "Image": picks one image of the images list for the operations that work on
// two images. After OK the picked image is the list's current one.
#include "api/combo_box_name.h"
#include "ui/dialog.h"

#include <string>

namespace qor {
class image;
class imagesList;
} // namespace qor

class dlgViewImage : public ui::dialog {
  public:
    explicit dlgViewImage(qor::imagesList *list, ui::window *parent = nullptr);

    // The label of an image: its data's name, "  -  ", then the file name and
    // extension of its file description's path, joined by ".".
    static std::string label_of(const qor::image &im);

    // One entry per image in list order, the current image's selected; a label
    // met before (case aside) gets " (2)", " (3)" ... so that each image has
    // its own entry. False, with an empty box, for an empty list.
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    // Closes with OK, then makes the image of the selected entry current.
    void on_ok() override;

  private:
    qor::imagesList *images; // not owned
    ComboBoxName names;
};
