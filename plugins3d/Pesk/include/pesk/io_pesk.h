#pragma once

// The functions of the plug-in's "scat" record: blocks as clouds of nodes with
// their values and normals, triangulated on reading. Failures are
// qor::FileError of IO_scat.
#include "api/field_data.h"

#include <string>
#include <vector>

// Every block's nodes, the user fields' values and, when the master has
// "$_N", the normals (zeros where a block has none; the master is not
// changed). The previous file stays whole until the new one is complete.
// FileError 339 (no block), 344 (the file cannot be made), 441 (a write
// failed); a block without topology lets qor::StateError pass.
void write_scattering(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
                      qor::ambient_flow<double> &flow, qor::mesh_features<double> &features,
                      int precision, bool scientific);

// Appends the file's blocks of three nodes or more as triangle blocks and fills
// (or makes) the named fields and "$_N". FileError 40 (no file or no header),
// 155 (a block cannot be triangulated: that block removed), 164 (no block),
// 170 (illegal data: the block being read adds nothing).
void read_scattering(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
                     qor::ambient_flow<double> &flow, qor::mesh_features<double> &features);

// The body of the file after its "#Scattering_3D V1.0" header line, comments
// and separators turned into blanks, up to a NUL byte; false when the file
// cannot be read or the header is not there.
bool load_scattering_text(const std::string &path, std::string &text);

// One block of a parsed body: its rows of x, y, z and a value a name, and its
// normals (three a node) when it has them.
struct scattering_block {
    int nodes = 0;
    std::vector<double> numbers;
    std::vector<double> normals;
};

// A body from load_scattering_text as read before any triangulation: the
// names after "FunctionsNames", the blocks up to the first empty one or the
// end, and where the reading stopped: at the end, at illegal data among the
// names (nothing read), or at illegal data in the block after the last one.
struct scattering_parse {
    enum stop_at { end, illegal_names, illegal_block };
    std::vector<std::string> names;
    std::vector<scattering_block> blocks;
    stop_at stop = end;
};

// Parses text (a body from load_scattering_text) into out; never throws but
// for lack of memory.
void parse_scattering(const std::string &text, scattering_parse &out);
