#pragma once

// A field master as a few lines of text, for comparing what a reader made
// with what a case expects (tests only). One line per block: "S ni x nj" or
// "E corners x elements" with the corners, then the nodes; one line per field
// with its values per block, "-" where it has none. Numbers in their shortest
// exact form.
#include "api/field_master.h"

#include <charconv>
#include <string>

namespace master_outline {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;

inline std::string number(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

inline std::string outline(const master_t& m) {
    std::string out;
    for (int b = 0; b < m.blocks_number(); ++b) {
        qor::TopologyBase* t = b < int(m.topologies.size()) ? m.topologies[size_t(b)] : nullptr;
        if (!t) {
            out += "none";
        } else if (auto* s = t->as_struct()) {
            out += "S " + std::to_string(s->ni) + "x" + std::to_string(s->nj);
        } else if (auto* u = t->as_unstruct()) {
            const auto [count, corners] = u->size();
            out += "E " + std::to_string(corners) + "x" + std::to_string(count) + " [";
            for (int e = 0; e < count; ++e)
                for (int c = 0; c < corners; ++c)
                    out += (e + c ? " " : "") + std::to_string(u->index(e, c));
            out += "]";
        }
        out += ":";
        for (int j = 0; j < m.nodes[b].size; ++j) {
            const V& p = m.nodes[b].data[j];
            out += " " + number(p.x) + "," + number(p.y) + "," + number(p.z);
        }
        out += "\n";
    }
    for (const qor::FieldBase<V>* f : m.fields) {
        out += f->name() + ":";
        for (int b = 0; b < m.blocks_number(); ++b) {
            if (!f->has_data(b) || f->element() != qor::field_element::scalar) {
                out += " -";
                continue;
            }
            const auto& block = static_cast<const qor::Field<double, V>*>(f)->blocks[b];
            out += " ";
            for (int j = 0; j < block.size; ++j)
                out += (j ? "," : "") + number(block.data[j]);
        }
        out += "\n";
    }
    return out;
}

} // namespace master_outline
