#pragma once

// What the paint conversion pipeline keeps for the life of the process, in one
// object. The steps' silent flag is not here: it is the image library's
// quiet_mode (algorithms/core/quiet_mode.h), the one flag its routines test.
//
// Later state joins this struct with its load value as the member's default,
// so that reset_pipeline_state covers it: the primary markers, the
// single-paint reference and its regions with their flags, the convert
// report, the enable states of the scenario's boxes.
#include "algorithms/camera/camera_model.h"
#include "algorithms/core/mask_arithmetic.h"
#include "api/markers.h"

#include <array>
#include <string>

namespace tarnis {

// Which steps the automatic convert runs, as its scenario dialog last left
// them, and whether the source images' lens distortion is corrected already.
struct convert_step_flags {
    bool Alignment = false;
    bool BackGround = false;
    bool Automarq = false;
    bool Convert = false;
    bool Dark = false;
    bool Distortion = false;
    bool FillUpMark = false;
    bool Filter = false;
    bool FinalFilter = false;
    bool Flat = false;
    bool Resection = false;
    bool Revise = false;
    bool FGThin = false;
    bool Resim = false;
    bool Corr = false;
    bool distortion_done = false;

    bool operator==(const convert_step_flags &) const = default;
};

// The reference intensities of single paint, kept in the settings section
// "ForSingle" under these names.
struct single_paint_reference {
    // 1: equal reference factors; 0: the values belong to reference regions.
    int key_unit_value = 0;
    float wind_on_refe_value = 0;
    float wind_off_refe_value = 0;
    bool plane_approximation = false;
};

struct pipeline_state {
    // "double", "single", "Tsingle", or empty: no project or an unknown paint.
    std::string PaintMode;
    // Non-zero: the field calculation makes that card; in the order of
    // output_card_names (pipeline_frame.h).
    std::array<int, 5> OutputCards{};
    convert_step_flags ConvertStepFlags;
    // The two-camera calibration: the model of the last fit and its error
    // statistics, and the models saved for the sensitive and the reference
    // camera, which the deformation reads.
    camera_model CurrentCameraModel;
    calibration_error_stats CalibrationErrorStats;
    camera_model SensCameraModel;
    camera_model RefeCameraModel;
    single_paint_reference SinglePaintReference;
    // The reference regions marked on "wind_off_sens" (true inside); empty
    // until the first confirmation.
    bool_store ReferenceRegions;
    // ReferenceRegions holds at least one false pixel.
    bool ReferenceRegionsMarked = false;
    // 1: the project's regions file is still to be loaded.
    int ReferenceRegionsPending = 1;
    // The marker sets the marker steps produced, per source image in the
    // order wind_off_refe, wind_on_refe, wind_off_sens, wind_on_sens.
    std::array<qor::markersArray, 4> PrimaryMarkers;
    // A resection put fields on the grid since it was loaded: only then is
    // the grid saved, so that a failed run never replaces a saved grid's
    // fields with the bare geometry.
    bool GridFieldsMade = false;
    // The timing report of the automatic convert's last run.
    std::string ConvertReport;
    // Whether the scenario dialog may enable a step box, kept from run to run:
    // Dark, Flat, Automatic Marking, Fill Up, Filtering, BackGround, Alignment,
    // Resection, Correction in situ.
    std::array<bool, 9> ScenarioBoxEnabled{true, true, true, true, true,
                                           true, true, true, true};
};

// The plug-in's one pipeline state; UI thread only.
extern pipeline_state Pipeline;

// Every field back to its load value, and quiet_mode cleared (tests).
void reset_pipeline_state();

} // namespace tarnis
