/*
 * Loads an ObjectXYZ document into a master that may already hold blocks. read_field_xml first
 * settles the field names with lookup_names and turns them into field indices, then appends the
 * blocks in document order with read_block, and takes the flow and the features last. The names
 * and field indices are parallel lists, so entry k of one belongs to entry k of the other. A block
 * that fails a check goes through drop_block, whose exception ends the whole read, so later
 * blocks, flow and features are not reached.
 */
#include "tolk/io_tolk.h"

#include "api/generic_error.h"
#include "api/number_text.h"
#include "api/string_utils.h"
#include "api/xml_reader.h"
#include "api_convert/field_file_text.h"
#include "api_convert/scattered_triangulation.h"
#include "daxo/messages.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace xercesc;

namespace {

// Goes into each FileError raised here, with a number that tells which check failed. Checks for
// the same fault share a number: 62 means Nodes too short as well as a node that is not a number.
constexpr const char *source = "field_io";

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using scalar_field = qor::Field<double, V>;

// Removes the block being read, so no block is left without topology, and
// throws at the line.
[[noreturn]] void drop_block(master_t &m, int b, int line) {
    // b is the last block, so cutting back to b blocks removes just that one. Fields already made
    // for the file's names stay in the master.
    m.resize(b);
    qor::raise<qor::FileError>(source, line);
}

bool is_element(const DOMNode *node) {
    return node->getNodeType() == DOMNode::ELEMENT_NODE;
}

// The id of a Function element (attribute name without case), "" when none.
std::string id_of(const DOMElement *e) {
    const DOMNamedNodeMap *attributes = e->getAttributes();
    for (XMLSize_t k = 0; attributes && k < attributes->getLength(); ++k) {
        const DOMNode *a = attributes->item(k);
        if (xml_string("id").equals(a->getNodeName()))
            return xml_to_narrow(a->getNodeValue());
    }
    return "";
}

// A name is a single word exactly when this returns that name alone, which lookup_names uses to
// find ids holding a blank.
std::vector<std::string> words_of(const std::string &text) {
    std::vector<std::string> out;
    const char *p = text.data();
    std::string_view w;
    while (scan_word(p, text.data() + text.size(), w))
        out.emplace_back(w);
    return out;
}

// The names the Function elements are looked up by: the list's words, less a
// word that is only a piece of an id holding a blank (the list splits such a
// name), then every id not yet named, in order of first appearance (a file
// with one field has no list at all).
std::vector<std::string> lookup_names(const DOMElement *root) {
    std::vector<std::string> words;
    read_xml_list(root, "FunctionsNamesList", "", words);
    std::vector<std::string> ids;
    for (const DOMNode *block = root->getFirstChild(); block; block = block->getNextSibling()) {
        // The block's name must match in case, the same test as in read_field_xml, so a blockxyz
        // element gives neither names nor a block.
        if (!is_element(block) || xml_to_narrow(block->getNodeName()) != "BlockXYZ")
            continue;
        for (const DOMNode *c = block->getFirstChild(); c; c = c->getNextSibling())
            if (is_element(c) && xml_string("Function").equals(c->getNodeName()))
                ids.push_back(id_of(static_cast<const DOMElement *>(c)));
    }
    // Names that differ only in ASCII case count as one: with p in the list and the id P, the
    // field keeps the list's p.
    auto named = [](const std::vector<std::string> &list, const std::string &name) {
        for (const std::string &s : list)
            if (same_ascii_case(s, name))
                return true;
        return false;
    };
    // For the list "Cp wind on" and the ids "Cp" and "wind on", the pieces are wind and on. Only
    // Cp survives from the list, and "wind on" is then added from the ids.
    std::vector<std::string> pieces;
    for (const std::string &id : ids)
        if (words_of(id) != std::vector<std::string>{id})
            for (const std::string &w : words_of(id))
                pieces.push_back(w);
    std::vector<std::string> names;
    // A piece that is also an id of its own is kept, so a file may have both "wind" and "wind on".
    for (const std::string &w : words)
        if (!named(pieces, w) || named(ids, w))
            names.push_back(w);
    for (const std::string &id : ids)
        if (!id.empty() && !named(names, id))
            names.push_back(id);
    return names;
}

// count numbers need at least one character and a separator each.
bool can_hold(const std::string &text, std::int64_t count) {
    // Three numbers need 5 characters, as in "1 2 3". This is only a lower bound, tested before
    // memory is taken for a count the text cannot fill; the scans still check the numbers
    // themselves.
    return count <= 0 || 2 * count - 1 <= std::int64_t(text.size());
}

// Appends one block. The topology comes last because its checks and the triangulation need the
// nodes.
void read_block(master_t &m, const DOMElement *block, const std::vector<std::string> &names,
                const std::vector<int> &fields) {
    const int b = m.blocks_number();
    m.resize(b + 1);
    // A missing NodesNumber counts as 0, which gives an empty block and not an error.
    const int n = xml_child_int(block, "NodesNumber", "", 0);
    if (n < 0)
        drop_block(m, b, 57);
    if (!find_xml_child(block, "Nodes", ""))
        drop_block(m, b, 56);
    const std::string nodes_text = xml_text_or_default(block, "Nodes", "", "");
    // Widened before multiplying, since three times a large count does not fit an int.
    if (!can_hold(nodes_text, 3 * std::int64_t(n)))
        drop_block(m, b, 62);
    m.set_nodes_number(b, n);
    {
        const char *p = nodes_text.data();
        const char *end = p + nodes_text.size();
        V *nodes = m.nodes[b].data;
        // Each scan moves p on, so the order x, y, z matters. Numbers after the last node are
        // ignored.
        for (int i = 0; i < n; ++i)
            if (!scan_double(p, end, nodes[i].x) || !scan_double(p, end, nodes[i].y) ||
                !scan_double(p, end, nodes[i].z))
                drop_block(m, b, 62);
    }

    for (std::size_t k = 0; k < names.size(); ++k) {
        // A block without this Function is not an error; no data is allocated for the field here.
        if (!find_xml_child(block, "Function", names[k]))
            continue;
        const std::string text = xml_text_or_default(block, "Function", names[k], "");
        if (!can_hold(text, n))
            drop_block(m, b, 85);
        // A name listed twice reaches the same field twice, and the second pass then fills the
        // block already allocated.
        if (!m.fields[size_t(fields[k])]->has_data(b))
            m.allocate_field_block(fields[k], b);
        // The cast is unchecked, so the indices in fields must belong to scalar fields.
        double *values = static_cast<scalar_field *>(m.fields[size_t(fields[k])])->blocks[b].data;
        const char *p = text.data();
        const char *end = p + text.size();
        for (int i = 0; i < n; ++i)
            if (!scan_double(p, end, values[i]))
                drop_block(m, b, 85);
    }

    const DOMElement *topology = find_xml_child(block, "Topology", "");
    if (!topology)
        drop_block(m, b, 96);
    if (const DOMElement *grid = find_xml_child(topology, "StructMesh", "")) {
        const int ni = xml_child_int(grid, "ISize", "", 0);
        const int nj = xml_child_int(grid, "JSize", "", 0);
        // The grid may use fewer nodes than the block has, but not more: 2 x 1 over one node is
        // refused. A missing size counts as 0.
        if (ni < 0 || nj < 0 || std::int64_t(ni) * nj > n)
            drop_block(m, b, 100);
        qor::set_topology_at(m.topologies, b, new qor::StructMesh(ni, nj));
    } else if (const DOMElement *mesh = find_xml_child(topology, "UnStructMesh", "")) {
        const int corners = xml_child_int(mesh, "FacesSize", "", 0);
        const int count = xml_child_int(mesh, "FacesNumber", "", 0);
        if (corners != 3 && corners != 4)
            drop_block(m, b, 110);
        if (count < 0)
            drop_block(m, b, 111);
        // Required even when FacesNumber is missing or 0.
        if (!find_xml_child(mesh, "FacesIndexes", ""))
            drop_block(m, b, 119);
        const std::string text = xml_text_or_default(mesh, "FacesIndexes", "", "");
        if (!can_hold(text, std::int64_t(count) * corners))
            drop_block(m, b, 120);
        qor::UnstructMeshBase *elements =
            corners == 3
                ? static_cast<qor::UnstructMeshBase *>(new qor::UnstructMeshElement<3>(count, -1))
                : new qor::UnstructMeshElement<4>(count, -1);
        // Put into the master before the corners are read, so a bad corner below drops the mesh's
        // block with it.
        qor::set_topology_at(m.topologies, b, elements);
        const char *p = text.data();
        const char *end = p + text.size();
        for (int e = 0; e < count; ++e)
            for (int c = 0; c < corners; ++c) {
                int index = 0;
                if (!scan_int(p, end, index))
                    drop_block(m, b, 120);
                // Corners count from 0, so with 3 nodes the valid ones are 0, 1 and 2.
                if (index < 0 || index >= n)
                    drop_block(m, b, 122);
                elements->set(e, c, index);
            }
    } else if (find_xml_child(topology, "Scattering", "")) {
        std::vector<qor::xyzVec<int>> triangles;
        // Fails for nodes that span no triangle, such as three on one line; the message goes out
        // before the exception.
        if (!triangulate_scattered_block(m, b, triangles)) {
            qor::message("It is Scattering!", false);
            drop_block(m, b, 149);
        }
        auto *elements = new qor::UnstructMeshElement<3>(int(triangles.size()), -1);
        for (std::size_t t = 0; t < triangles.size(); ++t)
            elements->elements[t] = {triangles[t].x, triangles[t].y, triangles[t].z};
        qor::set_topology_at(m.topologies, b, elements);
    } else {
        drop_block(m, b, 153);
    }
}

} // namespace

