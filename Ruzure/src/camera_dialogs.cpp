// Templates and handlers of the two camera dialogs.
#include "ruzure/camera_dialogs.h"

#include "ruzure/parameter_dialogs.h"

#include "ui/control.h"
#include "ui/data_exchange.h"
#include "ui/dialog_template.h"

#include <algorithm>
#include <utility>

namespace ruzure {

namespace {

namespace style = ui::style;

// The controls made in camera_template name their group by these two ids.
constexpr int files_box = 9001;
constexpr int scenario_box = 9002;

struct labelled {
    int id;
    const char *label;
};

// The combo box, the files' group and the scenario's group with each option's
// parameter button beside it; "Distortion" has none.
ui::dialog_template camera_template(int id, const char *caption, labelled combo, const char *files,
                                    std::initializer_list<labelled> edits, const char *scenario,
                                    const std::array<int, 4> &options,
                                    const std::array<int, 3> &buttons, unsigned distortion) {
    std::vector<ui::control_template> c{ui::combo_box(combo.id, combo.label)};
    c.push_back(ui::group_box(files_box, files));
    for (const labelled &e : edits) {
        c.push_back(ui::edit(e.id, e.label, files_box, style::read_only));
        c.back().width = 260; // room for a file name
    }
    c.push_back(ui::group_box(scenario_box, scenario));
    // Texts, check boxes and buttons are matched by index. camera_dialog::option and the button
    // handlers in the constructor rely on the same order, so a change here has to be made there
    // too.
    const char *option_texts[] = {"AutoMarking", "Revise Markers", "Enumeration"};
    const char *button_texts[] = {"AutoMark...", "Precise...", "Enumeration..."};
    for (int k = 0; k < 3; ++k) {
        c.push_back(ui::check_box(options[k], option_texts[k], scenario_box));
        c.push_back(ui::button(buttons[k], button_texts[k], scenario_box, style::beside));
    }
    // Outside the loop because it has no button, and because its style is the caller's: the
    // calculation dialog passes style::disabled, the calibration dialog 0.
    c.push_back(ui::check_box(options[3], "Distortion", scenario_box, distortion));
    c.push_back(ui::ok_button());
    c.push_back(ui::cancel_button());
    return {id, caption, "MS Sans Serif", 8, std::move(c)};
}

// In both option lists index 3 is "Distortion", which is why the button lists stop at three.
constexpr std::array<int, 4> list_options{1514, 1515, 1539, 1516};
constexpr std::array<int, 3> list_buttons{1517, 1518, 1540};
constexpr std::array<int, 4> calc_options{1561, 1563, 1565, 1567};
constexpr std::array<int, 3> calc_buttons{1562, 1564, 1566};

// Built on the first call and shared by later dialogs. The edit ids must be the ones
// CCameraList::file_columns binds, or a file name has no box to appear in.
const ui::dialog_template &camera_list_template() {
    static const ui::dialog_template t =
        camera_template(1504, "Calibration", {1500, "Calibration Camera Name"}, "Calibration Files",
                        {{1502, "Calibration Camera File"},
                         {1504, "3D Geometry Markers File"},
                         {1506, "2D Image Markers File"},
                         {1508, "Calibration BitMap File"},
                         {1510, "BitMap Markers File"},
                         {1512, "Resulting Calibration Data File"}},
                        "Calibration Scenario", list_options, list_buttons, 0);
    return t;
}

// The edit ids pair with CCameraCalc::file_columns. Id 1512 shows the calibration data file in
// both dialogs: a result in the calibration one, an input here.
const ui::dialog_template &camera_calc_template() {
    static const ui::dialog_template t = camera_template(
        1508, "Deformation Calculation", {1543, "Calculation Camera Name"}, "Calculation Files",
        {{1546, "Calculation Camera File"},
         {1548, "3D Geometry Markers File"},
         {1550, "2D Image Markers File"},
         {1552, "Calculation Wind-Off BitMap File"},
         {1556, "Calculation Wind-On BitMap File"},
         {1554, "BitMap Wind-Off Markers File"},
         {1558, "BitMap Wind-On Markers File"},
         {1512, "Utilized Calibration Data File"},
         {1513, "Resulting Deformation Data File"}},
        "Calculation Scenario", calc_options, calc_buttons, style::disabled);
    return t;
}

} // namespace

camera_dialog::camera_dialog(const ui::dialog_template &t, const control_ids &ids,
                             ui::window *parent)
    : dialog(t, parent), ids_(ids) {
    on(ui::event::sel_change, ids_.combo, [this] {
        // The selection is read before the exchange and set again at the end, so the combo box
        // stays on the camera shown. With nothing selected the index is -1, and show_at and
        // restore_selection both do nothing.
        const int index = selected();
        update_data(true);
        show_at(index);
        restore_selection(index);
    });
    // k is captured by value, so each handler keeps its own option number after the loop has
    // ended.
    for (int k = 0; k < 4; ++k)
        on(ui::event::clicked, ids_.option_boxes[std::size_t(k)], [this, k] { option_clicked(k); });
    on(ui::event::clicked, ids_.buttons[0], [this] { CAutomard(this).do_modal(); });
    on(ui::event::clicked, ids_.buttons[1], [this] { CReviseMarkerd(this).do_modal(); });
    on(ui::event::clicked, ids_.buttons[2], [this] { CEnumd(this).do_modal(); });
}

// Maps an option number to its per-camera flags, in the order of the option boxes. k is not
// checked and must be 0 to 3.
camera_dialog::options &camera_dialog::option(int k) {
    options *all[] = {&automarking, &precise_positions, &enumeration, &distortion};
    return *all[k];
}

// The count is a public setting of the caller; clamped, it cannot lead the loops past the camera
// slots. A count of -1 offers no camera.
int camera_dialog::offered() const {
    return std::clamp(count, 0, camera_slots);
}

// Gives -1 for a missing combo box, for no selection and for a position beyond the offered
// cameras, so callers need just one test before indexing.
int camera_dialog::selected() const {
    const ui::control *combo = item(ids_.combo);
    const int index = combo ? combo->cur_sel() : ui::LB_ERR;
    return index >= 0 && index < offered() ? index : -1;
}

// Only the shown values pass through here, in either direction. The flags of a camera are changed
// in option_clicked, and the file lists are only read by show_at.
void camera_dialog::do_data_exchange(ui::data_exchange &dx) {
    const std::vector<file_column> columns = file_columns();
    shown_files.resize(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k)
        dx.text(columns[k].edit, shown_files[k]);
    for (std::size_t k = 0; k < 4; ++k)
        dx.check(ids_.option_boxes[k], shown_options[k]);
}

bool camera_dialog::on_init_dialog() {
    dialog::on_init_dialog();
    ui::control *combo = item(ids_.combo);
    for (int i = 0; i < offered(); ++i) {
        combo->add_string(camera_name[std::size_t(i)]);
        for (int k = 0; k < 4; ++k)
            if (k < 3 || clears_distortion())
                option(k)[std::size_t(i)] = false;
    }
    if (offered() > 0) {
        show_camera(camera_name[0]);
        restore_selection(0);
    }
    return true;
}

void camera_dialog::show_camera(const std::string &name) {
    // The first match wins, so of two cameras with one name the earlier is shown; an unknown name
    // leaves the display as it was.
    for (int i = 0; i < offered(); ++i)
        if (camera_name[std::size_t(i)] == name)
            return show_at(i);
}

// By position, so that cameras of one name each show their own files.
void camera_dialog::show_at(int index) {
    if (index < 0)
        return;
    const std::size_t i = std::size_t(index);
    const std::vector<file_column> columns = file_columns();
    shown_files.resize(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k)
        shown_files[k] = (*columns[k].files)[i];
    for (int k = 0; k < 4; ++k)
        shown_options[std::size_t(k)] = option(k)[i] ? 1 : 0;
    // Moves the members just filled out to the controls; without it the old camera would stay on
    // screen.
    update_data(false);
}

void camera_dialog::restore_selection(int index) {
    if (ui::control *combo = item(ids_.combo); combo && index >= 0)
        combo->set_cur_sel(index);
}

void camera_dialog::option_clicked(int k) {
    const int index = selected();
    // The boxes are read first, since the new tick is taken from shown_options below. With no
    // camera selected the click is stored for none.
    update_data(true);
    if (index < 0)
        return;
    // Only the clicked option is stored. show_at then fills all four boxes again from the stored
    // flags.
    option(k)[std::size_t(index)] = shown_options[std::size_t(k)] != 0;
    show_at(index);
    restore_selection(index);
}

CCameraList::CCameraList(ui::window *parent)
    : camera_dialog(camera_list_template(), {1500, list_options, list_buttons}, parent) {}

// The pointers lead to this dialog's own lists, so the result must not outlive the dialog. The
// base class asks for the columns anew at each exchange.
std::vector<camera_dialog::file_column> CCameraList::file_columns() {
    return {{&camera_file, 1502},           {&mesh_mark_file, 1504},
            {&image_mark_file, 1506},       {&calibration_map, 1508},
            {&calibration_mark_file, 1510}, {&calibration_data_file, 1512}};
}

CCameraCalc::CCameraCalc(ui::window *parent)
    : camera_dialog(camera_calc_template(), {1543, calc_options, calc_buttons}, parent) {}

// Each list is tied to its edit by id, so the order matters only in that shown_files follows it;
// both wind maps come before both marker files.
std::vector<camera_dialog::file_column> CCameraCalc::file_columns() {
    return {
        {&camera_file, 1546},       {&mesh_mark_file, 1548},        {&image_mark_file, 1550},
        {&wind_off_map, 1552},      {&wind_on_map, 1556},           {&wind_off_mark_file, 1554},
        {&wind_on_mark_file, 1558}, {&calibration_data_file, 1512}, {&deformation_data_file, 1513}};
}

} // namespace ruzure
