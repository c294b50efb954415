/*
 * Checks that the number writer gives the same bytes as a classic-locale stream with the same
 * precision and flags, and that it reports a sink that refuses them. Output is buffered and handed
 * on in pieces, so a refusal may come long after the call that wrote the number; the failure tests
 * therefore write 100000 numbers and ask finish for the outcome.
 */
#include "api/number_writer.h"
#include "varnok_test/temp_folder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace {

// The bytes the writer gives for doubles, against a stream's.
TEST(NumberWriter_Real, the_bytes_of_a_stream) {
    const double values[] = {0.5,
                             -0.5,
                             0,
                             -0.0,
                             1e10,
                             -1e10,
                             1.0 / 3,
                             2e-310,
                             1e300,
                             123.456,
                             9.9999995,
                             1e-7,
                             std::nan(""),
                             std::numeric_limits<double>::infinity()};
    struct Format {
        int precision;
        std::ios_base::fmtflags flags;
    };
    const Format formats[] = {
        {6, std::ios::fixed},           {6, std::ios::scientific},
        {17, std::ios::scientific},     {0, std::ios::fixed},
        {-1, std::ios::fixed},          {80, std::ios::fixed},
        {6, std::ios_base::fmtflags()}, {3, std::ios::fixed | std::ios::showpos}};
    for (const Format& f : formats) {
        varnok_test::temp_folder dir;
        std::ostringstream expected;
        expected.imbue(std::locale::classic());
        expected.setf(f.flags);
        expected.precision(f.precision);
        replacement_file file(dir / "n.txt");
        number_writer out(file, f.precision, f.flags);
        for (double v : values) {
            expected << v << " 42\n"; // integers plain, whatever the flags
            out.real(v);
            out.blanks(1);
            out.integer(42);
            out.text("\n");
        }
        // finish hands on what is still buffered, so it has to come before commit, which is
        // skipped if it fails.
        ASSERT_TRUE(out.finish() && file.commit());
        EXPECT_EQ(varnok_test::read_file(dir / "n.txt"), expected.str())
            << "precision " << f.precision << " flags " << f.flags;
    }
}

TEST(NumberWriter_Finish, a_failed_write_is_reported) {
    // On Linux this device opens normally but refuses writes as if the disk were full, so ok holds
    // and the error comes later.
    replacement_file file("/dev/full");
    ASSERT_TRUE(file.ok());
    number_writer out(file, 6, std::ios::fixed);
    for (int k = 0; k < 100000; ++k)
        out.real(k);
    EXPECT_FALSE(out.finish());
    EXPECT_TRUE(out.failed());
}

// Any sink takes the pieces; the first it refuses ends the writing.
TEST(NumberWriter_Finish, a_sink_gets_the_text_in_pieces) {
    std::string got;
    int pieces = 0;
    number_writer out(
        [&](std::string_view piece) {
            // Accepts the first piece and refuses the second. The three short writes must
            // therefore reach the sink as a single piece for the first finish to succeed.
            got.append(piece);
            return ++pieces < 2;
        },
        2, std::ios::fixed);
    out.text("x=");
    // 0.125 lies exactly between two results, and the tie goes to the even digit: 0.12.
    out.real(0.125);
    out.integer(-3);
    EXPECT_TRUE(out.finish());
    EXPECT_EQ(got, "x=0.12-3");
    for (int k = 0; k < 100000; ++k)
        out.real(k);
    EXPECT_FALSE(out.finish());
    EXPECT_TRUE(out.failed());
}

} // namespace
