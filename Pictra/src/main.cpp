#include "pictra/image_app.h"

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    ImageApp app;
    // "--snapshot FILE.png" is the test runs' and never reaches the command line;
    // "--script FILE" runs the file's steps without a display.
    std::vector<char*> args;
    static char headless[] = "--headless";
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--snapshot") == 0 && i + 1 < argc) {
            app.snapshot_path = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--script") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "Pictra: --script needs a file\n");
                return 1;
            }
            app.script_path = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }
    if (!app.script_path.empty())
        args.push_back(headless);
    args.push_back(nullptr);
    return app.run(int(args.size()) - 1, args.data());
}
