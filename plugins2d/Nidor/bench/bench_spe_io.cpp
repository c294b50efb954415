// SPE images read through read_image and written through write_image, each
// with the ratio to its limit (see file_bench.h).
#include "../../frame/bench/file_bench.h"

namespace {

FILE_BENCH_COUNTS(spe, 4100);

} // namespace
