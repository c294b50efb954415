#pragma once

// The texts of the expression engine's error codes: 0 success, 1 to 37 syntax,
// negative codes domain failures found while computing.
#include <string>

// Writes the message of a non-zero code into `text`; code 0 leaves it.
void expression_error_text(int code, std::string &text);
