#pragma once

// The calibration table of a paint: one point per row, with its text form
// (signature "n251") and its CSV form.
#include "kel/export.h"

#include <string>
#include <vector>

namespace qor {

struct KEL_API qor_cal_entry {
    std::string Iref;  // reference image
    std::string Isens; // sensitive image
    double P = 0.0;
    double T = 0.0;
    double Lref = 1.0;
    double Lsens = 1.0;

    qor_cal_entry() = default;
    // In the order of the file's columns.
    qor_cal_entry(double P, double T, const std::string& Isens, double Lsens,
                  const std::string& Iref, double Lref);
};

struct KEL_API qor_calibration {
    std::vector<qor_cal_entry> rows;
    std::string p_unit = "Pa";
    std::string t_unit = "K";
    std::string text; // carried with the table, never read by it
    bool single = true; // columns Isens and Lsens only; else also Iref and Lref

    // Removes the rows; units, text and single stay.
    void clear() { rows.clear(); }
    // Both throw qor::FileError when the file cannot be opened for writing.
    void save_file(const std::string& path) const;
    void save_csv_file(const std::string& path) const;
    // Columns are found by name in the header. Throw qor::FileError when the file
    // cannot be opened, lacks the signature (text form) or lacks a P, T, Isens or
    // Lsens column; the units named before that failure are kept.
    void load_file(const std::string& path);
    void load_csv_file(const std::string& path);
    void adjust_units(const std::string& pressure_unit, const std::string& temperature_unit);
};

} // namespace qor
