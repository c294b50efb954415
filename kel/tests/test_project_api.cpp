#include "kel/project_api.h"
#include "kel/project_xml.h"
#include "project_fixture.h"
#include "project_images_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/ui_script.h"

#include "api/path_utils.h"
#include "api/settings.h"
#include "daxo/field_io.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace project_images_fixture;
using project_fixture::xml_view;

// Shared by new and open. The script compares the text, so the wording and the blank line count.
const char* const remove_question = "All previous data will be removed.\n\nWould you continue?";

struct sheet_call {
    int page;
    bool single_page;
    bool view_only;
};

class Kel_ProjectApi : public project_fixture::project_test {
protected:
    static void SetUpTestSuite() { load_imp_plugin(); }
    void SetUp() override {
        project_test::SetUp();
        // With no sheet installed a request to show one fails, which several tests rely on; the
        // others install their own through sheet_shows.
        set_kel_property_sheet(nullptr); // the library's own sheet is tested by itself
        install_grid_format();
        // An empty file is enough: the installed grid format supplies the blocks and the field
        // whatever the file holds.
        varnok_test::write_file(dir / "mesh.tgrid", "");
        folder = dir.path() + "/";
        write_string_setting("kel", "dir", folder);
        // Starts outside the project folder, so a test that later finds folder as the current one
        // knows that the command moved there.
        fs::current_path("/");
    }
    void TearDown() override {
        // The installed sheet captures this fixture, so it has to go before the fixture is
        // destroyed.
        set_kel_property_sheet(nullptr);
        qor::install_3dio_formats({});
        project_test::TearDown();
    }
    // The sheet answers as told and records its calls.
    void sheet_shows(bool shown) {
        // The return value stands for whether the sheet came up, and the commands pass it on or
        // act on it.
        set_kel_property_sheet([this, shown](qor::kelData& k, int page, bool single, bool view) {
            EXPECT_EQ(&k, &get_kel_data());
            calls.push_back({page, single, view});
            return shown;
        });
    }
    // A project that is open, with result marker names from its run.
    void open_project(const std::string& file) {
        // Only fills fields of the global record. A non-empty file name is what makes the project
        // count as open.
        qor::kelData& k = get_kel_data();
        k.file = file;
        k.test_id = "T-1";
        k.Cp_mark_file = k.Corr_mark_file = k.T_mark_file = "old.mrk";
    }
    static void expect_no_result_markers() {
        const qor::kelStr& k = get_kel();
        for (const std::string* name :
             {&k.Irefe_Isens_mark_file, &k.Pressure_mark_file, &k.P_Pstat_mark_file,
              &k.Cp_mark_file, &k.Corr_mark_file, &k.Irefe_IT_mark_file, &k.T_mark_file})
            EXPECT_EQ(*name, "");
    }
    // A project file with one wind-off image and the grid.
    std::string write_project_file() {
        // The global record serves as scratch space: it is filled, written out and reset, so what
        // a test finds there later must come from the file. For the same reason this has to run
        // before open_project, whose fields it would wipe.
        write_imp(dir / "off.imp", "raw", 1);
        qor::kelData& k = get_kel_data();
        k.sens_files.wind_off_file = dir / "off.imp";
        k.mesh_file = dir / "mesh.tgrid";
        write_kel_data(dir / "p.xml");
        project_fixture::reset_project();
        return dir / "p.xml";
    }

    varnok_test::ui_script script;
    std::string folder;
    std::vector<sheet_call> calls;
};

