// The two-image driver behind "Fenwa" and its in-place form.
#include "fenwa/drivers.h"

#include "fenwa/alignment.h"
#include "fenwa/fenwa_io.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "api/path_utils.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace fenwa {

namespace {

// Level 1 is also the level of the caught error in fenwa_align_in_place; the timing goes out at 4.
void log_check(const char *text) {
    get_log().set_level(1).write(text);
}

// The checks that end the driver with a log entry and no other effect.
bool images_fit(const fenwa_params &p, bool check_background) {
    if (!p.reference || !p.distorted) {
        log_check("Fenwa:This plugin needs at least two images");
        return false;
    }
    if (p.distorted->dim_list != p.reference->dim_list) {
        log_check("Fenwa:This plugin needs two images of the same dimensions");
        return false;
    }
    // A null background passes. The in-place driver passes false here, as it takes no background
    // image.
    if (check_background && p.background && p.background->dim_list != p.reference->dim_list) {
        log_check("Fenwa:Background image have different size");
        return false;
    }
    return true;
}

// Reference over the aligned image, corrected as the engine corrected both;
// background where either is below the level.
void make_ratio(const fenwa_params &p, qor::image &aligned) {
    qor::image q(*p.reference);
    // Both masks are set before the background is subtracted, so the level is compared with the
    // reference's values as they came. Working on the copy q leaves the caller's reference
    // unchanged.
    aligned.mask_below(p.backgroundLevel);
    q.mask_below(p.backgroundLevel);
    if (p.background)
        q.subtract_image(*p.background);
    if (p.flat)
        q.divide_image(*p.flat);
    q.divide_image(aligned);
    // The quotient goes back into the aligned image, so r.image stays the same object and now
    // holds the ratio.
    aligned.copy_values(q);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// The smallest power of two from 4 to 512 that is not below the request: 48 doubles through 4, 8,
// 16 and 32 to 64. Zero and negative sizes give 4, and 1000 stops at 512.
int normalised_cell_size(int cell_size) {
    int c = 4;
    while (c < cell_size && c < 512)
        c *= 2;
    return c;
}

void normalise_fenwa_params(fenwa_params &p) {
    p.cellSize = normalised_cell_size(p.cellSize);
    if (p.stepSize < 1)
        p.stepSize = 1;
}

// Every type but 1 runs the multiscale engine, including the -1 that the window stores when no
// type is chosen.
void run_alignment_engine(fenwa_params &p, fenwa_result &r) {
    if (p.type == 1)
        fenwa_pyramid_align(p, r);
    else
        fenwa_multiscale_align(p, r);
}

std::string unique_image_name(const qor::imagesList &list, const std::string &stem) {
    std::string name = stem;
    // The bare stem is tried first and counting starts at 2, so a second "a_ratio" becomes
    // "a_ratio02" and a third "a_ratio03".
    for (int i = 2; list.find_image(name); ++i) {
        char counter[16];
        std::snprintf(counter, sizeof counter, "%02d", i);
        name = stem + counter;
    }
    return name;
}

void fenwa_align(fenwa_params &p, fenwa_result &r, qor::imagesList &list) {
    if (!images_fit(p, true))
        return;
    normalise_fenwa_params(p);
    const auto start = std::chrono::steady_clock::now();
    run_alignment_engine(p, r);
    qor::image &out = *r.image;
    std::string stem;
    if (p.calculateRatio) {
        make_ratio(p, out);
        stem = p.reference->data_const().name + "_ratio";
    } else {
        stem = p.distorted->data_const().name + "_aligned";
    }
    // The name is settled before the image joins the list, or the search would meet the image
    // itself.
    out.data().name = unique_image_name(list, stem);
    const std::string &from = p.distorted->info.name;
    out.info.name = strip_ext(from) + "_aligned." + file_ext(from);
    // The flag is cleared so that a later r.release() does not delete an image the list holds. The
    // pointer stays set, because the displacement file below still reads its mean intensities from
    // r.image, which are ratios if calculateRatio was set.
    r.owns_image = false; // the list's from here on
    list.add(&out, true);
    list.select_last();
    get_log().set_level(4).write("Fenwa time:").write(seconds_since(start)).write(" sec.");
    if (p.writeDisplacement && !p.displacementFile.empty())
        write_displacement(r, full_file_path(p.displacementFile, from), true);
}

void fenwa_align_in_place(qor::image &distorted, qor::image &reference,
                          const std::string &displacement_file, int cell_size, int step_size,
                          int iterations, float background_level, bool optical_flow, bool high_pass,
                          int type, bool marker_compensation,
                          const std::string &compensation_file) {
    fenwa_params p;
    init_fenwa_params(p);
    p.displacementFile = displacement_file;
    p.reference = &reference;
    p.distorted = &distorted;
    p.cellSize = cell_size;
    p.calculateRatio = false;
    p.stepSize = step_size;
    p.iterations = iterations;
    p.highPass = high_pass;
    p.backgroundLevel = background_level;
    p.opticalFlow = optical_flow;
    p.type = type;
    p.markerCompensation = marker_compensation;
    p.compensationFile = compensation_file;
    if (!images_fit(p, false))
        return;
    normalise_fenwa_params(p);
    // Stricter than run_alignment_engine, which would take an unknown type as multiscale; here
    // such a call leaves the distorted image as it was.
    if (type != 0 && type != 1)
        return;
    fenwa_result r;
    try {
        run_alignment_engine(p, r);
        // Values and maps are copied into the caller's object, since r's own image goes with the
        // release below. They are in place before the file is written, so a failed write is logged
        // but does not undo the alignment.
        distorted.copy_values(*r.image);
        if (!distorted.has_displacement_maps())
            distorted.create_displacement_maps();
        distorted.displacement_maps().assign(r.image->displacement_maps());
        if (!displacement_file.empty())
            write_displacement(r, displacement_file, false);
    } catch (const qor::GenericError &e) {
        get_log().set_level(1).write("Fenwa:").write(e.what ? e.what : "").write(" error!");
    }
    // Reached after success and after a caught error alike, so whatever the engine had already
    // handed to r is freed in both cases.
    r.release();
}

} // namespace fenwa
