#pragma once

#include "daxo/export.h"

#include <string>
#include <vector>

namespace qor {

// One loaded plug-in module: file name, handle, and what its export returned.
struct plugin_module {
    std::string file; // absolute path
    void* handle;
    void* info;
};

// Loads every module of the folder (null: the program folder, the one holding
// libDaxo.so) whose name matches the pattern without regard to case, in
// byte-wise sorted name order, and calls its export once. A module that fails
// to load or lacks its export is logged and skipped; none loads twice.
DAXO_API void register_plugins(const char* pattern, const char* folder = nullptr);

// Calls a module's export, found as a symbol, and answers its record.
using plugin_entry_call = void* (*)(void* symbol);

// The caller of exports that return Record*: the call goes through the
// function's true type, never through a stand-in pointer type.
template <class Record> void* call_plugin_entry(void* symbol) {
    return reinterpret_cast<Record* (*)()>(symbol)();
}

// The export looked up for modules with this extension (no dot, any case), and
// how it is called. The four kinds of the suite are known; tests add their own.
DAXO_API void register_plugin_kind(const std::string& extension, const std::string& export_name,
                                   plugin_entry_call call);

// The modules of one kind, in load order.
DAXO_API const std::vector<plugin_module>& plugin_table(const std::string& extension);

// The folder holding libDaxo.so, ending with '/'.
DAXO_API std::string program_folder();

// The object of the project library's "Plugins" slot; it holds nothing.
class DAXO_API plugin_manager {
public:
    plugin_manager();
    ~plugin_manager();
};

} // namespace qor
