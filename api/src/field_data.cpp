/*
 * Frees and empties a data set that owns its marker arrays through raw pointers.
 */
#include "api/field_data.h"

#include "api/markers.h"

namespace qor {

const std::string& base_family_name() {
    static const std::string name = "*Base*";
    return name;
}

namespace {

// Nulling the pointer keeps the destructor, or a second reset(), from deleting the array again.
void drop(markersArray*& markers) {
    delete markers;
    markers = nullptr;
}

} // namespace

template <class T>
field_data<T>::~field_data() {
    delete base_mesh_markers;
    delete image_markers;
    delete resected_markers;
    delete mesh_markers;
}

template <class T>
void field_data<T>::reset() {
    master.resize(0);
    master.clear_fields();
    second_master.resize(0);
    second_master.clear_fields();
    path.clear();
    function_name.clear();
    ambient.reset();
    features.reset();
    view.reset();
    drop(mesh_markers);
    drop(resected_markers);
    drop(image_markers);
    drop(base_mesh_markers);
    // Only forgotten: neither this method nor the destructor deletes it.
    resected_image = nullptr;
    families.clear();
}

template class field_data<double>;

} // namespace qor
