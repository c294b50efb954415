/*
 * Finds, refines, numbers and fills the markers on the four wind-off and wind-on source images.
 * Most steps settle their dialog first, then work through the images present and call finish;
 * steps that change markers also record them in Pipeline.PrimaryMarkers, one entry per source
 * image. The wind_off_sens image leads: its markers give the pattern by which the others are
 * numbered, so it is handled before them. Copy and paste go through the shared MarkersBuffer.
 */
#include "tarnis/pipeline/marker_steps.h"

#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/two_camera_calibration.h"
#include "tarnis/pipeline/two_camera_deformation.h"

#include "step_frame.h"

#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/markers/align_by_triangles.h"
#include "algorithms/markers/automark_driver.h"
#include "algorithms/markers/fill_up_markers.h"
#include "algorithms/markers/marker_numbering.h"
#include "algorithms/markers/revise_markers.h"
#include "api/marker_files.h"
#include "kel/kel_globals.h"
#include "ui/cursor.h"

#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace tarnis;
using namespace tarnis::steps;

// The source images in the order of pipeline_state::PrimaryMarkers.
constexpr std::array<const char *, 4> primary_order = {wind_off_refe, wind_on_refe, wind_off_sens,
                                                       wind_on_sens};

// name must be one of the four in primary_order, since the loop ends only on a match.
// wind_off_sens, for example, stops at k = 2 and gives PrimaryMarkers[2].
qor::markersArray &primary_entry(std::string_view name) {
    std::size_t k = 0;
    while (primary_order[k] != name)
        ++k;
    return Pipeline.PrimaryMarkers[k];
}

// Accepts null, so the result of project_image can be passed straight in when an image is absent.
bool carries_markers(const qor::image *img) {
    return img && img->markers.size() > 0;
}

void empty_primary_markers() {
    for (qor::markersArray &m : Pipeline.PrimaryMarkers)
        m.clear();
}

// The dialog settled as the frame does; PrimaryMarkers are emptied before the
// dialog shows (a cancel leaves them empty) or once the remembered values
// pass (a refusal changes nothing).
template <class Dialog>
bool settle_emptying_primary(qor::imagesList &list, bool interactive, const char *what,
                             Dialog &dialog) {
    // Without a dialog the check comes first and the emptying second, so a refusal loses nothing.
    // Callers must refill the entries after a true result.
    if (!interactive) {
        if (!remembered_values_usable(dialog, what))
            return false;
        empty_primary_markers();
        return true;
    }
    deferred_snapshot snapshot(list);
    empty_primary_markers();
    return dialog_accepted(dialog, snapshot);
}

} // namespace

// The && also makes the order fixed: the deformation runs only after a calibration that succeeded.
bool calibrate_and_deform(qor::imagesList &list, bool show) {
    // A failed calibration only skips the deformation.
    return for_calibration(list, show) && for_deformation(list, show);
}

namespace {

void search_markers(qor::image &img, const CAutomarsc &d) {
    // high_speed 0, up to 1000 detection steps with the threshold applied.
    automark_driver(img.data_const(), img.bkgr_const(), img.roi_mask(), img.markers, d.m_bmr, d.rel,
                    d.m_entropy, d.m_relative, d.pos_neg, 0, 1000);
}

} // namespace

