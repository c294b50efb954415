#pragma once

// The shapes the unregistered bodies share beside plain_body: the refusals
// tested before any dialog, the body whose change is a markers record, and
// the odd diameter the smoothing dialogs hand on.
#include "plain_body.h"

#include "algorithms/core/mask_arithmetic.h"
#include "api/image.h"
#include "api/images_list.h"
#include "daxo/messages.h"
#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/operations/operation_frame.h"
#include "ui/types.h"

namespace tarnis {

inline constexpr char no_background[] = "No BackGround. Operation terminated";
inline constexpr char no_markers_to_revise[] = "Markers are Absent.\nNo Markers to Revise!";

// Below a positive odd number the diameter is raised by one.
inline int odd_diameter(int d) {
    return d > 0 && d % 2 == 1 ? d : d + 1;
}
inline float odd_diameter_f(int d) {
    return float(odd_diameter(d)) + 0.001f;
}

// False after showing the refusal when the current image lacks a background.
inline bool background_present(const qor::image &im) {
    if (mask_any_set(im.bkgr_const()))
        return true;
    qor::message(no_background, false);
    return false;
}

inline bool markers_present(const qor::image &im) {
    if (im.markers.size() >= 1)
        return true;
    qor::message(no_markers_to_revise, false);
    return false;
}

// The snapshot, then the markers record of the body's image.
inline void record_markers_change(operation_body &body) {
    save_undo_snapshot(body.list());
    body.list().record_markers_change_of(body.image(), true, "");
}

struct record_markers {
    void operator()(operation_body &body) const { record_markers_change(body); }
};

// plain_body for a routine that changes the markers only.
template <class Dialog, class Call, class Keep = no_keep>
bool markers_body(qor::imagesList &list, Call call, Keep keep = {}) {
    return plain_body<Dialog>(list, call, keep, no_prepare{}, record_markers{});
}

// What the smoothed-response search remembers of its dialog.
inline void keep_search_values(const CAutomarq &dlg) {
    automarq_statics &kept = CAutomarq::statics;
    kept.m_bmr = dlg.m_bmr;
    kept.th_rel = dlg.th_rel;
    kept.m_tresh = dlg.m_tresh;
    kept.m_rel = dlg.m_rel;
    kept.pos_neg = dlg.pos_neg;
}

} // namespace tarnis
