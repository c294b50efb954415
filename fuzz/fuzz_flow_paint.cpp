// The flow conditions of a project file, or a paint calibration file when the
// first byte is odd.
#include "fuzz_input.h"
#include "kel/flow_paint_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    fuzz::read_quietly([&] {
        if (in.choice() & 1) {
            qor::paintFeatures paint;
            read_paint_file(in.file("p.clb", in.after_choice()), paint);
        } else {
            qor::flowFeatures flow;
            read_flow_features(in.file("p.kel", in.after_choice()), flow);
        }
    });
    return 0;
}
