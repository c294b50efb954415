#pragma once

// An error of the core shown to the user.
#include "api/generic_error.h"

// "<what> in <source file>, line <line>", with the error icon.
void show_message(const qor::GenericError& e);
