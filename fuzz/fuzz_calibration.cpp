// Calibration tables in the text form, or the CSV form when the first byte is
// odd.
#include "fuzz_input.h"
#include "kel/calibration_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    qor::qor_calibration table;
    fuzz::read_quietly([&] {
        if (in.choice() & 1)
            table.load_csv_file(in.file("t.csv", in.after_choice()));
        else
            table.load_file(in.file("t.cal", in.after_choice()));
    });
    return 0;
}
