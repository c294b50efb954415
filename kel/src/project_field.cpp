/*
 * Moves the project's mesh, field and markers between the files named in the record and a
 * field_data in memory. Reading empties the old data, loads the field file or else the mesh, then
 * adds what needs a mesh to be present. Writing may first have to settle a name for the field
 * file, which it keeps in the record.
 */
#include "kel/project_field.h"

#include "api/field_selection.h"
#include "api/file_dialogs.h"
#include "api/marker_files.h"
#include "api/path_utils.h"
#include "daxo/field_io.h"
#include "daxo/messages.h"
#include "kel/kel_globals.h"

#include <algorithm>
#include <memory>

namespace {

using V = qor::xyzVec<double>;

// The caller owns the returned array. A file that gives no markers yields null, and unique_ptr
// frees the empty array on that path.
qor::markersArray* read_markers_named(const std::string& file, bool messages, const char* absent) {
    auto markers = std::make_unique<qor::markersArray>();
    read_markers_file(file, *markers, 0);
    if (markers->size() > 0)
        return markers.release();
    if (messages)
        qor::message(absent, false);
    return nullptr;
}

} // namespace

qor::markersArray* read_mesh_markers(bool messages) {
    return read_markers_named(get_kel().mesh_mark_file, messages,
                              "Geometry markers are absent or wrong");
}

qor::markersArray* read_base_mesh_markers(bool messages) {
    return read_markers_named(get_kel().wind_on_mesh_mark_file, messages,
                              "Base geometry markers are absent or wrong");
}

qor::markersArray* read_image_markers(bool messages) {
    return read_markers_named(
        get_kel().image_mark_file, messages,
        "Standard Image markers are absent or wrong.\nCurrent markers will be used");
}

void read_kel_field(qor::field_data<double>& data, bool messages) {
    const qor::kelStr k = get_kel();
    for (qor::markersArray* markers :
         {data.mesh_markers, data.image_markers, data.base_mesh_markers})
        if (markers)
            markers->clear();
    data.reset();

    // The field file has priority; the mesh file is read only if no field is named or reading it
    // fails. data.path keeps the name of the one used.
    if (!k.field_3d_file.empty() && read_field(data, k.field_3d_file)) {
        data.path = k.field_3d_file;
    } else if (!k.mesh_file.empty()) {
        read_field(data, k.mesh_file);
        data.path = k.mesh_file;
    }

    qor::FieldMaster<V>& master = data.master;
    // This message appears even when messages is false, and the normals, markers and base family
    // are then skipped.
    if (master.blocks_number() == 0) {
        qor::message("Mesh is absent in project", false);
        return;
    }
    master.compute_normals();
    qor::add_cleared_selection(master);
    if (!k.wind_on_mesh_file.empty())
        read_field(data.second_master, data.features, k.wind_on_mesh_file);
    data.base_mesh_markers = read_base_mesh_markers(messages);
    data.mesh_markers = read_mesh_markers(messages);
    data.image_markers = read_image_markers(messages);
    // try_emplace keeps a base family that is already there; only a new one is given its name, and
    // either is shown.
    auto [base, made] = data.families.try_emplace(qor::base_family_name());
    if (made)
        base->second.name = qor::base_family_name();
    base->second.shown = true;
}

void write_kel_field(qor::field_data<double>& data, bool ask) {
    qor::FieldMaster<V>& master = data.master;
    if (master.blocks_number() == 0 || master.user_field_count() == 0)
        return;
    qor::kelStr& k = get_kel();
    // A name with an extension is used at once, whatever ask says; an empty one or one without an
    // extension is replaced.
    if (file_ext(k.field_3d_file).empty()) {
        const std::string proposed = file_dir(k.file) + file_name(k.file);
        if (ask) {
            std::vector<std::string> chosen;
            // Cancelling writes nothing and leaves the name in the record unchanged.
            if (!choose_field_file_to_write(0, master, chosen, proposed, true) || chosen.empty())
                return;
            k.field_3d_file = chosen.front();
        } else {
            k.field_3d_file = proposed;
        }
    }
    write_field(data, k.field_3d_file);
}
