// Loads libkel.so (argv[2]) at run time and reports what it did with the
// process's "Plugins" slot. argv[1]: "fresh" (nothing published before) or
// "adopt" (this program publishes a manager first).
#include "api/shared_ptr.h"
#include "daxo/plugins.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

bool name_exists() {
    std::string name = "/" + std::to_string(getpid()) + "_Plugins";
    int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    bool adopt = std::strcmp(argv[1], "adopt") == 0;
    // A killed process of an earlier run may have left its slot under our pid.
    shm_unlink(("/" + std::to_string(getpid()) + "_Plugins").c_str());
    std::unique_ptr<qor::shared_ptr<qor::plugin_manager>> mine;
    qor::plugin_manager* published = nullptr;
    if (adopt) {
        mine = std::make_unique<qor::shared_ptr<qor::plugin_manager>>("Plugins", true);
        published = mine->get();
    }
    std::printf("before: name %d\n", name_exists());

    void* kel = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!kel) {
        std::printf("dlopen: %s\n", dlerror());
        return 1;
    }
    std::printf("loaded: name %d", name_exists());
    if (adopt) {
        bool same = mine->view[0] == static_cast<void*>(mine->object) && mine->get() == published;
        std::printf(" same %d count %d", same, mine->object->count);
    } else {
        // A look at what the library published; let go before it unloads.
        qor::shared_ptr<qor::plugin_manager> peek("Plugins", false);
        std::printf(" adopted %d manager %d count %d", !peek.first, peek.get() != nullptr,
                    peek.object ? peek.object->count : 0);
    }
    std::printf("\n");

    dlclose(kel);
    std::printf("unloaded: name %d", name_exists());
    if (adopt)
        std::printf(" count %d", mine->object->count);
    std::printf("\n");
    return 0;
}
