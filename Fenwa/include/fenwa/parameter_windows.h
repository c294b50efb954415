#pragma once

// The two parameter windows of the alignment operations, built with FLTK: the
// two-image window of "Fenwa" and the list window of "Fenwa Massive". Each
// opening fills the widgets from the parameter record; "Ok" copies them back.
// The windows validate nothing: the drivers normalise what they read.
#include "api/image.h"
#include "fenwa/fenwa_params.h"

#include <FL/Fl_Double_Window.H>

#include <initializer_list>
#include <memory>
#include <string>

class Fl_Button;
class Fl_Check_Button;
class Fl_Choice;
class Fl_Input;
class Fl_Int_Input;
class Fl_Value_Input;

namespace fenwa {

// "name (file)": the name of the image's data store and its file's name
// without folder and extension.
std::string image_label(const qor::image &im);

// What both windows hold. The widgets belong to the window, the record to
// the operation.
struct parameter_window {
    Fl_Double_Window *window = nullptr;
    Fl_Choice *background = nullptr;
    Fl_Choice *flat = nullptr;
    Fl_Int_Input *cell_size = nullptr;
    Fl_Int_Input *step_size = nullptr;
    Fl_Int_Input *iterations = nullptr;
    Fl_Value_Input *background_level = nullptr;
    Fl_Input *displacement_map = nullptr;
    Fl_Check_Button *phase_convolve = nullptr;
    Fl_Check_Button *high_pass = nullptr;
    Fl_Check_Button *calculate_ratio = nullptr;
    fenwa_params *params = nullptr;
    bool ok = false; // set by "Ok" only

  protected:
    // The shared widgets from the record, the image choices given first: each
    // gets every image's label in list order; background and flat end with
    // "----" (no image) and select the last image of "dark" or "flat" in its
    // name.
    void fill_shared(std::initializer_list<Fl_Choice *> image_choices);
    void accept_shared();
    // The list's image at the choice's entry; null for none and for "----".
    qor::image *chosen_image(const Fl_Choice *c) const;
};

struct fenwa_window : parameter_window {
    Fl_Choice *reference = nullptr;
    Fl_Choice *distorted = nullptr;
    Fl_Button *displacement_button = nullptr;
    Fl_Choice *type = nullptr;
    Fl_Check_Button *optical_flow = nullptr;
    Fl_Check_Button *symmetric = nullptr;

    // The record's values and the images of its list into the widgets, with
    // the first "off_sens" image as reference and the first "on_sens" one as
    // distorted image, which names the displacement file too.
    void fill();
    // The widgets into the record.
    void accept();
    void choose_displacement_file();
};

struct fenwa_massive_window : parameter_window {
    Fl_Input *file_list = nullptr;
    Fl_Input *output_file = nullptr;

    void fill();
    void accept(); // also sets the type to pyramid
    void choose_file_list();
    void choose_displacement_file();
    void choose_output_file();
};

// The window, modal, with the record as its user data; not shown yet.
std::unique_ptr<Fl_Double_Window> make_fenwa_window(fenwa_window &w);
std::unique_ptr<Fl_Double_Window> make_fenwa_massive_window(fenwa_massive_window &w);

} // namespace fenwa
