#pragma once

// The pieces of a surface cut joined into the chart's polylines: each new
// polyline starts with the remaining piece nearest to the viewer, and the
// pieces whose ends meet an end of a polyline are joined to it in their order,
// sweep after sweep until no piece meets one.
#include "api/polyline.h"

#include <vector>

// The piece with points whose nearer end lies nearest (the first on equal
// depths); -1 when no piece has points.
int nearest_section_piece(const std::vector<qor::FieldPolyline> &pieces,
                          const std::vector<double> &nearer_depth);

// Moves the pieces into `chart` (emptied first), starting with piece `start`
// (-1: none); `nearer_depth` holds each piece's nearer end depth. The pieces
// end empty. The plain form tries every piece at every step; the other looks
// the pieces up by their ends and gives the same polylines.
void join_section_pieces(std::vector<qor::FieldPolyline> &pieces,
                         const std::vector<double> &nearer_depth, int start, double tolerance,
                         std::vector<qor::FieldPolyline> &chart, bool plain = false);
