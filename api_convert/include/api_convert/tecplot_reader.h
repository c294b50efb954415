#pragma once

// Reads an ASCII data file of the Tecplot format into a field master: the file
// header (TITLE, VARIABLES, FILETYPE), then zone after zone its header and its
// data. Ordered zones become structured blocks, triangle and quadrilateral
// zones unstructured ones; line-segment, tetrahedron and brick zones are read
// over. The header is free text taken apart with regular expressions; the data
// are plain numbers, exactly as many as the zone header announces.
//
// The file is read whole into memory first; "the stream" below is a position
// in it, and numbers are read as a stream's >> reads them.
#include "api/field_master.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class zTecplotReader {
public:
    using master_t = qor::FieldMaster<qor::xyzVec<double>>;

    std::string header_text;      // the header being parsed, as collected
    std::size_t header_start = 0; // just after its first character: base of line counts
    bool header_parsed = false;   // the file header has been parsed
    std::string dataset_title = "Untitled";
    std::vector<std::string> variables;
    std::string zone_title = "zone";
    int zone_type = 0; // 0 ordered, 1 line segments, 2 triangles, 3 quadrilaterals,
                       // 4 tetrahedra, 5 bricks
    int i_size = 1, j_size = 1, k_size = 1; // an absent extent is 1
    int node_count = 0, element_count = 0;
    bool point_packing = false;
    std::vector<int> active_variables; // not named by PASSIVEVARLIST
    int zone_count = 0;                // zones whose data reading has begun

    zTecplotReader();
    zTecplotReader(const zTecplotReader&) = delete;
    zTecplotReader& operator=(const zTecplotReader&) = delete;

    // Reads the whole file, adding its blocks after those the master holds.
    // Throws qor::FileError (the file cannot be read), qor::ParseError (the
    // headers) or qor::ValueError (the data; the zone's block goes again).
    void read(const std::string& path, master_t& master);

    void reset();
    void reset_zone();

    // The steps of a read.
    void read_header_text();
    void parse_header_text();
    std::size_t parse_file_header(std::size_t from);
    void check_coordinates();
    std::size_t parse_zone_header(std::size_t from);
    void read_zone_data();
    void read_ordered_zone();
    void read_fe_zone();
    void skip_zone();
    bool seek_next_zone(); // false at the end of the file
    std::string data_error_text() const;
    std::string header_error_text(const std::string& keyword) const;

private:
    // The error lines of a zone kind: a coordinate and a field value, with
    // point and with block packing.
    struct value_lines {
        int point_coordinate, point_field, block_coordinate, block_field;
    };
    // Where a variable's values go in the zone being read.
    struct target {
        int coordinate; // 0, 1, 2 for x, y, z; -1 for a field
        double* values; // the field's array on the zone's block
    };

    master_t* master_ = nullptr;
    std::string file_; // the whole file
    std::size_t pos_ = 0;
    std::vector<target> targets_;

    const char* data() const { return file_.data(); }
    const char* at() const { return file_.data() + pos_; }
    const char* end() const { return file_.data() + file_.size(); }

    // Header steps.
    void skip_line();
    void take_leading_numbers();
    bool data_begins_here();
    void mark_passive(const std::string& keyword, const std::string& list);
    void check_zone_size();

    // Data steps.
    int field_for(const std::string& name, bool lower_case, const std::vector<int>& taken);
    void prepare_targets(int b, bool lower_case);
    void read_node_values(int b, int n, std::size_t fields_before, const value_lines& lines);
    template <int N> qor::TopologyBase* read_elements(int b, std::size_t fields_before);
    [[noreturn]] void fail_zone(int b, std::size_t fields_before, int line);
};
