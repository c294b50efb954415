// Procedures whose bodies are not built yet: each tells the user that its item
// is not available yet and changes nothing. This file goes when they arrive.
#include "ruzure/procedures.h"

#include "api/log.h"
#include "daxo/messages.h"

#include <string>

namespace ruzure {

namespace {

void not_available(const std::string &item_text) {
    const std::string text = item_text + " is not available yet";
    get_log().set_level(3).write(text);
    qor::message(text, false);
}

} // namespace

void for_calibration(qor::imagesList &) {
    not_available("Calibration...");
}

void for_deformation(qor::imagesList &) {
    not_available("Calculation...");
}

} // namespace ruzure
