/*
 * Reads AVUS solution files, either formatted text or unformatted length-marked records in single
 * or double precision, and writes them back as single-precision records. read_avus_solution tells
 * the kinds apart, has a header reader collect the names and, for text, the block positions, then
 * loads each variable by its index in names_in_order. The header is kept in one file-wide object,
 * on which the functions that add, fill in and write variables depend, so a read normally comes
 * before them.
 */
#include "ostra/avus_pix.h"

#include "api/generic_error.h"
#include "api/replacement_file.h"
#include "ostra/avus_io.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <limits>

const char *const standard_variables[5] = {"Density", "U", "V", "W", "Pressure"};

namespace {

constexpr const char *source = "avus_pix";
constexpr std::size_t name_length = 25;
constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();

// Shared by the public functions below. It is replaced as a whole once a header has been read,
// except for value_count, which is set before the file is even opened.
avus_solution_header header;

[[noreturn]] void fail(int line = 54) { qor::raise<qor::FileError>(source, line); }

[[noreturn]] void header_error(const std::string &path) {
    ostra::report("Error reading solution file %s!\n", path.c_str());
    fail();
}

void check_count(std::int32_t n) {
    // The later size checks cast this count to unsigned, where a negative one would turn into a
    // huge number.
    if (n <= 0) {
        ostra::report("The grid must be read before the pix file!\n");
        fail();
    }
}

// A name of the system's own kind ("$_...") is kept apart from those.
std::string variable_name(std::string name) {
    // For example, $_x becomes _$_x, and that changed name is the key in the variable map as well.
    return name.rfind("$_", 0) == 0 ? "_" + name : name;
}

std::string trim_right(std::string s) {
    const std::size_t end = s.find_last_not_of(" \t\n\v\f\r");
    s.resize(end == std::string::npos ? 0 : end + 1);
    return s;
}

// The variables in file order.
std::vector<std::string> names_in_order(const avus_solution_header &h) {
    // The index in this list is the common key to a variable: 0 to 4 are the standard ones, 5 is
    // the sixth, and the additional ones follow from 6. Positions and byte offsets are worked out
    // from the same index, so the order must not change.
    std::vector<std::string> names(standard_variables, standard_variables + 5);
    names.push_back(h.sixth_name);
    names.insert(names.end(), h.additional_names.begin(), h.additional_names.end());
    return names;
}

// A name as the formatted file holds it: after the line's end and white
// space, exactly 25 characters.
bool formatted_name(ostra::text_reader &in, std::string &name) {
    if (!in.skip_char())
        return false;
    in.skip_space();
    if (in.left() < name_length)
        return false;
    // The width is fixed because a name may have blanks inside; only the padding on the right is
    // removed.
    name = variable_name(trim_right(std::string(in.take(name_length))));
    return true;
}

bool skip_values(ostra::text_reader &in, std::int32_t n) {
    // n numbers need at least n digits and n - 1 separators, that is 2n - 1 characters. Three
    // values fit in 5 characters (6 > 6 is false) but not in 4 (6 > 5), so a hopeless block is
    // refused before it is parsed.
    if (std::uint64_t(n) * 2 > in.left() + 1)
        return false;
    float v;
    for (std::int32_t i = 0; i < n; ++i)
        if (!in.real(v))
            return false;
    return true;
}

void read_header_formatted(const std::string &path, std::string_view bytes, avus_solution_header &h) {
    check_count(h.value_count);
    ostra::text_reader in(bytes);
    for (float &v : h.values)
        if (!in.real(v))
            header_error(path);
    if (!formatted_name(in, h.sixth_name))
        header_error(path);
    // Text blocks have no fixed size, so each one can only be found by parsing those before it.
    // Once a block turns out broken, whole stays false and the later positions become none; the
    // broken block itself still keeps its start.
    bool whole = true;
    for (int i = 0; i < 6; ++i) {
        h.positions.push_back(whole ? in.position() : none);
        whole = whole && skip_values(in, h.value_count);
    }
    std::int32_t count = 0;
    if (!whole || !in.integer(count))
        return;
    // Each name takes a leading character and 25 of its own, so a count that cannot fit in the
    // remaining text is rejected before the loop.
    if (count < 0 || std::uint64_t(count) * (name_length + 1) > in.left())
        header_error(path);
    for (std::int32_t k = 0; k < count; ++k) {
        std::string name;
        if (!formatted_name(in, name))
            header_error(path);
        h.additional_names.push_back(name);
    }
    for (std::int32_t k = 0; k < count; ++k) {
        h.positions.push_back(whole ? in.position() : none);
        whole = whole && skip_values(in, h.value_count);
    }
}

// Byte where the values of the first variable begin.
std::uint64_t values_base(int precision) { return precision == 4 ? 77 : 101; }

// One block of values plus its opening and closing 4-byte markers.
std::uint64_t record_stride(const avus_solution_header &h, int precision) {
    return std::uint64_t(precision) * std::uint64_t(h.value_count) + 8;
}

void read_header_unformatted(const std::string &path, std::string_view bytes, int precision,
                             avus_solution_header &h) {
    check_count(h.value_count);
    ostra::be_reader in(bytes);
    std::string name;
    if (!in.skip(4) || !in.real(precision, h.values[0]) || !in.real(precision, h.values[1]) ||
        !in.real(precision, h.values[2]) || !in.skip(8) || !in.real(precision, h.values[3]) ||
        !in.real(precision, h.values[4]) || !in.real(precision, h.values[5]) || !in.skip(8) ||
        !in.text(name_length, name))
        header_error(path);
    h.sixth_name = variable_name(trim_right(name.substr(0, name.find('\0'))));
    // Taking off 4 goes back to the opening marker of the first block, and six strides on lies the
    // record with the number of additional variables. In single precision with 10 values this is 6
    // * 48 + 77 - 4 = 361.
    const std::uint64_t at = 6 * record_stride(h, precision) + values_base(precision) - 4;
    std::int32_t marker = 0, count = 0;
    // A file that stops after the six blocks is still accepted; it simply has no additional
    // variables.
    if (!in.seek(at) || !in.int32(marker) || !in.int32(count)) {
        ostra::report("Fseek failed in read_pix_header_unformatted!\n");
        return;
    }
    if (count < 0 || std::uint64_t(count) * (name_length + 8) > in.left())
        header_error(path);
    for (std::int32_t k = 0; k < count; ++k) {
        // The 8 bytes are the closing marker of the previous record and the opening marker of this
        // one.
        if (!in.skip(8) || !in.text(name_length, name))
            header_error(path);
        name.resize(std::min(name.find('\0'), name.size()));
        ostra::report("Additional variable %s.\n", name.c_str());
        h.additional_names.push_back(variable_name(name));
    }
}

bool read_values_formatted(std::string_view bytes, const avus_solution_header &h, std::size_t i,
                           std::vector<float> &out) {
    if (i >= h.positions.size() || h.positions[i] == none || h.positions[i] > bytes.size()) {
        ostra::report("Error positioning in solution file to read data!\n");
        return false;
    }
    ostra::text_reader in(bytes, std::size_t(h.positions[i]));
    // Checked before the resize, so that a file too short for the count costs no large allocation.
    if (std::uint64_t(h.value_count) * 2 > in.left() + 1) {
        ostra::report("Error reading pix file!\n");
        return false;
    }
    out.resize(std::size_t(h.value_count));
    for (float &v : out)
        if (!in.real(v)) {
            ostra::report("Error reading pix file!\n");
            return false;
        }
    return true;
}

bool read_values_unformatted(std::string_view bytes, const avus_solution_header &h, int precision,
                             std::size_t i, std::vector<float> &out) {
    std::uint64_t at = i * record_stride(h, precision) + values_base(precision);
    // The additional blocks lie behind the count record (4 + 4 + 4 = 12 bytes) and one 33-byte
    // record per name. With single precision, 10 values and two names, block 6 starts at 6 * 48 +
    // 77 + 66 + 12 = 443.
    if (i > 5)
        at += 33 * std::uint64_t(h.additional_names.size()) + 12;
    ostra::be_reader in(bytes);
    if (!in.seek(at)) {
        ostra::report("Fseek failed in read_pix_unformatted!\n");
        return false;
    }
    // This proves that all the values are there, which is why the reads in the loop below go
    // unchecked.
    if (std::uint64_t(precision) * std::uint64_t(h.value_count) > in.left()) {
        ostra::report("Error reading pix file!\n");
        return false;
    }
    out.resize(std::size_t(h.value_count));
    for (float &v : out)
        in.real(precision, v);
    return true;
}

void set_flow(const avus_solution_header &h, qor::ambient_flow<double> &flow) {
    const double gamma = h.values[1];
    const double mach = h.values[4];
    flow.PressureUnit = "psi";
    flow.Mach = mach;
    flow.Alpha = 0;
    flow.Beta = 0;
    // The isentropic relation turns the total pressure in values[5] into the static one. For gamma
    // 1.4 and Mach 1 the factor is (1 / 1.2) to the power 3.5, about 0.528.
    flow.Pressure = double(h.values[5]) *
                    std::pow(1.0 / ((gamma - 1) * 0.5 * mach * mach + 1), gamma / (gamma - 1));
}

void append_record(std::string &out, std::int32_t &previous, std::string_view record) {
    // Closes the record before this one and opens its own. The closing marker is left to the next
    // call, so previous must always hold the length of the record last written.
    ostra::put_int32(out, previous);
    ostra::put_int32(out, std::int32_t(record.size()));
    out.append(record);
    previous = std::int32_t(record.size());
}

std::string padded_name(const std::string &name) {
    std::string s = name.substr(0, name_length);
    s.resize(name_length, '\0');
    return s;
}

} // namespace

