#pragma once

// Marker files: ".mrk" (ObjectMarkers XML), ".mpt" (text), ".inm" (text, y from
// the bottom of the image) and ".apm" (x, y, z), chosen by the file's extension.
#include "api/markers.h"

#include <string>

// By extension, without case: "mpt" and "mrk"; nothing for others or an empty path.
void write_markers_file(const std::string& path, const qor::markersArray& markers);
// By extension, without case: "mpt", "inm", "apm" and "mrk"; the height turns
// "inm" rows.
void read_markers_file(const std::string& path, qor::markersArray& markers, int image_height);

void write_markers_xml(const std::string& path, const qor::markersArray& markers);
void read_markers_xml(const std::string& path, qor::markersArray& markers);
void write_markers_mpt(const std::string& path, const qor::markersArray& markers);
void read_markers_text(const std::string& path, qor::markersArray& markers, int image_height);
void read_markers_apm(const std::string& path, qor::markersArray& markers);
