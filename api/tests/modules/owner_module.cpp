// A module with its own copy of the window-side core: sets or reads the owner of
// file dialogs.
#include "api/file_dialogs.h"

namespace {
struct owner_record {
    void (*set)(ui::window*);
    ui::window* (*get)();
} record{set_owner_window, owner_window};
} // namespace

extern "C" __attribute__((visibility("default"))) owner_record* GetInfoTest() { return &record; }
