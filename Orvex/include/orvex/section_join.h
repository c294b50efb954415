#pragma once

// The pieces of a surface cut on their way into the chart's polylines: those
// covered along the line dropped, then the rest joined. Each new polyline
// starts with the remaining piece nearest to the viewer, and the pieces whose
// ends meet an end of a polyline are joined to it in their order, sweep after
// sweep until no piece meets one.
#include "api/polyline.h"

#include <vector>

// The window ends of a cut piece: depths ascending, with the coordinates
// along the line's key axis of the same ends.
struct section_end {
    double d1 = 0, d2 = 0, c1 = 0, c2 = 0;
};

// Every piece i with points, in order, empties each piece k with points that
// has an end strictly within i's stretch of the line and lies wholly behind it
// (d1 of k beyond d2 of i). The plain form tries every pair; the other looks
// the ends up in order along the line, with the same pieces left.
void hide_covered_pieces(std::vector<qor::FieldPolyline> &pieces,
                         const std::vector<section_end> &ends, bool plain = false);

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