void read_field_xml(const std::string &path, master_t &master, qor::ambient_flow<double> &flow,
                    qor::mesh_features<double> &features) {
    xml_reader reader;
    // Loading comes before the first change to the master, so a file with a broken document or
    // another root leaves it as it was.
    const DOMElement *root = reader.load(path, "ObjectXYZ");
    const std::vector<std::string> names = lookup_names(root);
    std::vector<int> fields;
    // Done before the blocks, so a name that is listed but used in no block still gives a field,
    // without data.
    for (const std::string &name : names)
        fields.push_back(field_for_file_name(master, name));

    for (const DOMNode *child = root->getFirstChild(); child; child = child->getNextSibling())
        if (is_element(child) && xml_to_narrow(child->getNodeName()) == "BlockXYZ")
            read_block(master, static_cast<const DOMElement *>(child), names, fields);

    // Once the element is there, its five values are all set: a missing child gives the default
    // and not the caller's earlier value.
    if (const DOMElement *air = find_xml_child(root, "AmbientFlow", "")) {
        flow.PressureUnit = xml_text_or_default(air, "PressureUnit", "", "Pa");
        flow.Pressure = xml_double_or_default(air, "Pressure", "", 1.0);
        flow.Mach = xml_double_or_default(air, "Mach", "", 1.0);
        flow.Alpha = xml_double_or_default(air, "Alpha", "", 0);
        flow.Beta = xml_double_or_default(air, "Beta", "", 0);
    }
    if (const DOMElement *geometry = find_xml_child(root, "GeometryFeatures", "")) {
        features.LengthUnit = xml_text_or_default(geometry, "LengthUnit", "", "m");
        features.SpecificLength = xml_double_or_default(geometry, "SpecificLength", "", 1.0);
        features.SpecificSquare = xml_double_or_default(geometry, "SpecificSquare", "", 1.0);
        features.AverageChord = xml_double_or_default(geometry, "AverageChord", "", 1.0);
        std::vector<std::string> focus;
        read_xml_list(geometry, "Focus", "", focus);
        // The exception to the defaults: unless the list has exactly three words, the caller's
        // Focus stays.
        if (focus.size() == 3)
            features.Focus = V(from_string<double>(focus[0], 0), from_string<double>(focus[1], 0),
                               from_string<double>(focus[2], 0));
    }
}
