// A zone's data: node values by point or by block, node numbers of the
// elements, and zones that are read over.
#include "api_convert/number_scan.h"
#include "api_convert/tecplot_reader.h"

#include "api/generic_error.h"
#include "api/string_utils.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using V = qor::xyzVec<double>;

} // namespace

void zTecplotReader::read_zone_data() {
    ++zone_count;
    if (zone_type == 0)
        read_ordered_zone();
    else if (zone_type == 2 || zone_type == 3)
        read_fe_zone();
    else
        skip_zone();
}

// The field a variable's values go to: the master's scalar field of that name,
// else one whose name differs only in ASCII case, else a new one, named in
// lower case for ordered zones and as written otherwise. A field another
// variable of the zone already fills is not taken again: two names that meet
// under the case rule ("Pressure" and "pressure") keep both columns, the
// second under a name with "_rs" added.
int zTecplotReader::field_for(const std::string& name, bool lower_case,
                              const std::vector<int>& taken) {
    const auto& fields = master_->fields;
    const auto scalar = [&](std::size_t k) {
        return fields[k]->element() == qor::field_element::scalar;
    };
    const auto free = [&](std::size_t k) {
        return std::find(taken.begin(), taken.end(), int(k)) == taken.end();
    };
    for (std::string wanted = name;; wanted += "_rs") {
        bool named = false;
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t k = 0; k < fields.size(); ++k) {
                const bool same = pass == 0 ? fields[k]->name() == wanted
                                            : same_ascii_case(fields[k]->name(), wanted);
                if (!same || !scalar(k))
                    continue;
                if (free(k))
                    return int(k);
                named = true;
            }
        if (!named) {
            master_->add_double_field()->set_name(lower_case ? ascii_lower(wanted) : wanted);
            return int(fields.size()) - 1;
        }
    }
}

// The first variables named x, y and z are the coordinates; every other one
// goes to a field, which gets an array on block b.
void zTecplotReader::prepare_targets(int b, bool lower_case) {
    targets_.clear();
    bool taken[3] = {false, false, false};
    std::vector<int> filled;
    for (const std::string& name : variables) {
        const std::string low = ascii_lower(name);
        const int c = low == "x" ? 0 : low == "y" ? 1 : low == "z" ? 2 : -1;
        if (c >= 0 && !taken[c]) {
            taken[c] = true;
            targets_.push_back({c, nullptr});
            continue;
        }
        const int k = field_for(name, lower_case, filled);
        filled.push_back(k);
        if (!master_->fields[std::size_t(k)]->has_data(b))
            master_->allocate_field_block(k, b);
        auto* field = static_cast<qor::Field<double, V>*>(master_->fields[std::size_t(k)]);
        targets_.push_back({-1, field->blocks[b].data});
    }
}

// The values of n nodes of block b into their targets; on a failure the zone
// goes with the error line of the value that failed.
void zTecplotReader::read_node_values(int b, int n, std::size_t fields_before,
                                      const value_lines& lines) {
    V* nodes = master_->nodes[b].data;
    const char* p = at();
    const char* const stop = end();
    const std::size_t count = targets_.size();
    auto put = [&](const target& t, int j, double v) {
        switch (t.coordinate) {
        case 0:
            nodes[j].x = v;
            break;
        case 1:
            nodes[j].y = v;
            break;
        case 2:
            nodes[j].z = v;
            break;
        default:
            t.values[j] = v;
        }
    };
    auto failed = [&](const target& t, bool point) {
        pos_ = std::size_t(p - data());
        const int line = point ? (t.coordinate >= 0 ? lines.point_coordinate : lines.point_field)
                               : (t.coordinate >= 0 ? lines.block_coordinate : lines.block_field);
        fail_zone(b, fields_before, line);
    };
    double v;
    if (point_packing) {
        for (int j = 0; j < n; ++j)
            for (std::size_t k = 0; k < count; ++k) {
                if (!scan_double(p, stop, v))
                    failed(targets_[k], true);
                put(targets_[k], j, v);
            }
    } else {
        for (std::size_t k = 0; k < count; ++k)
            for (int j = 0; j < n; ++j) {
                if (!scan_double(p, stop, v))
                    failed(targets_[k], false);
                put(targets_[k], j, v);
            }
    }
    pos_ = std::size_t(p - data());
}

