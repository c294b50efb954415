#include "crw_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"
#include "vintra/io_crw.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

using namespace crw_fixture;
using varnok_test::temp_folder;
using varnok_test::throws;
using varnok_test::write_file;

TEST(Vintra_CrwImage, three_colours_of_each_block_summed) {
    // Each colour its own value; colour 2 is left out of the sum.
    const unsigned v[4] = {3, 40, 500, 1000};
    temp_folder dir;
    const std::string path = dir / "a.crw";
    write_file(path, crw_file(true, {pro70()},
                              raw_area([&](int r, int c) { return v[colour_of(r, c)]; })));
    qor::imagesList list;
    qor::image* im = read_crw_file(list, path, {});
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0), im);
    EXPECT_EQ(list.history().size(), 1u);
    ASSERT_EQ(im->nx, 776);
    ASSERT_EQ(im->ny, 512);
    EXPECT_EQ(im->data().name, "CRW");
    EXPECT_EQ(im->info.name, path);
    EXPECT_EQ(im->info.type, 5);
    const float expected = 16.0f * float(v[0] + v[1] + v[3]);
    int wrong = 0;
    for (std::uint64_t k = 0; k < im->data().count; ++k)
        wrong += im->data().data[k] != expected || im->bkgr().data[k] || !im->roi().data[k];
    EXPECT_EQ(wrong, 0);
}

TEST(Vintra_CrwImage, raw_picture_upside_down) {
    // Marks in the block at raw rows 1022, 1023 and columns 10, 11, and in the
    // block at rows 0, 1 and columns 0, 1.
    auto sample = [](int r, int c) -> unsigned {
        if (r >= 1022 && (c == 10 || c == 11))
            return 9;
        if (r <= 1 && c <= 1)
            return 7;
        return 0;
    };
    temp_folder dir;
    write_file(dir / "a.crw", crw_file(false, {pro70()}, raw_area(sample)));
    qor::image im;
    read_crw(im, dir / "a.crw");
    EXPECT_EQ(im.data()(5, 0), 16.0f * 27);
    EXPECT_EQ(im.data()(0, 511), 16.0f * 21);
    int marked = 0;
    for (std::uint64_t k = 0; k < im.data().count; ++k)
        marked += im.data().data[k] != 0.0f;
    EXPECT_EQ(marked, 2);

    // One colour alone.
    crw_decoder d;
    open_crw(d, dir / "a.crw");
    for (int colour = 0; colour < 4; ++colour) {
        qor::image plane;
        crw_plane(d, plane, colour);
        EXPECT_EQ(plane.data()(5, 0), 16.0f * 9);
        EXPECT_EQ(plane.data()(0, 511), 16.0f * 7);
    }
}

TEST(Vintra_CrwImage, failing_read_passes_the_error_on) {
    temp_folder dir;
    write_file(dir / "a.crw", crw_file(false, {make_model("Canon PowerShot G1")}));
    qor::imagesList list;
    list.add(new qor::image(4, 4), true);
    EXPECT_TRUE(throws<qor::FileError>([&] { read_crw_file(list, dir / "a.crw", {}); }, "Vintra",
                                       302, "File error!"));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.history().size(), 1u);
}

TEST(Vintra_CrwImage, reader_object_reads_images_only) {
    temp_folder dir;
    write_file(dir / "a.crw", crw_file(false, {pro70()}, raw_area([](int, int) { return 1u; })));
    ext_crw_reader reader;
    EXPECT_EQ(reader.extension(), "crw");
    EXPECT_EQ(reader.format_name(), "CRW file");
    qor::image im;
    reader.read_image(im, dir / "a.crw");
    EXPECT_EQ(im.nx, 776);
    EXPECT_EQ(im.data()(0, 0), 48.0f);

    qor::arrayStore<unsigned short, 2> raw(2, 2);
    raw.data[0] = 5;
    qor::arrayStore<float, 2> values(2, 2);
    values.data[0] = 6.0f;
    reader.read_raw_array(raw, dir / "a.crw");
    reader.read_float_array(values, dir / "a.crw");
    EXPECT_EQ(raw.size[0], 2);
    EXPECT_EQ(raw.data[0], 5);
    EXPECT_EQ(values.data[0], 6.0f);
    qor::arrayStore<bool, 2> mask;
    EXPECT_TRUE(throws<qor::NotImplementedError>([&] { reader.read_array(mask, dir / "a.crw"); },
                                                 "file_reader", 34,
                                                 "Feature not Implemented yet!"));
}

// The plain form of a plane: a cleared image, then each raw row of the
// colour copied onto its plane row in the order of the rows.
void plain_plane(const crw_decoder& d, qor::image& im, int colour) {
    const int nx = d.width / 2;
    im.recreate(nx, d.height / 2);
    for (int r = 0; r < d.height; ++r) {
        const int first = d.colour(r, 0) == colour ? 0 : d.colour(r, 1) == colour ? 1 : -1;
        if (first < 0)
            continue;
        const std::uint16_t* src = d.raw.data + std::size_t(r) * std::size_t(d.width) + first;
        float* dst = im.data().data + std::size_t((d.height - 1 - r) / 2) * std::size_t(nx);
        for (int x = 0; x < nx; ++x)
            dst[x] = float(src[2 * x]);
    }
}

// The plain form: a plane image for each colour, added as images. Random
// samples and random mosaics (where two raw rows of a colour may land on one
// plane row, the later one counts) must give the same sums; and each plane,
// made without clearing first, the plain plane.
TEST(Vintra_CrwImage, planes_added_in_place_equal_plane_images_added) {
    std::mt19937 random(292);
    for (int round = 0; round < 12; ++round) {
        crw_decoder d;
        d.width = 2 * (1 + int(random() % 40));
        d.height = 2 * (1 + int(random() % 30));
        d.filter = round == 0 ? 0x1e4b4e1bu : std::uint32_t(random());
        d.raw.init({d.width, d.height});
        for (std::uint64_t k = 0; k < d.raw.count; ++k)
            d.raw.data[k] = std::uint16_t(16 * (random() % 1024));
        qor::image expected, colour0, colour3;
        plain_plane(d, colour0, 0);
        plain_plane(d, expected, 1);
        plain_plane(d, colour3, 3);
        for (int colour = 0; colour < 4; ++colour) {
            // A plane image left with stale values must not keep them.
            qor::image plain, plane;
            plain_plane(d, plain, colour);
            plane.recreate(3, 3);
            plane.data().fill(7.0f);
            crw_plane(d, plane, colour);
            ASSERT_EQ(plane.data().count, plain.data().count);
            EXPECT_TRUE(std::equal(plane.data().data, plane.data().data + plain.data().count,
                                   plain.data().data))
                << "colour " << colour << ", filter " << d.filter;
        }
        expected.add_image(colour0);
        expected.add_image(colour3);

        qor::image im;
        crw_plane(d, im, 1);
        crw_plane_add(d, im, 0);
        crw_plane_add(d, im, 3);
        const std::uint64_t n = expected.data().count;
        ASSERT_EQ(im.data().count, n);
        EXPECT_TRUE(std::equal(im.data().data, im.data().data + n, expected.data().data))
            << "filter " << d.filter << ", " << d.width << " x " << d.height;
        EXPECT_TRUE(std::equal(im.bkgr().data, im.bkgr().data + n, expected.bkgr().data));
    }
}

} // namespace
