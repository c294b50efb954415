// The solution reader and writer: what the writer makes reads back, in the
// layout any record reader honours; the header's flow; and hostile files.
#include "avus_files.h"
#include "ostra/avus_pix.h"

#include "varnok_test/expect_error.h"
#include "varnok_test/file_size_limit.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ostra_test;

// Each byte goes through an unsigned type first, since a plain char may be signed and would spread
// its sign over the higher bits. The bytes 00 00 00 0c give 12.
std::int32_t be32(const std::string &b, std::size_t at) {
    return std::int32_t(std::uint32_t(std::uint8_t(b[at])) << 24 |
                        std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
                        std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint8_t(b[at + 3]));
}

// Reads the file as a big-endian record reader does: each record's length
// from its leading marker, checked against its trailing one.
std::vector<std::string> records_of(const std::string &b) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < b.size()) {
        EXPECT_LE(at + 4, b.size());
        const std::int32_t n = be32(b, at);
        EXPECT_LE(at + 8 + std::size_t(n), b.size());
        // The expectations above note a failure but go on, so the loop has to stop here itself
        // before a bad length is used to cut out a record.
        if (n < 0 || at + 8 + std::size_t(n) > b.size())
            break;
        out.push_back(b.substr(at + 4, std::size_t(n)));
        EXPECT_EQ(be32(b, at + 4 + std::size_t(n)), n) << "record " << out.size();
        // The two length markers add 8 bytes: a record of 12 bytes at 0 is followed by one at 20.
        at += 8 + std::size_t(n);
    }
    return out;
}

struct Avus_Pix : testing::Test {
    varnok_test::temp_folder dir;
    solution_variables variables;
    qor::ambient_flow<double> flow;

    // The solution header is one global object that reader, writer and random_solution share, so
    // without this reset a test would see what the one before it left.
    void SetUp() override { reset_solution_header(); }

    std::string file(const std::string &bytes, const std::string &name = "s.pix") {
        varnok_test::write_file(dir / name, bytes);
        return dir / name;
    }
    std::string read(const std::string &path, int n) {
        testing::internal::CaptureStdout();
        read_avus_solution(path, n, variables, flow);
        return testing::internal::GetCapturedStdout();
    }
    // The failures checked through this helper all come from the same line of the reader, so the
    // returned output is what tells their causes apart.
    std::string fails(const std::string &path, int n) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(varnok_test::throws<qor::FileError>(
            [&] { read_avus_solution(path, n, variables, flow); }, "avus_pix", 54, "File error!"));
        return testing::internal::GetCapturedStdout();
    }
};

// A solution of n random values per variable with two additional variables.
solution_variables random_solution(int n, unsigned seed) {
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-100, 100);
    // A reference to the global header: besides returning values, this function replaces the
    // header that the next write uses. A test must call it right before writing.
    avus_solution_header &h = solution_header();
    h = avus_solution_header();
    for (float &v : h.values)
        v = u(rng);
    h.sixth_name = "Temperature";
    h.additional_names = {"Mach number", "a name longer than twenty-five characters"};
    h.value_count = n;
    solution_variables s;
    for (const char *name : standard_variables)
        s[name] = {};
    s["Temperature"] = {};
    for (const auto &name : h.additional_names)
        s[name] = {};
    for (auto &[name, values] : s)
        for (int i = 0; i < n; ++i)
            values.push_back(u(rng));
    return s;
}

