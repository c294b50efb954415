/*
 * Drives the reading and writing of project files with real files in a temporary folder. A test
 * writes a text in layout 2.0, 2.5 or 2.51, lets read_kel_strings fill a record and compares its
 * members, or saves a record with write_kel_strings and compares the text on disk. Reading turns
 * relative names into absolute ones, and alt_path turns them back, so a round trip is read,
 * alt_path on a copy, then write. The library keeps global state and the process has a single
 * current folder, so both are reset around each test.
 */
#include "kel/flow_paint_files.h"
#include "kel/kel_globals.h"
#include "kel/project_file.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include "api/generic_error.h"
#include "api/path_utils.h"
#include "api/string_utils.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::write_file;
namespace fs = std::filesystem;

// Walks the folder recursively and keeps full paths in a set, so two listings compare equal
// whatever order the directory iterator returns. Only names are compared: a file whose content
// changed goes unnoticed.
std::set<std::string> folder_listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.insert(e.path().string());
    return names;
}

// A project folder "proj" in a temporary folder, a clean library state, and
// the current folder put back afterwards.
class Kel_ProjectFile : public ::testing::Test {
protected:
    // Clears the library first, so that nothing left by an earlier test in the same process is
    // seen. Only the folder is made; path names a file that does not exist until a test writes it.
    void SetUp() override {
        clear_kel();
        fs::create_directory(dir / "proj");
        path = dir / "proj/p.kel";
    }
    void TearDown() override { clear_kel(); }
    std::string in_project(const std::string& name) const { return dir / ("proj/" + name); }

    temp_folder dir;
    // Declared after dir and therefore destroyed before it: the process leaves the temporary
    // folder before that folder's own object goes. lists_of_test_points depends on this, as it
    // ends inside dir/elsewhere.
    varnok_test::current_folder_guard keep;
    std::string path;
};

// Only the version is set, so the rest of the expected text shows what a new file gets unasked:
// the type, and the full parameter list with its defaults. Members that are empty in the record,
// such as test_id, leave no line.
TEST_F(Kel_ProjectFile, a_new_record_writes_head_type_and_parameters_then_flow) {
    qor::kelStr k;
    k.version = "2.51";
    qor::write_kel_strings(path, k);
    std::string parameters = read_file(VARNOK_TEST_DATA "/parameters_defaults.txt");
    std::string expected = "[head]\nversion=2.51\nlast_modification=" + date_string() +
                           "\n[test]\ntype=single\n[Parameters]\n" + parameters;
    EXPECT_EQ(read_file(path), expected);
    // Both sides of the comparison above take the date from date_string(), so a change of its
    // format would pass there; the length is pinned separately.
    EXPECT_EQ(date_string().size(), 8u);

    // The flow section is appended behind what the record wrote, and the text before it must stay
    // as it was. Default features still write every key shown, with zeros and the units Pa and K.
    write_flow_features(path, qor::flowFeatures());
    EXPECT_EQ(read_file(path), expected + "[test_point]\nmach=0\nalpha=0\nbeta=0\n"
                                          "default_pressure_unit=Pa\nwind_off_pressure=0\n"
                                          "static_pressure=0\ndynamic_pressure=0\n"
                                          "default_temperature_unit=K\n"
                                          "wind_off_temperature=0\nwind_on_temperature=0\n");
}

