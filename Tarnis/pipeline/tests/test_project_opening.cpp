// Opening projects into the pipeline, their test points and the convert list,
// over small projects written with the suite's own writers and the run's steps
// replaced by recorders.
#include "tarnis/pipeline/project_opening.h"

#include "tarnis/pipeline/automatic_convert.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "algorithms/core/quiet_mode.h"
#include "api/generic_error.h"
#include "api/path_utils.h"
#include "api/settings.h"
#include "daxo/field_io.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "kel/files_list_dialog.h"
#include "kel/kel_globals.h"
#include "kel/project_file.h"
#include "pipeline_fixtures.h"
#include "ui/cursor.h"
#include "ui/frame.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using tarnis::Pipeline;
namespace fs = std::filesystem;
using strings = std::vector<std::string>;

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;

// "grd": one flat 2 x 2 block.
void read_grd(const std::string &, master_t &master, qor::ambient_flow<double> &,
              qor::mesh_features<double> &) {
    // The file's text is ignored, so any existing file with this extension yields the same single
    // block.
    master.set_nodes_number(0, 4);
    for (int n = 0; n < 4; ++n)
        master.nodes[0].data[n] = V(n % 2, n / 2, 0);
    master.set_topology(0, new qor::StructMesh(2, 2));
}

void throw_on_read(const std::string &, master_t &, qor::ambient_flow<double> &,
                   qor::mesh_features<double> &) {
    qor::raise<qor::FileError>("test_reader", 1);
}

// "dat": the number of blocks.
void write_dat(const std::string &path, master_t &master, qor::ambient_flow<double> &,
               qor::mesh_features<double> &, int, bool) {
    // Gives the "dat" format a working writer, so saving the grid during a run has somewhere to
    // go.
    std::ofstream(path) << master.blocks_number();
}

// Captions and texts are compared whole, both when the script is prepared and when its records are
// counted, so they must match the program's wording exactly.
const char *const scenario = "Automatic Convert Scenario";
const char *const paint_type = "SingleLayer Paint Type";
const char *const question = "Processing the current project is terminated.\nWould you like to "
                             "continue processing in accordance with list?";

// Tests name only what differs from a double-paint project with one point, as in {.further_sens =
// 1}. Designated initializers must follow the order of these members.
struct project_spec {
    bool double_paint = true;
    int further_sens = 0; // test points after the first
    int further_refe = 0;
    // The extension decides the outcome of the grid reading: "grd" succeeds, "bad" throws.
    const char *grid = "grid.grd";
};

// What the field calculation saw at each run.
struct converted_point {
    std::string mode;
    float sens, refe; // the wind-on images' values
    int quiet;
};

// Projects, images and settings go through the real code, while the processing steps are stubs.
// The field calculation stub records what it was given and leaves a card, so a test can follow a
// point from its images to the saved file.
class Tarnis_ProjectOpening : public tarnis_test::pipeline_test {
  protected:
    qor::imagesList list;
    std::vector<converted_point> converted;
    std::deque<bool> answers; // of the field calculation, true when empty
    // Counted from zero against the runs recorded so far; -1 never matches, so by default nothing
    // throws.
    int throw_at = -1;        // the field calculation of this run throws

    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    void SetUp() override {
        pipeline_test::SetUp();
        qor::install_3dio_formats({tarnis_test::grid_format("grd", read_grd, nullptr),
                                   tarnis_test::grid_format("bad", throw_on_read, nullptr),
                                   tarnis_test::grid_format("dat", nullptr, write_dat)});
        // Each stub reports success, so a run gets as far as the field calculation whatever the
        // project's parameters say about the other steps.
        tarnis::convert_step_bodies s;
        auto nothing = [](qor::imagesList &, bool) { return true; };
        s.dark = s.flat = s.automark = s.revise = s.fill_up = s.filter = s.background =
            s.distortion = s.align = s.fg_thin = s.final_filter = s.correct_in_situ = nothing;
        s.resect = [](qor::image &, bool &) {};
        // The stub holds a pointer to this fixture, which is why TearDown has to restore the real
        // steps before the object goes away.
        s.convert = [this](qor::imagesList &l, bool) { return convert(l); };
        tarnis::convert_steps() = s;
    }
    void TearDown() override {
        tarnis::reset_convert_steps();
        pipeline_test::TearDown();
    }

