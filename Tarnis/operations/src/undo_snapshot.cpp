// The one-step undo: the snapshot of the whole images list and "UnDo".
#include "tarnis/operations/operation_body.h"
#include "tarnis/operations/operation_frame.h"

#include "algorithms/core/row_workers.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

namespace tarnis {

deferred_snapshot::deferred_snapshot(qor::imagesList& list)
    : list_(list), index_(list.current_index()) {
    std::vector<const qor::image*> from;
    std::int64_t largest = 0;
    for (int k = 0; k < list.count(); ++k)
        if (const qor::image* im = list.at(k)) {
            from.push_back(im);
            images_.push_back(std::make_unique<qor::image>());
            largest = std::max(largest, std::int64_t(im->size()[0]) * im->size()[1]);
        }
    // The images are copied side by side: a copy is bound by memory and the
    // new pages it touches, which one thread cannot keep busy. A failure
    // (no memory) goes to the caller once all copies have stopped.
    std::vector<std::exception_ptr> failed(from.size());
    // A pixel's copy with its share of the new pages: some tens of operations.
    algo::detail::for_rows(
        int(from.size()), 16 * largest,
        [&](int, int k) {
            try {
                images_[std::size_t(k)]->assign(*from[std::size_t(k)]);
            } catch (...) {
                failed[std::size_t(k)] = std::current_exception();
            }
        },
        [](int) {});
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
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
