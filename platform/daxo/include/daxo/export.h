#pragma once

#include "api/visibility.h"

// Services of libDaxo, one per process, reached by every module.
#define DAXO_API QOR_VISIBLE