avus_solution_header &solution_header() { return header; }

void reset_solution_header() { header = avus_solution_header(); }

void read_avus_solution(const std::string &path, std::int32_t n, solution_variables &variables,
                        qor::ambient_flow<double> &flow) {
    avus_solution_header h;
    h.value_count = n;
    header.value_count = n;
    std::string bytes;
    if (!ostra::load_file(path, bytes)) {
        ostra::report("Solution file %s does not exist!\n", path.c_str());
        fail();
    }
    int precision = 0;
    switch (ostra::classify(bytes)) {
    case ostra::first_item::empty:
        ostra::report("Solution file %s is empty!\n", path.c_str());
        fail();
    case ostra::first_item::number:
        ostra::report("Reading formatted pix header...\n");
        read_header_formatted(path, bytes, h);
        break;
    case ostra::first_item::other: {
        std::int32_t first = 0;
        ostra::be_reader in(bytes);
        in.int32(first);
        // An unformatted file opens with the byte length of its first record, which holds three
        // reals: 12 means 4 bytes each, 24 means 8.
        if (first == 12) {
            ostra::report("Reading single-precision unformatted pix header...\n");
            precision = 4;
        } else if (first == 24) {
            ostra::report("Reading double-precision unformatted pix header...\n");
            precision = 8;
        } else {
            ostra::report("Unknown solution file type for %s: %d bytes on line 1!\n", path.c_str(),
                          first);
            fail();
        }
        read_header_unformatted(path, bytes, precision, h);
        break;
    }
    }
    // Reached only when the header could be read; a raise above leaves the earlier names and the
    // caller's variables in place.
    header = h;
    set_flow(header, flow);
    variables.clear();
    const std::vector<std::string> names = names_in_order(header);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::vector<float> values;
        const bool read = precision == 0
                              ? read_values_formatted(bytes, header, i, values)
                              : read_values_unformatted(bytes, header, precision, i, values);
        // A block that cannot be read is left out of the map without stopping the others.
        // fill_missing_variables can later put zeros in for the first six.
        if (read)
            variables[names[i]] = std::move(values);
    }
}

