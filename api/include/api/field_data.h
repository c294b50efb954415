#pragma once

// A 3-D data set: the grid with its field functions, the flow conditions and
// model dimensions that go with it, the view, the block families, the markers
// that carry images onto the grid, and a second grid.
#include "api/field_master.h"
#include "api/field_viewing.h"
#include "api/palette.h"
#include "api/xyz_vec.h"

#include <map>
#include <string>

namespace qor {

class markersArray;
class image;

template <class T>
class ambient_flow {
public:
    std::string PressureUnit;
    T Pressure;
    T Mach;
    T Alpha;
    T Beta;

    ambient_flow() { reset(); }
    void reset() {
        PressureUnit = "Pa";
        Pressure = 1.0;
        Mach = 0;
        Alpha = 0;
        Beta = 0;
    }
};

template <class T>
class mesh_features {
public:
    std::string LengthUnit;
    T SpecificLength;
    T SpecificSquare;
    T AverageChord;
    xyzVec<T> Focus;

    mesh_features() { reset(); }
    void reset() {
        LengthUnit = "m";
        SpecificLength = 1.0;
        SpecificSquare = 1.0;
        AverageChord = 1.0;
        Focus = xyzVec<T>();
    }
};

// "*Base*": the family of blocks whose family name is empty.
const std::string& base_family_name();

// A named family of blocks; a block belongs to the family its node array's
// label names.
class Family {
public:
    std::string name;
    bool shown;
    RGBA colour;
    int value;
    int mode; // 0 coloured by its colour, 1 by a field function
    std::string function_name;
    double min;
    double max;
    ::palette palette;

    Family() { reset(); }
    Family(const std::string& name_, bool shown_, const RGBA& colour_, int value_)
        : name(name_), shown(shown_), colour(colour_), value(value_), mode(0), min(0), max(0) {}
    Family(const Family&) = default;
    Family& operator=(const Family&) = default;
    virtual ~Family() {}

    void reset() {
        name.clear();
        shown = true;
        colour = RGBA{0.5, 0.5, 0.5, 1.0};
        value = 0;
        mode = 0;
        function_name.clear();
        min = 0;
        max = 0;
        palette.reset();
    }
};

template <class T>
class field_data {
public:
    std::string path;
    FieldMaster<xyzVec<T>> master;
    ambient_flow<T> ambient;
    mesh_features<T> features;
    std::string function_name;
    field_viewing<T> view;
    std::map<std::string, Family> families;
    markersArray* mesh_markers = nullptr;     // owned
    markersArray* resected_markers = nullptr; // owned
    image* resected_image = nullptr;          // not owned
    markersArray* image_markers = nullptr;    // owned
    FieldMaster<xyzVec<T>> second_master;
    markersArray* base_mesh_markers = nullptr; // owned

    field_data() { reset(); }
    field_data(const field_data&) = delete;
    field_data& operator=(const field_data&) = delete;
    virtual ~field_data();

    // Empties the data set; the view keeps its aspect, projection, pan and zoom.
    void reset();
};

extern template class field_data<double>;

} // namespace qor
