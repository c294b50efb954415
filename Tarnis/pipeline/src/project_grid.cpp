// The project's grid record on the process field data.
#include "tarnis/pipeline/project_grid.h"
#include "tarnis/pipeline/pipeline_state.h"

#include "api/field_selection.h"
#include "api/marker_files.h"
#include "api/path_utils.h"
#include "daxo/field_data.h"
#include "daxo/field_io.h"
#include "daxo/messages.h"
#include "kel/kel_globals.h"
#include "kel/project_file.h"

#include <string>

namespace {

bool holds_markers(const qor::markersArray *markers) {
    return markers && markers->size() > 0;
}

// Reads the file into the record's marker set, made when absent.
bool load_markers(qor::markersArray *&markers, const std::string &file) {
    if (!markers)
        markers = new qor::markersArray;
    read_markers_file(file, *markers, 0);
    return markers->size() > 0;
}

} // namespace

qor::markersArray *field_geometry_markers() {
    return qor::get_field_data().mesh_markers;
}

bool resection_data_absent() {
    const qor::field_data<double> &data = qor::get_field_data();
    return !holds_markers(data.mesh_markers) || !holds_markers(data.image_markers) ||
           data.master.blocks_number() == 0;
}

bool load_mesh_markers(bool show) {
    const qor::kelStr &kel = get_kel();
    if (load_markers(qor::get_field_data().mesh_markers, kel.mesh_mark_file))
        return true;
    if (show && !kel.list_mode)
        qor::message("Geometry markers are absent or wrong", false);
    return false;
}

bool load_image_markers(bool show) {
    if (load_markers(qor::get_field_data().image_markers, get_kel().image_mark_file))
        return true;
    if (show)
        qor::message("Standard Image markers are absent or wrong.\nCurrent markers will be used",
                     false);
    return false;
}

bool read_project_grid() {
    qor::field_data<double> &data = qor::get_field_data();
    read_field(data, get_kel().mesh_file);
    if (data.master.blocks_number() == 0)
        return false;
    data.master.compute_normals();
    qor::add_cleared_selection(data.master);
    // The reset emptied the families, and a block of no shown family is
    // hidden from the resection: show the base family, as the project
    // library's own grid reading does.
    auto [base, made] = data.families.try_emplace(qor::base_family_name());
    if (made)
        base->second.name = qor::base_family_name();
    base->second.shown = true;
    return true;
}

bool load_project_grid() {
    qor::field_data<double> &data = qor::get_field_data();
    data.reset();
    tarnis::Pipeline.GridFieldsMade = false;
    if (!load_mesh_markers(true) || !load_image_markers(true) || !read_project_grid())
        return false;
    if (resection_data_absent()) {
        data.reset();
        return false;
    }
    return true;
}

bool write_project_grid() {
    if (resection_data_absent() || !tarnis::Pipeline.GridFieldsMade)
        return false;
    qor::kelStr &kel = get_kel();
    if (kel.field_3d_file.empty())
        kel.field_3d_file = file_name(kel.file) + ".dat";
    // A bare name belongs in the project's folder, as the project reader takes it.
    write_field(qor::get_field_data(), full_file_path(kel.field_3d_file, kel.file));
    return true;
}

void save_project_grid() {
    if (write_project_grid())
        qor::write_kel_strings(get_kel().file, get_kel());
}
