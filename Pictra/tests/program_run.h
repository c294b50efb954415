#pragma once

// The program run as the user starts it: a program folder assembled in a
// temporary folder (the program, the shared libraries beside it and the test
// operations), started in a folder of its own with fork and exec.
#include "varnok_test/program_run.h"

#include <string>

namespace pictra_test {

using varnok_test::bin_dir;
using varnok_test::run;
using varnok_test::run_program;
using varnok_test::run_result;

const std::string test_modules = std::string(VARNOK_BUILD_DIR) + "/tests/pictra-modules";
const std::string decoy_modules = std::string(VARNOK_BUILD_DIR) + "/tests/pictra-decoy";

// <temp>/bin: Pictra, every shared library and image format plug-in of the
// build's program folder and pictra_ops.2dare; <temp>/cwd: the decoy operations;
// <temp>/home: the settings.
struct assembled_program : varnok_test::assembled_program {
    assembled_program() : varnok_test::assembled_program("Pictra", {".2dio"}) {
        add_module(test_modules + "/pictra_ops.2dare");
        add_module(decoy_modules + "/decoy_ops.2dare", true);
    }
};

} // namespace pictra_test
