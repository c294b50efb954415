// The whole automatic convert without a user on the double-paint sample
// project at 1536 x 1024 with 40 markers: every step the scene has input for.
// The project is opened again before each run (not timed), so each run starts
// from the files.
#include "tarnis/pipeline/automatic_convert.h"

#include "tarnis/pipeline/pipeline_state.h"
#include "tarnis/pipeline/project_opening.h"

#include "api/settings.h"
#include "samples/paint_scene.h"
#include "ui/framework.h"
#include "ui/script.h"
#include "varnok_test/temp_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_AutomaticConvert(benchmark::State &state) {
    varnok_test::temp_folder home;
    setenv("VARNOK_HOME", home.path().c_str(), 1);
    ui::start(ui::backend_kind::headless);
    const std::filesystem::path start = std::filesystem::current_path();

    samples::scene_params p;
    p.width = 1536;
    p.height = 1024;
    p.marker_columns = 8;
    p.marker_rows = 5;
    const samples::scene_truth truth = samples::make_paint_scene(home.path() + "/scene", p);
    samples::install_grid_dat_format();

    // The scene's own steps and those that work on what it has.
    const char *steps[] = {"Revise",  "FillUpMark", "Filter",      "Alignment", "Resim",
                           "Convert", "FGThin",     "FinalFilter", "Resection"};
    for (auto _ : state) {
        state.PauseTiming();
        qor::imagesList list(false);
        bool opened = bconvert_open_project_file(list, truth.project, false);
        for (const char *s : steps)
            write_int_setting("ConvertBin_01", std::string("m_CB01_") + s, 1);
        state.ResumeTiming();
        const bool converted = opened && bconvert_automatic_convert(list, false);
        state.PauseTiming();
        if (!converted)
            state.SkipWithError("the run failed");
        ui::headless_script().clear_shown();
        state.ResumeTiming();
    }
    std::filesystem::current_path(start);
    if (std::getenv("SHOW_REPORT"))
        std::fprintf(stderr, "%s\n", tarnis::Pipeline.ConvertReport.c_str());
}

BENCHMARK(BM_AutomaticConvert)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
