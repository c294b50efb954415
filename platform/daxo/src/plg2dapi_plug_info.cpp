/*
 * Supplies the stock predicates, an action that does nothing and a group-only separator for image
 * operation tables.
 */
#include "daxo/plg2dapi_plug_info.h"

bool always(const qor::imagesList&) { return true; }

bool never(const qor::imagesList&) { return false; }

void simulate(qor::imagesList&) {}

plg2dapiFormatInfo separator_2d(std::string group) {
    plg2dapiFormatInfo record;
    record.group = std::move(group);
    return record;
}
