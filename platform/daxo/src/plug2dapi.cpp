#include "daxo/plug2dapi.h"
#include "daxo/plugins.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "api/replacement_file.h"
#include "api/xml_escape.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

namespace {

// "dir/filters.chm" -> "filters".
std::string stem_of(const std::string& file) {
    std::string name = file.substr(file.find_last_of("/\\") + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

namespace qor {

const plg2dapiFormatInfo& Plug2DAPI::getInfo(int id) const {
    auto it = commands.find(id);
    if (it == commands.end())
        raise<FileError>("Plug2DAPI", 57);
    return it->second;
}

void Plug2DAPI::api_fun(imagesList& list, int id) {
    const plg2dapiFormatInfo& record = getInfo(id);
    if (!record.action)
        return;
    // Restored on every way out, so a throwing action leaves no record active.
    struct restore {
        const plg2dapiFormatInfo*& slot;
        const plg2dapiFormatInfo* saved;
        ~restore() { slot = saved; }
    } keep{active_, active_};
    active_ = &record;
    record.action(list);
}

void Plug2DAPI::draw(imagesList& list, int id) {
    const plg2dapiFormatInfo& record = getInfo(id);
    if (record.draw)
        record.draw(list);
}

void Plug2DAPI::refresh() {
    const std::vector<plugin_module>& modules = plugin_table("2dare");
    // Modules stay loaded and new ones come last, so earlier identifiers keep.
    for (; modules_seen_ < modules.size(); ++modules_seen_) {
        const auto* info = static_cast<const plg2dapi_plug_info*>(modules[modules_seen_].info);
        if (!info)
            continue;
        for (const plg2dapiFormatInfo& record : info->formats)
            commands.emplace(first_command + count++, record);
    }
}

Plug2DAPI* get_2dare() {
    static Plug2DAPI* manager = new Plug2DAPI; // records may be read while modules unload
    manager->refresh();
    return manager;
}

void make2dapi_col(const Plug2DAPI& manager, const std::string& file_name) {
    const std::string path =
        file_name.find('/') == std::string::npos ? program_folder() + file_name : file_name;
    std::vector<std::string> files;
    std::set<std::string> seen;
    for (const auto& [id, record] : manager.commands)
        if (!record.help_file.empty() && seen.insert(record.help_file).second)
            files.push_back(record.help_file);

    const std::string title = xml_escaped(stem_of(path));
    std::string page = "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>" + title +
                       "</title></head>\n<body>\n<h1>" + title + "</h1>\n<ul>\n";
    for (const std::string& file : files)
        page += "<li><a href=\"help/" + xml_escaped(stem_of(file)) + "/default.html\">" +
                xml_escaped(file) + "</a></li>\n";
    page += "</ul>\n</body>\n</html>\n";

    // Several programs of one folder may start together: the file is replaced whole.
    errno = 0;
    if (!replace_file_contents(path, page)) {
        int error = errno;
        get_log()
            .set_level(2)
            .write("Help collection ")
            .write(path)
            .write(" not written: ")
            .write(std::strerror(error ? error : EIO));
    }
}

} // namespace qor