TEST_F(Avus_Pix, what_the_writer_makes_reads_back_record_by_record) {
    const int n = 7;
    const solution_variables written = random_solution(n, 5);
    // Copied, because the global header is reset before the file is read back.
    const avus_solution_header h = solution_header();
    const std::string path = dir / "w.pix";
    write_avus_solution(path, written);
    const std::string bytes = varnok_test::read_file(path);

    // The layout: the values of variable i at 77 + i (4n + 8), the count at 24n + 125.
    ASSERT_EQ(bytes.size(), std::size_t(77 + 6 * (4 * n + 8) + 4 + 2 * 33 + 2 * (4 * n + 8) + 4));
    EXPECT_EQ(be32(bytes, 0), 12);
    EXPECT_EQ(be32(bytes, 24 * n + 125), 2);
    const std::vector<std::string> r = records_of(bytes);
    // Three header records, six variables, the count, two names and two additional variables make
    // 14.
    ASSERT_EQ(r.size(), 3u + 6 + 1 + 2 + 2);
    // Names fill 25 bytes: 11 letters are followed by 14 zero bytes.
    EXPECT_EQ(r[2], std::string("Temperature") + std::string(14, '\0'));
    // A longer name loses all after its 25th character, so it is read back below under the shorter
    // key.
    EXPECT_EQ(r[11], std::string("a name longer than twenty"));
    // The first and last of the six variables and both additional ones.
    for (std::size_t i : {3u, 8u, 12u, 13u})
        EXPECT_EQ(r[i].size(), std::size_t(4 * n));
    float first;
    // be32 puts the bytes in the machine's order, and the copy then takes those bits as a float
    // without converting the number.
    std::uint32_t u = std::uint32_t(be32(r[3], 0));
    std::memcpy(&first, &u, 4);
    EXPECT_EQ(first, written.at("Density")[0]);

    reset_solution_header();
    const std::string out = read(path, n);
    EXPECT_EQ(out, "Reading single-precision unformatted pix header...\n"
                   "Additional variable Mach number.\n"
                   "Additional variable a name longer than twenty.\n");
    EXPECT_EQ(solution_header().sixth_name, "Temperature");
    // Both sides are single precision, so no rounding is allowed for.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(solution_header().values[i], h.values[i]);
    ASSERT_EQ(variables.size(), written.size());
    EXPECT_EQ(variables.at("Mach number"), written.at("Mach number"));
    EXPECT_EQ(variables.at("a name longer than twenty"),
              written.at("a name longer than twenty-five characters"));
    EXPECT_EQ(variables.at("Pressure"), written.at("Pressure"));
    EXPECT_EQ(variables.at("Temperature"), written.at("Temperature"));
}

TEST_F(Avus_Pix, a_double_file_is_narrowed_and_written_back_single) {
    // Reals of 8 bytes make the first record 24 bytes long instead of 12. Each of the six
    // variables has two values.
    records r;
    r.real(1, 8).real(1.4, 8).real(3, 8).end().real(4, 8).real(0.5, 8).real(100, 8).end();
    // The name is filled up with blanks here, not zero bytes, and must come back as plain Temp.
    r.text("Temp" + std::string(21, ' ')).end();
    for (int v = 0; v < 6; ++v)
        r.real(0.1 * v, 8).real(-1e-3 * v, 8).end();
    r.int32(0).end();
    const std::string bytes = r.bytes();
    EXPECT_EQ(read(file(bytes), 2), "Reading double-precision unformatted pix header...\n");
    EXPECT_EQ(solution_header().sixth_name, "Temp");
    EXPECT_EQ(solution_header().values[1], 1.4f);
    ASSERT_EQ(variables.size(), 6u);
    // W is the fourth variable, v = 3. The same double products are narrowed here, so the
    // comparison can be exact.
    EXPECT_EQ(variables.at("W"), (std::vector<float>{float(0.1 * 3), float(-1e-3 * 3)}));
    write_avus_solution(dir / "back.pix", variables);
    const std::string back = varnok_test::read_file(dir / "back.pix");
    // A first record of 12 bytes holds three 4-byte reals, which shows that the file was written
    // in single precision.
    EXPECT_EQ(be32(back, 0), 12);
    solution_variables again;
    testing::internal::CaptureStdout();
    read_avus_solution(dir / "back.pix", 2, again, flow);
    testing::internal::GetCapturedStdout();
    // The first read did the only rounding, so another round trip must change nothing.
    EXPECT_EQ(again, variables);
}

