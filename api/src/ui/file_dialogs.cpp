/*
 * Builds file dialogs for opening and saving, shows them and hands back the chosen paths. A
 * file_dialog holds a mode, option flags and parallel lists of descriptions and extensions;
 * request turns these into a ui::file_dialog, which run or run_one shows. The choose_ functions
 * either fill such an object from the formats the image and field libraries report, or build the
 * ui::file_dialog directly. Each dialog is shown through show, which calls the observer first. The
 * caller's path or list is written only after OK, so a cancel leaves it as it was.
 */
#include "api/file_dialogs.h"
#include "api/generic_error.h"
#include "api/path_utils.h"
#include "api/string_utils.h"
#include "daxo/format_managers.h"

namespace {

// One for the whole process: setting another replaces it, and an empty function turns it off.
std::function<void(const ui::file_dialog&)> observer;

// The default is looked up when a dialog object is made, so a later set_owner_window does not
// reach objects that already exist.
ui::window* owner_or_default(ui::window* owner) { return owner ? owner : owner_window(); }

// Shows the dialog; on OK the chosen paths come back.
bool show(ui::file_dialog& d) {
    if (observer)
        observer(d);
    return d.do_modal() == ui::IDOK;
}

void split_pairs(const std::vector<std::string>& flat, std::vector<std::string>& descriptions,
                 std::vector<std::string>& extensions) {
    // Testing i + 1 drops an unpaired last entry and, unlike size() - 1, cannot wrap on an empty
    // list. {"PNG", "png", "TIFF", "tif"} splits into {"PNG", "TIFF"} and {"png", "tif"}.
    for (size_t i = 0; i + 1 < flat.size(); i += 2) {
        descriptions.push_back(flat[i]);
        extensions.push_back(flat[i + 1]);
    }
}

std::vector<plg3dFormatInfo> field_formats() {
    std::vector<plg3dFormatInfo> formats;
    qor::get_3dio()->get_formats(formats);
    return formats;
}

} // namespace

void set_owner_window(ui::window* owner) { qor::set_default_owner(owner); }

// The cast is unchecked: whatever is set as default owner must really be a ui::window.
ui::window* owner_window() { return static_cast<ui::window*>(qor::default_owner()); }

void set_file_dialog_observer(std::function<void(const ui::file_dialog&)> f) { observer = std::move(f); }

// Label and pattern pairs are separated by bars and closed by one more bar. PNG and TIFF with the
// combined entry give "Available Files (*.png;*.tif)|*.png;*.tif|PNG Files (*.png)|*.png|TIFF
// Files (*.tif)|*.tif||". file_dialog::request counts these entries, so their order matters to it.
std::string file_filter_text(const std::vector<std::string>& descriptions,
                             const std::vector<std::string>& extensions, bool all_types_entry) {
    std::string text;
    // For a single extension the combined entry would only repeat it. request tests the same
    // condition, and the two must stay in step.
    if (all_types_entry && extensions.size() > 1) {
        std::string patterns;
        for (size_t i = 0; i < extensions.size(); ++i)
            patterns += (i ? ";*." : "*.") + extensions[i];
        text += "Available Files (" + patterns + ")|" + patterns + "|";
    }
    for (size_t i = 0; i < extensions.size(); ++i) {
        const std::string& d = i < descriptions.size() ? descriptions[i] : extensions[i];
        text += d + " Files (*." + extensions[i] + ")|*." + extensions[i] + "|";
    }
    return text + "|";
}

// One text in the buffer is a full path; several are a folder followed by names in it. The texts
// "/data", "a.txt" and "b.txt", each ended by a null, give /data/a.txt and /data/b.txt. Results
// are appended to paths.
void split_multiselect(const std::string& buffer, std::vector<std::string>& paths) {
    std::vector<std::string> texts;
    size_t start = 0;
    while (start < buffer.size()) {
        size_t end = buffer.find('\0', start);
        if (end == std::string::npos)
            end = buffer.size();
        // An empty text, that is two nulls in a row, ends the list; the rest of the buffer is not
        // read.
        if (end == start)
            break;
        texts.push_back(buffer.substr(start, end - start));
        start = end + 1;
    }
    if (texts.empty())
        return;
    if (texts.size() == 1) {
        paths.push_back(texts[0]);
        return;
    }
    std::string folder = texts[0];
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    for (size_t i = 1; i < texts.size(); ++i)
        paths.push_back(folder + texts[i]);
}

