// The image record: construction, copying, release, guarded parts, fills,
// display range and displacement maps.
#include "api/image.h"

#include "api/generic_error.h"

#include <limits>

namespace qor {

namespace {

// Passed to raise together with fixed numbers, so moving code about here does not change what an
// error reports.
const char* const header_file = "image.h";
const char* const source_file = "image.cpp";

// Sets size and name only; filling the elements is left to the caller.
template <class T>
std::unique_ptr<arrayStore<T, 2>> new_store(image_size size, const char* name) {
    auto store = std::make_unique<arrayStore<T, 2>>(size[0], size[1]);
    store->name = name;
    return store;
}

} // namespace

// An image without stores: data(), bkgr() and roi() raise until one of the recreate calls or an
// assignment supplies them.
image::image() { create({0, 0}, false, false, false, 5); }

// The masks start defined, but the pixels are not filled here; recreate also sets them to 0.
image::image(int nx_, int ny_) { create({nx_, ny_}, true, true, true, 5); }

image::image(const image& other) : ObjectId() {
    try {
        assign(other);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so parts already
        // taken must be freed here.
        release();
        throw;
    }
}

image& image::operator=(const image& other) {
    if (this != &other)
        assign(other);
    return *this;
}

image::~image() { release(); }

// Counts the name and the stores, borrowed ones included; maps, options and markers are left out.
std::uint64_t image::memory_size() const {
    std::uint64_t n = name.size();
    if (data_store)
        n += data_store->memory_size();
    if (bkgr_store)
        n += bkgr_store->memory_size();
    if (roi_store)
        n += roi_store->memory_size();
    return n;
}

// Resets info to its defaults but leaves markers alone. If the ROI allocation fails, the pointers
// d and b free their stores and the image is left with none, though nx and ny already hold the new
// size.
void image::create(image_size size, bool with_data, bool with_bkgr, bool with_roi, int type) {
    release(); // nothing owned may be left behind by the new parts; forgets the range
    nx = size[0];
    ny = size[1];
    dim_list = {nx, ny};
    info.type = type;
    info.cp1 = 0.0;
    info.cp2 = 1.0;
    info.mach = info.alpha = info.beta = 0.0;
    info.name = "Unnamed";
    info.flags = 1;
    // All stores are made before any is kept, so a failed allocation leaves none.
    std::unique_ptr<arrayStore<float, 2>> d;
    std::unique_ptr<arrayStore<bool, 2>> b, r;
    if (with_data)
        d = new_store<float>(size, "field");
    // New masks are always defined (no background, all in the ROI): a bool
    // holding a stray heap byte is undefined to read.
    if (with_bkgr) {
        b = new_store<bool>(size, "bkgr");
        b->fill(false);
    }
    if (with_roi) {
        r = new_store<bool>(size, "ROI");
        r->fill(true);
    }
    // From here nothing allocates. Each flag records that the image must delete the store, and
    // stays false for a part not asked for.
    data_store = d.release();
    data_owned = data_store != nullptr;
    bkgr_store = b.release();
    bkgr_owned = bkgr_store != nullptr;
    roi_store = r.release();
    roi_owned = roi_store != nullptr;
}

// Deletes what the image owns and merely forgets borrowed parts. Pointers and flags are cleared,
// so a second call does nothing more. The maps have no flag because they are always owned.
void image::release() {
    forget_range();
    if (data_owned)
        delete data_store;
    if (bkgr_owned)
        delete bkgr_store;
    if (roi_owned)
        delete roi_store;
    delete maps;
    if (options_owned)
        delete options;
    data_store = nullptr;
    bkgr_store = nullptr;
    roi_store = nullptr;
    options = nullptr;
    maps = nullptr;
    data_owned = bkgr_owned = roi_owned = options_owned = false;
}

void image::recreate(int nx_, int ny_) { recreate_size({nx_, ny_}); }

void image::recreate_size(image_size size) {
    // create has already cleared the masks and dropped the maps and range.
    create(size, true, true, true, 5);
    data_store->fill(0.0f);
}

// Missing sizes become 0 and those after the second are ignored: {640} gives 640 by 0, an empty
// list 0 by 0.
void image::recreate_dims(const std::vector<int>& dims) {
    recreate_size({dims.size() > 0 ? dims[0] : 0, dims.size() > 1 ? dims[1] : 0});
}

void image::recreate_from(const arrayStore<float, 2>& values, const arrayStore<bool, 2>& background,
                          const arrayStore<bool, 2>& region) {
    // Stores of other sizes would leave masks that the loops read past.
    if (!masked_ops::same_sizes(values, background) || !masked_ops::same_sizes(values, region))
        raise<IndexError>(masked_ops::error_file, masked_ops::error_line);
    // The old stores go before the copy, so the three arguments must not be this image's own.
    release();
    create({values.size[0], values.size[1]}, true, true, true, 5);
    *data_store = values;
    *bkgr_store = background;
    *roi_store = region;
}

// A deep copy that shares no store with the source. The old contents are released first, so a
// failed allocation does not bring them back.
void image::assign(const image& other) {
    if (this == &other)
        return;
    release();
    // The copies below write every element of the new masks (or reshape them
    // to the source's), so unlike create's these are not cleared first. Made
    // before any part is kept, as create does.
    std::unique_ptr<arrayStore<bool, 2>> b, r;
    if (other.bkgr_store)
        b = new_store<bool>(other.size(), "bkgr");
    if (other.roi_store)
        r = new_store<bool>(other.size(), "ROI");
    // The masks are requested as false because b and r already hold them; kept in the image any
    // earlier, they would be deleted by the release inside create.
    create(other.size(), other.data_store != nullptr, false, false, 5);
    bkgr_store = b.release();
    bkgr_owned = bkgr_store != nullptr;
    roi_store = r.release();
    roi_owned = roi_store != nullptr;
    if (other.data_store)
        *data_store = *other.data_store;
    if (other.bkgr_store)
        *bkgr_store = *other.bkgr_store;
    if (other.roi_store)
        *roi_store = *other.roi_store;
    if (other.options) {
        // The copy owns its options even where the source only borrowed them.
        options = other.options->clone().release();
        options_owned = true;
    }
    if (other.maps) {
        create_displacement_maps();
        maps->assign(*other.maps);
    }
    markers = other.markers;
    // Must follow create, which puts defaults into info.
    info = other.info;
    range_known_ = other.range_known_; // the same pixels
    known_range_ = other.known_range_;
}

// Sizes and stores stay; only contents are reset.
void image::clear_values() {
    forget_range();
    if (data_store)
        data_store->fill(0.0f);
    if (bkgr_store)
        bkgr_store->fill(false);
    if (roi_store)
        roi_store->fill(true);
    if (maps) {
        // Only map 2 is reset. Its background becomes true everywhere, the opposite of the image's
        // own mask above.
        maps->maps[2].background.fill(true);
        maps->maps[2].values.fill(idx<2, float>(0.0f));
    }
}

// The caller may write through the reference, so the known range is dropped at once. Writes
// through a reference kept from earlier go unnoticed if the range has been worked out since;
// readers should use data_const, which keeps it.
arrayStore<float, 2>& image::data() {
    if (!data_store)
        raise<AlgoError>(header_file, 335);
    forget_range();
    return *data_store;
}

arrayStore<bool, 2>& image::bkgr() {
    if (!bkgr_store)
        raise<AlgoError>(header_file, 343);
    forget_range();
    return *bkgr_store;
}

arrayStore<bool, 2>& image::roi() {
    if (!roi_store)
        raise<AlgoError>(header_file, 351);
    forget_range();
    return *roi_store;
}

const arrayStore<float, 2>& image::data_const() const {
    if (!data_store)
        raise<AlgoError>(header_file, 359);
    return *data_store;
}

const arrayStore<bool, 2>& image::bkgr_const() const {
    if (!bkgr_store)
        raise<AlgoError>(header_file, 367);
    return *bkgr_store;
}

const arrayStore<bool, 2>& image::roi_mask() const {
    if (!roi_store)
        raise<AlgoError>(header_file, 375);
    return *roi_store;
}

::displacement_maps& image::displacement_maps() {
    // Unlike the draw options, maps are not made on demand: create_displacement_maps has to come
    // first.
    if (!maps)
        raise<AlgoError>(header_file, 389);
    return *maps;
}

void image::fill_data(float v) {
    if (!data_store)
        raise<AlgoError>(source_file, 150);
    forget_range();
    data_store->fill(v);
}

void image::fill_background(bool b) {
    if (!bkgr_store)
        raise<AlgoError>(source_file, 157);
    forget_range();
    bkgr_store->fill(b);
}

void image::fill_roi(bool b) {
    if (!roi_store)
        raise<AlgoError>(source_file, 164);
    forget_range();
    roi_store->fill(b);
}

image& image::set_roi(bool b) {
    fill_roi(b);
    return *this;
}

// Built from the pixel range on first use. Later pixel changes do not alter them until
// update_draw_range is called.
qor::draw_options& image::draw_options() {
    if (!options)
        update_draw_range();
    return *options;
}

// Passing the current pointer again changes only the ownership. With owned false the caller must
// keep p alive while the image uses it.
void image::set_draw_options(qor::draw_options* p, bool owned) {
    if (options_owned && options != p)
        delete options;
    options = p;
    options_owned = owned;
}

void image::reset_draw_options(double min, double max) {
    // Made before the old options go, so a failure here leaves those in place.
    auto fresh = std::make_unique<qor::draw_options>(min, max);
    set_draw_options(fresh.release(), true);
}

void image::reset_draw_options_pair(value_range r) { reset_draw_options(r.first, r.second); }

void image::set_range(value_range r) {
    // Existing options keep their other settings; borrowed ones are changed for their owner too.
    if (options)
        options->set_range(r);
    else
        reset_draw_options_pair(r);
}

// Replaces the options outright, so settings other than the range return to the constructor's
// values.
void image::update_draw_range() {
    double min, max;
    min_max(min, max);
    reset_draw_options(min, max);
}

void image::delete_draw_options() { set_draw_options(nullptr, false); }

void image::create_displacement_maps() {
    // Existing maps are kept with their contents.
    if (!maps)
        maps = new ::displacement_maps;
}

void image::delete_displacement_maps() {
    delete maps;
    // Without this, release would delete the maps a second time.
    maps = nullptr;
}

} // namespace qor
