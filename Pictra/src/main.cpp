#include "pictra/image_app.h"

#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    ImageApp app;
    // "--snapshot FILE.png" is the test runs' and never reaches the command line.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--snapshot") == 0 && i + 1 < argc) {
            app.snapshot_path = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    return app.run(int(args.size()) - 1, args.data());
}
