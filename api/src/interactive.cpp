// The flag lives in its own file: a module holds a handle on it only when it uses it.
#include "api/shared_ptr.h"

namespace qor {

namespace {
shared_ptr<bool> interactive("interactive", true);
}

bool is_interactive() { return *interactive.get(); }

void set_interactive(bool value) { *interactive.get() = value; }

} // namespace qor
