#pragma once

#include "daxo/export.h"

namespace qor {

// The XML parser library is started once per process when libDaxo loads;
// modules parse without starting it. True once started.
DAXO_API bool xml_platform_ready();

} // namespace qor
