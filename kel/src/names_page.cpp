/*
 * Runs a property page of file-name rows over strings that belong to the caller. A name is stored
 * as a full path in the record and shown relative to the project file; update_data converts
 * between the two. Showing the page loads the texts and hiding it stores them, so the record
 * follows page switches, and on_cancel puts back the names copied at initialisation.
 */
#include "kel/project_pages.h"
#include "project_names.h"

#include "api/file_dialogs.h"
#include "api/path_utils.h"
#include "kel/marker_file_dialogs.h"
#include "ui/data_exchange.h"

namespace kel_detail {

std::string shown_name(const std::string& name, const std::string& naming_file) {
    if (name.empty())
        return name;
    // The name may be kept relative or full, so it is made full before the relative form is worked
    // out.
    return relative_path(full_file_path(name, naming_file), naming_file);
}

std::string stored_name(const std::string& text, const std::string& naming_file) {
    return text.empty() ? text : full_file_path(text, naming_file);
}

std::string file_dialog_start(const std::string& file, const std::string& project_file,
                              const std::string& pattern) {
    // With no file yet, the dialog starts from a pattern in the project's directory, such as that
    // directory followed by *.clb.
    if (file.empty())
        return file_dir(project_file) + pattern;
    return stored_name(file, project_file);
}

names_page::names_page(const ui::dialog_template& t, std::vector<page_name> rows,
                       const std::string& project_file, bool read_only, bool main_owner)
    : property_page(t), rows_(std::move(rows)), project_file_(&project_file), read_only_(read_only),
      main_owner_(main_owner) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        texts_.push_back(*rows_[i].name);
        // Captures the index, not the row; texts_[i] and rows_[i] must stay in step.
        on(ui::event::clicked, rows_[i].browse, [this, i] { browse(i); });
    }
}

void names_page::do_data_exchange(ui::data_exchange& dx) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        dx.text(rows_[i].edit, texts_[i]);
        dx.max_chars(texts_[i], 256);
    }
}

bool names_page::update_data(bool to_record) {
    if (to_record) {
        bool ok = dialog::update_data(true);
        for (std::size_t i = 0; i < rows_.size(); ++i)
            *rows_[i].name = stored_name(texts_[i], *project_file_);
        return ok;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i)
        texts_[i] = shown_name(*rows_[i].name, *project_file_);
    return dialog::update_data(false);
}

bool names_page::on_init_dialog() {
    property_page::on_init_dialog();
    // Cleared first so that a second initialisation leaves no old names in front, which on_cancel
    // would restore by index.
    copies_.clear();
    for (const page_name& r : rows_)
        copies_.push_back(*r.name);
    if (read_only_)
        for (const page_name& r : rows_) {
            enable_item(r.edit, false);
            enable_item(r.browse, false);
        }
    return true;
}

void names_page::on_show_window(bool shown) {
    property_page::on_show_window(shown);
    update_data(!shown);
}

void names_page::on_ok() {
    update_data(true);
    property_page::on_ok();
}

void names_page::on_cancel() {
    // copies_ is empty until the page is initialised, so cancelling a page that was never opened
    // changes no name here.
    for (std::size_t i = 0; i < copies_.size(); ++i)
        *rows_[i].name = copies_[i];
    property_page::on_cancel();
}

void names_page::browse(std::size_t i) {
    const page_name& r = rows_.at(i);
    std::string path = stored_name(*r.name, *project_file_);
    ui::window* owner = main_owner_ ? ui::main_window() : nullptr;
    bool chosen = false;
    switch (r.kind) {
    case chooser::image:
        chosen = choose_image_file(true, path, owner);
        break;
    case chooser::image_markers:
        chosen = choose_image_markers_file(true, path, owner);
        break;
    case chooser::geometry_markers:
        chosen = choose_geometry_markers_file(true, path, owner);
        break;
    case chooser::mesh:
    case chooser::field: {
        std::vector<std::string> paths;
        // Several files may be chosen; the name takes the first.
        chosen = choose_field_files(2, paths, path, r.kind == chooser::field) && !paths.empty();
        if (chosen)
            path = paths.front();
        break;
    }
    }
    if (!chosen)
        return;
    *r.name = path;
    // Reloads the texts from the record so that the chosen path appears in its relative form.
    update_data(false);
}

} // namespace kel_detail