bool bconvert_automatic_marking(qor::imagesList &list, bool interactive) {
    CAutomarsc d;
    // The choice is remembered across calls in a static member. It is loaded here and written back
    // only after the dialog is settled, so a cancel does not change it.
    d.m_fixed = CAutomarsc::fixed_markers;
    // Judged before any marking.
    bool calibrate = Pipeline.PaintMode == "double";
    // One image without markers is enough to turn the calibration off for the whole call, even if
    // the search below then finds markers on it.
    for (const char *name : primary_order)
        calibrate = calibrate && carries_markers(project_image(list, name));
    d.m_errors_available = calibrate;
    if (!settle_emptying_primary(list, interactive, "Automatic Marking", d))
        return false;
    CAutomarsc::fixed_markers = d.m_fixed;

    // With fixed markers nothing is searched: the markers already on the images are put back into
    // the entries that settling has just emptied. An image without markers leaves its entry empty.
    if (d.m_fixed) {
        if (calibrate)
            calibrate_and_deform(list, d.m_errors != 0);
        for (const char *name : primary_order)
            if (const qor::image *img = project_image(list, name); carries_markers(img))
                primary_entry(name).copy_markers(img->markers);
        return true;
    }

    d.share_with_automarq();
    {
        ui::wait_cursor wait;
        qor::markersArray pattern;
        const std::string mark_file = get_kel().image_mark_file;
        // wind_off_sens has to stay first, because its turn fills pattern and the following images
        // are numbered against it.
        for (const char *name :
             sources_of_mode({wind_off_sens, wind_on_refe, wind_off_refe, wind_on_sens})) {
            qor::image *img = project_image(list, name);
            if (!img)
                continue;
            search_markers(*img, d);
            if (std::string_view(name) == wind_off_sens) {
                // With a marker file the pattern comes from the file and wind_off_sens is itself
                // numbered by it. Without one, the markers just found on wind_off_sens become the
                // pattern and their numbers stand.
                if (!mark_file.empty()) {
                    read_markers_file(mark_file, pattern, img->data_const().size[1]);
                    if (d.m_renumeration)
                        numerate_markers(pattern, img->markers, d.m_box, false);
                } else {
                    markers_copy_selected(img->markers, pattern);
                }
            } else if (d.m_renumeration) {
                numerate_markers(pattern, img->markers, d.m_box, false);
            }
            // Copied after the numbering, so the stored markers carry the same numbers as those on
            // the image.
            primary_entry(name).copy_markers(img->markers);
        }
        // Left until the loop is done, so that the calibration meets the newly found markers of
        // all the images and not a mix of old and new.
        if (calibrate)
            calibrate_and_deform(list, d.m_errors != 0);
    }
    return finish(list, false);
}

bool bconvert_revise_markers(qor::imagesList &list, bool interactive) {
    CRevMarkers d;
    if (!settle_emptying_primary(list, interactive, "Markers Precise Positioning", d))
        return false;
    // Saved once the dialog is settled, so the next run starts from these values.
    CRevMarkers::statics = d;
    {
        ui::wait_cursor wait;
        for (const char *name :
             sources_of_mode({wind_on_refe, wind_off_refe, wind_on_sens, wind_off_sens}))
            if (qor::image *img = project_image(list, name)) {
                revise_markers(img->data_const(), img->bkgr_const(), img->roi_mask(), img->markers,
                               d.iposneg, d.m_BiggestRadius);
                // The entry was emptied when the dialog was settled; it now receives the refined
                // positions. Entries of absent images stay empty.
                primary_entry(name).copy_markers(img->markers);
            }
    }
    return finish(list, false);
}

// PrimaryMarkers are not emptied here: entries are overwritten one by one, and those of absent
// images keep their markers. Without a wind_off_sens image there is no pattern, so no number
// changes.
bool bconvert_numerate_markers(qor::imagesList &list, bool interactive) {
    CCSNumerate d;
    if (!settle(list, interactive, "Numerate Markers", d))
        return false;
    {
        ui::wait_cursor wait;
        if (const qor::image *pattern = project_image(list, wind_off_sens)) {
            // The pattern image is stored as it stands, since its own numbers are the ones the
            // others receive.
            primary_entry(wind_off_sens).copy_markers(pattern->markers);
            for (const char *name : sources_of_mode({wind_on_sens, wind_off_refe, wind_on_refe}))
                if (qor::image *img = project_image(list, name)) {
                    numerate_markers_bc(pattern->markers, img->markers, d.m_box, d.m_fix, false);
                    primary_entry(name).copy_markers(img->markers);
                }
        }
    }
    return finish(list, false);
}