TEST_F(Kel_ProjectFile, empty_names_empty_keys_but_add_none_and_equal_darks_share_a_key) {
    // Starts from a file that already holds test_id and both per-point reference darks, because a
    // save treats an existing key differently from one that is not there.
    write_file(path, "[test]\ntest_id=OLD\n[test_point]\nwind_off_refe_dark_file=old_off.imp\n"
                     "wind_on_refe_dark_file=old_on.imp\n");
    qor::kelStr k;
    k.version = "2.51";
    // The two reference darks are equal and go into the single key dark_refe_file. The sensitive
    // ones differ ("s_off.imp" and empty), so wind-off gets its own key and the empty wind-on adds
    // none.
    k.refe_files.wind_off_dark_file = k.refe_files.wind_on_dark_file = "dark.imp";
    k.sens_files.wind_off_dark_file = "s_off.imp";
    qor::write_kel_strings(path, k);
    std::string text = read_file(path);
    // The record's test_id is empty but the key exists, so its value is emptied and the key stays;
    // OLD must not survive the save.
    EXPECT_NE(text.find("[test]\ntest_id=\n"), std::string::npos);
    EXPECT_NE(text.find("dark_refe_file=dark.imp\n"), std::string::npos);
    // Writing the shared key leaves the older per-point lines in place, which decides what the
    // read further down returns.
    EXPECT_NE(text.find("wind_off_refe_dark_file=old_off.imp\nwind_on_refe_dark_file=old_on.imp\n"),
              std::string::npos);
    EXPECT_NE(text.find("wind_off_sens_dark_file=s_off.imp\n"), std::string::npos);
    EXPECT_EQ(text.find("wind_on_sens_dark_file"), std::string::npos);
    // The line break in front and the "=" behind make the search match whole keys only:
    // "paint_file=" alone would also be found inside "T_paint_file=".
    for (const char* absent : {"model_id", "test_point_id", "paint_file", "mesh_file", "T_file",
                               "dark_sens_file", "dark_T_file"})
        EXPECT_EQ(text.find(std::string("\n") + absent + "="), std::string::npos) << absent;

    // The same record saved to a file that does not exist yet: there is no test_id key to empty,
    // so none appears.
    std::string fresh = in_project("fresh.kel");
    qor::write_kel_strings(fresh, k);
    EXPECT_EQ(read_file(fresh).find("test_id"), std::string::npos);

    // A remaining per-point dark key wins over the shared one, which fills the other.
    qor::kelStr back;
    qor::read_kel_strings(path, back);
    EXPECT_EQ(back.refe_files.wind_off_dark_file, in_project("old_off.imp"));
    EXPECT_EQ(back.refe_files.wind_on_dark_file, in_project("old_on.imp"));
    write_file(path, "[head]\nversion=2.51\n[test]\ndark_refe_file=dark.imp\n[test_point]\n"
                     "wind_off_refe_dark_file=off.imp\n");
    // Reads into the record filled just before, so old_on.imp has to be replaced by the shared
    // dark.imp; a value left over from the first read would show here.
    qor::read_kel_strings(path, back);
    EXPECT_EQ(back.refe_files.wind_off_dark_file, in_project("off.imp"));
    EXPECT_EQ(back.refe_files.wind_on_dark_file, in_project("dark.imp"));
}

// One row of a table that pairs a record member with the name it should hold. The getter is a
// plain function pointer, so a row can name a nested member such as sens_files.camera_file; name
// is used only in the failure message.
struct Field {
    const char* name;
    const std::string& (*get)(const qor::kelStr&);
    const char* expected; // relative to the project folder; "/..." stays as it is
};

