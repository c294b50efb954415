#include "daxo/format_managers.h"

#include <mutex>

namespace {

struct installed {
    std::mutex guard;
    std::vector<std::string> read2d, write2d;
    std::vector<plg3dFormatInfo> formats3d;
    void* owner = nullptr;
};

installed& state() {
    static installed* s = new installed; // lives for the process
    return *s;
}

} // namespace

namespace qor {

std::vector<std::string> Plug2DIO::getSupportedExtensionsRead() const {
    std::lock_guard<std::mutex> lock(state().guard);
    return state().read2d;
}

std::vector<std::string> Plug2DIO::getSupportedExtensionsWrite() const {
    std::lock_guard<std::mutex> lock(state().guard);
    return state().write2d;
}

void Plug3DIO::get_formats(std::vector<plg3dFormatInfo>& formats) const {
    std::lock_guard<std::mutex> lock(state().guard);
    formats = state().formats3d;
}

bool Plug3DIO::reading_is_supported() const {
    std::vector<plg3dFormatInfo> formats;
    get_formats(formats);
    for (const auto& f : formats)
        if (f.can_read)
            return true;
    return false;
}

bool Plug3DIO::writing_is_supported() const {
    std::vector<plg3dFormatInfo> formats;
    get_formats(formats);
    for (const auto& f : formats)
        if (f.can_write)
            return true;
    return false;
}

Plug2DIO* get_2dio() {
    static Plug2DIO manager;
    return &manager;
}

Plug3DIO* get_3dio() {
    static Plug3DIO manager;
    return &manager;
}

void install_2dio_formats(const std::vector<std::string>& read, const std::vector<std::string>& write) {
    std::lock_guard<std::mutex> lock(state().guard);
    state().read2d = read;
    state().write2d = write;
}

void install_3dio_formats(const std::vector<plg3dFormatInfo>& formats) {
    std::lock_guard<std::mutex> lock(state().guard);
    state().formats3d = formats;
}

void set_default_owner(void* window) {
    std::lock_guard<std::mutex> lock(state().guard);
    state().owner = window;
}

void* default_owner() {
    std::lock_guard<std::mutex> lock(state().guard);
    return state().owner;
}

} // namespace qor