TEST_F(Avus_Pix, formatted_files_with_and_without_additional_variables) {
    const std::string six = "1 1.4 3\n4 0 14.7\nTemperature              \n"
                            "1 2 3 4 5 6 7 8 9 10 11 12\n";
    // The text ends after the twelve values without a count, which means no additional variables.
    EXPECT_EQ(read(file(six), 2), "Reading formatted pix header...\n");
    EXPECT_EQ(variables.size(), 6u);
    EXPECT_EQ(variables.at("Temperature"), (std::vector<float>{11, 12}));
    EXPECT_EQ(flow.PressureUnit, "psi");
    // At Mach 0 the static and the total pressure are the same, so 14.7 comes through but for its
    // rounding to float.
    EXPECT_NEAR(flow.Pressure, 14.7, 1e-5);
    read(file(six + "2\nCp                       \nMach                     \n-1 -2 -3 -4\n"), 2);
    EXPECT_EQ(solution_header().additional_names, (std::vector<std::string>{"Cp", "Mach"}));
    // The values lie variable by variable, not node by node: -1 -2 belong to Cp and -3 -4 to Mach.
    EXPECT_EQ(variables.at("Mach"), (std::vector<float>{-3, -4}));
    EXPECT_EQ(variables.at("U"), (std::vector<float>{3, 4}));

    // "Pressure" is there; "Cp" is there too; "Cf" is a third additional one.
    add_solution_variable("Pressure", variables);
    add_solution_variable("Cp", variables);
    // Six and two make eight, so neither call added a second copy.
    EXPECT_EQ(variables.size(), 8u);
    add_solution_variable("Cf", variables);
    // A new variable gets a zero for each of the two nodes.
    EXPECT_EQ(variables.at("Cf"), (std::vector<float>{0, 0}));
    EXPECT_EQ(solution_header().additional_names.back(), "Cf");

    // Names of the system's own kind are kept apart.
    read(file("1 1.4 3\n4 0 14.7\n$_N                      \n1 2 3 4 5 6\n1\n"
              "$_selection              \n7\n"),
         1);
    // Both the sixth variable and the additional one are stored with an underscore in front, and
    // with their values 6 and 7 intact.
    EXPECT_EQ(variables.count("$_N") + variables.count("$_selection"), 0u);
    EXPECT_EQ(variables.at("_$_N"), (std::vector<float>{6}));
    EXPECT_EQ(variables.at("_$_selection"), (std::vector<float>{7}));
}

TEST_F(Avus_Pix, the_flow_is_the_static_pressure_of_the_total) {
    // At Mach 1 and gamma 1.4 the total is divided by 1.2 to the power 3.5, about 1.893, so 100
    // becomes 52.828.
    const struct {
        float gamma, mach, total;
        double pressure;
    } cases[] = {{1.4f, 0, 14.7f, 14.7}, {1.4f, 1, 100, 52.828}};
    for (const auto &c : cases) {
        read(file("1 " + std::to_string(c.gamma) + " 3\n4 " + std::to_string(c.mach) + " " +
                  std::to_string(c.total) + "\nT\n" + std::string(30, ' ') + "1 1 1 1 1 1\n"),
             1);
        // The tolerance covers the expected value's three decimals and the rounding to float.
        EXPECT_NEAR(flow.Pressure, c.pressure, 5e-4);
        EXPECT_EQ(flow.Mach, c.mach);
        EXPECT_EQ(flow.PressureUnit, "psi");
    }
}

