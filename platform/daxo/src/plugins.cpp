/*
 * Finds plug-in modules in a folder, loads them and keeps what their entry functions return in one
 * table per kind. register_plugins lists and sorts the files; load_module picks the kind by file
 * extension, opens the library and calls the export which that kind names. Tables, kinds and the
 * paths already tried sit in one process-wide registry under a single lock. A new kind has to be
 * registered before the scan that meets its files, because a tried path is not loaded again.
 */
#include "daxo/plugins.h"
#include "daxo/plg2d_plug_info.h"
#include "daxo/plg2dapi_plug_info.h"
#include "daxo/plg3d_plug_info.h"
#include "daxo/plg3dapi_plug_info.h"
#include "api/log.h"
#include "api/string_utils.h"

#include <algorithm>
#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace {

struct plugin_kind {
    std::string export_name;
    qor::plugin_entry_call call;
};

struct registry {
    // Recursive because a module runs its own code while register_plugins holds the lock, and that
    // code may call back into these functions on the same thread.
    std::recursive_mutex guard;
    std::map<std::string, plugin_kind> exports{
        {"2dio", {"GetInfo2DIO", qor::call_plugin_entry<plg2dPlugInfo>}},
        {"3dio", {"GetInfo3DIO", qor::call_plugin_entry<plg3dPlugInfo>}},
        {"2dare", {"GetInfo2DAPI", qor::call_plugin_entry<plg2dapi_plug_info>}},
        {"3zari", {"GetInfo3DAPI", qor::call_plugin_entry<plg3dapi_plug_info>}}};
    std::map<std::string, std::vector<qor::plugin_module>> tables;
    std::set<std::string> loaded; // absolute paths already tried
};

registry& the_registry() {
    static registry* r = new registry; // plug-in handles stay for the process
    return *r;
}

// Takes the text after the last dot in lower case, so "grid.3DIO" gives "3dio"; a name without a
// dot gives an empty string.
std::string extension_of(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : ascii_lower(name.substr(dot + 1));
}

void load_module(registry& reg, const std::string& path, const std::string& name) {
    auto kind = reg.exports.find(extension_of(name));
    if (kind == reg.exports.end()) {
        get_log().set_level(1).write("Plug-in ").write(path).write(" has no known kind; skipped");
        return;
    }
    // RTLD_NOW resolves the module's functions here, so a missing one fails the load instead of a
    // later call; RTLD_LOCAL keeps the equally named exports of different modules apart.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        get_log().set_level(1).write("Plug-in ").write(path).write(" not loaded: ").write(why ? why : "");
        return;
    }
    dlerror();
    const plugin_kind& k = kind->second;
    void* symbol = dlsym(handle, k.export_name.c_str());
    if (!symbol) {
        get_log().set_level(1).write("Plug-in ").write(path).write(" has no ").write(k.export_name).write(
            "; skipped");
        dlclose(handle);
        return;
    }
    void* info = k.call(symbol);
    reg.tables[kind->first].push_back({path, handle, info});
}

} // namespace

namespace qor {

std::string program_folder() {
    Dl_info info;
    // The address of this very function makes dladdr name the binary that contains it, so a
    // library's own folder is found, not that of the program that loaded it.
    if (dladdr(reinterpret_cast<void*>(&program_folder), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved))
            path = resolved;
        size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            return path.substr(0, slash + 1);
    }
    return "/";
}

void register_plugin_kind(const std::string& extension, const std::string& export_name,
                          plugin_entry_call call) {
    registry& reg = the_registry();
    std::lock_guard<std::recursive_mutex> lock(reg.guard);
    reg.exports[ascii_lower(extension)] = {export_name, call};
}

// An extension not seen before gets an empty table. The map keeps the vector in place, but a later
// load can grow it, so hold no element pointers or iterators across register_plugins.
const std::vector<plugin_module>& plugin_table(const std::string& extension) {
    registry& reg = the_registry();
    std::lock_guard<std::recursive_mutex> lock(reg.guard);
    return reg.tables[ascii_lower(extension)];
}

void register_plugins(const char* pattern, const char* folder) {
    // Never the current folder: it may hold planted code.
    std::string dir = folder && *folder ? std::string(folder) : program_folder();
    if (dir.back() != '/')
        dir += '/';
    char resolved[PATH_MAX];
    // Resolving links gives a folder one spelling, so that the loaded set recognises a file
    // reached by another route.
    if (realpath(dir.c_str(), resolved)) {
        dir = resolved;
        if (dir.back() != '/')
            dir += '/';
    }
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (fnmatch(pattern ? pattern : "*", e->d_name, FNM_CASEFOLD) == 0)
                names.push_back(e->d_name);
        }
        closedir(d);
    } else {
        get_log().set_level(1).write("Plug-in folder ").write(dir).write(" cannot be read");
        return;
    }
    std::sort(names.begin(), names.end()); // byte-wise: stable command identifiers
    registry& reg = the_registry();
    std::lock_guard<std::recursive_mutex> lock(reg.guard);
    for (const std::string& name : names) {
        std::string path = dir + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Entered before loading, so a file that fails is not tried again and a call back during
        // the load skips it too.
        if (!reg.loaded.insert(path).second)
            continue;
        load_module(reg, path, name);
    }
}

plugin_manager::plugin_manager() {}
plugin_manager::~plugin_manager() {}

} // namespace qor
