/*
 * Manages a vector of raw pointers that owns its entries, where null marks an empty slot, and
 * instantiates UnstructMeshElement for 3 and 4.
 */
#include "api/topology.h"

namespace qor {

template class UnstructMeshElement<3>;
template class UnstructMeshElement<4>;

void clear_topology_at(std::vector<TopologyBase*>& topologies, int b) {
    if (b >= 0 && b < int(topologies.size()) && topologies[size_t(b)]) {
        delete topologies[size_t(b)];
        topologies[size_t(b)] = nullptr;
    }
}

void set_topology_at(std::vector<TopologyBase*>& topologies, int b, TopologyBase* topology) {
    if (b < 0) { // no entry to hold it; the list owned it from the call on
        delete topology;
        return;
    }
    // Setting entry 4 in a list of 2 grows it to 5, with entries 2 and 3 null.
    if (b >= int(topologies.size()))
        topologies.resize(size_t(b) + 1, nullptr);
    TopologyBase*& slot = topologies[size_t(b)];
    // Storing the same pointer again must not delete it.
    if (slot != topology) {
        delete slot;
        slot = topology;
    }
}

void resize_topologies(std::vector<TopologyBase*>& topologies, int n) {
    if (n < 0)
        n = 0;
    // The vector does not free what its pointers refer to, so dropped entries are deleted before
    // it shrinks.
    for (size_t b = size_t(n); b < topologies.size(); ++b)
        delete topologies[b];
    topologies.resize(size_t(n), nullptr);
}

} // namespace qor
