/*
 * Supplies the parts from which a module builds its field operation table: constant predicates,
 * separators that carry just a group, and a function that fills a whole block.
 */
#include "daxo/plg3dapi_plug_info.h"

bool always(qor::field_data<double>&) { return true; }

bool never(qor::field_data<double>&) { return false; }

bool yes() { return true; }

bool no() { return false; }

plg3dapiFormatInfo separator_3d(std::string group) {
    plg3dapiFormatInfo record;
    record.group = std::move(group);
    return record;
}

// The block stays the caller's and the returned pointer refers to it, so it must outlive the
// readers of the table.
plg3dapi_plug_info* build_3dapi_block(plg3dapi_plug_info& block, const std::string& plugin,
                                      const std::string& separator_group,
                                      const std::vector<plg3dapiFormatInfo>& operations) {
    block.name = "3ZARI Plugin " + plugin;
    // clear() keeps the storage, so a second call never moves the records.
    block.records.clear();
    if (!separator_group.empty())
        block.records.push_back(separator_3d(separator_group));
    block.records.insert(block.records.end(), operations.begin(), operations.end());
    block.reserved = 0;
    return &block;
}