TEST_F(Avus_Pix, hostile_solutions_fail_or_leave_variables_out) {
    const std::string missing = dir / "none.pix";
    EXPECT_EQ(fails(missing, 3), "Solution file " + missing + " does not exist!\n");
    const std::string empty = file("  \n", "e.pix");
    EXPECT_EQ(fails(empty, 3), "Solution file " + empty + " is empty!\n");
    const std::string good = file("1 1.4 3\n4 0 14.7\nT" + std::string(30, ' ') + "1 2 3 4 5 6\n");
    // Zero nodes means that no grid has been read. The kind of file is recognised and printed
    // before that check.
    EXPECT_EQ(fails(good, 0), "Reading formatted pix header...\n"
                              "The grid must be read before the pix file!\n");
    // A first length of 13 matches neither the 12 bytes of single precision nor the 24 of double.
    const std::string odd = file(std::string("\0\0\0\x0d", 4) + std::string(80, 'x'), "o.pix");
    EXPECT_EQ(fails(odd, 3), "Unknown solution file type for " + odd + ": 13 bytes on line 1!\n");

    // Values past the end, a negative count, a count of names past the end.
    const solution_variables s = random_solution(4, 9);
    write_avus_solution(dir / "w.pix", s);
    const std::string whole = varnok_test::read_file(dir / "w.pix");
    // The extra entry shows how far a read got: it is gone after a read that keeps what it can,
    // but still there after one that throws.
    variables = {{"kept", {1}}};
    // With 4 nodes a values record is 24 bytes. The cut at 154 falls in the fourth, after one
    // whole value and one byte of the next.
    const std::string cut = file(whole.substr(0, 77 + 3 * (16 + 8) + 5), "c.pix");
    EXPECT_NE(read(cut, 4).find("Fseek failed in read_pix_header_unformatted!\n"), std::string::npos);
    EXPECT_EQ(variables.size(), 3u); // the first three whole
    // The same file read for a million nodes has no whole variable, so the list ends up empty, yet
    // nothing is thrown.
    const std::string beyond = read(cut, 1000000);
    EXPECT_NE(beyond.find("Error reading pix file!\n"), std::string::npos);
    EXPECT_NE(beyond.find("Fseek failed in read_pix_unformatted!\n"), std::string::npos);
    EXPECT_TRUE(variables.empty());
    std::string negative = whole;
    // The offset of the count is 24n + 125, which is 221 for 4 nodes. These bytes make it -1.
    negative.replace(24 * 4 + 125, 4, std::string("\xff\xff\xff\xff", 4));
    variables = {{"kept", {1}}};
    fails(file(negative, "n.pix"), 4);
    std::string many = whole;
    // A count of 0x00100000, or 1,048,576 names, far more than the file has bytes for.
    many.replace(24 * 4 + 125, 4, std::string("\x00\x10\x00\x00", 4));
    fails(file(many, "m.pix"), 4);
    // The one entry is the one set before both failures, so neither touched the variables.
    EXPECT_EQ(variables.size(), 1u);
    // The text ends after one character of the 25-character name.
    fails(file("1 1.4 3\n4 0 14.7\nT", "f.pix"), 4);
    EXPECT_EQ(variables.size(), 1u);
    // A formatted count of names the file cannot hold.
    fails(file("1 1.4 3\n4 0 14.7\nT" + std::string(30, ' ') + "1 2 3 4 5 6\n900000000\n", "h.pix"),
          1);
    EXPECT_EQ(variables.size(), 1u);
}

// The write stops at a file size limit in a child process: the error is
// raised and the file written before is still whole.
TEST_F(Avus_Pix, a_write_failing_part_way_keeps_the_old_file) {
    const std::string path = dir / "keep.pix";
    const solution_variables s = random_solution(1000, 3);
    write_avus_solution(path, s);
    const std::string before = varnok_test::read_file(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A solution of 1000 nodes takes 32,215 bytes, so the limit strikes after part of it has
        // been written.
        varnok_test::file_size_limit limit(5000);
        // Stays 3 if nothing is thrown, and becomes 2 for an error from another line or 0 for the
        // expected one.
        int code = 3;
        testing::internal::CaptureStdout();
        try {
            write_avus_solution(path, random_solution(1000, 4));
        } catch (const qor::FileError &e) {
            code = e.line == 446 ? 0 : 2;
        }
        const std::string out = testing::internal::GetCapturedStdout();
        // _exit ends the child at once. Returning would let it run the remaining tests a second
        // time, and a normal exit would run handlers and flush buffers inherited from the parent.
        _exit(code == 0 && out == "Error writing pix file!\n" ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status means something only after a normal exit. A child killed by a signal, as
    // going over the size limit can do, fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The old file is compared whole, so a partial overwrite of the same length would be noticed
    // too.
    EXPECT_EQ(varnok_test::read_file(path), before);
}

} // namespace
