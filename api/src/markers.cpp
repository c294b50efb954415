/*
 * Keeps a list of markers together with flags that tell which of x, y, z and f carry real values.
 * The adding methods set the flags for the coordinates they receive and then share add, which
 * settles the id. Ids and positions are separate: an id stays with its marker, while positions
 * shift after an erase.
 */
#include "api/markers.h"

#include "api/generic_error.h"

namespace qor {

// An id of 0 asks for the next free one: after ids 3 and 7 it becomes 8, and in an empty set 1.
// Other ids are stored unchecked, duplicates included. Returns the new count.
int markersArray::add(const marker& m) {
    markers.push_back(m);
    if (m.id == 0) {
        int largest = 0;
        for (size_t k = 0; k + 1 < markers.size(); ++k)
            if (markers[k].id > largest)
                largest = markers[k].id;
        markers.back().id = largest + 1;
    }
    return size();
}

int markersArray::add_xy(double x, double y, bool active, int id) {
    x_present = true;
    y_present = true;
    return add(marker(x, y, 0.0, 0.0, active, id));
}

// Leaves the presence flags, function name and unit alone; clear resets those.
void markersArray::reset(int n) {
    markers.clear();
    for (int k = 1; k <= n; ++k)
        markers.emplace_back(0.0, 0.0, 0.0, 0.0, false, k);
}

void markersArray::clear() {
    markers.clear();
    x_present = y_present = z_present = f_present = false;
    function_name.clear();
    length_unit.clear();
}

// With duplicate ids the first position is returned.
int markersArray::index_of(int id, bool must_exist) const {
    for (size_t k = 0; k < markers.size(); ++k)
        if (markers[k].id == id)
            return int(k);
    if (must_exist)
        raise<IndexError>("markers", 60);
    return -1;
}

// The reference points into the vector, so adding or erasing markers can invalidate it.
marker& markersArray::by_id(int id) { return markers[index_of(id, true)]; }

// The position counts from 0 and must be in range. Removing the last marker also resets the flags
// and texts.
int markersArray::erase(int position) {
    markers.erase(markers.begin() + position);
    if (markers.empty())
        clear();
    return size();
}

int markersArray::add_full(double x, double y, double z, double f, bool active, int id) {
    x_present = y_present = z_present = f_present = true;
    return add(marker(x, y, z, f, active, id));
}

// Copies markers, flags, function name and unit, but not the set's own name.
void markersArray::copy_markers(const markersArray& other) {
    if (this == &other)
        return;
    markers = other.markers;
    x_present = other.x_present;
    y_present = other.y_present;
    z_present = other.z_present;
    f_present = other.f_present;
    function_name = other.function_name;
    length_unit = other.length_unit;
}

} // namespace qor
