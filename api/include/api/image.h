#pragma once

#include "api/array_store.h"
#include "api/counted_lanes.h"
#include "api/markers.h"
#include "api/masked_map.h"
#include "api/object_id.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qor {

using value_range = std::pair<double, double>; // (minimum, maximum)
using image_size = std::array<int, 2>;         // {nx, ny}

// The description of the file an image came from. The core keeps and copies
// these values; readers and writers give them their meaning (stored counts are
// cp1 + cp2 * value).
class file_info : public ObjectId {
public:
    int type = 5;
    std::uint16_t flags = 1;
    double cp1 = 0.0;
    double cp2 = 1.0;
    double mach = 0.0;
    double alpha = 0.0;
    double beta = 0.0;
};

// The display range of an image and the limits its colours span.
class draw_options {
public:
    double range_min;
    double range_max;
    double limit_min;
    double limit_max;
    // Kept for the programs that draw; the core never reads them.
    double display_d[3] = {1.0, 0.0, 1.0};
    int display_i[3] = {1, 1, -1};

    // Starts with the limits equal to the range.
    draw_options(double min, double max)
        : range_min(min), range_max(max), limit_min(min), limit_max(max) {}
    explicit draw_options(value_range r) : draw_options(r.first, r.second) {}

    virtual void set_range(value_range r) { set_range(r.first, r.second); }
    virtual void set_range(double min, double max) {
        range_min = min;
        range_max = max;
    }
    virtual void set_limits(value_range l) {
        limit_min = l.first;
        limit_max = l.second;
    }
    // A fresh record over this one's range; the limits are not carried over.
    virtual std::unique_ptr<draw_options> clone() const {
        return std::make_unique<draw_options>(range_min, range_max);
    }
    virtual ~draw_options() = default;

    value_range range() const { return {range_min, range_max}; }
    value_range limits() const { return {limit_min, limit_max}; }
};

// One sample of a line profile.
struct line_sample {
    double x;
    double y;
    double value;
    bool background;
};

// A camera image: values with a background mask (true: no valid value) and a
// region of interest (true: inside), its markers, file description, display
// range and, after an alignment, its displacement maps. The images list finds
// an image by the name of its data store, not by the image's own name.
class image : public ObjectId {
public:
    file_info info;
    bool flags[2] = {false, false}; // nothing reads them
    bool listed = true;             // offered in the image choosers
    markersArray markers;
    qor::draw_options* options = nullptr;
    bool options_owned = false;
    arrayStore<float, 2>* data_store = nullptr;
    bool data_owned = false;
    arrayStore<bool, 2>* bkgr_store = nullptr;
    bool bkgr_owned = false;
    arrayStore<bool, 2>* roi_store = nullptr;
    bool roi_owned = false;
    int nx = 0;
    int ny = 0;
    ::displacement_maps* maps = nullptr; // always owned
    std::vector<int> dim_list{0, 0};
    // Passes over the pixels made to find the range of the counted pixels;
    // tests read it to see that a range is not found twice.
    mutable std::atomic<std::uint32_t> range_scans{0};

    image();
    image(int nx, int ny);
    // A deep copy; its own name is empty, its flags cleared and it is listed.
    image(const image& other);
    image& operator=(const image& other);
    ~image() override;

    std::uint64_t memory_size() const override;

    // Sets the size and the file description and makes the stores asked for
    // (owned, contents undefined). Whatever the image owns is freed first.
    void create(image_size size, bool with_data, bool with_bkgr, bool with_roi, int type);
    // Frees the owned parts and forgets the others; size, markers and file
    // description stay.
    void release();
    // Rebuilt with all three stores at the size, then cleared.
    void recreate(int nx, int ny);
    void recreate_size(image_size size);
    // The size from a dimension list; a missing entry counts as 0.
    void recreate_dims(const std::vector<int>& dims);
    // Rebuilt from three stores of one size: values, background and ROI.
    void recreate_from(const arrayStore<float, 2>& values, const arrayStore<bool, 2>& background,
                       const arrayStore<bool, 2>& region);
    void assign(const image& other);
    // Values 0, no background, every pixel in the ROI, displacement maps reset.
    void clear_values();

