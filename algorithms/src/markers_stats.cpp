/*
 * Sets every byte of a statistics record to zero and returns it.
 */
#include "algorithms/markers_stats.h"

#include <cstring>

markers_stats &clear_markers_stats(markers_stats &stats) {
    std::memset(&stats, 0, sizeof stats);
    return stats;
}
