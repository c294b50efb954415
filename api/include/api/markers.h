#pragma once

#include "api/object_id.h"

#include <string>
#include <vector>

// One marker of an image: a position in pixels (x a column, y a row), z, a
// function value f, an active flag and a 1-based number.
struct marker {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double f = 0.0;
    bool active = false;
    int id = 0;

    marker() = default;
    marker(double x_, double y_, double z_, double f_, bool active_, int id_)
        : x(x_), y(y_), z(z_), f(f_), active(active_), id(id_) {}

    int get_id() const { return id; }
    void set_id(int id_) { id = id_; }
};

namespace qor {

// The markers of an image, or the images list's own markers, in insertion order.
class markersArray : public ObjectId {
public:
    std::vector<marker> markers;
    std::string function_name; // the quantity held in the f column
    std::string length_unit;
    bool x_present = false;
    bool y_present = false;
    bool z_present = false;
    bool f_present = false;

    // Appends a copy and returns the new count. An id of 0 becomes the largest
    // id present plus 1 (ids of 0 or below never count as largest).
    int add(const marker& m);
    // Sets the x and y column flags and adds (x, y, 0, 0, active, id).
    int add_xy(double x, double y, bool active, int id);
    // Sets all four column flags and adds the marker.
    int add_full(double x, double y, double z, double f, bool active, int id);
    // The other array's markers, column flags, function name and length unit; the
    // object name stays.
    void copy_markers(const markersArray& other);
    // n markers numbered 1 to n, inactive, all at 0; strings and flags stay.
    void reset(int n);
    // No markers, no column flags, empty function name and length unit.
    void clear();
    // Position of the first marker with the id; -1 when none, unless it must exist.
    int index_of(int id, bool must_exist) const;
    // The marker with the id, which must exist.
    marker& by_id(int id);
    // A copy of the marker at a 0-based position below size().
    marker at(int position) const { return markers[position]; }
    int size() const { return int(markers.size()); }
    // Removes the marker at a valid position and returns the new count; an
    // emptied array also loses its column flags, function name and length unit.
    int erase(int position);
};

} // namespace qor
