#include "cadro/io_imp.h"
#include "imp_internal.h"

#include "api/generic_error.h"
#include "api/path_utils.h"
#include "frame2d/safe_write.h"

// The array folder lies beside the ROI file and its href is taken from there,
// so an ROI file reads back wherever the process stands.

void write_roi_file(const qor::arrayStore<bool, 2>& mask, const std::string& path) {
    safe_write save;
    std::string header = to_backslashes(path);
    std::string folder = imp_io::write_roi_header(save, header, mask.size[0], mask.size[1]);
    write_mask_data(save, folder + "/ROI", mask);
    save.commit(imp_io::source, 329);
}

void read_roi_file(qor::arrayStore<bool, 2>& mask, const std::string& path) {
    if (!file_exists(path))
        return;
    std::string header = to_backslashes(path);
    imp_io::roi_header roi = imp_io::read_roi_header(header);
    imp_io::check_size(roi.width, roi.height);
    if (!mask.empty() && (mask.size[0] != roi.width || mask.size[1] != roi.height))
        qor::raise<qor::FileError>(imp_io::source, 311);
    std::string array = imp_io::resolve_href(drive_and_dir(header), roi.href, 311);
    if (!array.empty())
        check_mask_data(array, roi.width, roi.height);
    else if (mask.empty())
        check_unfilled(path, std::uint64_t(roi.width) * std::uint64_t(roi.height));
    if (mask.empty()) {
        mask.resize(roi.width, roi.height);
        mask.fill(true); // defined even when no array follows, as a fresh image's ROI
    }
    if (!array.empty())
        read_mask_data(array, mask, roi.width, roi.height);
}
