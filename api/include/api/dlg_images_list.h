#pragma once

// The images of an images list by name in a combo box: the name of each image's
// data store, optionally with the file it came from, and for each entry the
// image's position in the list. Part of the window-side core (link api_ui).
#include "api/combo_box_name.h"

#include <string>
#include <vector>

namespace qor {
class imagesList;
} // namespace qor

class dlgImagesList : public ComboBoxName {
  public:
    // Every item out of the combo box, and the entries forgotten.
    void clear();
    // Lists the images whose list flag is set, in list order; names equal but for
    // case show once. The current image's entry is selected (the first when it is
    // not listed). False for an empty list, which leaves the box empty.
    bool set_list(qor::imagesList *list, bool with_file);
    // The list position of the first entry whose text equals this one exactly; -1.
    int position_of(const std::string &text) const;
    // The selected entry's image becomes the list's current one; nothing happens
    // when no entry carries the selected text.
    void select_chosen();

    qor::imagesList *images = nullptr; // not owned
    std::vector<std::string> entry_texts;
    std::vector<int> entry_positions;
};
