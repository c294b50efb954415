// The clipboard record's reader on any bytes, taken as the record itself and as
// the text in which a record travels between programs. A record it accepts
// must name a ".xyz" file right inside the transfer folder.
#include "orvex/clipboard_block.h"
#include "ui/clipboard.h"

#include <cstdlib>
#include <string>

namespace {

// The seeds name files of the transfer folder under this settings folder.
const std::string folder = "/home/user/.config/Varnok/transfer/";

void read(const std::uint8_t* data, std::size_t size) {
    std::string stamp, path, reason;
    if (!orvex::read_block(data, size, folder, stamp, path, reason))
        return;
    const std::string name = path.substr(folder.size());
    if (path.compare(0, folder.size(), folder) != 0 || name.size() < 5 ||
        name.find('/') != std::string::npos || name.substr(name.size() - 4) != ".xyz" ||
        stamp.size() >= orvex::block_path_offset)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read(data, size);
    std::vector<std::uint8_t> record;
    if (ui::decode_clipboard_record(std::string(reinterpret_cast<const char*>(data), size),
                                    "QOR_GEO_FORMAT", record))
        read(record.data(), record.size());
    return 0;
}
