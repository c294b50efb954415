// The pipeline's state for the life of the process.
#include "tarnis/pipeline/pipeline_state.h"

#include "algorithms/core/quiet_mode.h"

namespace tarnis {

pipeline_state Pipeline;

void reset_pipeline_state() {
    Pipeline = pipeline_state{};
    quiet_mode = 0;
}

} // namespace tarnis