    // One pixel is enough because the test images are filled with a single value. An absent image
    // gives -1, which none of the written images use.
    static float value_of(const qor::imagesList &l, const char *name) {
        const qor::image *im = tarnis::project_image(l, name);
        return im ? im->data_const()(1, 1) : -1.0f;
    }
    // Records the point and makes a Pressure card of the sensitive image's value.
    bool convert(qor::imagesList &l) {
        // Thrown before the point is recorded, so the failing run does not appear in converted.
        if (int(converted.size()) == throw_at)
            qor::raise<qor::AlgoError>("test step", 1);
        converted.push_back({Pipeline.PaintMode, value_of(l, "wind_on_sens"),
                             value_of(l, "wind_on_refe"), quiet_mode});
        // The card carries the value of the point's own sensitive image, so the saved file later
        // proves which images it was made from. The card is made even when the answer below is
        // false.
        auto card = tarnis_test::make_image(6, 5, 1, "Pressure", 2);
        card->fill_data(value_of(l, "wind_on_sens"));
        l.replace_or_add(card.release(), false);
        if (answers.empty())
            return true;
        // Answers are used up one per run; once the queue is empty the later runs succeed.
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::string image_file(const std::string &folder, const std::string &name, float v) {
        auto im = tarnis_test::make_image(6, 5, 1, "x", 0);
        im->fill_data(v);
        const std::string path = folder + "/" + name;
        write_image(*im, path, "", false);
        return path;
    }
    std::string text_file(const std::string &path, const std::string &text) {
        std::ofstream(path) << text;
        return path;
    }
    // The wind-on entry of a camera: one image, or a list of 1 + further images
    // (p00_s.imp, p01_s.imp ...; values 200 + point for "s", 100 + point for "r").
    std::string wind_on(const std::string &folder, const char *tag, int further) {
        // With tag "s" and further = 1 this writes p00_s.imp (200) and p01_s.imp (201), and
        // returns on_s.lst with the two bare names in it. With further = 0 no list is written and
        // the image itself is the entry. The name has room for one digit, so further must stay
        // below 10.
        std::string names;
        for (int i = 0; i <= further; ++i) {
            const std::string name = "p0" + std::to_string(i) + "_" + tag + ".imp";
            image_file(folder, name, float((tag[0] == 's' ? 200 : 100) + i));
            names += name + "\n";
        }
        if (further == 0)
            return folder + "/p00_" + tag + ".imp";
        return text_file(folder + "/on_" + tag + ".lst", names);
    }
    // A project "run.kel" in the folder; its parameters run only the field
    // calculation, for the Pressure card.
    std::string write_project(const std::string &folder, const project_spec &p) {
        fs::create_directories(folder);
        qor::kelStr k;
        k.file = folder + "/run.kel";
        k.version = "2.51";
        k.single = !p.double_paint;
        // The wind-off values 2 and 1 are far from the wind-on ones, so a mix-up of the images
        // would show in the recorded values.
        k.sens_files.wind_off_file = image_file(folder, "off_s.imp", 2);
        k.sens_files.wind_on_file = wind_on(folder, "s", p.further_sens);
        // A single-paint project gets no reference images at all, and its file says so through
        // k.single.
        if (p.double_paint) {
            k.refe_files.wind_off_file = image_file(folder, "off_r.imp", 1);
            k.refe_files.wind_on_file = wind_on(folder, "r", p.further_refe);
        }
        // Two markers in each file, since an empty set would stop the project's loading before the
        // grid.
        k.mesh_mark_file = text_file(folder + "/mesh.mpt", "1 2 0 0 1\n3 4 0 0 1\n");
        k.image_mark_file = text_file(folder + "/image.mpt", "1 2 0 0 1\n3 4 0 0 1\n");
        k.mesh_file = text_file(folder + "/" + p.grid, "grid");
        // The field calculation is switched on and, of the cards, only cc_p, the one the tests
        // look for on disk.
        k.bcon_Convert = true;
        k.cc_ii = k.cc_pp = k.cc_cp = k.cc_t = 0;
        k.cc_p = 1;
        qor::write_kel_strings(k.file, k);
        return k.file;
    }

    int dialogs(const std::string &caption) {
        // The comparison yields a bool that adds 0 or 1 to the count.
        int n = 0;
        for (const ui::shown_record &r : script.shown())
            n += r.kind == ui::shown_kind::dialog && r.name == caption;
        return n;
    }
    strings sens_values() const {
        strings out;
        // One entry per run in the form sensitive/reference, so point 2 of a double-paint list
        // reads "202/102".
        for (const converted_point &c : converted)
            out.push_back(std::to_string(int(c.sens)) + "/" + std::to_string(int(c.refe)));
        return out;
    }
    void choose_files(const strings &files) {
        // The names are captured by copy because the dialog opens later, when the caller's
        // temporary list is gone. The reference cast throws if the window is of another type.
        script->dialog("Files List").then([files](ui::window &w) {
            for (const std::string &f : files)
                dynamic_cast<dlgFilesList &>(w).add_file(f);
        });
    }
};

TEST_F(Tarnis_ProjectOpening, single_point_without_a_user) {
    const std::string path = write_project(home / "proj", {});
    // Leftovers of an earlier project are planted here: markers, the marked regions and a finished
    // step. Opening must clear them, and the pending count goes back to 1.
    for (qor::markersArray &m : Pipeline.PrimaryMarkers)
        m.add_xy(1, 1, true, 1);
    Pipeline.ReferenceRegionsMarked = true;
    Pipeline.ReferenceRegionsPending = 0;
    Pipeline.ConvertStepFlags.distortion_done = true;

    EXPECT_TRUE(bconvert_open_project_file(list, path, false));

    EXPECT_TRUE(script.shown().empty());
    // Wind-off and wind-on images for each of the two paints.
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(Pipeline.PaintMode, "double");
    EXPECT_EQ(qor::get_field_data().master.blocks_number(), 1);
    EXPECT_FALSE(project_available);
    EXPECT_FALSE(Pipeline.ReferenceRegionsMarked);
    EXPECT_EQ(Pipeline.ReferenceRegionsPending, 1);
    EXPECT_FALSE(Pipeline.ConvertStepFlags.distortion_done);
    for (const qor::markersArray &m : Pipeline.PrimaryMarkers)
        EXPECT_EQ(m.size(), 0);
    // A project with a single point is only opened; its conversion is not started, unlike that of
    // a test-point list.
    EXPECT_TRUE(converted.empty());
    // The project's parameters became the remembered ones.
    EXPECT_EQ(read_int_setting("ConvertBin_01", "m_CB01_Convert", -1), 1);
    EXPECT_EQ(read_int_setting("CreateCards", "m_t", -1), 0);
}

TEST_F(Tarnis_ProjectOpening, open_project_command) {
    const std::string path = write_project(home / "proj", {});
    varnok_test::current_folder_guard cwd;
    tarnis_test::add_images(list, {"old"});
    // Cancelling comes first, while the list still holds the old image, to show that neither the
    // list nor the project is touched.
    script->file_cancel();
    bconvert_open_project(list);
    EXPECT_EQ(list.count(), 1); // nothing changes
    EXPECT_TRUE(get_kel().file.empty());

    script->file({path});
    bconvert_open_project(list);
    // Four images and not five: the old one was replaced by those of the project.
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(Pipeline.PaintMode, "double");
    EXPECT_FALSE(project_available);
}

TEST_F(Tarnis_ProjectOpening, single_paint_type) {
    struct paint_case {
        bool interactive;
        const char *stored;
        bool choose_t; // in the dialog
        const char *mode;
    };
    // Without a user the stored setting decides: "1" gives Tsingle and "0" gives single. In the
    // last row "0" is stored but the dialog's choice wins.
    const paint_case cases[] = {
        {false, "1", false, "Tsingle"},
        {false, "0", false, "single"},
        {true, "0", true, "Tsingle"},
    };
    const std::string path = write_project(home / "proj", {.double_paint = false});
    for (const paint_case &c : cases) {
        SCOPED_TRACE(c.stored);
        get_kel_data() = qor::kelData(); // no project open: nothing to ask
        script->clear_shown();
        qor::reg_set_string("PTselect", "m_type", c.stored);
        if (c.choose_t)
            script->dialog(paint_type).click(2008).ok();
        EXPECT_TRUE(bconvert_open_project_file(list, path, c.interactive));
        EXPECT_EQ(Pipeline.PaintMode, c.mode);
        // The silent rows must not bring up the dialog at all.
        EXPECT_EQ(dialogs(paint_type), c.interactive ? 1 : 0);
    }
}

TEST_F(Tarnis_ProjectOpening, grid_reader_that_throws) {
    const std::string path = write_project(home / "proj", {.grid = "grid.bad"});
    EXPECT_FALSE(bconvert_open_project_file(list, path, false));
    // An error with the reader's reason and the file (mended: the bare text as
    // a notice, so a run without a window went on).
    EXPECT_EQ(messages(), strings{"Error reading resect Data!\nFile error! (" +
                                  (home / "proj/grid.bad") + ")"});
    // The mask keeps only the icon bits of the message type, so the buttons do not affect the
    // comparison.
    EXPECT_EQ(script.shown().back().type & ui::MB_ICONMASK, ui::MB_ICONERROR);
    // A failed opening leaves no project open, whereas a successful one sets this to false; the
    // paint mode is set all the same.
    EXPECT_TRUE(project_available);
    EXPECT_EQ(Pipeline.PaintMode, "double");
}

// The points of a list were converted and saved without their grid.
TEST_F(Tarnis_ProjectOpening, regression_points_whose_grid_cannot_be_read_are_not_saved) {
    const std::string folder = home / "points";
    const std::string path =
        write_project(folder, {.further_sens = 1, .further_refe = 1, .grid = "grid.bad"});
    const std::string error =
        "Error reading resect Data!\nFile error! (" + folder + "/grid.bad)";
    // Each of the two points reports the grid error and then asks whether to go on. Yes after the
    // first leads to the second, and No there ends the run, so the opening returns false.
    for (int answer : {ui::IDYES, ui::IDNO}) {
        script->answer(ui::IDOK, error);
        script->answer(answer, question);
    }
    EXPECT_FALSE(bconvert_open_project_file(list, path, false));
    EXPECT_TRUE(converted.empty());
    // The first two are the names of the points' cards, the last is the one a project with a
    // single point would use.
    for (const char *card : {"p00_s_Pressure.imp", "p01_s_Pressure.imp", "run_Pressure.imp"})
        EXPECT_FALSE(fs::exists(folder + "/" + card)) << card;
}

// Every test point is converted from its own wind-on images (mended: all
// from the first point's) and saved under its own name.
TEST_F(Tarnis_ProjectOpening, regression_each_test_point_converts_its_own_images) {
    for (bool interactive : {false, true}) {
        SCOPED_TRACE(interactive);
        // Forgets the project opened in the previous pass, so the interactive opening has nothing
        // to ask about it.
        get_kel_data() = qor::kelData();
        converted.clear();
        script->clear_shown();
        // Separate folders, or the cards saved by the silent pass would satisfy the file checks of
        // the interactive one.
        const std::string folder = home / (interactive ? "shown" : "silent");
        const std::string path = write_project(folder, {.further_sens = 3, .further_refe = 3});

        EXPECT_TRUE(bconvert_open_project_file(list, path, interactive));

        EXPECT_EQ(sens_values(), (strings{"200/100", "201/101", "202/102", "203/103"}));
        // The runs are quiet even when the opening is interactive, and the flag is back to zero
        // afterwards.
        for (const converted_point &c : converted)
            EXPECT_EQ(c.quiet, 1);
        EXPECT_EQ(quiet_mode, 0);
        EXPECT_EQ(dialogs(scenario), interactive ? 1 : 0);
        EXPECT_TRUE(messages().empty()); // a test-point list shows no report
        for (int i = 0; i < 4; ++i) {
            const std::string card = folder + "/p0" + std::to_string(i) + "_s_Pressure.imp";
            EXPECT_TRUE(fs::exists(card)) << card;
        }
        // Existence alone would not show whose data a card holds, so the third point's card is
        // read back: 200 + 2 = 202.
        qor::imagesList saved;
        read_image(saved, folder + "/p02_s_Pressure.imp", "", "Pressure", qor::qorRect{}, true);
        EXPECT_EQ(value_of(saved, "Pressure"), 202.0f);
    }
}

TEST_F(Tarnis_ProjectOpening, unequal_lists_convert_the_common_points) {
    // Three sensitive images against four reference ones: the user is told, the first three pairs
    // are converted and the fourth reference image is left out.
    const std::string path = write_project(home / "proj", {.further_sens = 2, .further_refe = 3});
    EXPECT_TRUE(bconvert_open_project_file(list, path, false));
    EXPECT_EQ(messages(), strings{"LST SENS != REFE not really, though!"});
    EXPECT_EQ(sens_values(), (strings{"200/100", "201/101", "202/102"}));
}

TEST_F(Tarnis_ProjectOpening, failed_point_asks_whether_to_go_on) {
    for (int answer : {ui::IDNO, ui::IDYES}) {
        SCOPED_TRACE(answer);
        converted.clear();
        script->clear_shown();
        const std::string folder = home / std::to_string(answer);
        const std::string path = write_project(folder, {.further_sens = 3, .further_refe = 3});
        // The first point succeeds and the second fails. After Yes the queue is empty, so the
        // remaining two succeed and four runs are recorded; after No the list stops at two.
        answers = {true, false};
        script->answer(answer, question);

        EXPECT_EQ(bconvert_open_project_file(list, path, false), answer == ui::IDYES);

        EXPECT_EQ(messages(), strings{question});
        EXPECT_EQ(converted.size(), answer == ui::IDYES ? 4u : 2u);
        EXPECT_TRUE(fs::exists(folder + "/p00_s_Pressure.imp"));
        // Going on after the failure also keeps the failed point's card, and the whole opening
        // then counts as successful. After No that card is not saved.
        EXPECT_EQ(fs::exists(folder + "/p01_s_Pressure.imp"), answer == ui::IDYES);
        EXPECT_EQ(quiet_mode, 0);
    }
}

// A step that throws: the silent flag and the wait cursor are back, and the
// error passes on.
TEST_F(Tarnis_ProjectOpening, step_error_restores_the_run) {
    const std::string path = write_project(home / "proj", {.further_sens = 2, .further_refe = 2});
    // The count is taken before the run and compared after it, so the check does not depend on
    // what it was to begin with.
    const int cursors = ui::wait_cursor_count();
    throw_at = 1;
    EXPECT_THROW(bconvert_open_project_file(list, path, false), qor::AlgoError);
    EXPECT_EQ(quiet_mode, 0);
    EXPECT_EQ(ui::wait_cursor_count(), cursors);
    // Only the first point was recorded; the second threw before its entry was made, and no
    // further point was tried.
    EXPECT_EQ(converted.size(), 1u);
}

// The list: the first project interactively, the others silently; the paint
// type asked once; each project in its own paint mode (mended).
TEST_F(Tarnis_ProjectOpening, regression_convert_list_detects_each_paint_mode) {
    // The double-paint project stands between two single-paint ones, so a mode carried over from
    // one project to the next would show in the order checked below.
    const std::string a = write_project(home / "a", {.double_paint = false});
    const std::string b = write_project(home / "b", {});
    const std::string c = write_project(home / "c", {.double_paint = false});
    // With the dialog's choice left alone, this stored value stands for "single".
    qor::reg_set_string("PTselect", "m_type", "0");
    varnok_test::current_folder_guard cwd;
    const std::string before = current_dir();
    tarnis_test::add_images(list, {"old"});
    choose_files({a, b, c});

    bconvert_convert_list(list);

    std::vector<std::string> modes;
    for (const converted_point &p : converted)
        modes.push_back(p.mode);
    EXPECT_EQ(modes, (strings{"single", "double", "single"}));
    for (const converted_point &p : converted)
        EXPECT_EQ(p.quiet, 1);
    // Asked for the first project only; the third, also single-paint, takes the same answer
    // silently.
    EXPECT_EQ(dialogs(paint_type), 1);
    EXPECT_EQ(dialogs(scenario), 1);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), "List is Finished");
    // The division binds tighter than the addition, so the folder is joined to home first and the
    // file name is appended to the result. A single-point project names its card after the project
    // file.
    for (const char *folder : {"a", "b", "c"})
        EXPECT_TRUE(fs::exists(home / folder + "/run_Pressure.imp")) << folder;
    // The guard declared above is still alive here, so it is the command itself that came back to
    // the starting folder.
    EXPECT_EQ(current_dir(), before);
    // The list is emptied at the end, including the image that was there before the command.
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(project_available);
    EXPECT_EQ(quiet_mode, 0);
}

