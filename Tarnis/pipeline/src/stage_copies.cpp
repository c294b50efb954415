// Stage copies of the project images and the dark and flat corrections.
#include "tarnis/pipeline/stage_copies.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "tarnis/operations/unregistered_operations.h"

#include "api/log.h"
#include "daxo/messages.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarnis;

// The order matters: double paint takes the array as it stands, so copies are appended to the list
// in this order. Removal walks all four names as well.
constexpr const char *all_sources[] = {wind_on_refe, wind_off_refe, wind_on_sens, wind_off_sens};

// The paint mode's sources in order; none for an unknown mode.
std::vector<std::string> mode_sources() {
    const std::string &mode = Pipeline.PaintMode;
    if (mode == "double")
        return {all_sources, all_sources + 4};
    if (mode == "single" || mode == "Tsingle")
        return {wind_on_sens, wind_off_sens};
    return {};
}

// Appends a copy of `from` named `target` unless the target is present.
void make_copy(qor::imagesList &list, const std::string &from, const std::string &target) {
    // An existing copy is kept as it is, not refreshed. To rebuild a stage from changed images,
    // its copies must be removed first.
    if (list.find_image(target))
        return;
    const qor::image *source = list.find_image(from);
    if (!source) {
        // A missing source is only logged; the caller gets no failure. Whether a mark or aligned
        // stage is complete is told by mark_copies_present or aligned_copies_present.
        get_log().set_level(2).write("No copy ").write(target).write(": ").write(from).write(
            " is absent");
        return;
    }
    // The copy gets its new name before it enters the list, so the source's name never appears
    // there twice. Calling release gives up the pointer, so it is no longer freed here.
    auto copy = std::make_unique<qor::image>(*source);
    copy->data().name = target;
    list.add(copy.release(), true);
}

// For each source s of the mode: s + suffix from s + from_suffix (or, with a
// fallback, s itself when s + from_suffix is absent).
void make_stage(qor::imagesList &list, const char *suffix, const char *from_suffix,
                bool fall_back_to_source) {
    for (const std::string &s : mode_sources()) {
        std::string from = s + from_suffix;
        // The fallback is decided for each source separately, so one stage can mix origins:
        // wind_on_sens may come from its dark-corrected copy while wind_off_sens comes from the
        // plain source.
        if (fall_back_to_source && !list.find_image(from))
            from = s;
        make_copy(list, from, s + suffix);
    }
}

void remove_named(qor::imagesList &list, const std::string &name) {
    if (!list.find_image(name))
        return;
    const int index = list.index_of(name);
    if (index >= 0)
        list.remove(index, true);
}

void remove_stage(qor::imagesList &list, const char *suffix) {
    // Walks all four sources and not just the mode's, so copies made under double paint also go
    // after a change to a single paint.
    for (const char *s : all_sources)
        remove_named(list, std::string(s) + suffix);
}

bool stage_present(const qor::imagesList &list, const char *suffix) {
    const std::vector<std::string> sources = mode_sources();
    // Without this test an unknown mode would skip the loop below and count as complete.
    if (sources.empty())
        return false;
    for (const std::string &s : sources)
        if (!list.find_image(s + suffix))
            return false;
    return true;
}

bool same_size(const qor::image &a, const qor::image &b) {
    // The pixel loops index both images by the count of the first one, so they rely on this check
    // having passed.
    if (a.nx == b.nx && a.ny == b.ny)
        return true;
    qor::message("Operation is impossible. Bitmaps are of different size", false);
    return false;
}

} // namespace

void bconvert_make_roi_copies(qor::imagesList &list) {
    make_copy(list, wind_on_sens, "wind_on_ROI");
    make_copy(list, wind_off_sens, "wind_off_ROI");
}

void bconvert_make_dark_corrected_copies(qor::imagesList &list) {
    // Only copies the pixels and names the result; the subtraction itself is done by
    // subtract_dark_image on the image it is given.
    make_stage(list, "_dark_corrected", "", false);
}

void bconvert_make_flat_corrected_copies(qor::imagesList &list) {
    // The dark correction is optional here: a source without a dark-corrected copy is copied
    // directly.
    make_stage(list, "_flat_corrected", "_dark_corrected", true);
}

