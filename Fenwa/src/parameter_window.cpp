// What the two parameter windows share: the image labels, and the filling and
// accepting of the widgets both have.
#include "fenwa/parameter_windows.h"

#include "window_widgets.h"

#include "api/path_utils.h"

#include <cstdlib>
#include <string>

namespace fenwa {

namespace {

// Added under a mark of no real label's form, then renamed: adding by the text
// itself would read '/', '&' and '_' as menu syntax and merge equal labels.
void append_item(Fl_Choice &c, const std::string &text) {
    const int i = c.add("\x1f");
    c.replace(i, text.c_str());
}

} // namespace

std::string image_label(const qor::image &im) {
    const std::string name = im.data_store ? im.data_store->name : std::string();
    return name + " (" + file_name(im.info.name) + ")";
}

void parameter_window::fill_shared(std::initializer_list<Fl_Choice *> image_choices) {
    const fenwa_params &p = *params;
    cell_size->value(std::to_string(p.cellSize).c_str());
    step_size->value(std::to_string(p.stepSize).c_str());
    iterations->value(std::to_string(p.iterations).c_str());
    background_level->value(p.backgroundLevel);
    high_pass->value(p.highPass);
    phase_convolve->value(p.phaseConvolve);
    calculate_ratio->value(p.calculateRatio);
    displacement_map->value(p.displacementFile.c_str());

    for (Fl_Choice *c : image_choices)
        c->clear();
    const int n = p.images ? p.images->count() : 0;
    for (int i = 0; i < n; ++i) {
        const qor::image *im = p.images->at(i);
        for (Fl_Choice *c : image_choices)
            append_item(*c, image_label(*im));
        const std::string name = im->data_store ? im->data_store->name : std::string();
        if (name.find("dark") != std::string::npos)
            background->value(i);
        if (name.find("flat") != std::string::npos)
            flat->value(i);
    }
    append_item(*background, "----");
    append_item(*flat, "----");
}

void parameter_window::accept_shared() {
    fenwa_params &p = *params;
    p.cellSize = std::atoi(cell_size->value());
    p.stepSize = std::atoi(step_size->value());
    p.iterations = std::atoi(iterations->value());
    p.backgroundLevel = float(background_level->value());
    p.highPass = high_pass->value() != 0;
    p.phaseConvolve = phase_convolve->value() != 0;
    p.calculateRatio = calculate_ratio->value() != 0;
    p.background = chosen_image(background);
    p.flat = chosen_image(flat);
    p.displacementFile = displacement_map->value();
}

qor::image *parameter_window::chosen_image(const Fl_Choice *c) const {
    // "----" sits past the last image, where the list answers null.
    return params->images ? params->images->at(c->value()) : nullptr;
}

} // namespace fenwa
