// The list window of "Fenwa Massive".
#include "fenwa/parameter_windows.h"

#include "window_widgets.h"

namespace fenwa {

// Creates the widgets and keeps in w the pointers that fill(), accept() and the choosers use
// later. The widgets belong to the FLTK window, so those pointers must not be used once the
// returned window is destroyed.
std::unique_ptr<Fl_Double_Window> make_fenwa_massive_window(fenwa_massive_window &w) {
    using namespace widgets;
    auto win = window(357, 325);
    w.background = choice({116, 55, 240, 25}, "Background:");
    w.flat = choice({116, 80, 240, 25}, "Flat Field:");
    w.cell_size = int_input({116, 105, 60, 25}, "Cell size:");
    w.step_size = int_input({116, 130, 60, 25}, "Step size:");
    w.iterations = int_input({116, 155, 60, 25}, "Iterations:");
    w.background_level = value_input({116, 180, 60, 25}, "Background Level:");
    w.displacement_map = text_input({116, 205, 214, 25}, "Displacement map:");
    w.phase_convolve = check({190, 230, 25, 25}, "Phase convolve");
    w.high_pass = check({190, 251, 25, 25}, "High pass filter");
    w.calculate_ratio = check({190, 270, 25, 25}, "Calculate ratio");
    return_button({10, 295, 60, 25}, "Ok", on_ok<fenwa_massive_window>);
    button({150, 295, 65, 25}, "Defaults", on_defaults<fenwa_massive_window>);
    button({295, 295, 55, 25}, "Cancel", on_cancel<fenwa_massive_window>);
    // Positions are absolute, so these two fields sit at the top although they are created after
    // the buttons. FLTK's keyboard navigation follows the creation order, not the layout.
    w.file_list = text_input({116, 5, 210, 25}, "File List:");
    w.output_file = text_input({116, 30, 210, 25}, "Output File:");
    button({330, 5, 25, 25}, "...",
           on_press<fenwa_massive_window, &fenwa_massive_window::choose_file_list>);
    button({330, 30, 25, 25}, "...",
           on_press<fenwa_massive_window, &fenwa_massive_window::choose_output_file>);
    button({330, 205, 25, 25}, "...",
           on_press<fenwa_massive_window, &fenwa_massive_window::choose_displacement_file>);
    finish(*win, w);
    return win;
}

// Only background and flat field are offered as images here; the images to align are named by the
// file list.
void fenwa_massive_window::fill() {
    if (!params)
        return;
    // The file texts start empty at each opening; only "Ok" sets them.
    fill_shared({background, flat});
}

void fenwa_massive_window::accept() {
    if (!params)
        return;
    accept_shared();
    params->fileList = file_list->value();
    params->outputFile = output_file->value();
    // This window has no type choice, so the type is fixed at 1, the pyramid engine in
    // run_alignment_engine.
    params->type = 1;
}

// The chosen path goes into the text field only; the parameters receive it in accept(), so
// "Cancel" can still drop it.
void fenwa_massive_window::choose_file_list() {
    widgets::choose_into(*file_list, true, "File listing", "lst");
}

void fenwa_massive_window::choose_output_file() {
    widgets::choose_into(*output_file, false, "QOR Images", "spe");
}

void fenwa_massive_window::choose_displacement_file() {
    widgets::choose_into(*displacement_map, false, "Displacement File", "dat");
}

} // namespace fenwa
