#pragma once

// AVUS solution files (".pix"): six header values, "Density", "U", "V", "W",
// "Pressure", a sixth variable named in the header and further named
// variables, n values each. Read formatted or unformatted (single or double
// precision), written unformatted single precision.
#include "api/field_data.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct avus_solution_header {
    float values[6] = {0, 0, 0, 0, 0, 0}; // 2: gamma, 5: Mach, 6: total pressure
    std::string sixth_name;
    std::vector<std::string> additional_names;
    std::int32_t value_count = 0;
    std::vector<std::uint64_t> positions; // formatted files: where each variable's values begin
};

using solution_variables = std::map<std::string, std::vector<float>>;

// The header of the last solution read, kept for the module.
avus_solution_header &solution_header();
void reset_solution_header(); // for tests

// The five variables every file holds, in file order.
extern const char *const standard_variables[5];

// Reads the file, n values per variable, into the map (its content replaced)
// and sets the flow from the header. Failures of the header print their line
// and throw qor::FileError ("avus_pix" 54) with the map unchanged; a variable
// whose values cannot be read is left out after its line.
void read_avus_solution(const std::string &path, std::int32_t n, solution_variables &variables,
                        qor::ambient_flow<double> &flow);

// Adds the name as a further variable of n zeros unless the solution has it.
void add_solution_variable(const std::string &name, solution_variables &variables);

// Every standard variable and the sixth get n zeros where the map has none, so
// the file keeps its byte positions.
void fill_missing_variables(solution_variables &variables);

// The file's bytes: every record framed by markers that hold its length.
std::string avus_solution_bytes(const solution_variables &variables);

// Writes the file through a replacement, so a failure keeps the old one;
// qor::FileError ("avus_pix" 442) when it cannot be made, after "Error writing
// pix file!" when the bytes cannot all be written.
void write_avus_solution(const std::string &path, const solution_variables &variables);
