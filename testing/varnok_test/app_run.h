#pragma once

// An application object run in the test process as the program would be
// started with these arguments (tests linking ui).
#include "ui/application.h"

#include <string>
#include <vector>

namespace varnok_test {

inline int run_app(ui::application& app, const std::string& program,
                   std::vector<std::string> args) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    return app.run(int(args.size()), argv.data());
}

} // namespace varnok_test
