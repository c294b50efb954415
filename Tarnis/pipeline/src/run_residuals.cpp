/*
 * Turns the outcome of an alignment or a resection into one line of text and hands it on. The line
 * builders only format; reporting sends a line to the log and the script and also appends it to a
 * store kept for the whole process, which the taking function empties.
 */
#include "tarnis/pipeline/run_residuals.h"

#include "algorithms/camera/resect_image.h"
#include "algorithms/markers/image_alignment.h"
#include "api/log.h"
#include "ui/script_file.h"

#include <cstdio>

namespace tarnis {

namespace {

std::string &kept_lines() {
    static std::string lines;
    return lines;
}

std::string pixels(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f px", v);
    return text;
}

// A message's lines as one.
std::string one_line(std::string text) {
    // Each run of newlines becomes a single space, so "a\n\nb" turns into "a b". A replacement
    // holds no newline, so the search moves on and ends.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        const std::size_t end = text.find_first_not_of('\n', at);
        text.replace(at, (end == std::string::npos ? text.size() : end) - at, " ");
    }
    return text;
}

} // namespace

std::string alignment_line(const std::string &moving, const std::string &reference, bool aligned,
                           const alignment_fit &fit) {
    std::string line = "Alignment of " + moving + " onto " + reference + ": ";
    // Markers that already coincide also arrive with aligned false, so this case must be tested
    // before the general refusal or it would read as a failure.
    if (!aligned && fit.in_place)
        return line + "already in place: " + std::to_string(fit.pairs) +
               " markers coincide, residual mean " + pixels(0) + ", largest " + pixels(0);
    // The refusal text may be null, in which case a general reason stands in.
    if (!aligned)
        return line + "not aligned: " +
               (fit.refusal ? one_line(fit.refusal) : "no markers to pair, or they coincide");
    return line + std::to_string(fit.pairs) + " marker pairs, " + std::to_string(fit.terms) +
           " terms, residual mean " + pixels(fit.mean) + ", largest " + pixels(fit.largest);
}

std::string resection_line(const std::string &image, bool resected,
                           const resection_residuals &residuals) {
    std::string line = "Resection of " + image + ": ";
    if (!resected)
        return line + "not resected: " + one_line(residuals.failure);
    return line + "camera from " + std::to_string(residuals.pairs) + " markers, reprojection at " +
           std::to_string(residuals.compared) + " of the image's markers rms " +
           pixels(residuals.rms) + ", largest " + pixels(residuals.largest);
}

// The newline is added only to the kept copy, where it separates the lines.
void report_residual(const std::string &line) {
    get_log().set_level(3).write(line);
    ui::script_report(line);
    kept_lines() += line + "\n";
}

// Swapping with an empty string hands over the lines and clears the store at once, so a second
// call without new reports returns an empty string.
std::string take_residual_lines() {
    std::string lines;
    lines.swap(kept_lines());
    return lines;
}

} // namespace tarnis
