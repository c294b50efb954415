/*
 * Keeps a stored name in step with an edit control of its owner window.
 */
#include "api/edit_name.h"

#include "api/edit_line.h"
#include "daxo/messages.h"

std::string EditName::read() {
    const ui::control* box = owner ? owner->item(id) : nullptr;
    // Without a control the stored name stays as it was.
    if (box)
        set_name(edit_line_text(*box, 0));
    return name();
}

void EditName::show(const std::string& text) {
    set_name(text);
    if (owner)
        owner->set_item_text(id, text);
}

std::string EditName::leave(bool insist) {
    read();
    // This only tells the user; the empty name is still returned.
    if (insist && name().empty())
        qor::message("Insert name, please", false);
    return name();
}