namespace {

// The images' fill-ups touch nothing in common, so they run side by side
// when none can stop with a message (no markers, masks of another size);
// else one by one, where the first failure stops the rest.
void fill_up_each(const std::vector<qor::image *> &images, int diameter) {
    struct job {
        float_store *data;
        const bool_store *bkgr, *roi;
        const qor::markersArray *markers;
    };
    std::vector<job> jobs;
    bool side_by_side = images.size() > 1;
    for (qor::image *img : images) {
        // The accessors are called here on the calling thread, before any worker starts; the
        // workers only follow the pointers. The images must therefore stay in place until the
        // filling is over.
        jobs.push_back({&img->data(), &img->bkgr_const(), &img->roi_mask(), &img->markers});
        const job &j = jobs.back();
        // One unsuitable image sends the whole set down the serial path, so a failure there is met
        // in image order and the images after it stay untouched.
        side_by_side =
            side_by_side && j.markers->size() > 0 && algo::masks_fit(*j.data, *j.bkgr, *j.roi);
    }
    const auto fill = [&](const job &j) {
        fill_up_markers(*j.data, *j.bkgr, *j.roi, *j.markers, diameter);
    };
    if (!side_by_side) {
        for (const job &j : jobs)
            fill(j);
        return;
    }
    // One slot per image: each run writes only its own, so no lock is needed. The exception has to
    // be caught inside the thread, since one leaving a thread function ends the program.
    std::vector<std::exception_ptr> failed(jobs.size());
    const auto run = [&](std::size_t k) {
        try {
            fill(jobs[k]);
        } catch (...) {
            failed[k] = std::current_exception();
        }
    };
    {
        // The inner block is what makes the reading of failed correct: the jthreads join when the
        // vector is destroyed at its end, so all slots are final by then. With four images three
        // threads are started and the calling thread fills the first image itself.
        std::vector<std::jthread> others;
        for (std::size_t k = 1; k < jobs.size(); ++k)
            others.emplace_back(run, k);
        run(0);
    }
    // The first failure in image order is passed on and later ones are dropped. Unlike in the
    // serial path, the other images have been worked on by then.
    for (const std::exception_ptr &e : failed)
        if (e)
            std::rethrow_exception(e);
}

} // namespace

bool bconvert_fill_up_markers(qor::imagesList &list, bool interactive) {
    CFillMark d;
    if (!settle(list, interactive, "Fill Up All Markers", d))
        return false;
    CFillMark::statics = d;
    {
        ui::wait_cursor wait;
        // Gathered first and filled together, because fill_up_each needs the whole set to decide
        // whether the images can run in parallel.
        std::vector<qor::image *> images;
        for (const char *name :
             sources_of_mode({wind_on_refe, wind_off_refe, wind_on_sens, wind_off_sens}))
            if (qor::image *img = project_image(list, name))
                images.push_back(img);
        fill_up_each(images, d.m_diameter);
    }
    return finish(list, false);
}

void bconvert_use_wind_off_sens_markers(qor::imagesList &list, bool interactive) {
    if (interactive)
        save_undo_snapshot(list);
    ui::wait_cursor wait;
    // If wind_off_sens is absent or has no markers, nothing is copied, and the other images go
    // into the revision with the markers they have.
    if (const qor::image *from = project_image(list, wind_off_sens); carries_markers(from))
        for (const char *name : {wind_on_refe, wind_off_refe, wind_on_sens})
            if (qor::image *img = project_image(list, name))
                markers_copy_selected(from->markers, img->markers);
    // Run without a dialog, on remembered values. The copied positions come from another image, so
    // they are refined on each image before being stored; the store follows whatever the revision
    // returned.
    bconvert_revise_markers(list, false);
    bconvert_store_primary_markers(list);
}

void bconvert_markers_copy(qor::imagesList &list) {
    if (qor::image *img = list.current())
        MarkersBuffer.copy_markers(img->markers);
}

void bconvert_markers_paste(qor::imagesList &list) {
    qor::image *img = list.current();
    const int n = MarkersBuffer.size();
    // A buffer of 1 to 1000 markers; any other is passed over silently.
    if (!img || n < 1 || n > 1000)
        return;
    // Taken only after the checks, so a paste that is passed over leaves no undo step behind.
    save_undo_snapshot(list);
    img->markers.copy_markers(MarkersBuffer);
}

// An image that is absent or without markers leaves its entry as it was; nothing is emptied here.
void bconvert_store_primary_markers(qor::imagesList &list) {
    for (const char *name : primary_order)
        if (const qor::image *img = project_image(list, name); carries_markers(img))
            markers_copy_selected(img->markers, primary_entry(name));
}
