#include "pictra/image_app.h"

// Runs the application and returns its result as the exit code.
int main(int argc, char** argv) {
    ImageApp app;
    return app.run_with_options(argc, argv);
}
