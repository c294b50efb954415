#pragma once

// What the 2DARE and 3ZARI managers share: the numbering of the records of
// newly loaded modules, the record marked active while its action runs, and the
// help collection of the records' help files.
#include "daxo/plugins.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace daxo {

// Enters the records of the modules of the kind loaded since `seen`, each under
// first + count; modules stay loaded and new ones come last, so earlier
// identifiers keep.
template <class Info, class Record>
void take_new_records(const std::string& kind, std::vector<Record> Info::*records, size_t& seen,
                      int first, int& count, std::map<int, Record>& commands) {
    const std::vector<qor::plugin_module>& modules = qor::plugin_table(kind);
    for (; seen < modules.size(); ++seen) {
        const auto* info = static_cast<const Info*>(modules[seen].info);
        if (!info)
            continue;
        for (const Record& record : info->*records)
            commands.emplace(first + count++, record);
    }
}

// Marks the record active for its scope; the previous one comes back on every
// way out, so a throwing action leaves no record active.
template <class Record>
class active_record {
public:
    active_record(const Record*& slot, const Record& record) : slot_(slot), saved_(slot) {
        slot_ = &record;
    }
    ~active_record() { slot_ = saved_; }
    active_record(const active_record&) = delete;
    active_record& operator=(const active_record&) = delete;

private:
    const Record*& slot_;
    const Record* saved_;
};

// The help collection: a small HTML page listing each help file once (in the
// order given), linked to its first page in the program folder's "help" folder.
// A bare file name is taken in the program folder; a file that cannot be
// written is logged.
void write_help_collection(const std::string& file_name, const std::vector<std::string>& help_files);

// The help files of the records, in identifier order, each once.
template <class Record>
std::vector<std::string> help_files_of(const std::map<int, Record>& commands) {
    std::vector<std::string> files;
    for (const auto& [id, record] : commands)
        if (!record.help_file.empty() &&
            std::find(files.begin(), files.end(), record.help_file) == files.end())
            files.push_back(record.help_file);
    return files;
}

} // namespace daxo
