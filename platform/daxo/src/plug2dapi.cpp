/*
 * Looks up image operations by command identifier and runs their actions or draw functions.
 * get_2dare refreshes the one manager before returning it, so the command map is brought up to
 * date at that point. An unknown identifier raises a FileError, while a record without the wanted
 * function does nothing.
 */
#include "daxo/plug2dapi.h"
#include "command_table.h"

#include "api/generic_error.h"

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
    // Lives across the action call and is destroyed even when the action throws, which ties
    // active_ to this one run.
    daxo::active_record<plg2dapiFormatInfo> running(active_, record);
    record.action(list);
}

void Plug2DAPI::draw(imagesList& list, int id) {
    const plg2dapiFormatInfo& record = getInfo(id);
    if (record.draw)
        record.draw(list);
}

void Plug2DAPI::refresh() {
    daxo::take_new_records("2dare", &plg2dapi_plug_info::formats, modules_seen_, first_command,
                           count, commands);
}

Plug2DAPI* get_2dare() {
    static Plug2DAPI* manager = new Plug2DAPI; // records may be read while modules unload
    manager->refresh();
    return manager;
}

void make2dapi_col(const Plug2DAPI& manager, const std::string& file_name) {
    daxo::write_help_collection(file_name, daxo::help_files_of(manager.commands));
}

} // namespace qor
