// A module with its own copy of the core that reads and sets the shared flag.
#include "api/shared_ptr.h"
#include "module_records.h"

namespace {
interactive_record record{qor::is_interactive, qor::set_interactive};
} // namespace

extern "C" __attribute__((visibility("default"))) interactive_record* GetInfoTest() { return &record; }
