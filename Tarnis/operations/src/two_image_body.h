#pragma once

// The frame of the bodies that work on two images: A is the image current at
// the start, the snapshot is taken at once but becomes the undo step only when
// A changes, the user picks B (which the chooser makes current), and A is
// current again at every end.
#include "tarnis/dialogs/image_chooser.h"
#include "tarnis/operations/operation_body.h"

#include "api/image.h"
#include "api/images_list.h"
#include "ui/types.h"

#include <optional>

namespace tarnis {

class two_image_body {
  public:
    explicit two_image_body(qor::imagesList &list) : body_(list) {
        if (body_.image())
            snapshot_.emplace(list);
    }
    two_image_body(const two_image_body &) = delete;
    two_image_body &operator=(const two_image_body &) = delete;
    ~two_image_body() {
        if (body_.image())
            body_.list().select(body_.list().position_of(body_.image()));
    }

    operation_body &body() { return body_; }
    // A; null when the list had no current image.
    qor::image *first() const { return body_.image(); }
    // B as the user picks it; null after Cancel or without A.
    qor::image *choose_second() {
        if (!body_.image())
            return nullptr;
        dlgViewImage chooser(&body_.list());
        if (chooser.do_modal() != ui::IDOK)
            return nullptr;
        return body_.list().current();
    }
    // The early snapshot becomes the undo step, then A's change record.
    void record_change() { body_.record_change(*snapshot_); }

  private:
    operation_body body_;
    std::optional<deferred_snapshot> snapshot_;
};

} // namespace tarnis
