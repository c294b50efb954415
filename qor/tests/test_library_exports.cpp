#include "qor/psp_calibration.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

// Functions of the API, the filter dialog and the error types thrown across it,
// nothing else.
TEST(Qor_Library, exports_only_its_api) {
    const std::string list =
        run(std::string("nm -D --defined-only -C ") + QOR_LIBRARY + " | awk '{$1=\"\"; print}'");
    ASSERT_NE(list.find("T psp_ratio_factor("), std::string::npos) << list;
    size_t start = 0;
    while (start < list.size()) {
        const size_t end = list.find('\n', start);
        const std::string line = list.substr(start, end - start);
        start = end == std::string::npos ? list.size() : end + 1;
        // A free function of the API: no scope in its name.
        const std::string name = line.substr(0, line.find_first_of("(["));
        const bool api = line.rfind(" T ", 0) == 0 && name.find("::") == std::string::npos;
        const bool error_type = line.find(" for qor::") != std::string::npos;
        const bool filter_dialog = line.rfind(" T dlgFilter::", 0) == 0 ||
                                   line.find(" for dlgFilter") != std::string::npos;
        const bool linker = line == " B __bss_start" || line == " B _end" || line == " D _edata";
        EXPECT_TRUE(api || error_type || filter_dialog || linker) << line;
    }
}

} // namespace
