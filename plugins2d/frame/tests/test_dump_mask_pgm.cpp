/*
 * Checks the exact bytes of a mask written as PGM, and that a missing folder gives false.
 */
#include "frame2d/dump_mask_pgm.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(Frame_DumpMaskPgm, header_and_one_byte_per_pixel) {
    varnok_test::temp_folder dir;
    qor::arrayStore<bool, 2> mask(3, 2);
    bool flags[] = {true, false, false, false, true, true};
    std::copy(flags, flags + 6, mask.data);
    ASSERT_TRUE(dump_mask_pgm(dir / "m.pgm", mask));
    // The pixel bytes hold zeros, so the length is explicit: 9 header bytes and 6 pixels.
    EXPECT_EQ(varnok_test::read_file(dir / "m.pgm"), std::string("P5\n3 2\n1\n\1\0\0\0\1\1", 15));
    EXPECT_FALSE(dump_mask_pgm(dir / "missing/m.pgm", mask));
}

} // namespace
