/*
 * Shows a message box through the current backend, choosing an icon and a title where the caller
 * gave none.
 */
#include "ui/common_dialogs.h"
#include "ui/framework.h"

#include "api/log.h"
#include "backend.h"
#include "events_internal.h"

namespace ui {

int message_box(const std::string &text, unsigned type, const std::string &caption, window *owner) {
    // A caller's icon is kept. Without one, MB_YESNO gets the question mark and MB_OK the
    // exclamation mark.
    if ((type & MB_ICONMASK) == 0) {
        unsigned buttons = type & MB_TYPEMASK;
        type |= (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? MB_ICONQUESTION
                                                                   : MB_ICONEXCLAMATION;
    }
    const std::string &title = caption.empty() ? app_name() : caption;
    detail::modal_scope modal;
    return detail::current().message_box(text, title, type, owner);
}

} // namespace ui