TEST_F(Kel_ProjectApi, a_new_project_without_one_open_asks_nothing) {
    // A marker name left from an earlier run does not make a project open, so no question follows,
    // but the name must still be removed.
    get_kel_data().Pressure_mark_file = "last run.mrk";
    // The answer false concerns the sheet only; the new project is set up all the same, as the
    // checks below show.
    EXPECT_FALSE(api_new_kel_project(-1)); // no sheet to show it
    const qor::kelStr& k = get_kel();
    EXPECT_EQ(k.dir, folder);
    EXPECT_EQ(k.file, folder + "untitled.kel");
    EXPECT_EQ(k.version, "2.51");
    EXPECT_EQ(current_dir(), folder);
    expect_no_result_markers();
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(Kel_ProjectApi, a_new_project_over_an_open_one_asks_first) {
    open_project(dir / "a.kel");
    // A snapshot to compare with after the refusal. The file name and a marker name are checked on
    // their own as well.
    const auto before = xml_view(get_kel_data());
    script->answer(ui::IDNO, remove_question);
    EXPECT_FALSE(api_new_kel_project(2));
    EXPECT_EQ(xml_view(get_kel_data()), before);
    EXPECT_EQ(get_kel().file, dir / "a.kel");
    EXPECT_EQ(get_kel().Cp_mark_file, "old.mrk");

    sheet_shows(true);
    script->answer(ui::IDYES, remove_question);
    EXPECT_TRUE(api_new_kel_project(2));
    EXPECT_EQ(get_kel().file, folder + "untitled.kel");
    EXPECT_EQ(get_kel().test_id, "");
    expect_no_result_markers();
    // The sheet is called once and gets the page number unchanged.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].page, 2);
    EXPECT_FALSE(calls[0].single_page || calls[0].view_only);
    EXPECT_EQ(read_string_setting("kel", "dir", ""), folder);
}

TEST_F(Kel_ProjectApi, open_reads_the_chosen_file_or_changes_nothing) {
    // Comes before open_project because it resets the global record.
    const std::string path = write_project_file();
    open_project(dir / "a.kel");
    const auto before = xml_view(get_kel_data());

    // A cancelled file dialog ends the command before the question about losing data is asked.
    script->file_cancel();
    EXPECT_FALSE(api_open_kel_project(-1));
    script->file({path});
    script->answer(ui::IDNO, remove_question);
    EXPECT_FALSE(api_open_kel_project(-1));
    EXPECT_EQ(xml_view(get_kel_data()), before);
    EXPECT_EQ(get_kel().file, dir / "a.kel");
    EXPECT_EQ(get_kel().Corr_mark_file, "old.mrk");

    script->file({path});
    script->answer(ui::IDYES, remove_question);
    // No sheet is installed here, and yet the answer is true: page -1 opens the project without
    // needing one, unlike page 1 in the next test.
    EXPECT_TRUE(api_open_kel_project(-1));
    EXPECT_EQ(get_kel().file, path);
    EXPECT_EQ(get_kel().sens_files.wind_off_file, dir / "off.imp");
    expect_no_result_markers();
    // Five dialogs in all: the cancelled file choice, then a file choice and a question for each
    // of the other two attempts.
    ASSERT_EQ(script.shown().size(), 5u);
    EXPECT_EQ(script.shown()[0].name, "QOR Project");
}

TEST_F(Kel_ProjectApi, open_on_a_page_keeps_the_project_the_sheet_shows) {
    const std::string path = write_project_file();
    script->file({path});
    EXPECT_FALSE(api_open_kel_project(1)); // nothing shows it: cleared
    EXPECT_TRUE(empty_kel());

    sheet_shows(true);
    fs::create_directory(dir / "elsewhere");
    // Points the setting at another folder, so that the check below can show that opening moves it
    // to the folder of the opened file.
    write_string_setting("kel", "dir", dir / "elsewhere/");
    script->file({path});
    EXPECT_TRUE(api_open_kel_project(1));
    EXPECT_EQ(get_kel().file, path);
    EXPECT_EQ(read_string_setting("kel", "dir", ""), folder);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].page, 1);
}

TEST_F(Kel_ProjectApi, the_folder_goes_through_the_settings) {
    qor::kelStr& k = get_kel();
    fs::create_directory(dir / "sub");
    k.file = dir / "sub/p.kel";
    // Takes the folder from the file name, keeps its closing slash and hands it to the record, the
    // setting and the current folder: sub/p.kel gives sub/.
    write_kel_dir();
    EXPECT_EQ(k.dir, dir / "sub/");
    EXPECT_EQ(read_string_setting("kel", "dir", ""), dir / "sub/");
    EXPECT_EQ(current_dir(), dir / "sub/");
    fs::current_path("/");
    // The other direction: the stored setting wins over whatever the record holds, so this value
    // must disappear.
    k.dir = "elsewhere";
    set_kel_dir();
    EXPECT_EQ(k.dir, dir / "sub/");
    EXPECT_EQ(current_dir(), dir / "sub/");
}

