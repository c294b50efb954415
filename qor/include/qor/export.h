#pragma once

#include "api/visibility.h"

// The processing library's API, reached by the programs that link it.
#define QORLIB_API QOR_VISIBLE