TEST_F(Tarnis_ProjectOpening, cancelled_list_dialog) {
    tarnis_test::add_images(list, {"wind_off_sens", "wind_on_sens"});
    // Set to false first, so that true afterwards can only come from the command.
    project_available = false;
    script->dialog("Files List").cancel();
    bconvert_convert_list(list);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(project_available);
    EXPECT_TRUE(converted.empty());
}

TEST_F(Tarnis_ProjectOpening, no_answer_leaves_the_failed_project_current) {
    const std::string a = write_project(home / "a", {});
    const std::string b = write_project(home / "b", {});
    varnok_test::current_folder_guard cwd;
    choose_files({a, b});
    answers = {false};
    script->dialog(scenario);
    // The first project is opened interactively, so its report has to be dismissed before the
    // question about going on is answered.
    script->answer(ui::IDOK); // the report
    script->answer(ui::IDNO, question);

    bconvert_convert_list(list);

    // The second project was never reached.
    EXPECT_EQ(converted.size(), 1u);
    // In contrast to a list that runs to its end, the current folder stays with the project that
    // failed. The closing message is still shown.
    EXPECT_EQ(current_dir(), home / "a/");
    EXPECT_FALSE(fs::exists(home / "a/run_Pressure.imp"));
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), "List is Finished");
}