    // The parts; each throws AlgoError when it is absent. A part handed out
    // for writing may change, so the image forgets a range it was given.
    arrayStore<float, 2>& data();
    arrayStore<bool, 2>& bkgr();
    arrayStore<bool, 2>& roi();
    const arrayStore<float, 2>& data_const() const;
    const arrayStore<bool, 2>& bkgr_const() const;
    const arrayStore<bool, 2>& roi_mask() const;
    ::displacement_maps& displacement_maps();

    image_size size() const { return {nx, ny}; }
    bool has_bkgr() const { return bkgr_store != nullptr; }
    bool has_roi() const { return roi_store != nullptr; }
    bool has_displacement_maps() const { return maps != nullptr; }
    bool has_draw_options() const { return options != nullptr; }

    void fill_data(float v);
    void fill_background(bool b);
    void fill_roi(bool b);
    image& set_roi(bool b);

    // Made from the data when the image has none.
    qor::draw_options& draw_options();
    void set_draw_options(qor::draw_options* p, bool owned);
    void reset_draw_options(double min, double max);
    void reset_draw_options_pair(value_range r);
    void set_range(value_range r);
    // The range of the counted pixels (largest finite double and its negative
    // when none counts).
    void update_draw_range();
    void delete_draw_options();
    // A reader that found the range of the counted pixels in its own pass
    // gives it here; min_max answers with it (no further pass) until a part of
    // the image may change.
    void keep_counted_range(const range_lanes& found);
    bool has_known_range() const { return range_known_; }

    void create_displacement_maps();
    void delete_displacement_maps();

    // Image with image, over this image's ROI (everywhere without one): a pixel
    // background in either image becomes background, the others are combined.
    // Both images need values and a background mask, and one size.
    image& copy_values(const image& other);
    image& add_image(const image& other);
    image& subtract_image(const image& other);
    image& multiply_image(const image& other);
    image& divide_image(const image& other); // a 0 divisor makes the pixel background

    // Image with a constant, over the ROI's non-background pixels.
    image& mask_below(float c);
    image& clamp_max(float c);
    image& clamp_min(float c);
    image& set_constant(float c);
    image& add_constant(float c);
    image& subtract_constant(float c);
    image& multiply_constant(float c);
    image& divide_constant(float c); // 0 makes every such pixel background

    // Image with a plain array of the image's size, over the same pixels.
    image& set_values(const arrayStore<std::uint16_t, 2>& values);
    image& set_values(const arrayStore<float, 2>& values);
    image& add_values(const arrayStore<std::uint16_t, 2>& values);
    image& add_values(const arrayStore<float, 2>& values);

    // Statistics over the counted pixels: not background and inside the ROI.
    // With none counted: min the largest finite double, the others its negative.
    double min_value() const;
    double max_value() const;
    void min_max(double& min, double& max) const;
    // Positions are those of the first occurrence, and untouched when none counts.
    void min_max_at(double& min, int& min_x, int& min_y, double& max, int& max_x,
                    int& max_y) const;
    double mean_value() const;
    double std_deviation() const;
    // The largest value range of a w by h window centred on a counted pixel,
    // the first centre that has it, and the mean range over those windows.
    void local_range(int w, int h, int& x, int& y, double& largest, double& mean) const;

    // Bilinear value at (x, y); a background corner takes the mean of the
    // others. False, 0 and outside when the point is off the image or no corner
    // holds a value.
    bool interpolate(double x, double y, float& value, bool& outside) const;
    // Samples along a segment; true when it runs more across than down.
    bool line_profile(const idx<2, double>& start, const idx<2, double>& end,
                      std::vector<line_sample>& samples) const;

private:
    bool range_known_ = false;
    value_range known_range_{};
    void forget_range() { range_known_ = false; }

    template <class Op>
    image& combine(const image& other, int line, Op op);
    template <class Op>
    image& each(int line, Op op);
    template <class T, class Op>
    image& with_array(const arrayStore<T, 2>& values, int line, Op op);
};

} // namespace qor

// A float grid whose every point outside reads as a default value.
struct grid_with_default {
    const qor::arrayStore<float, 2>& values;
    float outside = 0.0f;
};

// Plain bilinear interpolation; background is not considered.
float bilinear_sample(const grid_with_default& grid, float x, float y);
