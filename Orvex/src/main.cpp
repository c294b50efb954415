/*
 * Runs the application on the command line and returns its result.
 */
#include "orvex/orvex_app.h"

int main(int argc, char** argv) {
    OrvexApp app;
    return app.run_with_options(argc, argv);
}
