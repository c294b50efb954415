#pragma once

// The functions of the plug-in's "xyz" record: the suite's extended-flowfield
// XML file.
#include "api/field_data.h"

#include <string>

// Always 6 decimals in fixed notation, whatever the caller asks.
void write_tolk(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
                qor::ambient_flow<double> &flow, qor::mesh_features<double> &features,
                int precision, bool scientific);
void read_tolk(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
               qor::ambient_flow<double> &flow, qor::mesh_features<double> &features);

// Appends the file's blocks (BlockXYZ, structured, unstructured or scattered
// nodes to triangulate) and fills or makes the named fields; the flow and the
// features change only when the file has them. A block that fails is removed
// and qor::FileError (field_io) thrown; earlier blocks stay. The loader's
// errors pass.
void read_field_xml(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
                    qor::ambient_flow<double> &flow, qor::mesh_features<double> &features);
