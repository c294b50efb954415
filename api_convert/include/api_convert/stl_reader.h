#pragma once

// Reads ASCII STL files into a field master: every solid with facets becomes
// one block whose nodes are its facets' corners in file order (none merged),
// with one triangle topology; a facet of more than three corners is fanned
// from its widest corner. The file is read whole into memory first; its words
// and numbers are read as a stream's >> reads them.
#include "api/field_master.h"
#include "api_convert/polygon_triangulation.h"

#include <string>
#include <vector>

class word_stream;

class zSTLReader {
  public:
    using master_t = qor::FieldMaster<qor::xyzVec<double>>;

    std::vector<zPoint> points;       // of the solid being read
    std::vector<zTriangle> triangles; // indices into points
    zTriangulator triangulator;

    // Adds the file's solids after the master's blocks. qor::FileError 301
    // (the file cannot be read), qor::IOError 303 after a message for a binary
    // STL file, qor::SystemError 328 (no room for a block), qor::ValueError
    // 326 (a solid too large for a block). A facet that does not read is
    // passed over.
    void read(const std::string &path, master_t &master);

  private:
    void read_solid(word_stream &in, master_t &master);
    void read_facet(word_stream &in); // qor::IOError 256 or 271
    void make_block(master_t &master);

    std::vector<zPoint> facet_;
    zPolygon ring_;
};

// A file of exactly 84 + 50 n bytes, n the little-endian count at byte 80:
// the binary form, which the reader refuses.
bool is_binary_stl(const std::string &bytes);
