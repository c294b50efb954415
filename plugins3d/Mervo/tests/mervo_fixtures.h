#pragma once

// Masters for the calculator tests: blocks of families "f0", "f1", ... (some
// hidden), functions on all or some blocks, and the formula of an Execute set
// up as the dialog sets it.
#include "field_fixture.h"
#include "mervo/expression_tokens.h"
#include "mervo/formula_dialogs.h"
#include "mervo/mervo_state.h"

#include <set>
#include <string>
#include <vector>

namespace mervo_test {

using namespace field_fixture;

// Block b's family is "f<b>"; those in `hidden` are not shown.
struct shown_families {
    families_guard guard;
    shown_families(master_t &m, const std::set<int> &hidden = {})
        : guard(std::initializer_list<std::pair<const char *, bool>>{}) {
        auto &families = qor::get_field_data().families;
        for (int b = 0; b < m.blocks_number(); ++b) {
            m.set_block_family(b, "f" + std::to_string(b));
            families["f" + std::to_string(b)].shown = hidden.count(b) == 0;
        }
    }
};

// n blocks of ni x nj nodes at z = b, with "P" = 10 b + k on every block and
// "Q" = -k on the blocks in `q_on`.
inline master_t blocks(int n, int ni, int nj, const std::set<int> &q_on) {
    master_t m;
    const int p = add_scalar(m, "P"), q = add_scalar(m, "Q");
    for (int b = 0; b < n; ++b) {
        plane(m, b, ni, nj, V(0, 0, b), V(1, 0, 0), V(0, 1, 0));
        std::vector<double> pv, qv;
        for (int k = 0; k < ni * nj; ++k) {
            pv.push_back(10 * b + k);
            qv.push_back(-k);
        }
        set_values(m, p, b, pv);
        if (q_on.count(b))
            set_values(m, q, b, qv);
    }
    return m;
}

inline std::vector<double> values_of(master_t &m, const std::string &name, int b) {
    auto *f = static_cast<scalar_field *>(m.find_field(name));
    return {f->blocks[b].data, f->blocks[b].data + f->blocks[b].size};
}

inline std::vector<double> z_of(master_t &m, int b) {
    std::vector<double> z;
    for (int k = 0; k < m.nodes_number(b); ++k)
        z.push_back(m.nodes[b].data[k].z);
    return z;
}

// What Execute does before the node loop.
inline void prepare_formula(const std::string &formula) {
    dlgFreeFormFunction editor;
    editor.set_variables();
    mervo::prepare_evaluation(formula, editor.formula_variables.names,
                              editor.formula_variables.values);
}

} // namespace mervo_test
