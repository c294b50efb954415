#pragma once

// Reads the surfaces of VRML 1.0 and 2.0 files into a field master: every
// IndexedFaceSet with points and faces becomes one block whose nodes are its
// points and whose faces are cut into triangles. Nothing else is read.
//
// The file is read whole into memory first; "the stream" below is a position
// in it. Words are white-space separated, a bracket ( ) [ ] { } is a word of
// its own, and numbers are read as a stream's >> reads them.
#include "api/field_master.h"
#include "api_convert/polygon_triangulation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The names the reader looks for, the same in both versions.
struct zVRMLSyntax {
    int version;
    std::string indexed_face_set = "IndexedFaceSet";
    std::string coord = "coord";
    std::string coordinate = "Coordinate";
    std::string point = "point";
    std::string coord_index = "coordIndex";

    explicit zVRMLSyntax(int v) : version(v) {}
};

class zVRMLReader {
  public:
    using master_t = qor::FieldMaster<qor::xyzVec<double>>;

    // Of the face set being read: its points, its faces (rings of point
    // indices, kept as one list with each ring's end) and their triangles.
    std::vector<zPoint> points;
    std::vector<std::uint64_t> face_indices;
    std::vector<std::size_t> face_ends;
    std::vector<zTriangle> triangles;
    zTriangulator triangulator;
    std::unique_ptr<zVRMLSyntax> syntax;

    // Adds a block per face set after the master's blocks. A face set that
    // does not read is told in a message and passed over (one box a read, the
    // rest counted in the log). Throws qor::FileError (453: the file cannot be
    // read; 30: a version other than 1 or 2), qor::IOError 294 (no VRML
    // header), qor::AlgoError 170 (a face of one or two corners),
    // qor::SystemError 482 (no room for a block) and qor::ValueError 476 (a
    // face set too large for a block).
    void read(const std::string &path, master_t &master);

    // The steps of a read.
    void read_header();
    void find_face_set(); // qor::EOFError 263 at the end of the file
    void read_face_set();
    void read_point_list();
    void read_face_list();
    void skip_value();
    void skip_to_match(char open);
    void make_block(master_t &master);

  private:
    std::string_view word();
    void read_coordinate();

    std::string file_; // the whole file
    const char *p_ = nullptr;
    const char *end_ = nullptr;
    zPolygon ring_;
};