TEST_F(Tarnis_ProjectOpening, unknown_paint_of_the_first_project_ends_the_list) {
    const std::string a = write_project(home / "a", {});
    // Removed after the project was written, so the project file still names an image that cannot
    // be found.
    fs::remove(home / "a/off_s.imp"); // the sensitive wind-off image is absent
    const std::string b = write_project(home / "b", {});
    varnok_test::current_folder_guard cwd;
    choose_files({a, b});

    bconvert_convert_list(list);

    // The second project is intact, yet it is not converted either: without a paint mode for the
    // first one the whole list ends, and it ends without the closing message.
    EXPECT_TRUE(converted.empty());
    for (const std::string &m : messages())
        EXPECT_NE(m, "List is Finished");
    EXPECT_EQ(quiet_mode, 0);
}

// With a main window the run's bar is shown; its headless form prints the
// whole percentages, and the last one is the full 500.
TEST_F(Tarnis_ProjectOpening, the_bar_of_a_multi_point_run_ends_full) {
    const std::string path = write_project(home / "proj", {.further_sens = 3, .further_refe = 3});
    ui::frame_window frame(100);
    ASSERT_TRUE(frame.load_frame());
    ui::set_main_window(&frame);
    // The headless bar prints to the error stream, so the capture has to begin before the run.
    testing::internal::CaptureStderr();
    const bool opened = bconvert_open_project_file(list, path, false);
    const std::string err = testing::internal::GetCapturedStderr();
    // The frame is a local object, so the global pointer is cleared before it goes. This is done
    // ahead of the assertions because a failed ASSERT returns from the test at once.
    ui::set_main_window(nullptr);

    EXPECT_TRUE(opened);
    // Only the last report matters, so the search runs from the end and the text is cut at its
    // line break. With no line break after it, the length is huge and substr stops at the end of
    // the string.
    const std::size_t last = err.rfind("progress ");
    ASSERT_NE(last, std::string::npos) << err;
    EXPECT_EQ(err.substr(last, err.find('\n', last) - last), "progress 100%");
}

} // namespace
