/*
 * Holds how a field is drawn over the model: the chosen functions, the vector settings, the
 * extents, and the families with their colours, ranges and palettes in the shared field data.
 * reset sets the starting state and makes sure the base family exists, reset_extents empties the
 * box and range, and rebuild measures them again before the lists are compiled. Questions about a
 * block go from its number to its family name to the family record, with a default when there is
 * none.
 */
#include "orvex/field_draw.h"
#include "orvex/dlg_options_appearance.h"

#include "api/field_data.h"
#include "api/field_selection.h"
#include "daxo/field_data.h"

#include <algorithm>
#include <cfloat>

namespace {

qor::Family* family_named(const std::string& name) {
    auto& families = qor::get_field_data().families;
    // Searching with find adds nothing for an unknown name, whereas indexing the map would create
    // an empty family.
    auto it = families.find(name);
    return it == families.end() ? nullptr : &it->second;
}

} // namespace

fieldDraw::fieldDraw(master_type* m) : master(m) {
    // reset uses master straight away, so m must not be null.
    reset();
    init_draw_options(appearance_options());
    apply_appearance();
    show_blocks = false;
    axes_tripod = true;
}

fieldDraw::~fieldDraw() = default;

void fieldDraw::reset() {
    // A function name survives a reset only while the master still has a field of that name.
    for (std::string* name : {&active_function, &vx_function, &vy_function, &vz_function})
        if (master->field_index(*name) < 0)
            name->clear();
    draw_vectors = false;
    vector_scale = 1.0;
    vector_spacing = 0;

    reset_extents();
    delete_lists();

    qor::destroy_polylines(section_polylines);

    const RGBA model = appearance_colour(true);
    auto& families = qor::get_field_data().families;
    if (families.empty())
        families[qor::base_family_name()] = qor::Family(qor::base_family_name(), true, model, 0);
    // Indexing also creates the base family when other families exist but this one does not. Those
    // others keep their settings.
    qor::Family& base = families[qor::base_family_name()];
    base.name = qor::base_family_name();
    base.function_name.clear();
    base.colour = model;
    base.mode = 0;
    base.min = base.max = 0;
    base.palette = copy_global_palette();
}

void fieldDraw::reset_extents() {
    // The box and range start inside out, so the first value met replaces both ends: the smaller
    // of FLT_MAX and 3 is 3, and so is the larger of -FLT_MAX and 3.
    const double f = FLT_MAX;
    box_min = qor::xyzVec<double>(f, f, f);
    box_max = qor::xyzVec<double>(-f, -f, -f);
    function_min = f;
    function_max = -f;
    range_reset = true;
}

void fieldDraw::rebuild() {
    field_bounding_box(*master, box_min, box_max);
    box_centre = qor::xyzVec<double>((box_min.x + box_max.x) * 0.5, (box_min.y + box_max.y) * 0.5,
                                     (box_min.z + box_max.z) * 0.5);
    // Half the longest side: a box of 10 by 4 by 2 gives 5.
    half_size = 0.5 * std::max({box_max.x - box_min.x, box_max.y - box_min.y,
                                box_max.z - box_min.z});
    // With no active function, or one the master does not know, the function range is left as it
    // was.
    const int k = active_function.empty() ? -1 : master->field_index(active_function);
    if (k >= 0)
        master->function_limits(k, function_min, function_max);
    compile_lists();
}

bool fieldDraw::block_shown(int b) { return qor::block_is_visible(b, *master); }

RGBA fieldDraw::surface_colour(int b) {
    const qor::Family* family = family_named(family_name_of_block(b));
    // A missing or hidden family falls back to the general model colour.
    return family && family->shown ? family->colour : appearance_colour(true);
}

std::string fieldDraw::family_name_of_block(int b) {
    // A block without a family is entered into the base family here, so this query can change the
    // master.
    if (master->block_family(b).empty())
        master->set_block_family(b, qor::base_family_name());
    return master->block_family(b);
}

std::string fieldDraw::family_function_of_block(int b) {
    const qor::Family* family = family_named(family_name_of_block(b));
    return family ? family->function_name : std::string();
}

std::pair<double, double> fieldDraw::family_range_of_block(int b) {
    const qor::Family* family = family_named(family_name_of_block(b));
    return family ? std::make_pair(family->min, family->max) : std::make_pair(0.0, 0.0);
}

palette fieldDraw::family_palette_of_block(int b) {
    const qor::Family* family = family_named(family_name_of_block(b));
    return family ? family->palette : palette();
}

void field_bounding_box(fieldDraw::master_type& master, qor::xyzVec<double>& min,
                        qor::xyzVec<double>& max) {
    // Without a visible node these values come back unchanged, with each minimum above its
    // maximum.
    double lo[3] = {1e32, 1e32, 1e32}, hi[3] = {-1e32, -1e32, -1e32};
    for (int b = 0; b < master.blocks_number(); ++b) {
        if (!qor::block_is_visible(b, master))
            continue;
        const qor::xyzVec<double>* p = master.nodes[b].data;
        const int n = master.nodes[b].size;
        for (int i = 0; i < n; ++i) {
            lo[0] = std::min(lo[0], p[i].x);
            lo[1] = std::min(lo[1], p[i].y);
            lo[2] = std::min(lo[2], p[i].z);
            hi[0] = std::max(hi[0], p[i].x);
            hi[1] = std::max(hi[1], p[i].y);
            hi[2] = std::max(hi[2], p[i].z);
        }
    }
    min = qor::xyzVec<double>(lo[0], lo[1], lo[2]);
    max = qor::xyzVec<double>(hi[0], hi[1], hi[2]);
}

void set_family_colour(const std::string& name, const RGBA& colour) {
    if (qor::Family* family = family_named(name))
        family->colour = colour;
}

palette copy_global_palette() { return appearance_options().palette; }

void set_global_palette(const palette& p, double minimum, double maximum) {
    ::palette& global = appearance_options().palette;
    global = p;
    // The copy above replaced the whole palette, so the range is set after it.
    global.set_range(minimum, maximum);
}

int field_from_family() { return appearance_options().field_from_family; }

RGBA appearance_colour(bool model) {
    return model ? appearance_options().model : appearance_options().background;
}