TEST_F(Kel_ProjectApi, edit_and_view_show_the_sheet) {
    EXPECT_FALSE(kel_property_sheet(-1, false, false)); // nothing to show
    sheet_shows(true);
    EXPECT_TRUE(api_edit_kel_project(3, true, false));
    // Viewing asks for no particular page, which is passed as -1, and sets the view-only flag.
    api_view_kel_project();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].page, 3);
    EXPECT_TRUE(calls[0].single_page);
    EXPECT_EQ(calls[1].page, -1);
    EXPECT_FALSE(calls[1].single_page);
    EXPECT_TRUE(calls[1].view_only);
}

TEST_F(Kel_ProjectApi, open_data_fills_list_and_grid_and_takes_the_project) {
    const std::string path = write_project_file();
    qor::imagesList list(false);
    qor::field_data<double> data;
    // release gives up the pointer's ownership as the image goes into the list. This old image
    // must be gone after the open, so the count is 1 and not 2.
    list.add(make_image("old").release(), false);
    script->file({path});
    api_open_kel_data(list, data);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0)->data().name, "wind_off_sens");
    EXPECT_EQ(data.master.blocks_number(), 2);
    EXPECT_EQ(data.path, dir / "mesh.tgrid");
    // Opening the data takes the project, so it is no longer available to others until it is
    // closed.
    EXPECT_FALSE(project_available);

    script->file_cancel(); // nothing else happens
    api_open_kel_data(list, data);
    EXPECT_EQ(list.count(), 1);
}

