#include "kel/kel_globals.h"

#include "api/shared_ptr.h"
#include "daxo/plugins.h"

// The globals live in this one file so that they are built at load in this
// order and destroyed in the reverse order at unload.
namespace {
qor::kelData project; // record, three cameras, two paints, flow, active flag
} // namespace

bool project_available = true;
std::string flow_file_version;
std::string paint_file_version;

namespace {
// The process-wide plug-in manager: the first module of the process to map the
// name constructs and publishes it, later ones adopt it. Nothing here reads it.
qor::shared_ptr<qor::plugin_manager> plugins("Plugins", true);
} // namespace

qor::kelStr& get_kel() { return project; }
qor::kelData& get_kel_data() { return project; }
qor::cameraFeatures& get_sens_cam() { return project.sens_cam; }
qor::cameraFeatures& get_refe_cam() { return project.refe_cam; }
qor::cameraFeatures& get_T_cam() { return project.T_cam; }
qor::paintFeatures& get_paint() { return project.paint; }
qor::paintFeatures& get_T_paint() { return project.T_paint; }
qor::flowFeatures& get_flow() { return project.flow; }
bool active_kel() { return project.active; }

bool empty(const qor::cameraFiles& f) {
    return f.camera_file.empty() && f.wind_off_file.empty() && f.wind_on_file.empty() &&
           f.wind_off_dark_file.empty() && f.wind_on_dark_file.empty() &&
           f.wind_off_mark_file.empty() && f.wind_on_mark_file.empty();
}

bool empty_resultant_images() {
    const qor::kelStr& k = project;
    return k.Irefe_IT_file.empty() && k.T_file.empty() && k.Irefe_Isens_file.empty() &&
           k.Pressure_file.empty() && k.P_Pstat_file.empty() && k.Cp_file.empty();
}

bool empty_kel() { return project.file.empty(); }

void make_available_kel_project(bool available) { project_available = available; }

void clear_kel() {
    project.sens_cam.clear();
    project.refe_cam.clear();
    project.T_cam.clear();
    project.paint.reset();
    project.T_paint.reset();
    project.flow.reset();
    project.reset();
    // A new project is written in the newest flow layout, not in the one of the
    // file read before it.
    flow_file_version.clear();
}
