/*
 * Keeps one open document's path, title, modified flag and list of views in step with the windows
 * that show it. Closing and saving go through the commands bound in the constructor: a close asks
 * save_modified first, and a save runs through do_file_save and do_save to on_save_document. A
 * cancelled or failed save stops the close. Loops that may shrink the view list walk a copy of it.
 */
#include "ui/document.h"
#include "ui/application.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"
#include "ui/dispatcher.h"
#include "ui/frame.h"
#include "ui/view.h"

#include "api/log.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace ui {

namespace fs = std::filesystem;

document::document() {
    on_command(ID_FILE_CLOSE, [this] { on_file_close(); });
    on_command(ID_FILE_SAVE, [this] { on_file_save(); });
    on_command(ID_FILE_SAVE_AS, [this] { on_file_save_as(); });
}

document::~document() {
    // A view can outlive its document, so its back pointer is cleared here rather than left
    // dangling.
    for (view *v : views_)
        v->document_ = nullptr;
}

void document::set_path_name(const std::string &path, bool add_to_recent) {
    std::error_code ec;
    // The path is made absolute and folded without resolving links. With /w as the current folder,
    // "a/../b.txt" becomes "/w/b.txt" and the title "b.txt". An empty path stays empty and clears
    // the title.
    fs::path full = path.empty() ? fs::path() : fs::absolute(path, ec).lexically_normal();
    path_ = full.string();
    set_title(full.filename().string());
    if (add_to_recent && !path_.empty())
        if (application *a = app())
            a->add_to_recent_file_list(path_);
}

void document::set_title(const std::string &title) {
    title_ = title;
    for (view *v : views_)
        if (frame_window *f = v->get_parent_frame())
            f->on_update_frame_title();
}

bool document::on_new_document() {
    delete_contents();
    path_.clear();
    modified_ = false;
    return true;
}

bool document::on_open_document(const std::string &path) {
    if (access(path.c_str(), R_OK) != 0) {
        message_box("Failed to open document.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    delete_contents();
    modified_ = false;
    return true;
}

bool document::on_save_document(const std::string &) {
    modified_ = false;
    return true;
}

void document::on_close_document() {
    delete_contents();
    // The copy keeps the loop valid if destroying a frame takes views out of views_.
    for (view *v : std::vector<view *>(views_))
        if (frame_window *f = v->get_parent_frame(); f && f->created())
            f->destroy_window();
}

void document::delete_contents() {}

// Returns whether the caller may go on. Yes hands back the result of the save, so backing out of
// the Save As dialog also stops the caller; No goes on with the changes unsaved.
bool document::save_modified() {
    if (!modified_)
        return true;
    std::string name = path_.empty() ? title_ : path_;
    if (name.empty())
        name = template_ ? template_->untitled_name() : "Untitled";
    switch (message_box("Save changes to " + name + "?", MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return false;
    case IDYES:
        return do_file_save();
    default:
        return true;
    }
}

bool document::do_file_save() {
    std::error_code ec;
    // A path that is gone or not writable is treated like no path. The empty string passed on
    // makes do_save ask for a name.
    bool ask = path_.empty() || !fs::exists(path_, ec) || access(path_.c_str(), W_OK) != 0;
    return do_save(ask ? std::string() : path_, true);
}

bool document::do_save(const std::string &path, bool replace) {
    std::string target = path;
    if (target.empty()) {
        std::string filter = template_ ? template_->filter() : std::string();
        std::string ext = template_ ? template_->get_doc_string(doc_template::filter_ext) : "";
        std::string initial = path_.empty() ? title_ : path_;
        // The template's extension keeps its dot here, so "Plan" with ".txt" is offered as
        // "Plan.txt". The dialog gets it without the dot.
        if (path_.empty() && !ext.empty() && initial.find('.') == std::string::npos)
            initial += ext;
        file_dialog fd(false, ext.empty() ? std::string() : ext.substr(ext[0] == '.' ? 1 : 0),
                       initial, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, main_window());
        fd.title = "Save As";
        if (fd.do_modal() != IDOK)
            return false;
        target = fd.path_name();
    }
    wait_cursor wait;
    bool ok = false;
    // The result comes back through a captured reference, so the handler must have run when
    // dispatch returns. If it ends without giving a result, ok stays false and the save counts as
    // failed.
    dispatch([&] { ok = on_save_document(target); });
    if (!ok) {
        get_log().set_level(2).write("Save failed: ").write(target);
        return false;
    }
    // Without replace the file is written but the document keeps its old path and title.
    if (replace)
        set_path_name(target, true);
    return true;
}

void document::add_view(view *v) {
    // Null and repeated views are ignored, so a view gets one update per change.
    if (v && std::find(views_.begin(), views_.end(), v) == views_.end()) {
        views_.push_back(v);
        v->document_ = this;
    }
}

void document::remove_view(view *v) {
    views_.erase(std::remove(views_.begin(), views_.end(), v), views_.end());
}

void document::update_all_views(view *sender, long hint, void *extra) {
    // A view's update handler may add or remove views, which would break a loop over views_
    // itself.
    for (view *v : std::vector<view *>(views_))
        if (v != sender)
            dispatch([&] { v->on_update(sender, hint, extra); });
}

void document::on_file_close() {
    if (!save_modified())
        return;
    on_close_document();
}

void document::on_file_save() {
    do_file_save();
}

void document::on_file_save_as() {
    do_save({}, true);
}

} // namespace ui
