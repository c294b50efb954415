#pragma once

// The two records of an alignment: the parameters its window fills and its
// drivers and engine read, and the result in which the engine hands back its
// displacement field and aligned image.
#include "api/image.h"
#include "api/images_list.h"
#include "api/masked_map.h"

#include <string>

namespace fenwa {

// The images point into the images list; the record owns none of them.
struct fenwa_params {
    int cellSize = 16;
    int stepSize = 8;
    float backgroundLevel = 0.0f;
    bool phaseConvolve = true;
    int iterations = 1;
    bool highPass = true;
    bool calculateRatio = true;
    bool alignImage = true;
    bool symmetric = true;
    bool opticalFlow = true;
    int type = 1; // 0 multiscale, 1 pyramid, -1 nothing chosen (multiscale)
    std::string displacementFile;
    qor::image *distorted = nullptr;
    qor::image *reference = nullptr;
    qor::image *background = nullptr;
    qor::image *flat = nullptr;
    qor::imagesList *images = nullptr;
    std::string fileList;
    std::string outputFile;
    bool writeDisplacement = true;
    bool markerCompensation = true;
    std::string compensationFile;
};

// Every field to its default above.
void init_fenwa_params(fenwa_params &p);

// A new record has no field and no image, owns its field and not its image.
// Node (i, j) of the field lies at pixel (i * step, j * step).
struct fenwa_result {
    masked_vector_map *field = nullptr;
    qor::image *image = nullptr;
    bool owns_field = true;
    bool owns_image = false;
    int step = 1;
    std::string description; // the zone title of the Tecplot output

    fenwa_result() = default;
    fenwa_result(const fenwa_result &) = delete;
    fenwa_result &operator=(const fenwa_result &) = delete;
    ~fenwa_result() { release(); }

    // Deletes what the record owns and clears both pointers.
    void release();
};

} // namespace fenwa
