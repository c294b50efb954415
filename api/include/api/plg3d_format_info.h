#pragma once

// The record of one 3-D file format of a field format plug-in: what it can hold,
// whether it reads and writes, and its functions.
#include <string>

namespace qor {
template <class T>
class xyzVec;
template <class V>
class FieldMaster;
template <class T>
class ambient_flow;
template <class T>
class mesh_features;
} // namespace qor

using plg3d_write_function = void (*)(const std::string& path,
                                      qor::FieldMaster<qor::xyzVec<double>>& master,
                                      qor::ambient_flow<double>& flow,
                                      qor::mesh_features<double>& features, int precision,
                                      bool scientific);
using plg3d_read_function = void (*)(const std::string& path,
                                     qor::FieldMaster<qor::xyzVec<double>>& master,
                                     qor::ambient_flow<double>& flow,
                                     qor::mesh_features<double>& features);

struct plg3dFormatInfo {
    bool structured = false;
    bool unstructured = false;
    bool values = false;
    bool can_write = false;
    bool can_read = false;
    std::string extension; // without the dot, lower case
    std::string description;
    plg3d_write_function write = nullptr;
    plg3d_read_function read = nullptr;
};
