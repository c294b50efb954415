#pragma once

#include "daxo/export.h"

#include <functional>
#include <string>

namespace qor {

enum class message_kind { notice, question, error };

// Shows a notice (ask false) or asks a Yes/No question (ask true: true for Yes).
DAXO_API bool message(const std::string& text, bool ask = false);
DAXO_API void message_error(const std::string& text);

// The window framework points this at its message box. Without a hook the text
// goes to stderr and the log, and a question is answered No.
using message_hook = std::function<bool(message_kind kind, const std::string& text)>;
DAXO_API void set_message_hook(message_hook hook);

// Inside its scope only the first notice or error is shown; the others are
// counted and become one log entry with the count and the last text when the
// scope ends. Questions pass.
class DAXO_API message_flood_guard {
public:
    message_flood_guard();
    ~message_flood_guard();
    message_flood_guard(const message_flood_guard&) = delete;
    message_flood_guard& operator=(const message_flood_guard&) = delete;
};

} // namespace qor
