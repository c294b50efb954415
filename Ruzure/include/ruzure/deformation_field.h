#pragma once

// The result field of a deformation calculation: one block of scattered nodes
// at the markers' reference positions with the functions DX, DY, DZ and DR, in
// the extended-flowfield form (".xyz") that the field viewer reads.
#include <span>
#include <string>

namespace ruzure {

// Replaces the file at the path; the arrays hold at least n values each.
// qor::FileError "File error!" when the file cannot be written (the previous
// file stays), qor::IndexError for a negative n or a short array.
void write_deformation_field(std::span<const double> x, std::span<const double> y,
                             std::span<const double> z, std::span<const double> dx,
                             std::span<const double> dy, std::span<const double> dz,
                             std::span<const double> dr, int n, const std::string &path);
// The same with the date of the header's comment given ("07/04/25").
void write_deformation_field(std::span<const double> x, std::span<const double> y,
                             std::span<const double> z, std::span<const double> dx,
                             std::span<const double> dy, std::span<const double> dz,
                             std::span<const double> dr, int n, const std::string &path,
                             const std::string &date);

} // namespace ruzure
