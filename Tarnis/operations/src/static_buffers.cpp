// The buffers that carry an image, markers or an ROI between operations.
#include "tarnis/operations/operation_frame.h"

memory_cell MemoryCell;
qor::markersArray MarkersBuffer;
qor::arrayStore<bool, 2> RoiBuffer;
