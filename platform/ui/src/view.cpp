/*
 * Ties a view to its frame and its document, and takes it out of both again when it is destroyed.
 * Creation sets the links first, then runs on_create, and registers the view with document,
 * backend and frame only if that succeeded. Commands try the view's own handlers before the
 * document's. Painting prepares the dc and then draws, while updates merely invalidate.
 */
#include "ui/view.h"
#include "ui/application.h"
#include "ui/dispatcher.h"
#include "ui/document.h"
#include "ui/frame.h"

#include "api/log.h"
#include "backend.h"

namespace ui {

view::view() {
    on_command(ID_FILE_PRINT, [this] { on_file_print(); });
    on_command(ID_FILE_PRINT_DIRECT, [this] { on_file_print_direct(); });
    on_command(ID_FILE_PRINT_PREVIEW, [this] { on_file_print_preview(); });
}

view::~view() {
    if (document_)
        document_->remove_view(this);
    // The frame would otherwise keep a pointer to a destroyed view.
    if (frame_ && frame_->active_view_ == this)
        frame_->active_view_ = nullptr;
    if (created())
        if (auto *b = detail::current_if_started())
            b->close_window(*this);
}

bool view::create(frame_window &frame, document *doc) {
    if (created())
        return false;
    frame_ = &frame;
    document_ = doc;
    set_owner(&frame);
    set_rect_quiet({}); // the frame's layout gives the size (and on_size)
    // Set before on_create, so that code there finds the view created; taken back if on_create
    // returns -1 or the dispatch fails.
    mark_created(true);
    int result = 0;
    if (!dispatch([&] {
            prepare_handler();
            result = on_create();
        }) ||
        result == -1) {
        get_log().set_level(2).write("View creation stopped");
        mark_created(false);
        return false;
    }
    if (doc)
        doc->add_view(this);
    detail::current().open_view(*this);
    frame.set_active_view(this);
    invalidate(true);
    return true;
}

int view::on_create() {
    return 0;
}

void view::on_initial_update() {
    on_update(nullptr, 0, nullptr);
}

void view::on_update(view *, long, void *) {
    invalidate(true);
}

void view::on_draw(dc &) {}

void view::on_paint(dc &d) {
    on_prepare_dc(d, nullptr);
    on_draw(d);
}

void view::on_activate_view(bool, view *, view *) {}

bool view::on_cmd_msg(int id, int code, cmd_ui *ui, handler_info *info) {
    if (window::on_cmd_msg(id, code, ui, info))
        return true;
    return document_ && document_->on_cmd_msg(id, code, ui, info);
}

void view::place(const rect &screen) {
    // An unchanged rectangle does nothing, which spares needless size handling.
    if (screen != window_rect()) {
        user_moved(screen);
        if (auto *b = detail::current_if_started(); b && created())
            b->window_changed(*this);
    }
}

} // namespace ui
