/*
 * Checks how a calibration table is saved, loaded, converted and cleared, in its blank-separated
 * text form and its CSV form. The tests write small files into a temporary folder, load them and
 * compare the rows and units with expected values, or compare saved files byte for byte. Most
 * loads go into a table already filled with other values, so a field the loader fails to set, or
 * wrongly touches, shows up. The error tests also pin the line, file and code fields of the
 * exceptions, so renumbering those in the library breaks them.
 */
#include "kel/calibration_table.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include "api/generic_error.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::write_file;

// The expected content of one table row, in the column order of the full header. Where a file has
// no usable reference columns the cases expect an empty Iref and an Lref of 0, not the 1 that a
// default entry holds.
struct Row {
    double P, T;
    std::string Isens;
    double Lsens;
    std::string Iref;
    double Lref;
};

// Compares row by row with exact equality, which works because a decimal such as 0.8 parses to the
// same double as the literal. The text what names the case in a failure, since many cases share
// this one check.
void expect_rows(const qor::qor_calibration& table, const std::vector<Row>& rows,
                 const std::string& what) {
    // A failed ASSERT returns from this helper alone, which keeps the loop from indexing past a
    // shorter table; the calling test goes on.
    ASSERT_EQ(table.rows.size(), rows.size()) << what;
    for (size_t i = 0; i < rows.size(); ++i) {
        const qor::qor_cal_entry& r = table.rows[i];
        EXPECT_EQ(r.P, rows[i].P) << what << " row " << i;
        EXPECT_EQ(r.T, rows[i].T) << what << " row " << i;
        EXPECT_EQ(r.Isens, rows[i].Isens) << what << " row " << i;
        EXPECT_EQ(r.Lsens, rows[i].Lsens) << what << " row " << i;
        EXPECT_EQ(r.Iref, rows[i].Iref) << what << " row " << i;
        EXPECT_EQ(r.Lref, rows[i].Lref) << what << " row " << i;
    }
}

TEST(Kel_CalibrationTable, defaults) {
    qor::qor_cal_entry e;
    EXPECT_EQ(e.P, 0.0);
    EXPECT_EQ(e.Lref, 1.0);
    EXPECT_EQ(e.Lsens, 1.0);
    // The arguments follow the columns: P, T, Isens, Lsens, Iref, Lref. The different numbers
    // would reveal two swapped fields.
    qor::qor_cal_entry v(1, 2, "s", 3, "r", 4);
    EXPECT_EQ(v.Isens, "s");
    EXPECT_EQ(v.Iref, "r");
    EXPECT_EQ(v.Lsens, 3.0);
    EXPECT_EQ(v.Lref, 4.0);
    qor::qor_calibration t;
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.p_unit, "Pa");
    EXPECT_EQ(t.t_unit, "K");
    EXPECT_TRUE(t.single);
}

TEST(Kel_CalibrationTable, both_forms_written_and_read_back) {
    temp_folder dir;
    // With no rows the header must still be written. The single flag is true by default, so it has
    // four columns and no Iref or Lref.
    qor::qor_calibration empty_table;
    empty_table.save_file(dir / "d.txt");
    empty_table.save_csv_file(dir / "d.csv");
    EXPECT_EQ(read_file(dir / "d.txt"), "n251\nP,Pa T,K Isens Lsens\n");
    EXPECT_EQ(read_file(dir / "d.csv"), "P[Pa],T[K],Isens,Lsens\n");

    qor::qor_calibration t;
    t.single = false;
    t.rows.emplace_back(500, 293.15, "s1", 0.5, "r1", 1);
    // Numbers are written with six significant digits, so 1234567 becomes 1.23457e+06 and reads
    // back as 1234570, while 1e-5 becomes 1e-05 and survives unchanged.
    t.rows.emplace_back(1e-5, 1234567, "s2", 2.25, "r2", -3);
    t.save_file(dir / "t.txt");
    t.save_csv_file(dir / "t.csv");
    EXPECT_EQ(read_file(dir / "t.txt"), "n251\nP,Pa T,K Isens Lsens Iref Lref\n"
                                        "500 293.15 s1 0.5 r1 1\n"
                                        "1e-05 1.23457e+06 s2 2.25 r2 -3\n");
    EXPECT_EQ(read_file(dir / "t.csv"), "P[Pa],T[K],Isens,Lsens,Iref,Lref\n"
                                        "500,293.15,s1,0.5,r1,1\n"
                                        "1e-05,1.23457e+06,s2,2.25,r2,-3\n");
    for (const char* name : {"t.txt", "t.csv"}) {
        qor::qor_calibration back;
        // A unit other than the default, so that the Pa found after the load can only come from
        // the file's header.
        back.p_unit = "bar";
        std::string path = dir / name;
        // The last letter picks the loader: t.csv ends in v, t.txt in t.
        if (path.back() == 'v')
            back.load_csv_file(path);
        else
            back.load_file(path);
        EXPECT_EQ(back.p_unit, "Pa");
        // The flag starts out true, so false here means that the Iref and Lref columns switched
        // it.
        EXPECT_FALSE(back.single);
        expect_rows(back,
                    {{500, 293.15, "s1", 0.5, "r1", 1}, {1e-5, 1234570, "s2", 2.25, "r2", -3}},
                    name);
    }

    // The table stays single, so the Iref and Lref held by the row are left out of both the header
    // and the line.
    qor::qor_calibration one;
    one.p_unit = "psi";
    one.rows.emplace_back(14.5, 20, "a b", 1, "ignored", 7);
    one.save_file(dir / "one.txt");
    EXPECT_EQ(read_file(dir / "one.txt"), "n251\nP,psi T,K Isens Lsens\n14.5 20 a b 1\n");
}

