// A module with its own copy of the window-side core: sets or reads the owner of
// file dialogs.
#include "api/file_dialogs.h"
#include "module_records.h"

namespace {
owner_record record{set_owner_window, owner_window};
} // namespace

extern "C" __attribute__((visibility("default"))) owner_record* GetInfoTest() { return &record; }
