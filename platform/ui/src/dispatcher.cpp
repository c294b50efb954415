#include "ui/dispatcher.h"
#include "ui/common_dialogs.h"

#include "api/generic_error.h"
#include "api/log.h"

#include <exception>

namespace ui {

std::string error_text(const qor::GenericError &e) {
    return std::string(e.what ? e.what : "") + " in " + (e.file ? e.file : "") + ", line " +
           std::to_string(e.line);
}

namespace {
void report(const std::string &text) {
    get_log().set_level(1).write(text);
    try {
        message_box(text, MB_OK | MB_ICONERROR);
    } catch (...) {
        get_log().set_level(1).write("The error could not be shown");
    }
}
} // namespace

bool dispatch(const std::function<void()> &handler) noexcept {
    if (!handler)
        return true;
    try {
        handler();
        return true;
    } catch (const qor::GenericError &e) {
        report(error_text(e));
    } catch (const std::exception &e) {
        report(e.what());
    } catch (...) {
        report("Unknown error");
    }
    return false;
}

} // namespace ui
