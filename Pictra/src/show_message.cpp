#include "pictra/show_message.h"

#include "daxo/messages.h"

#include <string>

// An error, not a notice: a script step that meets one fails.
void show_message(const qor::GenericError& e) {
    qor::message_error(std::string(e.what ? e.what : "") + " in " + (e.file ? e.file : "") +
                       ", line " + std::to_string(e.line));
}
