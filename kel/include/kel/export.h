#pragma once

#include "api/visibility.h"

// The project library's API, reached by the programs and plug-ins that link it.
#define KEL_API QOR_VISIBLE