void bconvert_make_mark_copies(qor::imagesList &list) {
    // The choice depends on the flat and dark images themselves, not on the corrected copies. With
    // the flats present but no _flat_corrected copies made yet, the flat branch is still taken and
    // each missing copy is only logged.
    if (paint_flat_images_present(list))
        bconvert_make_mark_copies_from_flat(list);
    else if (dark_images_present(list))
        bconvert_make_mark_copies_from_dark(list);
    else
        bconvert_make_mark_copies_from_sources(list);
}

void bconvert_make_mark_copies_from_flat(qor::imagesList &list) {
    make_stage(list, "_mark", "_flat_corrected", false);
}
void bconvert_make_mark_copies_from_dark(qor::imagesList &list) {
    make_stage(list, "_mark", "_dark_corrected", false);
}
void bconvert_make_mark_copies_from_sources(qor::imagesList &list) {
    make_stage(list, "_mark", "", false);
}
void bconvert_make_aligned_copies(qor::imagesList &list) {
    // There is no fallback, so the mark copies have to be made before this call.
    make_stage(list, "_aligned", "_mark", false);
}

void bconvert_remove_roi_copies(qor::imagesList &list) {
    remove_named(list, "wind_on_ROI");
    remove_named(list, "wind_off_ROI");
}
void bconvert_remove_dark_corrected_copies(qor::imagesList &list) {
    remove_stage(list, "_dark_corrected");
}
void bconvert_remove_flat_corrected_copies(qor::imagesList &list) {
    remove_stage(list, "_flat_corrected");
}
void bconvert_remove_mark_copies(qor::imagesList &list) {
    remove_stage(list, "_mark");
}
void bconvert_remove_aligned_copies(qor::imagesList &list) {
    remove_stage(list, "_aligned");
}

bool paint_flat_images_present(const qor::imagesList &list) {
    const std::string &mode = Pipeline.PaintMode;
    if (mode == "double")
        return images_present(list, {flat_refe, flat_sens});
    if (mode == "single" || mode == "Tsingle")
        return images_present(list, {flat_sens});
    return false;
}

bool mark_copies_present(const qor::imagesList &list) {
    return stage_present(list, "_mark");
}

bool aligned_copies_present(const qor::imagesList &list) {
    return stage_present(list, "_aligned");
}

bool subtract_dark_image(qor::image &im, const qor::image &dark) {
    if (!same_size(im, dark))
        return false;
    auto &v = im.data();
    const auto &d = dark.data_const();
    // Every pixel is changed, background included, and nothing is clamped: a value of 3 with a
    // dark of 5 becomes -2.
    for (std::uint64_t k = 0; k < v.count; ++k)
        v.data[k] -= d.data[k];
    return true;
}

bool apply_flat_image(qor::image &im, const qor::image &flat) {
    if (!same_size(im, flat))
        return false;
    const double largest = image_max_outside_background(flat);
    // Refused before any pixel is written, so the image is unchanged and the division below never
    // has a divisor base under 1.
    if (largest < 1) {
        qor::message("Flat bitmap is wrong", false);
        return false;
    }
    // The normalised flat is worked out pixel by pixel, as a normalised copy
    // holds it; each pixel reads only itself, so the flat may be the image.
    const float m = float(largest);
    auto &v = im.data();
    const auto &f = flat.data_const();
    // Without a branch, so that the loop runs in vector lanes: a kept pixel is
    // divided by 1, which leaves it as it is.
    float *out = v.data;
    const float *in = f.data;
    for (std::uint64_t k = 0; k < v.count; ++k) {
        const float normalised = in[k] / m;
        // With a largest value of 200, a flat pixel of 150 normalises to 0.75 and turns an image
        // value of 60 into 80. A flat pixel of 80 gives 0.4, below the half, so the divisor is 1
        // and the 60 stays. This also keeps zero flat pixels from dividing.
        const float divisor = normalised >= 0.5f ? normalised : 1.0f;
        out[k] = out[k] / divisor;
    }
    return true;
}
