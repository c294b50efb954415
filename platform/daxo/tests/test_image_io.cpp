/*
 * Checks the image input and output layer when no format can do the work. The stub classes
 * override the image, raw and float operations but not those for bool arrays, so mask calls end in
 * the base classes, which throw. The free functions are then run with no format installed: reading
 * answers null and logs why, while writing throws an error whose line tells an image from an
 * array.
 */
#include "api/image.h"
#include "api/images_list.h"
#include "daxo/format_managers.h"
#include "daxo/image_io.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using varnok_test::throws;

// A format without mask operations of its own.
class bare_reader : public file_reader {
public:
    std::string extension() const override { return "bar"; }
    std::string format_name() const override { return "Bare"; }
    void read_image(qor::image&, const std::string&) override {}
    void read_raw_array(qor::arrayStore<unsigned short, 2>&, const std::string&) override {}
    void read_float_array(qor::arrayStore<float, 2>&, const std::string&) override {}
};

// The writing counterpart of bare_reader; it too leaves the bool array to its base class.
class bare_writer : public file_writer {
public:
    std::string extension() const override { return "bar"; }
    std::string format_name() const override { return "Bare"; }
    void write_image(const qor::image&, const std::string&) override {}
    void write_raw_array(const qor::arrayStore<unsigned short, 2>&, const std::string&) override {}
    void write_float_array(const qor::arrayStore<float, 2>&, const std::string&) override {}
};

TEST(Daxo_ImageIo, base_mask_operations_are_not_implemented) {
    qor::arrayStore<bool, 2> mask(2, 2);
    // Held by base pointers, so the mask calls below resolve to the base versions, which the stubs
    // do not override.
    file_reader* reader = new bare_reader;
    file_writer* writer = new bare_writer;
    EXPECT_TRUE(throws<qor::NotImplementedError>([&] { reader->read_array(mask, "m.bar"); },
                                                 "file_reader", 34, "Feature not Implemented yet!",
                                                 11));
    EXPECT_TRUE(throws<qor::NotImplementedError>([&] { writer->write_array(mask, "m.bar"); },
                                                 "file_writer", 34, "Feature not Implemented yet!",
                                                 11));
    // Deleting through the base type relies on a virtual destructor there.
    delete reader;
    delete writer;
}

TEST(Daxo_ImageIo, without_plug_ins) {
    // Nothing here loads a "2dio" module: only the installed formats are listed.
    EXPECT_TRUE(qor::get_2dio()->plugins().empty());
    // Reading and writing have lists of their own, so the two are given different names to show
    // that they are not mixed up.
    qor::install_2dio_formats({"IMP", "imp"}, {"SPE", "spe"});
    EXPECT_EQ(qor::get_2dio()->getSupportedExtensionsRead(),
              (std::vector<std::string>{"IMP", "imp"}));
    EXPECT_EQ(qor::get_2dio()->getSupportedExtensionsWrite(),
              (std::vector<std::string>{"SPE", "spe"}));
    // With the lists emptied, "imp" is an unknown extension for the calls below.
    qor::install_2dio_formats({}, {});

    varnok_test::temp_folder dir;
    varnok_test::write_file(dir / "a.imp", "<ObjectImage/>");
    qor::imagesList list;
    varnok_test::log_capture log;
    // The file exists, so the null answer is due to the missing format and not to a missing file.
    EXPECT_EQ(read_image(list, dir / "a.imp", "", "", {}, true), nullptr);
    EXPECT_TRUE(log.contains("read_image: no image format reads " + (dir / "a.imp"), 2));
    EXPECT_EQ(read_image(list, "", "", "", {}, true), nullptr);
    EXPECT_TRUE(log.contains("read_image: no file given", 2));
    // Neither failed read put an entry into the list.
    EXPECT_EQ(list.count(), 0);

    qor::image im(4, 4);
    EXPECT_TRUE(throws<qor::FileError>([&] { write_image(im, dir / "b.imp", "", true); },
                                       "Plug2DIO", 41, "File error!"));
    EXPECT_TRUE(throws<qor::FileError>([&] { write_array(dir / "b.imp", im.roi()); }, "Plug2DIO",
                                       57, "File error!"));
}

} // namespace
