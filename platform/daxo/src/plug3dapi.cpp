/*
 * Looks up field operations by command identifier and runs their actions on the field data.
 * get_3zari refreshes the one manager before returning it, so callers should fetch it there rather
 * than keep it from before a plug-in scan.
 */
#include "daxo/plug3dapi.h"
#include "command_table.h"

#include "api/generic_error.h"

namespace qor {

const plg3dapiFormatInfo& Plug3DAPI::getInfo(int id) const {
    auto it = commands.find(id);
    if (it == commands.end())
        raise<FileError>("Plug3DAPI", 14);
    return it->second;
}

void Plug3DAPI::api_fun(field_data<double>& data, int id) {
    const plg3dapiFormatInfo& record = getInfo(id);
    // A separator has no action, so running one returns here before active_ is touched.
    if (!record.action)
        return;
    daxo::active_record<plg3dapiFormatInfo> running(active_, record);
    record.action(data);
}

void Plug3DAPI::refresh() {
    daxo::take_new_records("3zari", &plg3dapi_plug_info::records, modules_seen_, first_command,
                           count, commands);
}

Plug3DAPI* get_3zari() {
    static Plug3DAPI* manager = new Plug3DAPI; // records may be read while modules unload
    manager->refresh();
    return manager;
}

void make3dapi_col(const Plug3DAPI& manager, const std::string& file_name) {
    daxo::write_help_collection(file_name, daxo::help_files_of(manager.commands));
}

} // namespace qor
