// The one-step undo: the snapshot of the whole images list and "UnDo".
#include "tarnis/operations/operation_body.h"
#include "tarnis/operations/operation_frame.h"

namespace tarnis {

deferred_snapshot::deferred_snapshot(qor::imagesList& list)
    : list_(list), index_(list.current_index()) {
    images_.reserve(std::size_t(list.count()));
    for (int k = 0; k < list.count(); ++k) {
        if (const qor::image* im = list.at(k)) {
            auto copy = std::make_unique<qor::image>();
            copy->assign(*im);
            images_.push_back(std::move(copy));
        }
    }
}

void deferred_snapshot::commit() {
    if (committed_)
        return;
    // Cannot fail: the previous snapshot goes only now, when the new one is whole.
    list_.snapshot = std::move(images_);
    list_.snapshot_index = index_;
    committed_ = true;
}

} // namespace tarnis

void save_undo_snapshot(qor::imagesList& list) {
    tarnis::deferred_snapshot(list).commit();
    list.select(list.snapshot_index);
}

void undo_last_operation(qor::imagesList& list) {
    // With nothing to undo the list would only be emptied.
    if (list.snapshot.empty())
        return;
    list.clear();
    // The snapshot's images go to the list as they are: they are copies that
    // nothing else holds, and the list computes their display range.
    for (auto& im : list.snapshot)
        if (im)
            list.add(im.release(), true);
    list.snapshot.clear();
    list.select(list.snapshot_index);
}