// One file to load and the table it must give; csv selects the loader, and everything after text
// is the expected result.
struct LoadCase {
    const char* what;
    bool csv;
    const char* text;
    const char* p_unit;
    const char* t_unit;
    bool single;
    std::vector<Row> rows;
};

TEST(Kel_CalibrationTable, loaders_read_columns_by_name) {
    // Columns are matched by name in any letter case and order. With Lsens named twice, the row 1
    // 2 s 3 4 keeps 4. Text that is no number reads as 0, and 2y reads as 2. Iref without Lref
    // leaves the table single and its value unused. A line of blanks or separators is skipped, but
    // an empty line, even one with only a carriage return, ends the table, so the rows after it
    // are not loaded. In CSV, commas, blanks and tabs all separate, and a run of them counts as
    // one.
    const LoadCase cases[] = {
        {"units and one image", false, "n251\nP,bar T,C Isens Lsens\n1.5 293 img1 0.8\n", "bar",
         "C", true, {{1.5, 293, "img1", 0.8, "", 0}}},
        {"reordered, two images", false, "n251\nIsens Lsens P,Pa T,K Iref Lref\ns 2 100 300 r 3\n",
         "Pa", "K", false, {{100, 300, "s", 2, "r", 3}}},
        {"any case, tabs", false, "N251\nlsens\tp,psi\tt,F ISENS\n0.5\t7 60 x\n", "psi", "F", true,
         {{7, 60, "x", 0.5, "", 0}}},
        {"Iref without Lref", false, "n251\nP,Pa T,K Isens Lsens Iref\n1 2 s 3 r\n", "Pa", "K",
         true, {{1, 2, "s", 3, "", 0}}},
        {"later field wins", false, "n251\nP,Pa T,K Isens Lsens Lsens\n1 2 s 3 4\n", "Pa", "K",
         true, {{1, 2, "s", 4, "", 0}}},
        {"extra fields", false, "n251\nP,Pa T,K Isens Lsens\n1 2 s 3 more and more\n", "Pa", "K",
         true, {{1, 2, "s", 3, "", 0}}},
        {"no numbers", false, "n251\nP,Pa T,K Isens Lsens\nx 2y s z\n", "Pa", "K", true,
         {{0, 2, "s", 0, "", 0}}},
        {"blank line skipped, empty line ends", false,
         "n251\nP,Pa T,K Isens Lsens\n1 2 a 3\n  \t \n4 5 b 6\n\n7 8 c 9\n", "Pa", "K", true,
         {{1, 2, "a", 3, "", 0}, {4, 5, "b", 6, "", 0}}},
        {"CR LF", false, "n251\r\nP,Pa T,K Isens Lsens\r\n1 2 a 3\r\n4 5 b 6\r\n\r\n7 8 c 9\r\n",
         "Pa", "K", true, {{1, 2, "a", 3, "", 0}, {4, 5, "b", 6, "", 0}}},
        {"no rows", false, "n251\nP,Pa T,K Isens Lsens\n", "Pa", "K", true, {}},
        {"csv units", true, "P[psi],T[c],Isens,Lsens\n1,2,a,3\n", "psi", "c", true,
         {{1, 2, "a", 3, "", 0}}},
        {"csv blanks and separators only", true,
         "P[Pa] T[K],Isens,Lsens,Iref,Lref\n1 2\ta,3,r,4\n,, ,\n5,6,b,7,q,8\n\n9,9,c,9,c,9\n",
         "Pa", "K", false, {{1, 2, "a", 3, "r", 4}, {5, 6, "b", 7, "q", 8}}},
        {"csv CR LF", true, "P[bar],T[K],Isens,Lsens\r\n1,2,a,3\r\n", "bar", "K", true,
         {{1, 2, "a", 3, "", 0}}},
    };
    temp_folder dir;
    for (const LoadCase& c : cases) {
        std::string path = dir / "t";
        write_file(path, c.text);
        qor::qor_calibration t;
        t.rows.emplace_back(); // replaced by the read
        // Starts from the opposite of the expected flag, so the load has to set it in both
        // directions.
        t.single = !c.single;
        // No file carries this note, so a load must leave it as it was.
        t.text = "kept";
        if (c.csv)
            t.load_csv_file(path);
        else
            t.load_file(path);
        EXPECT_EQ(t.p_unit, c.p_unit) << c.what;
        EXPECT_EQ(t.t_unit, c.t_unit) << c.what;
        EXPECT_EQ(t.single, c.single) << c.what;
        EXPECT_EQ(t.text, "kept") << c.what;
        expect_rows(t, c.rows, c.what);
    }
}

