#pragma once

// The shape of a body with one parameter dialog: the dialog's display fields
// filled from the current image (when the body has any), and after OK the
// snapshot, the change record, what the dialog remembers, and the routine on
// the current image under the wait cursor. True when it ran.
#include "tarnis/operations/operation_body.h"

#include "api/image.h"
#include "ui/types.h"

namespace tarnis {

struct no_keep {
    template <class Dialog> void operator()(const Dialog &) const {}
};

// The dialog's accepted values become its remembered ones.
struct keep_statics {
    template <class Dialog> void operator()(const Dialog &d) const { Dialog::statics = d; }
};

struct no_prepare {
    template <class Dialog> void operator()(Dialog &, const qor::image &) const {}
};

// The snapshot and the change record of the body's image.
struct record_pixels {
    void operator()(operation_body &body) const { body.record_change(); }
};

template <class Dialog, class Call, class Keep = no_keep, class Prepare = no_prepare,
          class Record = record_pixels>
bool plain_body(qor::imagesList &list, Call call, Keep keep = {}, Prepare prepare = {},
                Record record = {}) {
    operation_body body(list);
    if (!body.image())
        return false;
    Dialog dlg;
    prepare(dlg, *body.image());
    if (dlg.do_modal() != ui::IDOK)
        return false;
    record(body);
    keep(dlg);
    qor::image &im = *body.image();
    body.run([&] { call(dlg, im); });
    return true;
}

} // namespace tarnis
