#pragma once

// The marker file commands of the document: what they remember between runs.
#include <string>

// The extension the next "Open &Markers..." starts with ("mrk" at first): the
// extension of the last file chosen there, for the life of the process.
std::string& remembered_marker_extension();
