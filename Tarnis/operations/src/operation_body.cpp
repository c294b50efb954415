// The common shape of an operation body.
#include "tarnis/operations/operation_body.h"

#include "daxo/messages.h"
#include "tarnis/operations/operation_frame.h"

namespace tarnis {

operation_body::operation_body(qor::imagesList& list) : list_(list), image_(list.current()) {}

// The snapshot is taken before the change is recorded, so callers run this before they alter any
// pixels.
void operation_body::record_change() {
    save_undo_snapshot(list_);
    list_.record_change_of(image_, true, "");
}

void operation_body::record_change(deferred_snapshot& snapshot) {
    snapshot.commit();
    list_.record_change_of(image_, true, "");
}

void operation_body::message(const std::string& text) {
    // wait_ may be unset, so it is tested first; a set one is ended before the message appears.
    if (wait_)
        wait_->end();
    qor::message(text, false);
}

} // namespace tarnis
