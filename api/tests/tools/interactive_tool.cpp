// Prints the process's "interactive" flag: 1 or 0.
#include "api/shared_ptr.h"

#include <cstdio>

int main() {
    std::printf("%d\n", qor::is_interactive() ? 1 : 0);
    return 0;
}
