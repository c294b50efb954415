/*
 * Matches a file's extension to a format record of the loaded plug-ins and lists what can be read
 * or written. The managers hold no records themselves: each query walks the plug-in table again,
 * so modules loaded later are found. Formats installed by the program live in one shared state
 * behind a mutex. Installed 3-D records take part in the lookup after those of the plug-ins, while
 * installed 2-D entries are only text added to the lists.
 */
#include "daxo/format_managers.h"
#include "daxo/plg3d_plug_info.h"
#include "daxo/plugins.h"
#include "api/string_utils.h"

#include <mutex>

namespace {

// The guard covers every other member; the functions below hold it only while they copy values in
// or out.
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

// The extension of a path as file names carry it: after the last dot, unless a
// folder separator follows that dot.
std::string extension_of(const std::string& path) {
    // Both separators count: "/data.v2/grid" has its last dot at 5 and its last separator at 8, so
    // it has no extension, while "a/Wing.GRD" gives "grd".
    auto dot = path.rfind('.');
    auto sep = path.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && sep > dot))
        return "";
    return ascii_lower(path.substr(dot + 1));
}

// A read or write function needs both its flag and its pointer; the reader and writer objects need
// only the pointer.
bool offers(const plg2dFormatInfo& f, qor::Plug2DIO::use what) {
    switch (what) {
    case qor::Plug2DIO::use::read: return f.can_read && f.read;
    case qor::Plug2DIO::use::write: return f.can_write && f.write;
    case qor::Plug2DIO::use::reader: return f.reader != nullptr;
    case qor::Plug2DIO::use::writer: return f.writer != nullptr;
    }
    return false;
}

// The result is flat, name then extension for each format, and the installed strings follow as
// they were given.
std::vector<std::string> listed(const qor::Plug2DIO& manager, bool reading) {
    std::vector<std::string> out;
    for (const plg2dPlugInfo* plugin : manager.plugins())
        for (const plg2dFormatInfo& f : plugin->formats)
            if (reading ? f.can_read : f.can_write) {
                out.push_back(f.name);
                out.push_back(f.extension);
            }
    std::lock_guard<std::mutex> lock(state().guard);
    const auto& extra = reading ? state().read2d : state().write2d;
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

} // namespace

namespace qor {

std::vector<std::string> Plug2DIO::getSupportedExtensionsRead() const {
    return listed(*this, true);
}

std::vector<std::string> Plug2DIO::getSupportedExtensionsWrite() const {
    return listed(*this, false);
}

std::vector<const plg2dPlugInfo*> Plug2DIO::plugins() const {
    std::vector<const plg2dPlugInfo*> out;
    for (const plugin_module& m : plugin_table("2dio"))
        if (m.info)
            out.push_back(static_cast<const plg2dPlugInfo*>(m.info));
    return out;
}

// The first match in load order wins. The pointer leads into the plug-in's own static record, so
// it holds only until that module's export rebuilds the record.
const plg2dFormatInfo* Plug2DIO::format_for(const std::string& path, use what) const {
    std::string ext = extension_of(path);
    if (ext.empty())
        return nullptr;
    for (const plg2dPlugInfo* plugin : plugins())
        for (const plg2dFormatInfo& f : plugin->formats)
            if (ascii_lower(f.extension) == ext && offers(f, what))
                return &f;
    return nullptr;
}

// Hands out copies, so callers can use the records without the lock. Installed formats go last,
// which lets a plug-in win when both have the same extension.
void Plug3DIO::get_formats(std::vector<plg3dFormatInfo>& formats) const {
    formats.clear();
    for (const plugin_module& m : plugin_table("3dio"))
        if (m.info) {
            const auto* plugin = static_cast<const plg3dPlugInfo*>(m.info);
            formats.insert(formats.end(), plugin->formats.begin(), plugin->formats.end());
        }
    std::lock_guard<std::mutex> lock(state().guard);
    formats.insert(formats.end(), state().formats3d.begin(), state().formats3d.end());
}

bool Plug3DIO::format_for(const std::string& path, bool writing, plg3dFormatInfo& format) const {
    std::string ext = extension_of(path);
    if (ext.empty())
        return false;
    std::vector<plg3dFormatInfo> formats;
    get_formats(formats);
    for (const plg3dFormatInfo& f : formats)
        if (ascii_lower(f.extension) == ext &&
            (writing ? f.can_write && f.write : f.can_read && f.read)) {
            // Copied out because the list is local to this call; without a match the caller's
            // record stays untouched.
            format = f;
            return true;
        }
    return false;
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

// Replaces the earlier lists rather than adding to them, so empty vectors remove the installed
// entries.
void install_2dio_formats(const std::vector<std::string>& read, const std::vector<std::string>& write) {
    std::lock_guard<std::mutex> lock(state().guard);
    state().read2d = read;
    state().write2d = write;
}

void install_3dio_formats(const std::vector<plg3dFormatInfo>& formats) {
    std::lock_guard<std::mutex> lock(state().guard);
    state().formats3d = formats;
}

// Only the pointer is kept, null until the first call; the window is neither used nor freed here.
void set_default_owner(void* window) {
    std::lock_guard<std::mutex> lock(state().guard);
    state().owner = window;
}

void* default_owner() {
    std::lock_guard<std::mutex> lock(state().guard);
    return state().owner;
}

} // namespace qor
