/*
 * Checks how camera settings travel between cameraFeatures and an ini file, and which defaults the
 * structures start with. Each file test works in its own temporary folder, either writing a file
 * by hand and reading it through the API or comparing the written text. expect_defaults serves
 * both the round trip and the camera inside resect_options, so a changed default must be changed
 * there and in the expected file text.
 */
#include "api/camera_features.h"
#include "api/path_utils.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::write_file;

// The default centre is the middle of 512 pixels counted from 0: (512 - 1) / 2 = 255.5.
void expect_defaults(const qor::cameraFeatures& c) {
    EXPECT_EQ(c.camera_ID, "");
    EXPECT_EQ(c.camera_name, "");
    EXPECT_EQ(c.default_length_unit, "m");
    EXPECT_DOUBLE_EQ(c.focus, 0.02);
    EXPECT_DOUBLE_EQ(c.dx, 1.9e-5);
    EXPECT_DOUBLE_EQ(c.dy, 1.9e-5);
    EXPECT_EQ(c.ncx, 512);
    EXPECT_EQ(c.ncy, 512);
    EXPECT_EQ(c.nfx, 512);
    EXPECT_EQ(c.nfy, 512);
    EXPECT_DOUBLE_EQ(c.cx, 255.5);
    EXPECT_DOUBLE_EQ(c.cy, 255.5);
    EXPECT_EQ(c.a2, 0);
    EXPECT_EQ(c.a4, 0);
    EXPECT_EQ(c.flat_file, "");
}

TEST(Api_CameraFile, defaults_written_to_a_new_file_and_read_back) {
    temp_folder dir;
    std::string path = dir / "cam1.cam";
    qor::cameraFeatures written;
    EXPECT_TRUE(write_camera_file(path, written));
    // The whole text is compared, so key order and number format are fixed as well. Numbers are
    // written with a decimal comma, while the hand-written file below shows that a point is read
    // too.
    EXPECT_EQ(read_file(path), "[head]\nversion=2.51\n[camera]\ncamera_ID=\ncamera_name=\n"
                               "default_length_unit=m\nfocus=0,02\ndx=1,9e-05\ndy=1,9e-05\n"
                               "ncx=512\nncy=512\nnfx=512\nnfy=512\ncx=255,5\ncy=255,5\n"
                               "a2=0\na4=0\nflat_file=\n");
    qor::cameraFeatures read;
    read.focus = 7;
    read.camera_name = "old";
    read_camera_file(path, read);
    EXPECT_EQ(read.camera_name, "old"); // an empty value leaves the field
    read.camera_name = "";
    read.focus = 0.02;
    expect_defaults(read);
}

TEST(Api_CameraFile, hand_written_file_with_points_and_a_relative_flat_field) {
    temp_folder dir;
    std::filesystem::create_directory(dir / "cams");
    std::string path = dir / "cams/sens.cam";
    // This file has Windows line ends, no head section and a backslash in the path. The relative
    // flat_file is resolved against the folder of the camera file, not the current folder, and
    // comes out with forward slashes.
    write_file(path, "; by hand\r\n[camera]\r\ncamera_ID=PCO-1\r\nfocus=0.025\r\ncx=100.25\r\n"
                     "ncx=1024\r\nflat_file=flat\\cam1.imp\r\n");
    varnok_test::current_folder_guard keep;
    std::string before = current_dir();
    qor::cameraFeatures c;
    read_camera_file(path, c);
    EXPECT_EQ(current_dir(), before);
    EXPECT_EQ(c.camera_ID, "PCO-1");
    EXPECT_DOUBLE_EQ(c.focus, 0.025);
    EXPECT_DOUBLE_EQ(c.cx, 100.25);
    EXPECT_EQ(c.ncx, 1024);
    EXPECT_EQ(c.flat_file, dir.path() + "/cams/flat/cam1.imp");

    write_file(path, "[camera]\nflat_file=/data/flat.imp\n");
    read_camera_file(path, c);
    EXPECT_EQ(c.flat_file, "/data/flat.imp");
    // c still holds /data/flat.imp from the read before, so the empty result shows that a missing
    // flat_file key clears the field.
    write_file(path, "[camera]\n");
    read_camera_file(path, c);
    EXPECT_EQ(c.flat_file, "");
}

TEST(Api_CameraFile, rewrite_keeps_comments_other_keys_and_sections) {
    temp_folder dir;
    std::string path = dir / "c.cam";
    // Rewriting replaces known values where they stand: version 2.0 becomes 2.51, and focus stays
    // between its comment and the extra key. Keys the file lacks, such as camera_name, are added.
    write_file(path, "[head]\nversion=2.0\nauthor=me\n[camera]\n; lens\nfocus=1\nextra=x\n[notes]\nn=1\n");
    qor::cameraFeatures c;
    c.camera_name = "sens";
    EXPECT_TRUE(write_camera_ini(path, c));
    std::string text = read_file(path);
    EXPECT_NE(text.find("author=me\n"), std::string::npos);
    EXPECT_NE(text.find("; lens\nfocus=0,02\nextra=x\n"), std::string::npos);
    EXPECT_NE(text.find("[notes]\nn=1\n"), std::string::npos);
    EXPECT_NE(text.find("camera_name=sens\n"), std::string::npos);
    EXPECT_NE(text.find("version=2.51\n"), std::string::npos);
}

TEST(Api_CameraFile, writing_a_read_only_file_reports_failure) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    temp_folder dir;
    std::string path = dir / "ro.cam";
    write_file(path, "[camera]\nfocus=1\n");
    chmod(path.c_str(), 0444);
    EXPECT_FALSE(write_camera_file(path, qor::cameraFeatures()));
    // A refused write must leave the old contents whole, not a truncated file.
    EXPECT_EQ(read_file(path), "[camera]\nfocus=1\n");
}

TEST(Api_CameraFeatures, length_unit_and_option_defaults) {
    qor::cameraFeatures c;
    // Going from m to mm multiplies the lengths by 1000, so focus 0.02 becomes 20 and dx 1.9e-5
    // becomes 0.019. cx is a pixel position and keeps its value.
    c.set_length_unit("mm");
    EXPECT_EQ(c.default_length_unit, "mm");
    EXPECT_DOUBLE_EQ(c.focus, 20);
    EXPECT_DOUBLE_EQ(c.dx, 0.019);
    EXPECT_DOUBLE_EQ(c.cx, 255.5);

    qor::resect_options r;
    EXPECT_EQ(r.resect_method, 0);
    EXPECT_EQ(r.resect_markers, 0);
    EXPECT_FALSE(r.mfc_optimize);
    expect_defaults(r.camera);
    EXPECT_EQ(r.connect.connect_method, 1);
    EXPECT_EQ(r.connect.connect_box_size, 24);
    EXPECT_EQ(r.connect.fix_first, 0);
    EXPECT_EQ(r.connect.alignment_order, 3);
}

} // namespace