// Modes 0, 1 and 5 save, 2 to 4 open existing files and allow several. Another value keeps an open
// dialog with the two basic flags.
file_dialog::file_dialog(int mode_, ui::window* owner_)
    : mode(mode_), open(true), options(ui::OFN_EXPLORER | ui::OFN_ENABLESIZING),
      owner(owner_or_default(owner_)) {
    switch (mode) {
    case 0:
        title = "Save As";
        options |= ui::OFN_OVERWRITEPROMPT | ui::OFN_NOREADONLYRETURN;
        open = false;
        break;
    case 1:
        title = "New";
        options |= ui::OFN_OVERWRITEPROMPT | ui::OFN_NOREADONLYRETURN;
        open = false;
        break;
    case 2:
        title = "Open";
        options |= ui::OFN_FILEMUSTEXIST | ui::OFN_ALLOWMULTISELECT;
        break;
    case 3:
        title = "Append";
        // Appending writes into the chosen files, so read-only ones are refused here, unlike in
        // Open.
        options |= ui::OFN_FILEMUSTEXIST | ui::OFN_ALLOWMULTISELECT | ui::OFN_NOREADONLYRETURN;
        break;
    case 4:
        title = "Import";
        options |= ui::OFN_FILEMUSTEXIST | ui::OFN_ALLOWMULTISELECT;
        break;
    case 5:
        title = "Export";
        options |= ui::OFN_OVERWRITEPROMPT;
        open = false;
        break;
    default:
        break;
    }
}

file_dialog::file_dialog(int mode_, const std::vector<std::string>& descriptions_,
                         const std::vector<std::string>& extensions_, ui::window* owner_)
    : file_dialog(mode_, owner_) {
    descriptions = descriptions_;
    extensions = extensions_;
}

void file_dialog::clear_types() {
    extensions.clear();
    descriptions.clear();
}

// Adding to both lists together keeps the pairs aligned. The extension goes without a dot, since
// the filter text adds "*." itself.
void file_dialog::add_type(const std::string& description, const std::string& extension) {
    descriptions.push_back(description);
    extensions.push_back(extension);
}

ui::file_dialog file_dialog::request(const std::string& given_name) const {
    bool all_types = mode != 0 && mode != 5 && extensions.size() > 1;
    // The "*" for an empty name also makes reading name[0] valid. A name that starts with '*' is
    // kept whole as a pattern; any other is cut to its file name.
    std::string name = given_name.empty() ? std::string("*") : given_name;
    if (name[0] != '*')
        name = file_name(name);
    std::string ext = file_ext(given_name);
    int index = 0;
    std::string wanted = to_lower(ext);
    // Filter entries count from 1, and the combined entry shifts the types by one: with {"png",
    // "tif"} and the extension TIF the index is 2 in mode 0 and 3 in mode 2. If an extension is
    // listed twice, the last match wins.
    for (size_t i = 0; i < extensions.size(); ++i)
        if (!wanted.empty() && to_lower(extensions[i]) == wanted)
            index = int(i) + 1 + (all_types ? 1 : 0);
    ui::file_dialog d(open, ext, name, options,
                      file_filter_text(descriptions, extensions, all_types), owner);
    d.filter_index = index > 0 ? index : 1;
    d.title = title;
    return d;
}

bool file_dialog::run(std::vector<std::string>& paths, const std::string& given_name) {
    ui::file_dialog d = request(given_name);
    if (!show(d))
        return false;
    paths = d.paths;
    return true;
}

bool file_dialog::run_one(std::string& path) {
    // Set even if the dialog is then cancelled. Once filled, the folder is kept for later calls on
    // this object, whatever folder their path names.
    if (initial_folder.empty())
        initial_folder = file_dir(path);
    ui::file_dialog d = request(path);
    d.initial_dir = initial_folder;
    if (!show(d))
        return false;
    path = d.path_name();
    return true;
}

