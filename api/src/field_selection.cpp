/*
 * Keeps one selection flag per node in the field "$_selection" and sets, clears, inverts and sums
 * up the flags by node, block or whole mesh. The operations get the field through selection_field,
 * which raises an IndexError if it is missing; add_cleared_selection creates it. Reads go through
 * flags_to_read, where a block without flags counts as unselected, while writes go through
 * flags_to_write, which creates the flags. Selecting whole blocks and inverting are limited to
 * visible blocks, but unselecting is not.
 */
#include "api/field_selection.h"

#include "api/field_data.h"
#include "daxo/field_data.h"

#include <cstring>

namespace qor {

namespace {

using flag_field = Field<bool, xyzVec<double>>;

// The flags are read and written as bytes: a byte other than 0 and 1 may come
// from outside and must still read as set.
const unsigned char* flags_to_read(const flag_field& field, const selection_master& master,
                                   int b) {
    // Flags of another length cannot be indexed by the block's nodes, so they count as missing.
    const auto& flags = field.blocks;
    if (!flags.has_data(b) || flags[b].size != master.nodes_number(b))
        return nullptr;
    return reinterpret_cast<const unsigned char*>(flags[b].data);
}

// A block without flags (or with flags of another length) first gets one
// cleared flag per node.
unsigned char* flags_to_write(flag_field& field, const selection_master& master, int b) {
    const int n = master.nodes_number(b);
    if (n <= 0)
        return nullptr;
    if (!field.blocks.has_data(b) || field.blocks[b].size != n) {
        field.set_block(b, n);
        std::memset(field.blocks[b].data, 0, size_t(n));
    }
    return reinterpret_cast<unsigned char*>(field.blocks[b].data);
}

void set_block_flags(flag_field& field, const selection_master& master, int b, unsigned char v) {
    if (unsigned char* f = flags_to_write(field, master, b))
        std::memset(f, v, size_t(master.nodes_number(b)));
}

// Has to run before check_node, which asks for the node count of block b.
void check_block(const selection_master& master, int b, int line) {
    if (b < 0 || b >= master.blocks_number())
        raise<IndexError>("field_selection", line);
}

void check_node(const selection_master& master, int b, int node, int line) {
    if (node < 0 || node >= master.nodes_number(b))
        raise<IndexError>("field_selection", line);
}

// 0, 1 or 2 as block_selection_state, for a block known to exist.
int state_of(const flag_field& field, const selection_master& master, int b) {
    // An empty block raises instead of counting as unselected, so a single one makes
    // selection_state fail as a whole.
    const int n = master.nodes_number(b);
    if (n <= 0)
        raise<IndexError>("field_selection", 149);
    const unsigned char* f = flags_to_read(field, master, b);
    if (!f)
        return 0;
    const bool first = f[0] != 0;
    // Compares set with not set, not the bytes: 1 and 2 agree and give 1, while 1 and 0 give 2.
    for (int j = 1; j < n; ++j)
        if ((f[j] != 0) != first)
            return 2;
    return first ? 1 : 0;
}

} // namespace

// master is not const because an empty family label is filled in here with the base family name. A
// family missing from the table makes the block invisible, and find keeps the query from adding an
// entry. A block index out of range gives false, not an error.
bool block_is_visible(int block, FieldMaster<xyzVec<double>>& master) {
    field_data<double>& data = get_field_data();
    if (block < 0 || block >= master.blocks_number())
        return false;
    std::string& family = master.nodes[block].label;
    if (family.empty())
        family = base_family_name();
    auto it = data.families.find(family);
    return it != data.families.end() && it->second.shown;
}

Field<bool, xyzVec<double>>& selection_field(selection_master& master) {
    const int k = master.field_index("$_selection");
    if (k < 0)
        raise<IndexError>("field_selection", 30);
    FieldBase<xyzVec<double>>* field = master.fields[size_t(k)];
    // The kind must be checked before the cast, since static_cast itself verifies nothing.
    if (!field || field->element() != field_element::flag)
        raise<IndexError>("field_selection", 32);
    return static_cast<flag_field&>(*field);
}

void select_node(selection_master& master, int block, int node) {
    flag_field& field = selection_field(master);
    check_block(master, block, 40);
    check_node(master, block, node, 41);
    // check_node has passed, so the block has nodes and flags_to_write does not return null for an
    // empty block. Visibility is not asked here, unlike in select_block.
    flags_to_write(field, master, block)[node] = 1;
}

void select_block(selection_master& master, int block) {
    flag_field& field = selection_field(master);
    check_block(master, block, 49);
    if (block_is_visible(block, master))
        set_block_flags(field, master, block, 1);
}

void unselect_node(selection_master& master, int block, int node) {
    flag_field& field = selection_field(master);
    check_block(master, block, 73);
    check_node(master, block, node, 74);
    flags_to_write(field, master, block)[node] = 0;
}

void unselect_block(selection_master& master, int block) {
    flag_field& field = selection_field(master);
    check_block(master, block, 82);
    // Hidden blocks are cleared as well, so a block hidden after it was selected can still be
    // unselected.
    set_block_flags(field, master, block, 0);
}

bool is_node_selected(selection_master& master, int block, int node) {
    flag_field& field = selection_field(master);
    check_block(master, block, 130);
    check_node(master, block, node, 131);
    const unsigned char* f = flags_to_read(field, master, block);
    return f && f[node] != 0;
}

int block_selection_state(selection_master& master, int block) {
    flag_field& field = selection_field(master);
    check_block(master, block, 139);
    return state_of(field, master, block);
}

// A mixed block decides first, then a fully selected one. Blocks are not weighed against each
// other: one full and one unselected block give 1, not 2. Hidden blocks count too.
int selection_state(selection_master& master) {
    flag_field& field = selection_field(master);
    bool some = false, whole = false;
    for (int b = 0; b < master.blocks_number(); ++b) {
        const int s = state_of(field, master, b);
        some = some || s == 2;
        whole = whole || s == 1;
    }
    return some ? 2 : whole ? 1 : 0;
}

// Can be called again at any time: blocks that already have data keep it, and only the others get
// cleared flags.
void add_cleared_selection(selection_master& master) {
    int k = master.field_index("$_selection");
    if (k < 0) {
        master.add_bool_field()->set_name("$_selection");
        // Relies on add_bool_field putting the new field last.
        k = int(master.fields.size()) - 1;
    }
    FieldBase<xyzVec<double>>* selection = master.field_at(k);
    for (int b = 0; b < master.blocks_number(); ++b) {
        if (selection->has_data(b))
            continue;
        const int n = master.nodes_number(b);
        selection->set_block(b, n);
        if (selection->element() == field_element::flag && n > 0)
            std::memset(static_cast<flag_field*>(selection)->blocks[b].data, 0, size_t(n));
    }
}

void select_all(selection_master& master) {
    flag_field& field = selection_field(master);
    for (int b = 0; b < master.blocks_number(); ++b)
        if (block_is_visible(b, master))
            set_block_flags(field, master, b, 1);
}

void unselect_all(selection_master& master) {
    flag_field& field = selection_field(master);
    for (int b = 0; b < master.blocks_number(); ++b)
        set_block_flags(field, master, b, 0);
}

void invert_selection(selection_master& master) {
    flag_field& field = selection_field(master);
    for (int b = 0; b < master.blocks_number(); ++b) {
        if (!block_is_visible(b, master))
            continue;
        // Missing flags are first created cleared, so such a block ends up fully selected.
        unsigned char* f = flags_to_write(field, master, b);
        const int n = master.nodes_number(b);
        for (int j = 0; f && j < n; ++j)
            f[j] = f[j] == 0 ? 1 : 0;
    }
}

} // namespace qor
