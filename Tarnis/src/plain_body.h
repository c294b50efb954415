#pragma once

// The shape of a body with one parameter dialog: nothing before the dialog,
// and after OK the snapshot, the change record, what the dialog remembers, and
// the routine on the current image under the wait cursor. True when it ran.
#include "tarnis/operation_body.h"

#include "api/image.h"
#include "ui/types.h"

namespace tarnis {

struct no_keep {
    template <class Dialog> void operator()(const Dialog &) const {}
};

template <class Dialog, class Call, class Keep = no_keep>
bool plain_body(qor::imagesList &list, Call call, Keep keep = {}) {
    operation_body body(list);
    if (!body.image())
        return false;
    Dialog dlg;
    if (dlg.do_modal() != ui::IDOK)
        return false;
    body.record_change();
    keep(dlg);
    qor::image &im = *body.image();
    body.run([&] { call(dlg, im); });
    return true;
}

} // namespace tarnis
