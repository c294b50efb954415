#pragma once

// The one project of the process, owned by the library. The references stay
// valid for the life of the process and alias the globals.
#include "kel/export.h"
#include "kel/project_record.h"

#include <string>

KEL_API qor::kelStr& get_kel();
KEL_API qor::kelData& get_kel_data(); // the same object as get_kel()
KEL_API qor::cameraFeatures& get_sens_cam();
KEL_API qor::cameraFeatures& get_refe_cam();
KEL_API qor::cameraFeatures& get_T_cam();
KEL_API qor::paintFeatures& get_paint();
KEL_API qor::paintFeatures& get_T_paint();
KEL_API qor::flowFeatures& get_flow();
KEL_API bool active_kel();

// True when none of the camera's image, dark, mark and camera files is named
// (the ROI files and the list do not count).
KEL_API bool empty(const qor::cameraFiles& files);
// True when the project names none of its six result images.
KEL_API bool empty_resultant_images();
// True when no project is open.
KEL_API bool empty_kel();
KEL_API void make_available_kel_project(bool available);
// Resets cameras, paints, flow and the record, and forgets the flow layout read
// last; keeps dir, the result marker files, active and project_available.
KEL_API void clear_kel();

// Whether the project is free for the project menus (the pipeline takes it).
KEL_API extern bool project_available;
// The layout of the flow conditions and of the paint file read last; they
// decide the layout written next (empty: the newest).
KEL_API extern std::string flow_file_version;
KEL_API extern std::string paint_file_version;
