#pragma once
// The pairs of close image coordinates by scale, for the resection's choice of
// the image axis that fixes the focus.

#include <span>

namespace algo::detail {

// Of the pairs i < j of v[0 .. count-1], counts[k] (k = 1 .. 5) those with
// limits[k - 1] < |v[i] - v[j]| <= limits[k], the first such k; counts[0] the
// rest. limits[0] is 0 and each limit 3 times the one before.
void close_pair_counts(std::span<const double> v, int count, const double (&limits)[6],
                       long (&counts)[6]);

// The same by visiting every pair: the form for values that are not all
// finite and for limits that are negative or fall (or NaN).
void close_pair_counts_plain(std::span<const double> v, int count, const double (&limits)[6],
                             long (&counts)[6]);

} // namespace algo::detail