// Takes block b and the fields made for it away again, and throws.
void zTecplotReader::fail_zone(int b, std::size_t fields_before, int line) {
    const std::string text = data_error_text();
    master_->resize(b);
    while (master_->fields.size() > fields_before)
        master_->erase_field(int(master_->fields.size()) - 1);
    qor::raise<qor::ValueError>("zTecplotReader", line, qor::keep_text(text));
}

void zTecplotReader::read_ordered_zone() {
    const int b = master_->blocks_number();
    const int n = i_size * j_size * k_size; // checked with the header
    const std::size_t fields_before = master_->fields.size();
    master_->resize(b + 1);
    master_->set_nodes_number(b, n);
    prepare_targets(b, true);
    read_node_values(b, n, fields_before, {570, 582, 600, 612});
    // The mesh covers the first I x J nodes; with K = 1 that is all of them.
    master_->ensure_block(b);
    qor::set_topology_at(master_->topologies, b, new qor::StructMesh(i_size, j_size));
}

template <int N>
qor::TopologyBase* zTecplotReader::read_elements(int b, std::size_t fields_before) {
    auto mesh = std::make_unique<qor::UnstructMeshElement<N>>(element_count, 0);
    const char* p = at();
    const char* const stop = end();
    for (auto& element : mesh->elements)
        for (int& corner : element) {
            int number = 0;
            // Node numbers count from 1; one outside the zone's nodes fails too.
            if (!scan_int(p, stop, number) || number < 1 || number > node_count) {
                pos_ = std::size_t(p - data());
                fail_zone(b, fields_before, 714);
            }
            corner = number - 1;
        }
    pos_ = std::size_t(p - data());
    return mesh.release();
}

void zTecplotReader::read_fe_zone() {
    const int b = master_->blocks_number();
    const std::size_t fields_before = master_->fields.size();
    master_->resize(b + 1);
    master_->set_nodes_number(b, node_count);
    prepare_targets(b, false);
    read_node_values(b, node_count, fields_before, {654, 666, 684, 696});
    qor::TopologyBase* mesh =
        zone_type == 3 ? read_elements<4>(b, fields_before) : read_elements<3>(b, fields_before);
    master_->ensure_block(b);
    qor::set_topology_at(master_->topologies, b, mesh);
}

// Line segments, tetrahedra and bricks: their numbers are read and dropped.
void zTecplotReader::skip_zone() {
    const char* p = at();
    const char* const stop = end();
    auto failed = [&](int line) {
        pos_ = std::size_t(p - data());
        qor::raise<qor::ValueError>("zTecplotReader", line, qor::keep_text(data_error_text()));
    };
    const int active = int(active_variables.size());
    double v;
    if (point_packing) {
        for (int j = 0; j < node_count; ++j) {
            bool ok = true;
            for (int k = 0; k < active && ok; ++k)
                ok = scan_double(p, stop, v);
            if (!ok)
                failed(752);
        }
    } else {
        for (int k = 0; k < active; ++k)
            for (int j = 0; j < node_count; ++j)
                if (!scan_double(p, stop, v))
                    failed(764);
    }
    const int corners = zone_type == 1 ? 2 : zone_type == 4 ? 4 : 8;
    for (int e = 0; e < element_count; ++e) {
        bool ok = true;
        int number;
        for (int c = 0; c < corners && ok; ++c)
            ok = scan_int(p, stop, number);
        if (!ok)
            failed(791);
    }
    pos_ = std::size_t(p - data());
}