// The row 4 5 b has three of four fields, so its Lsens stays at the 3 of the row above. The load
// goes on and warns once for the row.
TEST(Kel_CalibrationTable, a_short_row_repeats_the_fields_it_lacks_and_is_logged) {
    temp_folder dir;
    for (bool csv : {false, true}) {
        std::string path = dir / (csv ? "s.csv" : "s.txt");
        write_file(path, csv ? "P[Pa],T[K],Isens,Lsens\n1,2,a,3\n4,5,b\n"
                             : "n251\nP,Pa T,K Isens Lsens\n1 2 a 3\n4 5 b\n");
        varnok_test::log_capture log;
        qor::qor_calibration t;
        if (csv)
            t.load_csv_file(path);
        else
            t.load_file(path);
        expect_rows(t, {{1, 2, "a", 3, "", 0}, {4, 5, "b", 3, "", 0}}, path);
        // Only the entries of level 2, the warnings, are taken, so other log output does not
        // disturb the count.
        std::vector<std::string> warnings = log.texts(2);
        ASSERT_EQ(warnings.size(), 1u) << path;
        EXPECT_NE(warnings[0].find(path + ": line " + (csv ? "3" : "4") + " has 3 of 4 fields"),
                  std::string::npos)
            << warnings[0];
    }
}

TEST(Kel_CalibrationTable, lines_of_any_length_are_read_whole) {
    temp_folder dir;
    // Far longer than a usual line buffer. If the line were cut, its rest would appear as a
    // further row or the Lsens of 3 would be lost; the second row shows that reading resumes at
    // the right place.
    std::string name(3000, 'n');
    std::string path = dir / "long.txt";
    write_file(path, "n251\nP,Pa T,K Isens Lsens\n1 2 " + name + " 3\n4 5 b 6\n");
    qor::qor_calibration t;
    t.load_file(path);
    expect_rows(t, {{1, 2, name, 3, "", 0}, {4, 5, "b", 6, "", 0}}, "long");
}

// One failing load. The line is the one carried by the exception, not a line of the text, and
// p_unit_after is the pressure unit left in the table.
struct ErrorCase {
    const char* what;
    bool csv;
    const char* text; // null: no file
    int line;
    const char* message;
    const char* p_unit_after;
};