void add_solution_variable(const std::string &name, solution_variables &variables) {
    const std::vector<std::string> names = names_in_order(header);
    if (std::find(names.begin(), names.end(), name) != names.end())
        return;
    // Entering the name in the header is what makes avus_solution_bytes write the variable; an
    // entry in the map alone would be passed over.
    header.additional_names.push_back(name);
    variables[name].assign(std::size_t(std::max(header.value_count, 0)), 0.0f);
}

void fill_missing_variables(solution_variables &variables) {
    const std::vector<std::string> names = names_in_order(header);
    for (std::size_t i = 0; i < 6; ++i)
        if (!variables.count(names[i]))
            variables[names[i]].assign(std::size_t(std::max(header.value_count, 0)), 0.0f);
}

std::string avus_solution_bytes(const solution_variables &variables) {
    std::string out, record;
    // Fixed parts first; the 16 at the end are the count record with its two markers (12) and the
    // last closing marker (4). The loop allows a name record for each variable, so the reserve may
    // be a little too large, which does no harm.
    std::size_t total = 4 + 12 + 8 + 12 + 8 + name_length + 16;
    for (const auto &entry : variables)
        total += 8 + 4 * entry.second.size() + 8 + name_length;
    out.reserve(total);
    // The first record is written by hand because append_record would begin by closing a record
    // that does not exist. Its length of 12 also marks the file as single precision when it is
    // read back.
    std::int32_t previous = 12;
    ostra::put_int32(out, 12);
    for (int i = 0; i < 3; ++i)
        ostra::put_float(out, header.values[i]);
    record.clear();
    for (int i = 3; i < 6; ++i)
        ostra::put_float(record, header.values[i]);
    append_record(out, previous, record);
    append_record(out, previous, padded_name(header.sixth_name));
    auto values_record = [&](const std::string &name) {
        const auto it = variables.find(name);
        // A variable absent from the map still gets a record, of length 0, so that the number and
        // order of records match the header.
        const std::size_t n = it == variables.end() ? 0 : it->second.size();
        ostra::put_int32(out, previous);
        ostra::put_int32(out, std::int32_t(4 * n));
        const std::size_t at = out.size();
        out.resize(at + 4 * n);
        for (std::size_t i = 0; i < n; ++i) {
            // On a little-endian host the swap yields the big-endian bytes that be_reader expects.
            const std::uint32_t u = __builtin_bswap32(std::bit_cast<std::uint32_t>(it->second[i]));
            std::memcpy(out.data() + at + 4 * i, &u, 4);
        }
        previous = std::int32_t(4 * n);
    };
    const std::vector<std::string> names = names_in_order(header);
    for (std::size_t i = 0; i < 6; ++i)
        values_record(names[i]);
    record.clear();
    ostra::put_int32(record, std::int32_t(header.additional_names.size()));
    append_record(out, previous, record);
    for (const std::string &name : header.additional_names)
        append_record(out, previous, padded_name(name));
    for (const std::string &name : header.additional_names)
        values_record(name);
    // The last record has no successor to write its closing marker.
    ostra::put_int32(out, previous);
    return out;
}

void write_avus_solution(const std::string &path, const solution_variables &variables) {
    const std::string bytes = avus_solution_bytes(variables);
    replacement_file file(path);
    if (!file.ok())
        fail(442);
    // A failed write skips the commit, and either failure is reported and raised.
    if (!file.write(bytes) || !file.commit()) {
        ostra::report("Error writing pix file!\n");
        fail(446);
    }
}
