/*
 * Drives imp_reader and imp_writer, the objects through which the format is used by extension and
 * name. Float and 16-bit arrays are written as an image whose function is called Image and read
 * back as floats; reading into a 16-bit array is refused. Whole images pass through the same two
 * objects.
 */
#include "cadro/imp_objects.h"
#include "cadro/io_imp.h"
#include "imp_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using namespace imp_fixture;
using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::throws;

TEST(Cadro_ImpObjects, names) {
    imp_reader reader;
    imp_writer writer;
    EXPECT_EQ(reader.extension(), "imp");
    EXPECT_EQ(reader.format_name(), "Imp file");
    EXPECT_EQ(writer.extension(), "imp");
    EXPECT_EQ(writer.format_name(), "Imp file");
}

TEST(Cadro_ImpObjects, raw_arrays_are_not_read) {
    imp_reader reader;
    qor::arrayStore<unsigned short, 2> values;
    // The refusal is for the operation, so this test needs no file on disk.
    EXPECT_TRUE(throws<qor::NotImplementedError>([&] { reader.read_raw_array(values, "a.imp"); },
                                                 "io_imp", 402, "Feature not Implemented yet!",
                                                 11));
}

TEST(Cadro_ImpObjects, float_and_raw_arrays_write_the_function_image) {
    temp_folder dir;
    imp_reader reader;
    imp_writer writer;
    qor::arrayStore<float, 2> floats(5, 3);
    for (int k = 0; k < 15; ++k)
        floats.data[k] = float(k) / 4.0f;
    writer.write_float_array(floats, dir / "f.imp");
    EXPECT_NE(read_file(dir / "f.imp").find("<FunctionsNamesList> Image</FunctionsNamesList>"),
              std::string::npos);
    qor::arrayStore<float, 2> back;
    reader.read_float_array(back, dir / "f.imp");
    ASSERT_EQ(back.size[0], 5);
    ASSERT_EQ(back.size[1], 3);
    EXPECT_TRUE(std::equal(back.data, back.data + 15, floats.data));
    // The array takes the file's stem as its name, not the function name Image.
    EXPECT_EQ(back.name, "f");

    qor::arrayStore<unsigned short, 2> counts(4, 2);
    for (int k = 0; k < 8; ++k)
        counts.data[k] = static_cast<unsigned short>(k * 9000);
    writer.write_raw_array(counts, dir / "r.imp");
    EXPECT_TRUE(std::filesystem::exists(dir / "r_files/Image.gz"));
    // The array still holds 5 x 3 elements from the first read, so the reader has to resize it to
    // 4 x 2.
    reader.read_float_array(back, dir / "r.imp");
    ASSERT_EQ(back.count, 8u);
    // Element 3 + 4 * 1 = 7, the last one.
    EXPECT_EQ(back(3, 1), 63000.0f);

    // Images go through the objects as through the record's functions.
    auto im = make_image(4, 4, "T");
    writer.write_image(*im, dir / "i.imp");
    qor::image read;
    reader.read_image(read, dir / "i.imp");
    EXPECT_EQ(read.data().name, "T");
    EXPECT_EQ(read.data()(2, 3), 3002.0f);
}

} // namespace