TEST(Kel_CalibrationTable, load_errors_leave_the_rows) {
    const char* open = "Error opening file for reading!";
    const char* signature = "Wrong calibration file format, no signature!";
    const char* fields = "Wrong calibration file format, check field definitions!";
    // The header is applied as it is read, so a unit taken before the failure stays. P,bar without
    // a T column leaves bar, and P[bar] followed by a bare T[ does too. A bare P[ or a missing
    // header leaves the earlier psi.
    const ErrorCase cases[] = {
        {"missing text file", false, nullptr, 729, open, "psi"},
        {"missing csv file", true, nullptr, 796, open, "psi"},
        {"signature with a blank", false, "n251 \nP,Pa T,K Isens Lsens\n", 734, signature, "psi"},
        {"no signature", false, "P,Pa T,K Isens Lsens\n", 734, signature, "psi"},
        {"empty text file", false, "", 734, signature, "psi"},
        {"no T column", false, "n251\nP,bar Isens Lsens\n1 a 2\n", 762, fields, "bar"},
        {"no header", false, "n251\n", 762, fields, "psi"},
        {"csv bare P[", true, "P[,T[K],Isens,Lsens\n1,2,a,3\n", 826, fields, "psi"},
        {"csv bare T[", true, "P[bar],T[,Isens,Lsens\n1,2,a,3\n", 826, fields, "bar"},
        {"csv no Lsens", true, "P[bar],T[K],Isens\n1,2,a\n", 826, fields, "bar"},
        {"empty csv file", true, "", 826, fields, "psi"},
    };
    temp_folder dir;
    for (const ErrorCase& c : cases) {
        std::string path = dir / "e";
        // Removes the file of the case before, as all cases share one path; otherwise a case with
        // null text would find a file. Removing a path that does not exist is no error here.
        std::filesystem::remove(path);
        if (c.text)
            write_file(path, c.text);
        qor::qor_calibration t;
        t.p_unit = "psi";
        t.single = false;
        t.rows.emplace_back(1, 2, "old", 3, "r", 4);
        try {
            if (c.csv)
                t.load_csv_file(path);
            else
                t.load_file(path);
            // Reached only when the load returned without throwing.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const qor::FileError& e) {
            EXPECT_EQ(e.line, c.line) << c.what;
            EXPECT_STREQ(e.what, c.message) << c.what;
            EXPECT_STREQ(e.file, "kelStr") << c.what;
            EXPECT_EQ(e.code, 4) << c.what;
        }
        // The unit may have changed, but the flag and the old row must be intact, so a caller
        // still has its table after a failed load.
        EXPECT_EQ(t.p_unit, c.p_unit_after) << c.what;
        EXPECT_FALSE(t.single) << c.what;
        expect_rows(t, {{1, 2, "old", 3, "r", 4}}, c.what);
    }
}

TEST(Kel_CalibrationTable, write_errors) {
    temp_folder dir;
    qor::qor_calibration t;
    // The parent folders do not exist, so opening the file for writing fails.
    std::string path = dir / "no/such/folder.txt";
    try {
        t.save_file(path);
        ADD_FAILURE() << "no error";
    } catch (const qor::FileError& e) {
        EXPECT_EQ(e.line, 878);
        EXPECT_STREQ(e.what, "Error opening file for writing!");
        EXPECT_EQ(e.code, 4);
    }
    try {
        t.save_csv_file(path);
        ADD_FAILURE() << "no error";
    } catch (const qor::FileError& e) {
        // The line differs from the 878 of the text form, which tells the two savers apart.
        EXPECT_EQ(e.line, 860);
        EXPECT_STREQ(e.file, "kelStr");
    }
    // A write that fails after the file opened is an error too, not a cut file.
    if (std::filesystem::exists("/dev/full")) {
        // Linux lets this device be opened but refuses the data for lack of space. So short a text
        // may sit in a buffer until it is flushed, so the savers have to check the result of the
        // flush as well as of the opening.
        EXPECT_THROW(t.save_file("/dev/full"), qor::FileError);
        EXPECT_THROW(t.save_csv_file("/dev/full"), qor::FileError);
    }
}

TEST(Kel_CalibrationTable, units_and_clear) {
    qor::qor_calibration t;
    t.rows.emplace_back(100000, 273.16, "s", 1, "", 0);
    t.rows.emplace_back(50000, 293.16, "s", 1, "", 0);
    // Pressure is scaled, 100000 Pa to 1 bar, and temperature shifted by 273.16, so 273.16 K gives
    // 0 and 293.16 K gives 20. The subtraction can leave a rounding error, hence the tolerance.
    t.adjust_units("bar", "C");
    EXPECT_EQ(t.p_unit, "bar");
    EXPECT_EQ(t.t_unit, "C");
    EXPECT_DOUBLE_EQ(t.rows[0].P, 1.0);
    EXPECT_NEAR(t.rows[0].T, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(t.rows[1].P, 0.5);
    EXPECT_NEAR(t.rows[1].T, 20.0, 1e-12);

    t.text = "note";
    t.single = false;
    // Empties the rows only; units, note and flag keep the values set above.
    t.clear();
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.p_unit, "bar");
    EXPECT_EQ(t.t_unit, "C");
    EXPECT_EQ(t.text, "note");
    EXPECT_FALSE(t.single);
}

} // namespace
