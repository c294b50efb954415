#pragma once

// The frame the pipeline's steps on the project images share: the images of
// the paint mode, the dialog settled interactively or from its remembered
// values, and the common end.
#include "tarnis/operations/operation_body.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "api/images_list.h"
#include "api/log.h"
#include "daxo/messages.h"
#include "ui/types.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace tarnis::steps {

inline bool paint_known(const std::string &mode) {
    return mode == "double" || mode == "single" || mode == "Tsingle";
}

// The source images of the mode in the order given for double paint; single
// paints keep only the sensitive ones, other modes none.
inline std::vector<const char *> sources_of_mode(std::initializer_list<const char *> double_order) {
    const std::string &mode = Pipeline.PaintMode;
    std::vector<const char *> names;
    if (!paint_known(mode))
        return names;
    for (const char *name : double_order)
        if (mode == "double" || std::string(name).ends_with("_sens"))
            names.push_back(name);
    return names;
}

// The list flag of the project images, then the last image (for the output
// steps "Irefe_Isens" when present) current; true.
inline bool finish(qor::imagesList &list, bool outputs) {
    set_project_images_flag(list, true);
    if (outputs && project_image(list, "Irefe_Isens"))
        list.select_by_name("Irefe_Isens");
    else
        list.select_last();
    return true;
}

// An automatic run: the remembered values, refused (W log entry and the range
// message as an error, so that a run without a window fails) when one is out
// of range.
template <class Dialog> bool remembered_values_usable(Dialog &dialog, const char *what) {
    dialog.get_settings();
    const std::string problem = dialog.check_ranges();
    if (problem.empty())
        return true;
    get_log()
        .set_level(2)
        .write(what)
        .write(": settings out of range, no image changed: ")
        .write(problem);
    qor::message_error(problem);
    return false;
}

// An interactive run: the dialog shown; the snapshot taken before it becomes
// the undo step only on OK.
template <class Dialog> bool dialog_accepted(Dialog &dialog, deferred_snapshot &snapshot) {
    if (dialog.do_modal() != ui::IDOK)
        return false;
    snapshot.commit();
    return true;
}

// Both in one: false for a cancel or a refusal, nothing changed.
template <class Dialog>
bool settle(qor::imagesList &list, bool interactive, const char *what, Dialog &dialog) {
    if (!interactive)
        return remembered_values_usable(dialog, what);
    deferred_snapshot snapshot(list);
    return dialog_accepted(dialog, snapshot);
}

} // namespace tarnis::steps
