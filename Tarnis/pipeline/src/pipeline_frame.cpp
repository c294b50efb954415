// The pipeline's frame: image lookup, paint mode detection, output cards and
// the project images' list flag.
#include "tarnis/pipeline/pipeline_frame.h"

#include "tarnis/dialogs/paint_type_dialog.h"
#include "tarnis/pipeline/zeveveva_entries.h"

#include "api/log.h"
#include "daxo/messages.h"

namespace tarnis {

// Returns the first match in list order and skips images that have no data store. The list keeps
// the image, so the pointer is of no use after its removal.
qor::image *project_image(const qor::imagesList &list, const char *name) {
    for (int k = 0; k < list.count(); ++k) {
        qor::image *im = list.at(k);
        if (im->data_store && im->data_store->name == name)
            return im;
    }
    return nullptr;
}

// Stops at the first absent name; an empty set of names gives true.
bool images_present(const qor::imagesList &list, std::initializer_list<const char *> names) {
    for (const char *name : names)
        if (!project_image(list, name))
            return false;
    return true;
}

} // namespace tarnis

using namespace tarnis;

// The four-image test must come first, because a double-paint project also passes the two-image
// test. An empty answer means no usable mode, and when a sens image is absent the project has been
// closed too.
std::string bconvert_detect_paint_mode(qor::imagesList &list, bool ask) {
    if (images_present(list, {wind_on_sens, wind_off_sens, wind_on_refe, wind_off_refe}))
        return "double";
    if (images_present(list, {wind_on_sens, wind_off_sens})) {
        // However the dialog is closed, its paint type decides.
        CPTselect dialog;
        // Without asking, the type comes from the dialog's stored settings, so a batch run is not
        // halted.
        if (ask)
            dialog.do_modal();
        else
            dialog.get_settings();
        if (dialog.m_type == 0)
            return "single";
        if (dialog.m_type == 1)
            return "Tsingle";
        qor::message("Unknown Paint Type. Processing is Canceled", false);
        return "";
    }
    // No message box; the log tells a batch run why the project went.
    std::string absent;
    // Only the sens images are named, since absent refe images merely rule out double paint.
    for (const char *name : {wind_on_sens, wind_off_sens})
        if (!project_image(list, name))
            absent += std::string(absent.empty() ? "" : ", ") + '"' + name + '"';
    get_log().set_level(2).write("Project closed, no paint mode: ").write(absent).write(" absent");
    bconvert_close_project(list);
    return "";
}

// One card of the current mode is enough; Tsingle looks for T in place of the pressure cards.
bool output_cards_exist(const qor::imagesList &list) {
    const std::string &mode = Pipeline.PaintMode;
    if (mode == "double" || mode == "single") {
        for (const char *card : {"Irefe_Isens", "Pressure", "P_Pstat", "Cp"})
            if (project_image(list, card))
                return true;
        return false;
    }
    if (mode == "Tsingle")
        return project_image(list, "Irefe_Isens") || project_image(list, "T");
    return false;
}

bool output_cards_present(const qor::imagesList &list) {
    return output_cards_exist(list);
}

// Each name is looked up afresh, so no pointer is kept across a removal, and at most one image per
// name goes.
void remove_output_cards(qor::imagesList &list) {
    for (const char *card : output_card_names)
        if (qor::image *im = project_image(list, card))
            list.remove(im, true);
}

// Covers source images and output cards alike; those not in the list are passed over.
void set_project_images_flag(qor::imagesList &list, bool value) {
    for (const char *name : {wind_off_refe, wind_on_refe, wind_off_sens, wind_on_sens,
                             "Irefe_Isens", "Pressure", "T", "P_Pstat", "Cp"})
        if (qor::image *im = project_image(list, name))
            im->listed = value;
}
