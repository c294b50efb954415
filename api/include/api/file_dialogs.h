#pragma once

// Open and Save As dialogs over the formats the image and field format plug-ins
// offer at run time, or over types the caller names. Part of the window-side
// core (link api_ui).
#include "api/field_master.h"
#include "ui/common_dialogs.h"

#include <functional>
#include <string>
#include <vector>

// The window owning every file dialog given no owner; one per process.
void set_owner_window(ui::window* owner);
ui::window* owner_window();

// One Open or Save As dialog. Modes: 0 "Save As", 1 "New", 2 "Open", 3 "Append",
// 4 "Import", 5 "Export"; 2 to 4 allow several files.
class file_dialog {
public:
    file_dialog(int mode, ui::window* owner = nullptr);
    file_dialog(int mode, const std::vector<std::string>& descriptions,
                const std::vector<std::string>& extensions, ui::window* owner = nullptr);
    file_dialog(const file_dialog&) = delete;
    file_dialog& operator=(const file_dialog&) = delete;

    void clear_types();
    void add_type(const std::string& description, const std::string& extension);

    // True when the user chose: the full paths replace the vector's content.
    // False (cancelled): the vector is untouched.
    bool run(std::vector<std::string>& paths, const std::string& given_name);
    // One path in and out; opens in the path's folder.
    bool run_one(std::string& path);
    void set_initial_dir(const std::string& folder) { initial_folder = folder; }
    const std::string& initial_dir() const { return initial_folder; }

    // The system dialog as run would show it for this name.
    ui::file_dialog request(const std::string& given_name) const;

    int mode;
    std::vector<std::string> extensions;
    std::vector<std::string> descriptions;
    std::string title;
    std::string initial_folder;
    bool open;
    unsigned options;
    ui::window* owner;
};

// The filter text: "Available Files (*.a;*.b)|*.a;*.b|" first when asked and there
// is more than one type, then "<description> Files (*.<ext>)|*.<ext>|" per type,
// then a final "|".
std::string file_filter_text(const std::vector<std::string>& descriptions,
                             const std::vector<std::string>& extensions, bool all_types_entry);

// A multiple selection as the system returns it: the folder, then NUL-ended names,
// ended by an empty text. Appends "<folder>/<name>" per name, or the first text
// alone when no name follows.
void split_multiselect(const std::string& buffer, std::vector<std::string>& paths);

bool choose_file(bool open, const std::string& description, const std::string& extension,
                 std::string& path, const std::string& title = "", ui::window* owner = nullptr);
bool choose_file_of_types(bool open, const std::vector<std::string>& descriptions,
                          const std::vector<std::string>& extensions, std::string& path,
                          const std::string& title = "", ui::window* owner = nullptr);
// Throws qor::FileError for a mode without an image list (1, or unknown).
bool choose_image_files(int mode, std::vector<std::string>& paths, const std::string& given_name,
                        ui::window* owner = nullptr);
bool choose_image_file(bool open, std::string& path, ui::window* owner = nullptr);
bool choose_field_files(int mode, std::vector<std::string>& paths, const std::string& given_name,
                        bool with_values);
// Writable formats that hold the block kinds present (and values when asked).
bool choose_field_file_to_write(int mode, bool has_structured, bool has_unstructured,
                                std::vector<std::string>& paths, const std::string& given_name,
                                bool with_values);
// The same for the kinds of the master's blocks; a block without topology lets
// its StateError through.
bool choose_field_file_to_write(int mode, const qor::FieldMaster<qor::xyzVec<double>>& master,
                                std::vector<std::string>& paths, const std::string& given_name,
                                bool with_values);

// Sees every system dialog these functions are about to show (tests).
void set_file_dialog_observer(std::function<void(const ui::file_dialog&)> observer);
