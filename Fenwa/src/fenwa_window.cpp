// The two-image window of "Fenwa".
#include "fenwa/parameter_windows.h"

#include "window_widgets.h"

#include "api/path_utils.h"

namespace fenwa {

// Creates the widgets and leaves in w the pointers the member functions below work with. They stay
// valid only as long as the returned window.
std::unique_ptr<Fl_Double_Window> make_fenwa_window(fenwa_window &w) {
    using namespace widgets;
    auto win = window(408, 331);
    w.reference = choice({114, 3, 285, 25}, "Reference Image:");
    w.distorted = choice({114, 28, 285, 25}, "Distorted Image:");
    w.background = choice({114, 53, 285, 25}, "Background:");
    w.flat = choice({114, 78, 285, 25}, "Flat Field:");
    w.cell_size = int_input({114, 103, 60, 25}, "Cell size:");
    w.step_size = int_input({114, 128, 60, 25}, "Step size:");
    w.iterations = int_input({114, 153, 60, 25}, "Iterations:");
    w.background_level = value_input({114, 178, 60, 25}, "Background Level:");
    w.displacement_map = text_input({114, 203, 251, 25}, "Displacement map:");
    w.displacement_button = button({368, 202, 25, 25}, "...",
                                   on_press<fenwa_window, &fenwa_window::choose_displacement_file>,
                                   "Select Displacement File");
    // The item order is the stored number: Multiscale is 0 and Pyramid 1, as run_alignment_engine
    // expects, so new items belong at the end. FLTK's size() also counts the closing empty item,
    // hence the "size() - 1" in fill(): 3 - 1 admits 0 and 1.
    w.type = choice({114, 228, 280, 25}, "Type:");
    w.type->add("Multiscale");
    w.type->add("Pyramid");
    w.phase_convolve = check({114, 255, 25, 25}, "Phase convolve",
                             "Use Phase correlation instead of Cross-Correlation");
    w.high_pass =
        check({114, 276, 25, 25}, "High pass filter", "Filter out low frequencies in alignment");
    w.calculate_ratio =
        check({225, 255, 25, 25}, "Calculate ratio", "Devide reference Image by aligned image?");
    w.optical_flow = check({225, 276, 25, 25}, "Optical Flow",
                           "Use optical flow algorithm for subpixel alignment");
    w.symmetric = check({330, 255, 25, 25}, "Symmetric", "Symmetric Fenwa");
    return_button({76, 300, 60, 25}, "Ok", on_ok<fenwa_window>);
    button({186, 300, 65, 25}, "Defaults", on_defaults<fenwa_window>);
    button({301, 300, 55, 25}, "Cancel", on_cancel<fenwa_window>);
    finish(*win, w);
    return win;
}

void fenwa_window::fill() {
    if (!params)
        return;
    // Must run before the search by name below, whose matches replace the selection made here.
    fill_shared({reference, distorted, background, flat});
    optical_flow->value(params->opticalFlow);
    symmetric->value(params->symmetric);
    // An index outside the items leaves the type unchosen.
    type->value(params->type >= 0 && params->type < type->size() - 1 ? params->type : -1);

    // Without an image list n is 0, and no image is preselected by name.
    const int n = params->images ? params->images->count() : 0;
    bool reference_found = false, distorted_found = false;
    for (int i = 0; i < n; ++i) {
        const qor::image *im = params->images->at(i);
        const std::string name = im->data_store ? im->data_store->name : std::string();
        // The first match wins for each role, and later images with the same marker are passed
        // over. The list index serves as the choice index, so the choices must hold the images in
        // list order.
        if (!reference_found && name.find("off_sens") != std::string::npos) {
            reference->value(i);
            reference_found = true;
        }
        if (!distorted_found && name.find("on_sens") != std::string::npos) {
            distorted->value(i);
            // The suggested displacement file follows the matched distorted image; without a match
            // the text stays as it was.
            displacement_map->value((file_name(im->info.name) + "_f_disp.dat").c_str());
            distorted_found = true;
        }
    }
}

void fenwa_window::accept() {
    if (!params)
        return;
    accept_shared();
    params->opticalFlow = optical_flow->value() != 0;
    params->symmetric = symmetric->value() != 0;
    // Nothing is checked here: a missing image or unequal dimensions are found by images_fit in
    // the driver, which logs them and stops.
    params->reference = chosen_image(reference);
    params->distorted = chosen_image(distorted);
    // An unchosen type is stored as -1, which the two-image driver treats as multiscale.
    params->type = type->value();
}

void fenwa_window::choose_displacement_file() {
    widgets::choose_into(*displacement_map, false, "Displacement File", "dat");
}

} // namespace fenwa