TEST_F(Kel_ProjectApi, save_writes_images_grid_and_project) {
    qor::kelData& k = get_kel_data();
    k.file = dir / "p.kel";
    k.dir = folder;
    k.version = "2.51";
    // The image named Pressure is written to the path in this field, so name and field have to
    // match.
    k.Pressure_file = dir / "pressure.imp";
    k.field_3d_file = dir / "out.tgrid";
    qor::imagesList list(false);
    qor::field_data<double> data;
    list.add(make_image("Pressure", 1).release(), false);
    read_field(data, dir / "mesh.tgrid");
    api_save_kel_data(list, data);
    EXPECT_TRUE(fs::exists(dir / "pressure.imp"));
    // No marker file was named in this test: the name follows from the image, pressure.imp giving
    // pressure.mrk.
    EXPECT_TRUE(fs::exists(dir / "pressure.mrk"));
    EXPECT_EQ(last_grid_written(), dir / "out.tgrid");
    // Saving the data writes the project file too, without a separate call.
    EXPECT_TRUE(fs::exists(dir / "p.kel"));
    EXPECT_EQ(read_string_setting("kel", "dir", ""), folder);
    EXPECT_TRUE(api_save_kel_project(0));
    // Each target had a name already, so no dialog was needed.
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(Kel_ProjectApi, saving_into_a_read_only_project_fails) {
    // Permission bits do not stop the root user, so the expected errors would never come.
    if (geteuid() == 0)
        GTEST_SKIP() << "the root user writes into read-only folders";
    qor::kelData& k = get_kel_data();
    k.file = dir / "p.kel";
    k.Pressure_file = dir / "pressure.imp";
    k.field_3d_file = dir / "out.tgrid";
    qor::imagesList list(false);
    qor::field_data<double> data;
    list.add(make_image("Pressure", 1).release(), false);
    read_field(data, dir / "mesh.tgrid");
    // A first save that succeeds, so that the files exist and can be made read-only.
    api_save_kel_data(list, data);
    chmod((dir / "p.kel").c_str(), 0444);
    chmod((dir / "pressure.imp").c_str(), 0444);
    // The folder is closed as well, so a file can neither be rewritten in place nor replaced by a
    // new one.
    chmod(dir.path().c_str(), 0555);
    EXPECT_THROW(api_save_kel_project(0), qor::FileError);
    EXPECT_THROW(api_save_kel_data(list, data), qor::FileError);
    // Deleting files needs a writable folder, so the clean-up depends on this. The checks above
    // are EXPECT and not ASSERT, so a failing one still gets here.
    chmod(dir.path().c_str(), 0755);
}

TEST_F(Kel_ProjectApi, close_asks_only_when_images_are_open) {
    open_project(dir / "a.kel");
    qor::imagesList list(false);
    qor::field_data<double> data;
    // Marks the project as taken. With no image in the list, closing only releases it and leaves
    // the record alone, so the file name stays.
    project_available = false;
    api_close_kel_data(list, data);
    EXPECT_TRUE(project_available);
    EXPECT_EQ(get_kel().file, dir / "a.kel");

    list.add(make_image("Cp").release(), false);
    read_field(data, dir / "mesh.tgrid");
    project_available = false;
    // Answering no must leave everything in place, including the taken state of the project.
    script->answer(ui::IDNO, "All data will be removed.\n\nWould you continue?");
    api_close_kel_data(list, data);
    EXPECT_FALSE(project_available);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(get_kel().file, dir / "a.kel");

    // Answering yes empties the list, the grid and the record, and only then is the project
    // available again.
    script->answer(ui::IDYES, "All data will be removed.\n\nWould you continue?");
    api_close_kel_data(list, data);
    EXPECT_TRUE(project_available);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(data.master.blocks_number(), 0);
    EXPECT_TRUE(empty_kel());
}

TEST_F(Kel_ProjectApi, menu_tests) {
    // One state of the program and the nine answers expected for it, in the order of the calls
    // below.
    struct row {
        bool open, available, active, image, mesh, field, link;
        // available, not active, opened, available and opened, image, mesh, field,
        // image and mesh, active image and mesh
        bool answers[9];
    };
    // Being available needs the flag and no active sheet. The image, mesh and field checks need an
    // open, inactive project but not the flag: the row 1,0,0,1,1,0,1 is unavailable and still
    // answers yes for image and mesh. The last check also needs the link.
    const row rows[] = {
        {0, 1, 0, 1, 1, 1, 1, {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {1, 1, 0, 0, 0, 0, 0, {1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {1, 0, 0, 1, 0, 0, 0, {0, 1, 1, 0, 1, 0, 0, 0, 0}},
        {1, 1, 0, 0, 1, 0, 0, {1, 1, 1, 1, 0, 1, 0, 0, 0}},
        {1, 1, 0, 0, 1, 1, 1, {1, 1, 1, 1, 0, 1, 1, 0, 0}},
        {1, 1, 0, 1, 1, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1, 0}},
        {1, 0, 0, 1, 1, 0, 1, {0, 1, 1, 0, 1, 1, 0, 1, 1}},
        {1, 1, 0, 1, 1, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {1, 1, 1, 1, 1, 1, 1, {0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {0, 0, 1, 1, 1, 1, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Declared outside the loop because several rows point to it, so it has to outlive each of
    // their data objects. It is never added to the list, which holds a different image.
    auto linked = make_image("x");
    for (const row& r : rows) {
        qor::kelData& k = get_kel_data();
        k.file = r.open ? "p.kel" : "";
        project_available = r.available;
        k.active = r.active;
        qor::imagesList list(false);
        if (r.image)
            list.add(make_image("Cp").release(), false);
        qor::field_data<double> data;
        if (r.mesh)
            read_field(data, dir / "mesh.tgrid");
        // The test grid brings a field named p; removing it leaves a mesh without a field.
        if (r.mesh && !r.field)
            data.master.erase_field(data.master.field_index("p"));
        data.resected_image = r.link ? linked.get() : nullptr;
        const bool answers[9] = {kel_project_is_available(),
                                 kel_project_is_not_active(),
                                 kel_project_is_opened(),
                                 kel_project_is_available_and_opened(),
                                 kel_project_has_image(list),
                                 kel_project_has_mesh(data),
                                 kel_project_has_field(data),
                                 kel_project_has_image_and_mesh(list, data),
                                 kel_project_has_active_image_and_mesh(list, data)};
        // A failure names the row and the test, both counted from 0.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(answers[i], r.answers[i]) << "row " << (&r - rows) << ", test " << i;
    }
}

} // namespace
