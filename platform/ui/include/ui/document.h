#pragma once

#include "ui/command.h"
#include "ui/export.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class view;
class frame_window;
class doc_template;

// A document: modified flag, path and title, views, and the file commands' hooks.
class UI_API document : public cmd_target {
  public:
    document();
    ~document() override;

    bool is_modified() const { return modified_; }
    void set_modified_flag(bool modified = true) { modified_ = modified; }

    // The full path; the title becomes its file name. The recent-file list takes
    // the path unless add_to_recent is false.
    const std::string &get_path_name() const { return path_; }
    virtual void set_path_name(const std::string &path, bool add_to_recent = true);
    const std::string &get_title() const { return title_; }
    virtual void set_title(const std::string &title);
    doc_template *get_doc_template() const { return template_; }

    // Hooks; each returns false on failure. New: contents deleted, path cleared,
    // not modified. Open: the file must be readable ("Failed to open document."
    // otherwise). Save: the flag is cleared.
    virtual bool on_new_document();
    virtual bool on_open_document(const std::string &path);
    virtual bool on_save_document(const std::string &path);
    virtual void on_close_document();
    virtual void delete_contents();

    // A modified document asks "Save changes to <name>?" (Yes, No, Cancel): Yes
    // saves, No goes on, Cancel and a failed save answer false.
    virtual bool save_modified();
    // Save: asks a name when the path is empty, missing or read-only.
    bool do_file_save();
    // Saves to the path, or asks a name first when it is empty; the path becomes
    // the document's when replace is true.
    bool do_save(const std::string &path, bool replace = true);

    // Views.
    void add_view(view *v);
    void remove_view(view *v);
    const std::vector<view *> &views() const { return views_; }
    view *get_first_view() const { return views_.empty() ? nullptr : views_.front(); }
    // Every view but the sender takes on_update.
    void update_all_views(view *sender, long hint = 0, void *extra = nullptr);

    // The standard commands' default handlers (Close, Save, Save As).
    void on_file_close();
    void on_file_save();
    void on_file_save_as();

  private:
    friend class doc_template;
    bool modified_ = false;
    std::string path_;
    std::string title_;
    std::vector<view *> views_;
    doc_template *template_ = nullptr;
};

// The single-document template: resource id, the seven-part document string
// ("title\ndocument name\nnew name\nfilter name\n.ext\ntype id\ntype name") and the
// factories of document, frame and view. It owns the three objects.
class UI_API doc_template {
  public:
    enum doc_string_index {
        window_title,
        doc_name,
        file_new_name,
        filter_name,
        filter_ext,
        reg_file_type_id,
        reg_file_type_name
    };
    using doc_factory = std::function<std::unique_ptr<document>()>;
    using frame_factory = std::function<std::unique_ptr<frame_window>()>;
    using view_factory = std::function<std::unique_ptr<view>()>;

    doc_template(int resource_id, std::string doc_string, doc_factory d, frame_factory f,
                 view_factory v);
    ~doc_template();
    doc_template(const doc_template &) = delete;
    doc_template &operator=(const doc_template &) = delete;

    int resource_id() const { return resource_id_; }
    std::string get_doc_string(doc_string_index index) const;
    // "Filter name|*.ext||" for the file dialogs; empty without a filter.
    std::string filter() const;
    // "Untitled" unless the string names new documents otherwise.
    std::string untitled_name() const;

    // Empty path: a new document; else the file. The first call makes the
    // document, the frame (the main window) and the view; later calls ask to save
    // changes first. Null when that, the creation or the hook failed.
    document *open_document_file(const std::string &path);

    document *get_document() const { return doc_.get(); }
    frame_window *get_frame() const { return frame_.get(); }
    view *get_view() const { return view_.get(); }

  private:
    void drop_objects();
    int resource_id_;
    std::string doc_string_;
    doc_factory make_doc_;
    frame_factory make_frame_;
    view_factory make_view_;
    std::unique_ptr<document> doc_;
    std::unique_ptr<frame_window> frame_;
    std::unique_ptr<view> view_;
};

} // namespace ui
