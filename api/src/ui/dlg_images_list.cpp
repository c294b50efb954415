/*
 * Fills a combo box with the listed images and maps the chosen text back to an image. entry_texts
 * and entry_positions run in parallel and must be filled and cleared together.
 */
#include "api/dlg_images_list.h"

#include "api/images_list.h"
#include "api/path_utils.h"

void dlgImagesList::clear() {
    ComboBoxName::clear();
    entry_texts.clear();
    entry_positions.clear();
}

bool dlgImagesList::set_list(qor::imagesList *list, bool with_file) {
    images = list;
    clear();
    if (!list || list->count() == 0)
        return false;
    std::string current;
    for (int i = 0; i < list->count(); ++i) {
        const qor::image *im = list->at(i);
        if (!im || !im->listed)
            continue;
        std::string text = im->data_store ? im->data_store->name : std::string();
        if (with_file)
            text += " - (" + file_name(im->name) + "." + file_ext(im->name) + ")";
        add(text);
        entry_texts.push_back(text);
        // Skipped images make entry and image numbers differ: if image 1 of 0 to 2 is unlisted,
        // the positions are 0 and 2.
        entry_positions.push_back(i);
        if (i == list->current_index())
            current = text;
    }
    ComboBoxName::fill();
    // Stays empty when the current image was skipped.
    set_name(current);
    select_current();
    return true;
}

int dlgImagesList::position_of(const std::string &text) const {
    // With equal texts the first entry wins.
    for (size_t i = 0; i < entry_texts.size(); ++i)
        if (entry_texts[i] == text)
            return entry_positions[i];
    return -1;
}

void dlgImagesList::select_chosen() {
    const int position = position_of(selected_text());
    if (position >= 0 && images)
        images->select(position);
}
