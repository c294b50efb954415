#include "pictra/show_message.h"

#include "daxo/messages.h"

#include <string>

void show_message(const qor::GenericError& e) {
    qor::message(std::string(e.what ? e.what : "") + " in " + (e.file ? e.file : "") + ", line " +
                     std::to_string(e.line),
                 false);
}
