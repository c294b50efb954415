// The drivers whose bodies are not built yet: each logs what it was handed and
// changes nothing. This file goes when they arrive.
#include "fenwa/drivers.h"
#include "fenwa/marker_reviser.h"

#include "api/log.h"

namespace fenwa {

namespace {

// Turns flags into the digits 1 and 0, so the log line shows them in the same form as its numeric
// fields.
const char *yes_no(bool b) {
    return b ? "1" : "0";
}

// Writes the record as one chain on the log, so the whole of it lands in a single entry. The two
// images are reported as set or none: their pointers are tested but not followed, so a record with
// null images can be logged too.
void not_available(const char *what, const fenwa_params &p) {
    get_log()
        .set_level(3)
        .write(what)
        .write(" is not available yet: cellSize=")
        .write(p.cellSize)
        .write(" stepSize=")
        .write(p.stepSize)
        .write(" iterations=")
        .write(p.iterations)
        .write(" backgroundLevel=")
        .write(p.backgroundLevel)
        .write(" type=")
        .write(p.type)
        .write(" phaseConvolve=")
        .write(yes_no(p.phaseConvolve))
        .write(" highPass=")
        .write(yes_no(p.highPass))
        .write(" calculateRatio=")
        .write(yes_no(p.calculateRatio))
        .write(" opticalFlow=")
        .write(yes_no(p.opticalFlow))
        .write(" symmetric=")
        .write(yes_no(p.symmetric))
        .write(" reference=")
        .write(p.reference ? "set" : "none")
        .write(" distorted=")
        .write(p.distorted ? "set" : "none")
        .write(" displacementFile=\"")
        .write(p.displacementFile)
        .write("\" fileList=\"")
        .write(p.fileList)
        .write("\" outputFile=\"")
        .write(p.outputFile)
        .write("\"");
}

} // namespace

void fenwa_align(fenwa_params &p, fenwa_result &, qor::imagesList &) {
    not_available("Fenwa", p);
}

void fenwa_massive_align(fenwa_params &p, fenwa_result &, qor::imagesList &) {
    not_available("Fenwa Massive", p);
}

// Goes through resize so that W and H follow one rule, whether set here or changed later.
marker_reviser::marker_reviser(int n) {
    resize(n);
}

// Keeps W and H equal at four times n: resize(5) makes both 20. n is taken as given, without a
// range check.
void marker_reviser::resize(int n) {
    W = H = 4 * n;
}

void marker_reviser::make_cross_template(int) {}
void marker_reviser::make_pit_template(int) {}
void marker_reviser::make_bump_template(int) {}

void marker_reviser::revise_image(qor::image &) {
    get_log().set_level(3).write("Marker revision is not available yet");
}

// Leaves image and marker as they are and, unlike revise_image, writes no log entry; the false is
// the caller's sole sign that the marker was not moved.
bool marker_reviser::revise_marker(qor::image &, ::marker &) {
    return false;
}

} // namespace fenwa
