#pragma once

// The functions of the plug-in's records: "fld" (structured blocks with their
// field values and Mach, Alpha, Beta) and "apt" / "i3d" (structured block
// coordinates). Unstructured blocks are skipped on writing. Every failure is a
// qor::FileError of IO_gorsa; readers show the file's fault first.
#include "api/field_data.h"

#include <string>

// The previous file stays whole until the new one is complete. FileError 187
// (no structured block: the file would read back as nothing), 189 (the file
// cannot be made), 206 (a write failed).
void write_apt(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
               qor::ambient_flow<double> &flow, qor::mesh_features<double> &features, int precision,
               bool scientific);
// Appends the file's blocks. FileError 23 (no file), 46 (a bad coordinate: that
// block dropped), 56 (the master holds no block at all).
void read_apt(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
              qor::ambient_flow<double> &flow, qor::mesh_features<double> &features);

// As write_apt, with FileError 216 (no structured block), 218 and 280.
void write_fld(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
               qor::ambient_flow<double> &flow, qor::mesh_features<double> &features, int precision,
               bool scientific);
// Appends the file's blocks and fields, sets Mach, Alpha and Beta. FileError
// 66, 75, 85, 105, 121, 133, 146; blocks read completely stay.
void read_fld(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
              qor::ambient_flow<double> &flow, qor::mesh_features<double> &features);
