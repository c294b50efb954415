// Script files of the programs' --script runs: every line parsed, none run.
#include "fuzz_input.h"

#include "ui/script_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::input in(data, size);
    ui::script_file file;
    ui::script_failure failure;
    ui::parse_script(std::string(in.all()), "/runs/s.txt", file, failure);
    return 0;
}