bool choose_file(bool open, const std::string& description, const std::string& extension,
                 std::string& path, const std::string& title, ui::window* owner) {
    unsigned options = open ? ui::OFN_PATHMUSTEXIST | ui::OFN_FILEMUSTEXIST
                            : ui::OFN_PATHMUSTEXIST | ui::OFN_OVERWRITEPROMPT |
                                  ui::OFN_NOREADONLYRETURN;
    std::string filter = description + " Files (*." + extension + ")|*." + extension + "||";
    ui::file_dialog d(open, extension, path, options, filter, owner_or_default(owner));
    d.title = title;
    if (!show(d))
        return false;
    path = d.path_name();
    return true;
}

// Unlike request, this offers the combined entry when saving too, and it does not choose a filter
// index from the path.
bool choose_file_of_types(bool open, const std::vector<std::string>& descriptions,
                          const std::vector<std::string>& extensions, std::string& path,
                          const std::string& title, ui::window* owner) {
    unsigned options = open ? ui::OFN_PATHMUSTEXIST | ui::OFN_FILEMUSTEXIST
                            : ui::OFN_PATHMUSTEXIST | ui::OFN_OVERWRITEPROMPT |
                                  ui::OFN_NOREADONLYRETURN;
    // An existing folder becomes the starting place with no name filled in; any other path is
    // proposed as the file name.
    bool folder = !path.empty() && is_directory(path);
    ui::file_dialog d(open, folder ? std::string() : file_ext(path), folder ? std::string() : path,
                      options, file_filter_text(descriptions, extensions, true),
                      owner_or_default(owner));
    if (folder)
        d.initial_dir = path;
    d.title = title;
    if (!show(d))
        return false;
    path = d.path_name();
    return true;
}

// Saving lists the formats that can be written, modes 2 to 4 those that can be read. Any other
// mode, 1 included, raises FileError before a dialog is made.
bool choose_image_files(int mode, std::vector<std::string>& paths, const std::string& given_name,
                        ui::window* owner) {
    std::vector<std::string> formats;
    if (mode == 0 || mode == 5)
        formats = qor::get_2dio()->getSupportedExtensionsWrite();
    else if (mode >= 2 && mode <= 4)
        formats = qor::get_2dio()->getSupportedExtensionsRead();
    else
        qor::raise<qor::FileError>("dlgFile", 450);
    file_dialog d(mode, owner);
    for (size_t i = 0; i + 1 < formats.size(); i += 2)
        d.add_type(formats[i], formats[i + 1]);
    return d.run(paths, given_name);
}

bool choose_image_file(bool open, std::string& path, ui::window* owner) {
    std::vector<std::string> descriptions, extensions;
    split_pairs(open ? qor::get_2dio()->getSupportedExtensionsRead()
                     : qor::get_2dio()->getSupportedExtensionsWrite(),
                descriptions, extensions);
    return choose_file_of_types(open, descriptions, extensions, path, "", owner);
}

bool choose_field_files(int mode, std::vector<std::string>& paths, const std::string& given_name,
                        bool with_values) {
    file_dialog d(mode);
    for (const auto& f : field_formats())
        if (f.can_read && (f.values || !with_values))
            d.add_type(f.description, f.extension);
    return d.run(paths, given_name);
}

// A format is dropped only when it lacks something the data needs. For purely structured data its
// unstructured flag makes no difference; mixed data needs both flags.
bool choose_field_file_to_write(int mode, bool has_structured, bool has_unstructured,
                                std::vector<std::string>& paths, const std::string& given_name,
                                bool with_values) {
    file_dialog d(mode);
    for (const auto& f : field_formats())
        if (f.can_write && (f.values || !with_values) && (f.structured || !has_structured) &&
            (f.unstructured || !has_unstructured))
            d.add_type(f.description, f.extension);
    return d.run(paths, given_name);
}

bool choose_field_file_to_write(int mode, const qor::FieldMaster<qor::xyzVec<double>>& master,
                                std::vector<std::string>& paths, const std::string& given_name,
                                bool with_values) {
    bool has_structured = false, has_unstructured = false;
    for (int b = 0; b < master.blocks_number(); ++b) {
        // Each block must have its topology set before this call, since the pointer is used at
        // once.
        qor::TopologyBase* t = master.topology(b);
        has_structured = has_structured || t->as_struct();
        has_unstructured = has_unstructured || t->as_unstruct();
    }
    return choose_field_file_to_write(mode, has_structured, has_unstructured, paths, given_name,
                                      with_values);
}
