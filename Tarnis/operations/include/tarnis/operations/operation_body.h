#pragma once

// What the operation bodies share: a snapshot taken where the body must take it
// but made the undo step only when the body goes on to change something, and the
// body's common shape (current image, snapshot and change record, the algorithm
// under the wait cursor, messages with the wait cursor ended first).
#include "api/image.h"
#include "api/images_list.h"
#include "ui/cursor.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnis {

// Copies of every image of the list and its current index, taken at
// construction. commit makes them the list's undo snapshot; dropped without a
// commit (a cancel, a refusal), the previous snapshot stays.
class deferred_snapshot {
public:
    explicit deferred_snapshot(qor::imagesList& list);
    deferred_snapshot(const deferred_snapshot&) = delete;
    deferred_snapshot& operator=(const deferred_snapshot&) = delete;

    // Replaces the list's snapshot; calls after the first do nothing.
    void commit();
    bool committed() const { return committed_; }

private:
    qor::imagesList& list_;
    std::vector<std::unique_ptr<qor::image>> images_;
    int index_;
    bool committed_ = false;
};

// One run of an operation body on the list's current image.
class operation_body {
public:
    explicit operation_body(qor::imagesList& list);
    operation_body(const operation_body&) = delete;
    operation_body& operator=(const operation_body&) = delete;

    qor::imagesList& list() const { return list_; }
    // The image current when the body started; null when there was none.
    qor::image* image() const { return image_; }

    // The undo snapshot, then the change record of the body's image.
    void record_change();
    // The same with a snapshot taken earlier by the body.
    void record_change(deferred_snapshot& snapshot);

    // Runs the algorithm under the wait cursor, ended on every way out.
    template <class F> void run(F&& algorithm) {
        wait_.emplace();
        end_wait guard{wait_};
        std::forward<F>(algorithm)();
    }

    // Tells the user (qor::message); the wait cursor, when on, ends first.
    void message(const std::string& text);

private:
    struct end_wait {
        std::optional<ui::wait_cursor>& wait;
        ~end_wait() { wait.reset(); }
    };

    qor::imagesList& list_;
    qor::image* image_;
    std::optional<ui::wait_cursor> wait_;
};

} // namespace tarnis
