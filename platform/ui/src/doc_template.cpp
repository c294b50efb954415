#include "ui/cursor.h"
#include "ui/dispatcher.h"
#include "ui/document.h"
#include "ui/frame.h"
#include "ui/view.h"

#include "api/log.h"

namespace ui {

doc_template::doc_template(int resource_id, std::string doc_string, doc_factory d, frame_factory f,
                           view_factory v)
    : resource_id_(resource_id), doc_string_(std::move(doc_string)), make_doc_(std::move(d)),
      make_frame_(std::move(f)), make_view_(std::move(v)) {}

doc_template::~doc_template() {
    drop_objects();
}

void doc_template::drop_objects() {
    // The view goes first (it leaves its document and frame), the frame last.
    view_.reset();
    doc_.reset();
    if (frame_ && main_window() == frame_.get())
        set_main_window(nullptr);
    frame_.reset();
}

std::string doc_template::get_doc_string(doc_string_index index) const {
    size_t start = 0;
    for (int i = 0; i < int(index); ++i) {
        size_t nl = doc_string_.find('\n', start);
        if (nl == std::string::npos)
            return {};
        start = nl + 1;
    }
    size_t end = doc_string_.find('\n', start);
    return doc_string_.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string doc_template::filter() const {
    std::string name = get_doc_string(filter_name), ext = get_doc_string(filter_ext);
    if (name.empty() || ext.empty())
        return {};
    return name + "|*" + ext + "||";
}

std::string doc_template::untitled_name() const {
    std::string name = get_doc_string(doc_name);
    return name.empty() ? std::string("Untitled") : name;
}

document *doc_template::open_document_file(const std::string &path) {
    bool made = false;
    if (!doc_) {
        made = true;
        doc_ = make_doc_ ? make_doc_() : std::make_unique<document>();
        doc_->template_ = this;
        frame_ = make_frame_ ? make_frame_() : std::make_unique<frame_window>(resource_id_);
        std::string title = get_doc_string(window_title);
        if (!title.empty())
            frame_->app_title_ = title;
        if (!main_window())
            set_main_window(frame_.get());
        view_ = make_view_ ? make_view_() : std::make_unique<view>();
        if (!frame_->load_frame() || !view_->create(*frame_, doc_.get())) {
            if (frame_->created())
                frame_->destroy_window();
            drop_objects();
            return nullptr;
        }
    } else {
        bool go = false;
        dispatch([&] { go = doc_->save_modified(); });
        if (!go)
            return nullptr;
    }
    bool ok = false;
    if (path.empty()) {
        doc_->set_title(untitled_name());
        dispatch([&] { ok = doc_->on_new_document(); });
    } else {
        wait_cursor wait;
        dispatch([&] { ok = doc_->on_open_document(path); });
    }
    if (!ok) {
        get_log()
            .set_level(3)
            .write(path.empty() ? "New document failed" : "Open failed: ")
            .write(path);
        if (made) {
            frame_->destroy_window();
            drop_objects();
        }
        return nullptr;
    }
    if (!path.empty())
        doc_->set_path_name(path, true);
    if (made) {
        dispatch([&] { view_->on_initial_update(); });
        frame_->show_window(true);
    } else {
        doc_->update_all_views(nullptr);
    }
    frame_->on_update_frame_title();
    return doc_.get();
}

} // namespace ui
