#pragma once

// How the nodes of one block form a grid: a structured ni x nj grid, or a list
// of triangles or quadrilaterals whose corners index the block's nodes.
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace qor {

class StructMesh;
class UnstructMeshBase;

class TopologyBase {
public:
    virtual TopologyBase* clone() const = 0;
    virtual void assign(const TopologyBase& other) = 0;
    virtual int index(int i, int j) const = 0;
    virtual int index(std::pair<int, int> ij) const = 0;
    virtual std::pair<int, int> size() const = 0;
    virtual ~TopologyBase() {}
    virtual TopologyBase& operator=(const TopologyBase& other) {
        assign(other);
        return *this;
    }
    virtual void resize(std::pair<int, int> size) = 0;
    virtual StructMesh* as_struct() { return nullptr; }
    virtual UnstructMeshBase* as_unstruct() { return nullptr; }
    // The number of nodes the topology addresses.
    virtual int nodes_number() const = 0;

protected:
    TopologyBase() = default;
    TopologyBase(const TopologyBase&) = default;
};

// Node (i, j) is node i + j * ni; no range check.
class StructMesh : public TopologyBase {
public:
    int ni = 0;
    int nj = 0;

    StructMesh(int ni_, int nj_) : ni(ni_), nj(nj_) {}
    explicit StructMesh(std::pair<int, int> size) : ni(size.first), nj(size.second) {}
    explicit StructMesh(const TopologyBase& other) : StructMesh(other.size()) {}
    StructMesh(const StructMesh& other) : TopologyBase(other), ni(other.ni), nj(other.nj) {}
    StructMesh& operator=(const StructMesh& other) {
        assign(other);
        return *this;
    }

    StructMesh* clone() const override { return new StructMesh(ni, nj); }
    void assign(const TopologyBase& other) override {
        auto s = other.size();
        ni = s.first;
        nj = s.second;
    }
    int index(int i, int j) const override { return i + j * ni; }
    int index(std::pair<int, int> ij) const override { return ij.first + ij.second * ni; }
    std::pair<int, int> size() const override { return {ni, nj}; }
    void resize(std::pair<int, int> size) override {
        ni = size.first;
        nj = size.second;
    }
    StructMesh* as_struct() override { return this; }
    int nodes_number() const override { return ni * nj; }
};

class UnstructMeshBase : public TopologyBase {
public:
    UnstructMeshBase* as_unstruct() override { return this; }
    // Corner j of element i.
    virtual void set(int i, int j, int value) = 0;
    virtual void set(std::pair<int, int> ij, int value) = 0;
    // Appends an element whose corners are all the fill value.
    virtual void push_filled() = 0;
    // Removes element i; later elements move down.
    virtual void erase(int i) = 0;
    // Removes the last element, when there is one.
    virtual void pop() = 0;

protected:
    UnstructMeshBase() = default;
    UnstructMeshBase(const UnstructMeshBase&) = default;
};

// Elements of N corners (3: triangles, 4: quadrilaterals), kept contiguous.
template <int N>
class UnstructMeshElement : public UnstructMeshBase {
public:
    using element = std::array<int, N>;

    int fill;
    std::vector<element> elements;

    UnstructMeshElement(int n, int fill_) : fill(fill_) { elements.assign(size_t(n), filled()); }
    UnstructMeshElement(const UnstructMeshElement& other)
        : UnstructMeshBase(other), fill(other.fill), elements(other.elements) {}
    UnstructMeshElement& operator=(const UnstructMeshElement& other) {
        assign(other);
        return *this;
    }

    UnstructMeshElement* clone() const override { return new UnstructMeshElement(*this); }
    // Takes the elements and fill of another topology of the same corner count;
    // any other topology leaves this one as it is.
    void assign(const TopologyBase& other) override {
        if (&other == this)
            return;
        if (auto* same = dynamic_cast<const UnstructMeshElement*>(&other)) {
            fill = same->fill;
            elements = same->elements;
            return;
        }
        // Made by another module's copy of this class: corners through the base.
        auto* base = const_cast<TopologyBase&>(other).as_unstruct();
        if (!base || base->size().second != N)
            return;
        elements.resize(size_t(base->size().first));
        for (size_t e = 0; e < elements.size(); ++e)
            for (int j = 0; j < N; ++j)
                elements[e][size_t(j)] = base->index(int(e), j);
    }
    int index(int i, int j) const override { return elements[size_t(i)][size_t(j)]; }
    int index(std::pair<int, int> ij) const override { return index(ij.first, ij.second); }
    std::pair<int, int> size() const override { return {int(elements.size()), N}; }
    void resize(std::pair<int, int> size) override {
        elements.resize(size_t(size.first), filled());
    }
    // The largest corner plus one, the largest starting from 0.
    int nodes_number() const override {
        int largest = 0;
        for (const element& e : elements)
            for (int c : e)
                largest = c > largest ? c : largest;
        return largest + 1;
    }

    void set(int i, int j, int value) override { elements[size_t(i)][size_t(j)] = value; }
    void set(std::pair<int, int> ij, int value) override { set(ij.first, ij.second, value); }
    void push_filled() override { elements.push_back(filled()); }
    void erase(int i) override { elements.erase(elements.begin() + i); }
    void pop() override {
        if (!elements.empty())
            elements.pop_back();
    }

private:
    element filled() const {
        element e;
        e.fill(fill);
        return e;
    }
};

extern template class UnstructMeshElement<3>;
extern template class UnstructMeshElement<4>;

// A block's topology list, entry b for block b; entries may be null.

// Deletes and clears entry b when b is inside the list and the entry is set.
void clear_topology_at(std::vector<TopologyBase*>& topologies, int b);
// Stores the topology at b, growing the list with empty entries; a different
// topology there is deleted. The list owns it from then on.
void set_topology_at(std::vector<TopologyBase*>& topologies, int b, TopologyBase* topology);
// Deletes the topologies at n and beyond; new entries are empty.
void resize_topologies(std::vector<TopologyBase*>& topologies, int n);

} // namespace qor
