/*
 * Checks how a project travels between memory and disk through write_kel_data and read_kel_data,
 * in the XML form and the INI form, and how fixMarkersDaxo names marker files. Two stores are
 * involved: the record from get_kel_data() and the data set from project_node(), which holds the
 * same values under keys such as "test/test_id". An XML write first brings the record into the
 * data set, and a read leaves its values in both. Because both outlast a single call, tests reset
 * the record, and where needed clear the data set, before reading back; otherwise leftovers could
 * pass for values read from the file.
 */
#include "kel/data_set_access.h"
#include "kel/project_xml.h"
#include "project_fixture.h"
#include "varnok_test/expect_error.h"

#include "api/image.h"
#include "api/path_utils.h"

#include <gtest/gtest.h>

namespace {

using project_fixture::fill_xml_fields;
using project_fixture::project_node;
using project_fixture::xml_view;
using varnok_test::read_file;
using varnok_test::write_file;

class Kel_ProjectXml : public project_fixture::project_test {};

// The fields that the XML form does not carry, set to values of their own.
void set_outside_fields(qor::kelData& k, const std::string& tag) {
    k.sens_files.list = {tag + "_1.imp", tag + "_2.imp"};
    k.refe_files.wind_off_ROI_file = tag + "_roi.imp";
    k.T_files.wind_on_ROI_file = tag + "_t_roi.imp";
    k.Pressure_ROI_file = tag + "_p_roi.imp";
    k.wind_off_sens_reference_ROI_file = tag + "_ref_roi.imp";
    k.Corr_mark_file = tag + "_ports.mrk";
    // A flag and a number cannot carry the tag, so they are derived from it: "before" gives true
    // and 11, any other tag gives false and 12. Each field thus differs between the two tags used.
    k.list_mode = tag == "before";
    k.am_box = tag == "before" ? 11 : 12;
    k.dir = tag + "_dir/";
}

TEST_F(Kel_ProjectXml, every_field_comes_back_and_the_rest_stays) {
    qor::kelData& k = get_kel_data();
    fill_xml_fields(k);
    // These values are in the record during the write. Had one of them reached the file and been
    // read again, it would replace its "before" value below.
    set_outside_fields(k, "written");
    k.file = dir / "elsewhere.kel";
    const std::string path = dir / "p.xml";
    write_kel_data(path);
    EXPECT_EQ(k.file, dir / "elsewhere.kel"); // writing changes nothing
    auto expected = xml_view(k);
    // Guards the comparison below, which would prove little if the view held only a few fields.
    ASSERT_GT(expected.size(), 150u);
    // Reading sets the record's file to the path read, so this entry is expected to differ from
    // what was written.
    expected["file"] = path;

    project_fixture::reset_project();
    // Resetting the record is not enough: a key missing from the file could still be found in the
    // data set left by the write.
    project_node().clear();
    set_outside_fields(k, "before");
    const qor::kelData before = k;
    read_kel_data(path, false);

    auto back = xml_view(k);
    back["file"] = k.file;
    EXPECT_EQ(back, expected);
    EXPECT_EQ(k.sens_files.list, before.sens_files.list);
    EXPECT_EQ(k.refe_files.wind_off_ROI_file, before.refe_files.wind_off_ROI_file);
    EXPECT_EQ(k.T_files.wind_on_ROI_file, before.T_files.wind_on_ROI_file);
    EXPECT_EQ(k.Pressure_ROI_file, before.Pressure_ROI_file);
    EXPECT_EQ(k.wind_off_sens_reference_ROI_file, before.wind_off_sens_reference_ROI_file);
    EXPECT_EQ(k.Corr_mark_file, before.Corr_mark_file);
    EXPECT_TRUE(k.list_mode);
    EXPECT_EQ(k.am_box, 11);
    EXPECT_EQ(k.dir, before.dir); // "head/dir" is written, never read
    // The data set holds the path read.
    EXPECT_EQ(qor::fetch<std::string>(*project_node().element("head/file", false)), path);
}

TEST_F(Kel_ProjectXml, absent_keys_read_as_their_defaults) {
    qor::kelData& k = get_kel_data();
    // Values other than the defaults, so that a reset can be told from a value left alone. Flags
    // and strings absent from the file fall back to their defaults; numbers do not.
    k.single = false;
    k.version = "2.0";
    k.file = "old.kel";
    k.paint.default_pressure_unit = "bar";
    k.paint.normalizing_pressure = 1.25;
    k.flow.p_unit = "bar";
    k.flow.mach = 0.5;
    k.T_cam.flat_file = "flat.imp";
    k.T_cam.focus = 35.0;
    write_file(dir / "d.xml", "<qor_data><node name='test_point'>"
                              "<string name='wind_off_sens_file'>off.imp</string></node>"
                              "<node name='sens_paint'><double name='gamma11'>2</double></node>"
                              "</qor_data>");
    read_kel_data(dir / "d.xml");
    EXPECT_EQ(k.version, "2.51");
    EXPECT_TRUE(k.single);
    EXPECT_EQ(k.file, dir / "d.xml");
    EXPECT_EQ(k.sens_files.wind_off_file, "off.imp");
    // The key counts from 1 and the array from 0: "gamma11" is gamma[0][0].
    EXPECT_EQ(k.paint.gamma[0][0], 2.0);
    EXPECT_EQ(k.paint.default_pressure_unit, "Pa");
    EXPECT_EQ(k.paint.normalizing_pressure, 1.25); // numbers keep the current value
    EXPECT_EQ(k.flow.p_unit, "Pa");
    EXPECT_EQ(k.flow.mach, 0.5);
    EXPECT_EQ(k.T_cam.flat_file, "");
    EXPECT_EQ(k.T_cam.focus, 35.0);
    // Every default read is now in the data set.
    EXPECT_EQ(qor::get<int>(project_node(), "test/single", 7), 1);
    EXPECT_EQ(qor::get<std::string>(project_node(), "refe_paint/default_temperature_unit", ""),
              "K");
}

TEST_F(Kel_ProjectXml, darks_and_paints_as_the_node_keeps_them) {
    qor::kelData& k = get_kel_data();
    qor::dataSetInterface& node = project_node();
    // Each pair has equal names, but only the T pair is folded into one shared key,
    // "test/dark_T_file"; the other two are written once per test point.
    k.T_files.wind_off_dark_file = k.T_files.wind_on_dark_file = "t_dark.imp";
    k.refe_files.wind_off_dark_file = k.refe_files.wind_on_dark_file = "r_dark.imp";
    k.sens_files.wind_off_dark_file = k.sens_files.wind_on_dark_file = "s_dark.imp";
    k.T_paint.normalizing_pressure = 123.0;
    k.paint.list_file = "";
    k.paint.sens_camera_file = "cal.cam";
    // An earlier project's keys in the node.
    qor::set<std::string>(node, "test_point/wind_off_T_dark_file", "old_off.imp");
    qor::set<std::string>(node, "sens_paint/list_file", "old.lst");
    qor::set<int>(node, "sens_paint/test_type", 0);
    write_kel_data(dir / "p.xml");

    EXPECT_EQ(qor::fetch<std::string>(*node.element("test/dark_T_file", false)), "t_dark.imp");
    for (const char* absent : {"test_point/wind_off_T_dark_file", "test_point/wind_on_T_dark_file",
                               "test/dark_refe_file", "test/dark_sens_file", "sens_paint/list_file",
                               "sens_paint/test_type", "sens_paint/sens_camera_file"})
        EXPECT_FALSE(node.exists(absent)) << absent;
    for (const char* present :
         {"test_point/wind_off_refe_dark_file", "test_point/wind_on_refe_dark_file",
          "test_point/wind_off_sens_dark_file", "test_point/wind_on_sens_dark_file"})
        EXPECT_TRUE(node.exists(present)) << present;
    // T_paint is kept under "refe_paint"; the next check makes sure its 123 did not land in
    // "sens_paint" too.
    EXPECT_EQ(qor::fetch<double>(*node.element("refe_paint/normalizing_pressure", false)), 123.0);
    EXPECT_NE(qor::fetch<double>(*node.element("sens_paint/normalizing_pressure", false)), 123.0);

    project_fixture::reset_project();
    // Neither field is written to the file, so the read must leave these values alone.
    k.paint.sens_camera_file = "kept.cam";
    k.paint.test_type = true;
    read_kel_data(dir / "p.xml");
    EXPECT_EQ(k.T_files.wind_off_dark_file, "t_dark.imp");
    // The single shared key fills both the wind-off and the wind-on name.
    EXPECT_EQ(k.T_files.wind_on_dark_file, "t_dark.imp");
    EXPECT_EQ(k.refe_files.wind_on_dark_file, "r_dark.imp");
    EXPECT_EQ(k.T_paint.normalizing_pressure, 123.0);
    EXPECT_EQ(k.paint.sens_camera_file, "kept.cam");
    EXPECT_TRUE(k.paint.test_type);
    EXPECT_EQ(k.paint.list_file, "");

    // Different T darks go per test point, and the shared key goes.
    k.T_files.wind_on_dark_file = "t_dark_on.imp";
    write_kel_data(dir / "p.xml");
    EXPECT_FALSE(node.exists("test/dark_T_file"));
    project_fixture::reset_project();
    read_kel_data(dir / "p.xml");
    EXPECT_EQ(k.T_files.wind_off_dark_file, "t_dark.imp");
    EXPECT_EQ(k.T_files.wind_on_dark_file, "t_dark_on.imp");
}

TEST_F(Kel_ProjectXml, the_extension_chooses_the_form) {
    qor::kelData& k = get_kel_data();
    k.version = "2.51";
    k.test_id = "ini test";
    k.sens_files.wind_off_file = dir / "img/off.imp";
    k.sens_files.camera_file = dir / "sens.cam";
    k.sens_cam.focus = 12.5;
    k.file = dir / "old.kel";
    const qor::kelData before = k;
    // The extension is compared with regard to case: "p.XML" gets the INI form just as "p.kel"
    // does, and only the lower-case name further down gives XML.
    for (const char* name : {"p.XML", "p.kel"}) {
        write_kel_data(dir / name);
        EXPECT_EQ(xml_view(k), xml_view(before)) << name; // the globals are untouched
        EXPECT_EQ(k.file, before.file);
        std::string text = read_file(dir / name);
        // A search limited to position 0, which succeeds only if the text begins with "[head]".
        EXPECT_EQ(text.rfind("[head]", 0), 0u) << name;
        // Names are written relative to the project's folder: dir/img/off.imp becomes img/off.imp.
        EXPECT_NE(text.find("wind_off_sens_file=img/off.imp"), std::string::npos) << name;
    }
    // Saving the project also writes the camera file named in the record, beside the project file
    // itself.
    EXPECT_EQ(read_file(dir / "sens.cam").empty(), false);

    // An INI read mirrors the project under "project/".
    project_fixture::reset_project();
    project_node().clear();
    read_kel_data(dir / "p.XML");
    EXPECT_EQ(k.test_id, "ini test");
    EXPECT_EQ(k.sens_cam.focus, 12.5);
    EXPECT_EQ(qor::fetch<std::string>(*project_node().element("test/test_id", false)), "ini test");
    EXPECT_EQ(qor::fetch<double>(*project_node().element("sens_cam/focus", false)), 12.5);

    // An XML write takes the globals into the data set first.
    qor::set<std::string>(project_node(), "test/test_id", "stale");
    k.test_id = "fresh";
    write_kel_data(dir / "p.xml");
    EXPECT_EQ(qor::fetch<std::string>(*project_node().element("test/test_id", false)), "fresh");
    EXPECT_NE(read_file(dir / "p.xml").find(">fresh<"), std::string::npos);
}

TEST_F(Kel_ProjectXml, a_camera_file_that_cannot_be_written_fails_the_save) {
    // The folder "absent" is never made, so the camera file cannot be created, although the
    // project file's own folder exists.
    get_kel_data().sens_files.camera_file = dir / "absent/sens.cam";
    EXPECT_TRUE(varnok_test::throws<qor::FileError>([&] { write_kel_data(dir / "p.kel"); },
                                                    "kelData", 214, "File error!"));
}

TEST_F(Kel_ProjectXml, a_value_of_the_wrong_type_leaves_the_project_as_it_was) {
    qor::kelData& k = get_kel_data();
    fill_xml_fields(k);
    write_file(dir / "bad.xml",
               "<qor_data><node name='head'><string name='version'>9</string></node>"
               "<node name='test'><string name='test_id'>new id</string>"
               "<string name='single'>yes</string></node>"
               "<node name='flow'><double name='mach'>3</double></node></qor_data>");
    const auto before = xml_view(k);
    EXPECT_TRUE(varnok_test::throws<qor::BadCast>([&] { read_kel_data(dir / "bad.xml"); },
                                                  "qorDataTypes", 795, "Bad Any Cast!", 14));
    EXPECT_EQ(xml_view(k), before);
}

// "static_pressure=9O000xyz" was read as 9, and the conversion saved wrong
// results over the good ones without a word.
TEST_F(Kel_ProjectXml, regression_a_numeric_key_without_a_number_refuses_the_project) {
    qor::kelData& k = get_kel_data();
    // Also covers two forms that must be accepted: a decimal comma, with "0,5" read as 0.5, and a
    // numeric key left empty.
    const std::string good = "[head]\nversion=2.51\n[test_point]\nmach=0,5\nalpha=0.25\n"
                             "beta=\ntest_point_id=run 1\n";
    write_file(dir / "good.kel", good);
    read_kel_data(dir / "good.kel");
    EXPECT_EQ(k.flow.mach, 0.5);
    EXPECT_EQ(k.flow.alpha, 0.25);
    EXPECT_EQ(k.test_point_id, "run 1");

    // The first key read is named.
    write_file(dir / "bad.kel", good + "static_pressure=9O000xyz\nwind_off_pressure=abc\n");
    const std::string reason =
        (dir / "bad.kel") + ": the key wind_off_pressure of [test_point] holds \"abc\", not a number";
    EXPECT_TRUE(varnok_test::throws<qor::ValueError>([&] { read_kel_data(dir / "bad.kel"); },
                                                     "kelStr", 316, reason.c_str(), 10));
    // The good file had set this to "run 1", so the refused INI read clears the record, unlike the
    // XML read above, which leaves it as it was.
    EXPECT_TRUE(k.test_point_id.empty()); // nothing of the refused file is kept
    EXPECT_EQ(k.flow.static_p, 0);
}

// Adds a 2 by 2 image under the given name with that many markers. The name matters, since it ties
// the image to its "test_point/<name>_file" key; a count of 0 makes an image that needs no marker
// file.
qor::image* add_image(qor::imagesList& list, const std::string& name, int markers) {
    auto* im = new qor::image(2, 2);
    im->clear_values();
    im->data().name = name;
    for (int i = 0; i < markers; ++i)
        im->markers.add_xy(i, i, true, 0);
    return list.add(im, false);
}

TEST_F(Kel_ProjectXml, fix_markers_names_marker_files_after_their_images) {
    qor::imagesList list(false);
    for (const char* name : {"wind_off_sens", "wind_off_refe", "wind_on_refe"})
        add_image(list, name, 2);
    add_image(list, "wind_on_sens", 0);
    qor::dataSetInterface node;
    // The folder has a dot of its own, so only the last dot may be taken as the start of the
    // extension: off.imp becomes off.mrk and "run.7" stays whole.
    qor::set<std::string>(node, "test_point/wind_off_sens_file", "C:\\run.7\\off.imp");
    qor::set<std::string>(node, "test_point/wind_on_sens_file", "on.imp");
    qor::set<std::string>(node, "test_point/wind_off_refe_file", "r_off.imp");
    qor::set<std::string>(node, "test_point/wind_on_refe_mark_file", "given.mrk");
    // The node has no "test/single" key yet, and that counts as single-paint.
    fixMarkersDaxo(node, list); // single-paint: the reference images are left alone
    EXPECT_EQ(qor::fetch<std::string>(*node.element("test_point/wind_off_sens_mark_file", false)),
              "C:\\run.7\\off.mrk");
    EXPECT_FALSE(node.exists("test_point/wind_on_sens_mark_file")); // no markers
    EXPECT_FALSE(node.exists("test_point/wind_off_refe_mark_file"));

    // With two paints the reference images are handled as well; a marker name already given is
    // kept.
    qor::set<int>(node, "test/single", 0);
    fixMarkersDaxo(node, list);
    EXPECT_EQ(qor::fetch<std::string>(*node.element("test_point/wind_off_refe_mark_file", false)),
              "r_off.mrk");
    EXPECT_EQ(qor::fetch<std::string>(*node.element("test_point/wind_on_refe_mark_file", false)),
              "given.mrk");
}

TEST_F(Kel_ProjectXml, fix_markers_gives_no_bare_mrk_to_an_image_without_a_file) {
    qor::imagesList list(false);
    add_image(list, "wind_off_sens", 1);
    qor::dataSetInterface node;
    fixMarkersDaxo(node, list);
    // The fallback "?" separates a missing key from an empty one: the result "" means the key is
    // there without a name.
    EXPECT_EQ(qor::get<std::string>(node, "test_point/wind_off_sens_mark_file", "?"), "");
}

} // namespace