// Builds a Field from one expression: FIELD(T_file, "t.imp") gives the text "T_file", a lambda
// returning k.T_file, and "t.imp". The lambda captures nothing, which lets it convert to a
// function pointer. Its return type has to be spelled out, because a deduced one would be a
// std::string by value and would not match the pointer's type.
#define FIELD(expr, expected)                                                                      \
    {#expr, [](const qor::kelStr& k) -> const std::string& { return k.expr; }, expected}

// The file names in the text all differ, so a value that lands in the wrong member is noticed.
// Where the table expects one name twice, a key has filled a second member that has no key of its
// own.
TEST_F(Kel_ProjectFile, layout_251_fills_every_name) {
    write_file(path, "[head]\nversion=2.51\n"
                     "[test]\ntest_id=T1\nmodel_id=M1\ntype=double\nsens_camera_file=s.cam\n"
                     "refe_camera_file=cams\\r.cam\nT_camera_file=/abs/t.cam\n"
                     "dark_sens_file=ds.imp\ndark_T_file=dt.imp\npaint_file=p.clb\n"
                     "T_paint_file=tp.clb\nimage_mark_file=im.mrk\ngeometry_file=g.xyz\n"
                     "geometry_mark_file=g.mrk\n"
                     "[test_point]\ntest_point_id=TP1\nwind_off_sens_file=off_s.imp\n"
                     "wind_on_sens_file=on_s.imp\nwind_on_sens_dark_file=dson.imp\n"
                     "wind_off_sens_mark_file=off_s.mrk\nwind_on_sens_mark_file=on_s.mrk\n"
                     "wind_off_sens_ROI_file=off_s_ROI.imp\nwind_on_sens_ROI_file=on_s_ROI.imp\n"
                     "wind_off_refe_file=../sib/off_r.imp\nwind_on_refe_file=sub/on_r.imp\n"
                     "wind_off_refe_dark_file=dro.imp\nwind_on_refe_dark_file=drn.imp\n"
                     "wind_off_T_file=off_t.imp\nwind_on_T_file=on_t.lst\n"
                     "wind_on_mesh_mark_file=won.mrk\nfield_3d_file=f.xyz\n"
                     "Irefe_Isens_file=ii.imp\nPressure_file=pr.imp\nP_Pstat_file=pp.imp\n"
                     "Cp_file=cp.imp\nIrefe_IT_file=it.imp\nT_file=t.imp\n"
                     "Irefe_Isens_ROI_file=ii_ROI.imp\nT_ROI_file=t_ROI.imp\n"
                     "Cp_mark_file=cp.mrk\nT_mark_file=t.mrk\nCorr_mark_file=corr.mrk\n"
                     "wind_off_sens_reference_file=ref.imp\n"
                     "wind_off_sens_reference_ROI_file=ref_ROI.imp\n"
                     "[Parameters]\nbcon_Dark=1\nam_bmr=7,5\nrev_BiggestRadius=2.25\n"
                     "al_fcell=32\n");
    qor::kelStr k;
    qor::read_kel_strings(path, k);
    EXPECT_EQ(k.file, path);
    EXPECT_EQ(k.version, "2.51");
    EXPECT_EQ(k.test_id, "T1");
    EXPECT_EQ(k.model_id, "M1");
    EXPECT_EQ(k.test_point_id, "TP1");
    EXPECT_FALSE(k.single);
    // Stays false although wind_on_T_file names on_t.lst: a list name for the temperature camera
    // does not switch the mode.
    EXPECT_FALSE(k.list_mode);
    EXPECT_TRUE(k.bcon_Dark);
    // Both a decimal comma (7,5) and a decimal point (2.25) are accepted. The two values are exact
    // in binary, so comparing them for equality is sound.
    EXPECT_EQ(k.am_bmr, 7.5f);
    EXPECT_EQ(k.rev_BiggestRadius, 2.25);
    EXPECT_EQ(k.al_fcell, 32);
    // There is no am_posneg key in the text, so the member keeps the value of a new record.
    EXPECT_EQ(k.am_posneg, 1);

    // Rows worth a second look: dark_sens_file fills only wind-off, as wind-on has its own
    // dson.imp, while dark_T_file fills both. geometry_file also becomes the wind-on mesh, but the
    // wind-on mesh markers come from their own key. The backslash in cams\r.cam is read as a
    // slash. A name without a key, such as refe_files.wind_off_mark_file, is empty.
    const Field fields[] = {
        FIELD(sens_files.camera_file, "s.cam"),
        FIELD(sens_files.wind_off_file, "off_s.imp"),
        FIELD(sens_files.wind_on_file, "on_s.imp"),
        FIELD(sens_files.wind_off_dark_file, "ds.imp"),
        FIELD(sens_files.wind_on_dark_file, "dson.imp"),
        FIELD(sens_files.wind_off_mark_file, "off_s.mrk"),
        FIELD(sens_files.wind_on_mark_file, "on_s.mrk"),
        FIELD(sens_files.wind_off_ROI_file, "off_s_ROI.imp"),
        FIELD(sens_files.wind_on_ROI_file, "on_s_ROI.imp"),
        FIELD(refe_files.camera_file, "cams/r.cam"),
        FIELD(refe_files.wind_off_file, "../sib/off_r.imp"),
        FIELD(refe_files.wind_on_file, "sub/on_r.imp"),
        FIELD(refe_files.wind_off_dark_file, "dro.imp"),
        FIELD(refe_files.wind_on_dark_file, "drn.imp"),
        FIELD(refe_files.wind_off_mark_file, ""),
        FIELD(T_files.camera_file, "/abs/t.cam"),
        FIELD(T_files.wind_off_file, "off_t.imp"),
        FIELD(T_files.wind_on_file, "on_t.lst"),
        FIELD(T_files.wind_off_dark_file, "dt.imp"),
        FIELD(T_files.wind_on_dark_file, "dt.imp"),
        FIELD(paint_file, "p.clb"),
        FIELD(T_paint_file, "tp.clb"),
        FIELD(image_mark_file, "im.mrk"),
        FIELD(mesh_file, "g.xyz"),
        FIELD(mesh_mark_file, "g.mrk"),
        FIELD(wind_on_mesh_file, "g.xyz"),
        FIELD(wind_on_mesh_mark_file, "won.mrk"),
        FIELD(field_3d_file, "f.xyz"),
        FIELD(Irefe_Isens_file, "ii.imp"),
        FIELD(Pressure_file, "pr.imp"),
        FIELD(P_Pstat_file, "pp.imp"),
        FIELD(Cp_file, "cp.imp"),
        FIELD(Irefe_IT_file, "it.imp"),
        FIELD(T_file, "t.imp"),
        FIELD(Irefe_Isens_ROI_file, "ii_ROI.imp"),
        FIELD(Pressure_ROI_file, ""),
        FIELD(T_ROI_file, "t_ROI.imp"),
        FIELD(Cp_mark_file, "cp.mrk"),
        FIELD(T_mark_file, "t.mrk"),
        FIELD(Pressure_mark_file, ""),
        FIELD(Corr_mark_file, "corr.mrk"),
        FIELD(wind_off_sens_reference_file, "ref.imp"),
        FIELD(wind_off_sens_reference_ROI_file, "ref_ROI.imp"),
    };
    for (const Field& f : fields) {
        // Turns the table's short form into the absolute name the reader gives. A leading ".." is
        // resolved, not just appended: "../sib/off_r.imp" seen from dir/proj becomes
        // dir/sib/off_r.imp. An empty name must stay empty and not turn into the project folder,
        // and an absolute one is compared as it is.
        std::string e = f.expected;
        if (e == "../sib/off_r.imp")
            e = dir / "sib/off_r.imp";
        else if (!e.empty() && e[0] != '/')
            e = in_project(e);
        EXPECT_EQ(f.get(k), e) << f.name;
    }
}

TEST_F(Kel_ProjectFile, names_written_relative_read_back_absolute) {
    fs::create_directories(dir / "proj/sub");
    qor::kelStr k;
    k.version = "2.51";
    // alt_path needs this: it is the record's only hint of where the project lies, and copy.dir is
    // expected to be its folder.
    k.file = path;
    k.sens_files.wind_off_file = in_project("off.imp");
    k.sens_files.wind_on_file = in_project("sub/on.imp");
    k.refe_files.camera_file = dir / "cams/r.cam"; // a sibling folder that does not exist
    k.T_files.wind_on_ROI_file = "/elsewhere/t_ROI.imp";
    k.wind_off_sens_reference_ROI_file = in_project("sub/ref_ROI.imp");
    k.field_3d_file = dir / "f.xyz";
    // Taken so that the last check can show that neither the conversion nor the read leaves the
    // process in another folder.
    std::string before = current_dir();

    // alt_path changes the record in place, so it gets a copy; k keeps the absolute names that the
    // read at the end is compared with.
    qor::kelStr copy = k;
    qor::alt_path(copy);
    EXPECT_EQ(copy.dir, dir / "proj/");
    EXPECT_EQ(copy.sens_files.wind_off_file, "off.imp");
    EXPECT_EQ(copy.sens_files.wind_on_file, "sub/on.imp");
    // Seen from dir/proj, dir/cams/r.cam is one level up and down again. Since cams is not on
    // disk, the result must not depend on the folder being there.
    EXPECT_EQ(copy.refe_files.camera_file, "../cams/r.cam");
    EXPECT_EQ(copy.field_3d_file, "../f.xyz");
    EXPECT_EQ(copy.wind_off_sens_reference_ROI_file, "sub/ref_ROI.imp");
    qor::write_kel_strings(path, copy);
    std::string text = read_file(path);
    EXPECT_NE(text.find("refe_camera_file=../cams/r.cam\n"), std::string::npos);
    // This name shares nothing with the project folder but the root, and it is written absolute
    // instead of as a chain of "..".
    EXPECT_NE(text.find("wind_on_T_ROI_file=/elsewhere/t_ROI.imp\n"), std::string::npos);

    qor::kelStr back;
    qor::read_kel_strings(path, back);
    EXPECT_EQ(back.sens_files.wind_off_file, k.sens_files.wind_off_file);
    EXPECT_EQ(back.sens_files.wind_on_file, k.sens_files.wind_on_file);
    EXPECT_EQ(back.refe_files.camera_file, k.refe_files.camera_file);
    EXPECT_EQ(back.T_files.wind_on_ROI_file, k.T_files.wind_on_ROI_file);
    EXPECT_EQ(back.wind_off_sens_reference_ROI_file, k.wind_off_sens_reference_ROI_file);
    EXPECT_EQ(back.field_3d_file, k.field_3d_file);
    EXPECT_EQ(current_dir(), before);
}

TEST_F(Kel_ProjectFile, lists_of_test_points) {
    // Entries may be parted by blanks or line breaks, and the upper-case LST shows that the
    // extension is matched without regard to case.
    write_file(in_project("runs.LST"), "a.imp b.imp\nc.imp\n");
    write_file(in_project("refs.lst"), "r1.imp r2.imp\n");
    // temps.lst is never created. The read still has to succeed, because the temperature name is
    // not opened as a list, whereas a missing list of the other two cameras throws.
    write_file(path, "[head]\nversion=2.51\n[test_point]\nwind_on_sens_file=runs.LST\n"
                     "wind_on_refe_file=refs.lst\nwind_on_T_file=temps.lst\n");
    // The list is looked up in the project's folder, not in the current one.
    fs::create_directory(dir / "elsewhere");
    // ASSERT and not EXPECT: if the change of folder failed, the reads below would no longer show
    // which folder the list is looked up in.
    ASSERT_EQ(chdir((dir / "elsewhere").c_str()), 0);

    qor::kelStr k;
    qor::read_kel_strings(path, k);
    EXPECT_TRUE(k.list_mode);
    // The first entry becomes the wind-on image and gets the project folder in front. The
    // remaining entries go to list just as they stand in the file, without a folder, so whoever
    // steps through them has to add it.
    EXPECT_EQ(k.sens_files.wind_on_file, in_project("a.imp"));
    EXPECT_EQ(k.sens_files.list, (std::list<std::string>{"b.imp", "c.imp"}));
    EXPECT_EQ(k.refe_files.wind_on_file, in_project("r1.imp"));
    EXPECT_EQ(k.refe_files.list, (std::list<std::string>{"r2.imp"}));
    EXPECT_EQ(k.T_files.wind_on_file, in_project("temps.lst")); // never a list
    EXPECT_TRUE(k.T_files.list.empty());

    // A second read with the list filled changes only the wind-on image.
    write_file(in_project("runs.LST"), "z.imp y.imp\n");
    // The file now holds z.imp and y.imp. The first replaces the wind-on image, while y.imp goes
    // nowhere, because b.imp and c.imp from the first read are still in the list.
    qor::read_kel_strings(path, k);
    EXPECT_EQ(k.sens_files.wind_on_file, in_project("z.imp"));
    EXPECT_EQ(k.sens_files.list, (std::list<std::string>{"b.imp", "c.imp"}));

    // Writing keeps the list's name.
    k.sens_files.wind_on_file = "other.imp";
    k.refe_files.wind_on_file = "other_r.imp";
    qor::write_kel_strings(path, k);
    std::string text = read_file(path);
    EXPECT_NE(text.find("wind_on_sens_file=runs.LST\n"), std::string::npos);
    EXPECT_NE(text.find("wind_on_refe_file=refs.lst\n"), std::string::npos);

    // A reference list alone leaves list_mode as it is.
    write_file(path, "[head]\nversion=2.51\n[test_point]\nwind_on_refe_file=refs.lst\n");
    // A new record is needed: list_mode is already true in k, so reading into k would show
    // nothing.
    qor::kelStr r;
    qor::read_kel_strings(path, r);
    EXPECT_FALSE(r.list_mode);
    EXPECT_EQ(r.refe_files.wind_on_file, in_project("r1.imp"));
}

// The sensitive and the reference list fail with the same text, file and code; only the line in
// the error tells them apart, 88 for the first and 124 for the second. The numbers are part of
// what is checked, so they have to stay with their cameras when the reader changes.
TEST_F(Kel_ProjectFile, a_missing_list_throws_with_the_camera_line) {
    struct Case {
        const char* key;
        int line;
    } cases[] = {{"wind_on_sens_file", 88}, {"wind_on_refe_file", 124}};
    for (const Case& c : cases) {
        write_file(path, std::string("[head]\nversion=2.51\n[test]\ntest_id=X\n[test_point]\n") +
                             c.key + "=gone.lst\n");
        qor::kelStr k;
        try {
            qor::read_kel_strings(path, k);
            // Reached only when nothing was thrown. ADD_FAILURE records the failure and lets the
            // loop go on to the other key.
            ADD_FAILURE() << c.key << ": no error";
        } catch (const qor::FileError& e) {
            EXPECT_EQ(e.line, c.line);
            // The error carries C strings, so STREQ compares their text; EXPECT_EQ would compare
            // the pointers.
            EXPECT_STREQ(e.what, "Error opening file for reading!");
            EXPECT_STREQ(e.file, "kelStr");
            EXPECT_EQ(e.code, 4);
        }
        // A read that throws leaves the record partly filled, so a caller cannot take it as
        // unchanged.
        EXPECT_EQ(k.test_id, "X"); // read before the list
    }
}

// A text without a version is taken as layout 2.0. The keys under [test_point] and [Parameters]
// belong to the newer layout and are there to prove that this one neither reads nor rewrites them.
TEST_F(Kel_ProjectFile, layout_20_reads_the_sensitive_camera_and_writes_only_its_keys) {
    std::string text = "[Calibration]\nClb=p.clb\n[Camera]\nCam=c.cam\n[Image]\nDark=d.imp\n"
                       "Reference=r.imp\nIntensity=i.imp\nReference Markers=r.mrk\n"
                       "Intensity Markers=i.mrk\nField=f.imp\nField Markers=f.mrk\n"
                       "[Geometry]\nApt=m.apt\nMarkers=m.mrk\n"
                       "[test_point]\nwind_off_refe_file=keep.imp\n[Parameters]\nam_bmr=9\n";
    write_file(path, text);
    qor::kelStr k;
    // Set beforehand to show that a 2.0 read leaves the reference camera alone: the member is
    // neither filled from keep.imp nor cleared.
    k.refe_files.wind_off_file = "/prev/r.imp";
    qor::read_kel_strings(path, k);
    EXPECT_EQ(k.version, "2.0");
    EXPECT_EQ(k.paint_file, in_project("p.clb"));
    EXPECT_EQ(k.sens_files.camera_file, in_project("c.cam"));
    // The layout has one dark image and one geometry, so each fills its wind-off and its wind-on
    // member.
    EXPECT_EQ(k.sens_files.wind_off_dark_file, in_project("d.imp"));
    EXPECT_EQ(k.sens_files.wind_on_dark_file, in_project("d.imp"));
    EXPECT_EQ(k.sens_files.wind_off_file, in_project("r.imp"));
    EXPECT_EQ(k.sens_files.wind_on_file, in_project("i.imp"));
    EXPECT_EQ(k.sens_files.wind_off_mark_file, in_project("r.mrk"));
    EXPECT_EQ(k.sens_files.wind_on_mark_file, in_project("i.mrk"));
    EXPECT_EQ(k.mesh_file, in_project("m.apt"));
    EXPECT_EQ(k.wind_on_mesh_file, in_project("m.apt"));
    EXPECT_EQ(k.wind_on_mesh_mark_file, in_project("m.mrk"));
    EXPECT_EQ(k.Cp_file, in_project("f.imp"));
    EXPECT_EQ(k.Cp_mark_file, in_project("f.mrk"));
    EXPECT_EQ(k.refe_files.wind_off_file, "/prev/r.imp");
    // The text says am_bmr=9, which this layout ignores.
    EXPECT_EQ(k.am_bmr, 5.0f);

    qor::kelStr copy = k;
    qor::alt_path(copy);
    qor::write_kel_strings(path, copy);
    // The relative names equal those already in the file, so the text in front is unchanged and
    // only a [Head] section with the date is added. /prev/r.imp is in the record but not in the
    // file. No version is written, so the next read takes the file as 2.0 again.
    EXPECT_EQ(read_file(path), text + "[Head]\nLast Modification=" + date_string() + "\n");
}

// This layout has one camera, which serves both the sensitive and the reference side, and one dark
// image per side, used for wind-off and wind-on alike. Unlike layout 2.0, it fills the reference
// names.
TEST_F(Kel_ProjectFile, layout_25_keeps_its_field_through_a_save) {
    std::string text = "[Head]\nversion=2.5\n[Calibr]\nCalibr=p.clb\n[Camera]\nCamera=c.cam\n"
                       "[Image]\nDark Sensitive=ds.imp\nDark Reference=dr.imp\n"
                       "Wind Off Sensitive=offs.imp\nWind Off Reference=offr.imp\n"
                       "Wind On Sensitive=ons.imp\nWind On Reference=onr.imp\n"
                       "Wind Off Sensitive Markers=offs.mrk\nWind Off Reference Markers=offr.mrk\n"
                       "Wind On Sensitive Markers=ons.mrk\nWind On Reference Markers=onr.mrk\n"
                       "Field=cp.imp\n[3D Image]\nGeometry=g.xyz\nGeometry Markers=g.mrk\n";
    write_file(path, text);
    qor::kelStr k;
    // The text has no key for these markers, and the read must clear the old name; otherwise the
    // next save could carry over markers of another project.
    k.Cp_mark_file = "/prev/cp.mrk";
    qor::read_kel_strings(path, k);
    EXPECT_EQ(k.version, "2.5");
    const Field fields[] = {
        FIELD(paint_file, "p.clb"),
        FIELD(sens_files.camera_file, "c.cam"),
        FIELD(refe_files.camera_file, "c.cam"),
        FIELD(sens_files.wind_off_dark_file, "ds.imp"),
        FIELD(sens_files.wind_on_dark_file, "ds.imp"),
        FIELD(refe_files.wind_off_dark_file, "dr.imp"),
        FIELD(refe_files.wind_on_dark_file, "dr.imp"),
        FIELD(sens_files.wind_off_file, "offs.imp"),
        FIELD(refe_files.wind_off_file, "offr.imp"),
        FIELD(sens_files.wind_on_file, "ons.imp"),
        FIELD(refe_files.wind_on_file, "onr.imp"),
        FIELD(sens_files.wind_off_mark_file, "offs.mrk"),
        FIELD(refe_files.wind_off_mark_file, "offr.mrk"),
        FIELD(sens_files.wind_on_mark_file, "ons.mrk"),
        FIELD(refe_files.wind_on_mark_file, "onr.mrk"),
        FIELD(mesh_file, "g.xyz"),
        FIELD(mesh_mark_file, "g.mrk"),
        FIELD(wind_on_mesh_file, "g.xyz"),
        FIELD(wind_on_mesh_mark_file, "g.mrk"),
        FIELD(Cp_file, "cp.imp"),
        FIELD(Cp_mark_file, ""), // no "Field Markers"
    };
    // All names here are relative, so a look at the first character is enough: an empty
    // expectation stays empty, everything else gets the project folder.
    for (const Field& f : fields)
        EXPECT_EQ(f.get(k), f.expected[0] ? in_project(f.expected) : "") << f.name;

    qor::kelStr copy = k;
    qor::alt_path(copy);
    qor::write_kel_strings(path, copy);
    std::string head = "[Head]\nversion=2.5\n";
    // The date line goes in at the end of the existing [Head] section, directly behind the
    // version. From head.size() on the text must match the old one, so Field is kept and no empty
    // marker key is added.
    EXPECT_EQ(read_file(path), head + "Last Modification=" + date_string() + "\n" +
                                   text.substr(head.size()));
}

TEST_F(Kel_ProjectFile, typed_values_and_the_legacy_result_name) {
    write_file(path, "[head]\nversion=2.51\n[test]\ntype=Single\n[test_point]\n"
                     "field_function=Pressure\nfield_file=ff.imp\nfield_mark_file=ff.mrk\n"
                     "[Parameters]\nbg_average=12,5\nam_bmr=no key at all\nal_fcell=abc\n"
                     "g_iter=\nbcon_Flat=x\n");
    qor::kelStr k;
    // These values are set before the read so that a kept one can be told from a parsed one.
    // Words, an empty text or a missing key leave the caller's value alone: am_bmr stays 6,
    // al_fcell 20, g_iter 4 and both flags true.
    k.bcon_Dark = true;
    k.bcon_Flat = true;
    k.am_bmr = 6.0f;
    k.al_fcell = 20;
    k.g_iter = 4;
    qor::read_kel_strings(path, k);
    EXPECT_FALSE(k.single); // the comparison keeps case
    EXPECT_EQ(k.bg_average, 12.5f);
    EXPECT_EQ(k.am_bmr, 6.0f);
    EXPECT_EQ(k.al_fcell, 20);
    EXPECT_EQ(k.g_iter, 4);
    EXPECT_TRUE(k.bcon_Dark);
    EXPECT_TRUE(k.bcon_Flat);
    // In older files field_function names the result that field_file and field_mark_file belong
    // to, so with "Pressure" they fill the two Pressure members.
    EXPECT_EQ(k.Pressure_file, in_project("ff.imp"));
    EXPECT_EQ(k.Pressure_mark_file, in_project("ff.mrk"));

    // With both forms present, the result's own key wins over field_file.
    write_file(path, "[head]\nversion=2.51\n[test_point]\nfield_function=Pressure\n"
                     "field_file=ff.imp\nPressure_file=own.imp\nPressure_mark_file=own.mrk\n");
    qor::kelStr own;
    qor::read_kel_strings(path, own);
    EXPECT_TRUE(own.single); // no "type"
    EXPECT_EQ(own.Pressure_file, in_project("own.imp"));
    EXPECT_EQ(own.Pressure_mark_file, in_project("own.mrk"));

    // The function's name is compared with its case: "pressure" selects no result, and field_file
    // is dropped without an error.
    write_file(path, "[head]\nversion=2.51\n[test_point]\nfield_function=pressure\n"
                     "field_file=ff.imp\n");
    qor::kelStr lower;
    qor::read_kel_strings(path, lower);
    EXPECT_EQ(lower.Pressure_file, "");
    EXPECT_EQ(lower.Pressure_mark_file, "");
}

// The first read is there to leave a legacy result name behind. The second one, of a version the
// reader does not know, must not bring that name back.
TEST_F(Kel_ProjectFile, an_unknown_version_is_logged_and_reads_nothing) {
    write_file(path, "[head]\nversion=2.51\n[test_point]\nfield_function=T\nfield_file=tt.imp\n");
    qor::kelStr k;
    qor::read_kel_strings(path, k);
    EXPECT_EQ(k.T_file, in_project("tt.imp"));

    std::string v3 = in_project("v3.kel");
    write_file(v3, "[head]\nversion=3.0\n[test]\ntest_id=NEW\n");
    // Emptied, so that anything found here afterwards can only have come from the second read.
    k.T_file.clear();
    k.test_id = "KEEP";
    // Made after the first read, so the captured texts belong to the second one alone. The unknown
    // version is logged and not thrown.
    varnok_test::log_capture log;
    EXPECT_NO_THROW(qor::read_kel_strings(v3, k));
    EXPECT_EQ(log.texts(2), (std::vector<std::string>{"File error! in:kelStr:460"}));
    // The file name and the version are set before the layout is chosen, so they change even
    // though the rest of the record stays as it was.
    EXPECT_EQ(k.file, v3);
    EXPECT_EQ(k.version, "3.0");
    EXPECT_EQ(k.test_id, "KEEP");
    EXPECT_EQ(k.T_file, ""); // the previous file's legacy name is gone

    // Written back in the newest layout with its own version text.
    qor::write_kel_strings(v3, k);
    std::string text = read_file(v3);
    // Position 0 means that the head is still the first section and that the foreign 3.0 was not
    // replaced by 2.51.
    EXPECT_EQ(text.find("[head]\nversion=3.0\nlast_modification="), 0u);
    EXPECT_NE(text.find("test_id=KEEP\n"), std::string::npos);
}

TEST_F(Kel_ProjectFile, missing_files_are_not_created_by_reading) {
    std::string missing = in_project("none.kel");
    qor::kelStr k;
    // A missing file is no error to the reader: it finds no version and reports 2.0, just as for a
    // file without one.
    qor::read_kel_strings(missing, k);
    EXPECT_EQ(k.version, "2.0");
    EXPECT_FALSE(fs::exists(missing));

    write_file(path, "[head]\nversion=2.51\n[test]\nsens_camera_file=s.cam\n"
                     "refe_camera_file=r.cam\nT_camera_file=t.cam\npaint_file=p.clb\n"
                     "T_paint_file=tp.clb\n");
    // Taken after the project file is written. The camera and paint files it names do not exist,
    // and the readers called below must not create them.
    std::set<std::string> before = folder_listing(dir.path());
    qor::kelData& d = get_kel_data();
    qor::read_kel_strings(path, d);
    read_flow_features(path, d.flow);
    read_camera_file(d.sens_files.camera_file, d.sens_cam);
    read_camera_file(d.refe_files.camera_file, d.refe_cam);
    read_camera_file(d.T_files.camera_file, d.T_cam);
    read_paint_file(d.paint_file, d.paint);
    read_paint_file(d.T_paint_file, d.T_paint);
    // Shows that the names did arrive; with empty ones the readers would have had nothing to open
    // and the listings would match for no reason.
    EXPECT_EQ(d.paint_file, in_project("p.clb"));
    EXPECT_EQ(folder_listing(dir.path()), before);
}

// Saves into a folder that does not exist, once for each layout. All three must fail with the same
// error, so a caller need not know which layout was being written.
TEST_F(Kel_ProjectFile, a_key_that_cannot_be_written_stops_the_save) {
    qor::kelStr k;
    k.version = "2.51";
    std::string nowhere = dir / "no/such/p.kel";
    for (const char* version : {"2.0", "2.5", "2.51"}) {
        k.version = version;
        // A new capture for each round, so an entry logged for one version cannot satisfy the
        // check for the next.
        varnok_test::log_capture log;
        try {
            qor::write_kel_strings(nowhere, k);
            ADD_FAILURE() << version << ": no error";
        } catch (const qor::FileError& e) {
            EXPECT_STREQ(e.what, "File error!");
            EXPECT_STREQ(e.file, "kelStr");
            EXPECT_EQ(e.line, 470);
        }
        EXPECT_TRUE(log.contains("File error! in:kelStr:470", 2)) << version;
    }
    // The save does not make the missing folders on its way to failing.
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(Kel_ProjectFile, read_only_projects_read_alike_and_refuse_a_save) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    std::string text = "[head]\nversion=2.51\n[test]\ndark_sens_file=d.imp\ngeometry_file=g.xyz\n"
                       "[test_point]\nwind_off_sens_file=off.imp\n[Parameters]\nam_bmr=2,5\n";
    std::string ro = in_project("ro.kel");
    write_file(path, text);
    write_file(ro, text);
    // Must come after the write, which needs the permission. The file can still be deleted later,
    // since on POSIX that depends on the folder's permissions and not on the file's.
    chmod(ro.c_str(), 0444);

    qor::kelStr a, b;
    qor::read_kel_strings(path, a);
    qor::read_kel_strings(ro, b);
    EXPECT_TRUE(b.single); // an absent "type"
    EXPECT_EQ(b.sens_files.wind_on_dark_file, in_project("d.imp"));
    EXPECT_EQ(b.wind_on_mesh_file, in_project("g.xyz"));
    EXPECT_EQ(b.am_bmr, 2.5f);
    // Everything else too: both records written out give the same file.
    b.file = a.file;
    qor::write_kel_strings(in_project("a_out.kel"), a);
    qor::write_kel_strings(in_project("b_out.kel"), b);
    EXPECT_EQ(read_file(in_project("a_out.kel")), read_file(in_project("b_out.kel")));

    try {
        qor::write_kel_strings(ro, a);
        ADD_FAILURE() << "no error";
    } catch (const qor::FileError& e) {
        EXPECT_STREQ(e.what, "File error!");
        EXPECT_STREQ(e.file, "kelStr");
        EXPECT_EQ(e.code, 4);
    }
    // A refused save must leave the old text whole, not cut short or half written.
    EXPECT_EQ(read_file(ro), text);
}

} // namespace
