/*
 * Registers a distorted image to a reference: a grid of local displacements is measured, summed
 * over scales and used to resample the distorted image, and both image and field go into a
 * fenwa_result. Two schemes share the helpers. The multiscale one keeps the image size and
 * enlarges cell and step, warping the image again after each pass; the pyramid one keeps the cell,
 * halves the image and warps each level from its unwarped copy. A pyramid must be initialised
 * before it aligns, since that sizes the aligners and level arrays, and build_levels must run
 * before align_levels.
 */
#include "fenwa/alignment.h"

#include "api/log.h"
#include "fenwa/field_ops.h"
#include "fenwa/pyramid_levels.h"

#include <cstdio>
#include <string>

namespace fenwa {

namespace {

using vec2 = qor::idx<2, float>;

void clear_field(masked_vector_map &f, int nx, int ny) {
    f.reshape(nx, ny);
    f.values.fill(vec2(0.0f));
    f.background.fill(true);
}

void copy_bitmap(bitmap &to, const bitmap &from) {
    to.values = from.values;
    to.background = from.background;
}

// A new image of the size (values 0, no background, all in the ROI) and a new field.
qor::image &reset_result(fenwa_result &r, qor::image_size size) {
    // Release comes first so that an earlier run's results are given up before their pointers are
    // overwritten. The ownership flags hand the new objects to the result, so the returned
    // reference lasts only until the next release.
    r.release();
    r.image = new qor::image(size[0], size[1]);
    r.owns_image = true;
    r.image->recreate(size[0], size[1]);
    r.field = new masked_vector_map();
    r.owns_field = true;
    return *r.image;
}

// Grid points on background, invalid cells or outside the ROI get (0, 0);
// with invalidate set they also become invalid.
void clean_field(masked_vector_map &field, const bitmap &reference,
                 const qor::arrayStore<bool, 2> &roi, int step, bool invalidate) {
    // Only pixels on grid points decide: with a step of 16, pixel (32, 48) settles cell (2, 3),
    // and the pixels between are not looked at.
    for (int y = 0; y < reference.ny(); y += step)
        for (int x = 0; x < reference.nx(); x += step) {
            const int u = x / step, v = y / step;
            if (!field.values.inside(u, v))
                continue;
            if (reference.background(x, y) || field.background(u, v) || !roi(x, y)) {
                field.values(u, v) = vec2(0.0f);
                if (invalidate)
                    field.background(u, v) = true;
            }
        }
}

void finish(qor::image &im, const masked_vector_map &field, int step, fenwa_result &r) {
    if (!im.has_displacement_maps())
        im.create_displacement_maps();
    im.displacement_maps().set_alignment_map(field, float(step));
    r.step = step;
}

std::string description(const char *name, const fenwa_params &p) {
    char text[256];
    std::snprintf(text, sizeof text, "%s Fenwa stepSize=%d cell=%d iter=%d of=%d", name, p.stepSize,
                  p.cellSize, p.iterations, p.opticalFlow ? 1 : 0);
    return text;
}

// Turns a null image into an AlgoError, so callers can hold a reference and need no further null
// checks.
const qor::image &required(const qor::image *im) {
    if (!im)
        qor::raise<qor::AlgoError>("fenwa_align", 1);
    return *im;
}

} // namespace

void apply_corrections(const fenwa_params &p, bitmap &reference, bitmap &distorted) {
    // Masking precedes the other corrections because the level is compared with the raw
    // intensities, not with subtracted or divided ones.
    reference.mask_below(p.backgroundLevel);
    distorted.mask_below(p.backgroundLevel);
    if (p.background) {
        const bitmap bg(p.background->data_const(), p.background->bkgr_const());
        reference.subtract(bg);
        distorted.subtract(bg);
    }
    if (p.flat) {
        const bitmap flat(p.flat->data_const(), p.flat->bkgr_const());
        reference.divide(flat);
        distorted.divide(flat);
    }
}

// With fewer than two iterations one measurement gives the field. Otherwise the passes run from
// the largest cell to the smallest, each measuring what the earlier warps left over, and the
// fields are summed at the end. Without alignImage the corrected distorted image is passed through
// and nothing is measured.
void fenwa_multiscale_align(fenwa_params &p, fenwa_result &r) {
    const qor::image &ref = required(p.reference);
    const qor::image &dis = required(p.distorted);
    qor::image &out = reset_result(r, ref.size());
    masked_vector_map &field = *r.field;
    const int nx = ref.nx, ny = ref.ny;
    // Owned copies: the list's images stay as the user left them.
    bitmap reference(ref.data_const(), ref.bkgr_const(), true);
    bitmap distorted(dis.data_const(), dis.bkgr_const(), true);
    apply_corrections(p, reference, distorted);
    bitmap result(out.data(), out.bkgr());
    if (!p.alignImage) {
        copy_bitmap(result, distorted);
    } else {
        if (p.iterations < 2) {
            cell_aligner aligner(nx, ny, p.cellSize, p.stepSize);
            masked_vector_map work;
            aligner.measure_field(reference, distorted, work, p.highPass, p.phaseConvolve,
                                  p.opticalFlow);
            fill_field_5x5(aligner, work, field);
            warp_bspline(aligner, distorted, field, result);
        } else {
            const int n = p.iterations;
            std::vector<masked_vector_map> level_fields(static_cast<std::size_t>(n));
            bitmap work;
            // Gives work the size and mask of the distorted image before the first warp writes
            // into it.
            copy_bitmap(work, distorted);
            for (int j = n - 1; j >= 0; --j) {
                // Cell and step double per level: with cell 64, step 16 and three iterations the
                // passes use 256/64, 128/32 and 64/16.
                cell_aligner aligner(nx, ny, p.cellSize << j, p.stepSize << j);
                masked_vector_map filled;
                // Outliers are rejected in the first, coarsest pass only; the later ones measure
                // remainders.
                aligner.measure_field(reference, distorted, level_fields[std::size_t(j)],
                                      p.highPass, p.phaseConvolve, p.opticalFlow, j == n - 1);
                fill_field_5x5(aligner, level_fields[std::size_t(j)], filled);
                level_fields[std::size_t(j)] = filled;
                // The warp reads one bitmap while writing another, hence the detour through work.
                // The copy back makes the next, finer pass start from the image already moved.
                warp_bspline(aligner, distorted, filled, work);
                copy_bitmap(distorted, work);
            }
            copy_bitmap(result, distorted);
            // Each pass measured only a remainder, so the total displacement is the sum over the
            // passes, brought onto the finest grid.
            multiscale_accumulate(field, level_fields);
        }
        mark_background_outside_roi(out, ref.roi_mask());
        if (!p.displacementFile.empty()) {
            // Excluded cells are zeroed but keep their validity flag here, unlike in the pyramid
            // scheme, which also invalidates them.
            clean_field(field, reference, ref.roi_mask(), p.stepSize, false);
            out.fill_roi(true);
        }
    }
    r.description = description("Multiscale", p);
    finish(out, field, p.stepSize, r);
}

void fenwa_pyramid::init(qor::image_size size, int cell, int step, int n, bool phase,
                         bool high_pass, bool optical_flow, bool symm) {
    nx = size[0];
    ny = size[1];
    cellSize = cell;
    stepSize = step;
    levels = n < 1 ? 1 : n;
    phaseConvolve = phase;
    highPass = high_pass;
    opticalFlow = optical_flow;
    symmetric = symm;
    // Has to follow the assignments above, as it sizes everything from them.
    allocate();
    get_log()
        .set_level(3)
        .write("Fenwa Init: step=")
        .write(stepSize)
        .write(" cellSize=")
        .write(cellSize)
        .write(" steps=")
        .write(levels);
}

void fenwa_pyramid::init_from_params(const fenwa_params &p) {
    init(required(p.reference).size(), p.cellSize, p.stepSize, p.iterations, p.phaseConvolve,
         p.highPass, p.opticalFlow, p.symmetric);
}

void fenwa_pyramid::allocate() {
    aligners.clear();
    for (auto *v : {&references, &distorteds, &warped}) {
        v->clear();
        v->resize(std::size_t(levels));
    }
    for (auto *v : {&accumulated, &measured}) {
        v->clear();
        v->resize(std::size_t(levels));
    }
    // Cell and step stay the same while the image halves, so a coarse cell spans more of the
    // scene: a 64-pixel cell at level 2 covers 256 pixels of the full image.
    for (int i = 0; i < levels; ++i)
        aligners.push_back(std::make_unique<cell_aligner>(nx >> i, ny >> i, cellSize, stepSize));
}

// Resets all levels for a new image pair. Level 0 is a copy because align_levels overwrites the
// distorted levels, while the final warp still needs distorted0 unwarped.
void fenwa_pyramid::build_levels() {
    for (int i = 0; i < levels; ++i) {
        if (i == 0) {
            copy_bitmap(references[0], reference0);
            copy_bitmap(distorteds[0], distorted0);
        } else {
            bitmap_halve(references[std::size_t(i)], references[std::size_t(i - 1)]);
            bitmap_halve(distorteds[std::size_t(i)], distorteds[std::size_t(i - 1)]);
        }
        // Must equal the grid that measure_field builds. A 1000-pixel width with step 16 gives 500
        // / 16 + 1 = 32 columns at level 1.
        const int gx = (nx >> i) / stepSize + 1, gy = (ny >> i) / stepSize + 1;
        clear_field(accumulated[std::size_t(i)], gx, gy);
        clear_field(measured[std::size_t(i)], gx, gy);
        copy_bitmap(warped[std::size_t(i)], distorteds[std::size_t(i)]);
    }
}

void fenwa_pyramid::warp(int level, const masked_vector_map &field) {
    const std::size_t l = std::size_t(level);
    if (warp_bilinear_)
        warp_bilinear(*aligners[l], distorteds[l], field, warped[l]);
    else
        warp_bspline(*aligners[l], distorteds[l], field, warped[l]);
}

// Works from the coarsest level down and leaves the total field, in full-size pixels, in
// accumulated[0]. Each accumulated entry above 0 holds only its own level's filled remainder; the
// sums are formed when a finer level needs them.
void fenwa_pyramid::align_levels() {
    // Only the coarsest level measures the whole displacement; the finer ones
    // measure what remains after the warp by the coarser levels.
    const auto measure = [&](int l) {
        const std::size_t i = std::size_t(l);
        aligners[i]->measure_field(references[i], distorteds[i], measured[i], highPass,
                                   phaseConvolve, opticalFlow, l == levels - 1);
    };
    if (levels < 2) {
        measure(0);
        accumulated[0] = measured[0];
        return;
    }
    for (int l = levels - 1; l >= 1; --l) {
        const std::size_t i = std::size_t(l);
        measure(l);
        fill_field_5x5(*aligners[i], measured[i], accumulated[i]);
        // The finer level's measured field is borrowed as scratch for the summed displacement,
        // since its own measurement comes later. All its cells are made valid because the
        // accumulation adds to valid cells only.
        masked_vector_map &finer = measured[i - 1];
        finer.background.fill(false);
        // Coarse values grow with the level difference: 1.5 pixels at level 2 count as 3 at level
        // 1 and as 6 at level 0.
        pyramid_accumulate(finer, accumulated, l - 1, stepSize);
        warp(l - 1, finer);
        copy_bitmap(distorteds[i - 1], warped[i - 1]);
        finer.values.fill(vec2(0.0f));
    }
    measure(0);
    fill_field_5x5(*aligners[0], measured[0], accumulated[0]);
    // Adds levels 1 and up to the finest remainder. Cells still invalid after the 5 x 5 fill
    // receive nothing and stay invalid.
    pyramid_accumulate(accumulated[0], accumulated, 0, stepSize);
}

// Subtracts the mean displacement found around the active markers from every valid cell, so that
// the field reads relative to the marked places. With no valid cell near a marker the field is
// left alone and both shifts are reported as 0.
void fenwa_pyramid::compensate(const fenwa_params &p, masked_vector_map &field, fenwa_result &r) {
    const qor::image &ref = *p.reference;
    get_log().set_level(3).write("Calculating compensation");
    // A report that is not asked for or cannot be opened leaves the pointer null, and the
    // compensation goes on without it.
    std::FILE *report =
        p.compensationFile.empty() ? nullptr : std::fopen(p.compensationFile.c_str(), "w");
    if (report)
        std::fputs("x,y,dx,dy\n", report);
    float gx = 0, gy = 0;
    int count = 0;
    for (const marker &m : ref.markers.markers) {
        if (!m.active)
            continue;
        float mx = 0, my = 0;
        int n = 0;
        for (int l = -1; l <= 1; ++l)
            for (int k = -1; k <= 1; ++k) {
                // Takes the 3 x 3 cells around the marker: x = 100 with step 16 gives 6.25, hence
                // columns 5, 6 and 7.
                const int u = int(m.x / stepSize + k), v = int(m.y / stepSize + l);
                if (!field.values.inside(u, v) || field.background(u, v))
                    continue;
                mx += field.values(u, v)[0];
                my += field.values(u, v)[1];
                gx += field.values(u, v)[0];
                gy += field.values(u, v)[1];
                ++n;
                // Counts cells, not markers, so a marker weighs by its valid neighbours. Nine
                // cells of dx 2 and one of dx 12 give (18 + 12) / 10 = 3, not 7.
                ++count;
            }
        if (n > 0 && report)
            std::fprintf(report, "%f,%f,%f,%f\n", m.x, m.y, double(mx / float(n)),
                         double(my / float(n)));
    }
    if (report)
        std::fclose(report);
    const float sx = count ? gx / float(count) : 0.0f, sy = count ? gy / float(count) : 0.0f;
    get_log().set_level(3).write("using ").write(count).write(" markers");
    get_log().set_level(3).write("Sx=").write(sx).write(" Sy=").write(sy);
    if (count > 0)
        for (int v = 0; v < field.ny(); ++v)
            for (int u = 0; u < field.nx(); ++u)
                if (!field.background(u, v))
                    field.values(u, v) =
                        vec2(field.values(u, v)[0] - sx, field.values(u, v)[1] - sy);
    char text[320];
    std::snprintf(text, sizeof text, "%s sx=%f sy=%f", description("Pyramid", p).c_str(),
                  double(sx), double(sy));
    r.description = text;
}

void fenwa_pyramid::align_images(fenwa_params &p, fenwa_result &r) {
    // Raises for a null reference, which is why the pointer can be dereferenced on the next line
    // and in compensate.
    init_from_params(p);
    const qor::image &ref = *p.reference;
    const qor::image &dis = required(p.distorted);
    qor::image &out = reset_result(r, {nx, ny});
    masked_vector_map &field = *r.field;
    reference0 = bitmap(ref.data_const(), ref.bkgr_const(), true);
    distorted0 = bitmap(dis.data_const(), dis.bkgr_const(), true);
    apply_corrections(p, reference0, distorted0);
    bitmap result(out.data(), out.bkgr());
    if (!p.alignImage) {
        copy_bitmap(result, distorted0);
        finish(out, field, p.stepSize, r);
        return;
    }
    build_levels();
    align_levels();
    field = accumulated[0];
    // Resamples the corrected original with the total field, so the output is interpolated once
    // and not once per level.
    warp_bspline(*aligners[0], distorted0, field, result);
    mark_background_outside_roi(out, ref.roi_mask());
    out.markers.copy_markers(ref.markers);
    // Runs before the compensation so that cells on background or outside the ROI, now invalid, do
    // not enter the marker mean.
    clean_field(field, reference0, ref.roi_mask(), stepSize, true);
    // The image is already warped at this point: compensation shifts the stored field only, not
    // the pixels.
    if (p.markerCompensation && ref.markers.size() > 0)
        compensate(p, field, r);
    else
        r.description = description("Pyramid", p);
    finish(out, field, p.stepSize, r);
}

void fenwa_pyramid::align_bitmaps(const bitmap &reference, const bitmap &distorted,
                                  displacement_maps &maps) {
    // Image and mask must both have the size given to init, because the aligners and grids were
    // built for it; otherwise an IndexError is raised before any work.
    for (const bitmap *b : {&reference, &distorted})
        if (b->nx() != nx || b->ny() != ny || b->background.size[0] != nx ||
            b->background.size[1] != ny)
            qor::raise<qor::IndexError>("fenwa_pyramid", 1);
    reference0 = bitmap(reference.values, reference.background);
    distorted0 = bitmap(distorted.values, distorted.background);
    build_levels();
    align_levels();
    maps.set_alignment_map(accumulated[0], float(stepSize));
}

void fenwa_pyramid::align_and_warp(const bitmap &reference, const bitmap &distorted, bitmap &out,
                                   displacement_maps &maps, bool divide) {
    align_bitmaps(reference, distorted, maps);
    // An output of the wrong size is replaced by an owned copy of the distorted bitmap, which
    // gives the warp a destination of the right shape.
    if (out.nx() != nx || out.ny() != ny)
        out = bitmap(distorted.values, distorted.background, true);
    if (warp_bilinear_)
        warp_bilinear(*aligners[0], distorted0, maps.maps[2], out);
    else
        warp_bspline(*aligners[0], distorted0, maps.maps[2], out);
    // Division comes last, as a ratio is meaningful only once the two images coincide.
    if (divide)
        out.divide(reference);
}

void fenwa_pyramid_align(fenwa_params &p, fenwa_result &r) {
    fenwa_pyramid pyramid(false);
    pyramid.align_images(p, r);
}

} // namespace fenwa
