// The marker searches no menu record lists: a precise search, one limited to a
// number of markers, one guided by a pattern file that then numbers them, and
// one on a smoothed response of the image.
#include "tarnis/operations/unregistered_operations.h"

#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/pipeline/unlisted_pieces.h"
#include "unregistered_body.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/markers/automark_driver.h"
#include "algorithms/markers/automark_precise.h"
#include "algorithms/markers/automark_search.h"
#include "algorithms/markers/marker_numbering.h"
#include "api/log.h"
#include "api/marker_files.h"
#include "api/shared_ptr.h"
#include "daxo/messages.h"

#include <optional>
#include <string>

using tarnis::keep_statics;
using tarnis::operation_body;

namespace {

// The search to a number of markers: no threshold, the first radius of the
// empty-ring search 1.
void search_limited(qor::image &im, float bmr, int pos_neg, int limit) {
    automark_driver(im.data_const(), im.bkgr_const(), im.roi_mask(), im.markers, bmr, 0, 0.0f, 0.0f,
                    pos_neg, 0, limit);
}

} // namespace

// An automatic run takes the remembered values, refused (W log entry and the
// range message as an error, so that a run without a window fails) when one is
// out of range, and takes no snapshot.
bool op_automark_precise(qor::imagesList &list) {
    operation_body body(list);
    qor::image *im = body.image();
    if (!im)
        return true;
    CAutomark dlg;
    if (qor::is_interactive()) {
        if (dlg.do_modal() != ui::IDOK)
            return true;
        save_undo_snapshot(list);
    } else {
        dlg.get_settings();
        if (const std::string problem = dlg.check_ranges(); !problem.empty()) {
            get_log()
                .set_level(2)
                .write("AutoMark Precise: settings out of range, no marker changed: ")
                .write(problem);
            qor::message_error(problem);
            return true;
        }
    }
    list.record_markers_change_of(im, true, "");
    CAutomark::statics = dlg;
    body.run([&] {
        automark_precise(im->data_const(), im->bkgr_const(), im->roi_mask(), im->markers, dlg.m_hsq,
                         dlg.m_scale, dlg.m_is, dlg.pos_neg);
    });
    return true;
}

bool op_automark_limited(qor::imagesList &list) {
    tarnis::plain_body<CAutomarl>(
        list,
        [](const CAutomarl &d, qor::image &im) {
            search_limited(im, d.m_bmr, d.pos_neg, d.m_limit);
        },
        keep_statics{});
    return true;
}

// The snapshot taken after OK becomes the undo step only once a file is
// chosen, so a Cancel of the file dialog keeps the previous one.
bool op_automark_by_marker_file(qor::imagesList &list) {
    operation_body body(list);
    qor::image *im = body.image();
    if (!im)
        return true;
    const int height = im->data_const().size[1];
    qor::markersArray pattern;
    CAutomarp dlg;
    if (dlg.do_modal() != ui::IDOK)
        return true;
    tarnis::deferred_snapshot snapshot(list);
    CAutomarp::statics = dlg;
    const std::optional<std::string> file = tarnis::choose_marker_file(
        "*.mrk;*.mpt;*.inm", "Markers files (*.mrk;*.mpt;*.inm)|*.mrk;*.mpt;*.inm||");
    if (!file)
        return true;
    snapshot.commit();
    list.record_markers_change_of(im, true, "");
    body.run([&] {
        read_markers_file(*file, pattern, height);
        const int wanted = int(1.2f * float(pattern.size()) + 0.5f);
        search_limited(*im, dlg.m_bmr, dlg.pos_neg, wanted);
        numerate_markers(pattern, im->markers, 4 * int(dlg.m_bmr + 0.5f), true);
    });
    return true;
}

bool op_automark_gauss(qor::imagesList &list) {
    operation_body body(list);
    qor::image *p = body.image();
    if (!p)
        return true;
    // Q: copies of P's data and masks at P's size.
    const int nx = p->data_const().size[0], ny = p->data_const().size[1];
    float_store q(nx, ny);
    bool_store q_bkgr(nx, ny), q_roi(nx, ny);
    q = p->data_const();
    q_bkgr = p->bkgr_const();
    q_roi = p->roi_mask();
    CAutomarq dlg;
    if (dlg.do_modal() != ui::IDOK)
        return true;
    tarnis::record_markers_change(body);
    tarnis::keep_search_values(dlg);
    body.run([&] {
        automark_search(q, 1.5f * dlg.m_bmr, dlg.pos_neg);
        gauss_filter(q, p->bkgr_const(), p->roi_mask(), 1, 5.001f);
        // The response has peaks whatever the polarity asked.
        automark_driver(q, q_bkgr, q_roi, p->markers, 3.0f, dlg.th_rel, dlg.m_tresh, dlg.m_rel, 1,
                        0, 1000);
    });
    return true;
}

bool action_automark_precise(qor::imagesList &list) {
    return op_automark_precise(list);
}
bool action_automark_limited(qor::imagesList &list) {
    return op_automark_limited(list);
}
bool action_automark_by_marker_file(qor::imagesList &list) {
    return op_automark_by_marker_file(list);
}
bool action_automark_gauss(qor::imagesList &list) {
    return op_automark_gauss(list);
}
