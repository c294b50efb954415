#pragma once

// What the field format readers and writers share besides the number scanner:
// the "no value" number, the file's function names as the master's scalar
// fields, and stream words.
#include "api/field_master.h"
#include "api_convert/number_scan.h"

#include <cmath>
#include <string>
#include <string_view>

inline constexpr double no_field_value = -1e10;

// NaN and infinity would not read back: they are written as "no value".
inline double readable_value(double v) {
    return std::isfinite(v) ? v : no_field_value;
}

// The master's scalar field that takes a file's function of that name, made
// when there is none; a name of the system's own fields ("$_") gets "_" in
// front, so no value reaches them.
inline int field_for_file_name(qor::FieldMaster<qor::xyzVec<double>> &m, std::string name) {
    if (qor::is_internal_name(name))
        name.insert(0, "_");
    for (std::size_t k = 0; k < m.fields.size(); ++k)
        if (m.fields[k]->name() == name && m.fields[k]->element() == qor::field_element::scalar)
            return int(k);
    m.add_double_field()->set_name(name);
    return int(m.fields.size()) - 1;
}

// The next word as a stream's >> into a string takes it: white space skipped,
// then everything up to the next white space; false (empty) at the end.
inline bool scan_word(const char *&p, const char *end, std::string_view &word) {
    while (p != end && is_stream_space(*p))
        ++p;
    const char *first = p;
    while (p != end && !is_stream_space(*p))
        ++p;
    word = std::string_view(first, std::size_t(p - first));
    return !word.empty();
}
