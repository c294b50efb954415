#pragma once

#include "ui/export.h"

#include <functional>
#include <string>

namespace qor {
class GenericError;
}

namespace ui {

// Runs one handler. A qor::GenericError is shown as "<what> in <file>, line <line>"
// and logged at level 1; a std::exception shows its text; any other exception a
// fixed text. The program goes on; false tells that the handler failed.
UI_API bool dispatch(const std::function<void()> &handler) noexcept;

// The text the dispatcher shows for an error.
UI_API std::string error_text(const qor::GenericError &e);

} // namespace ui
