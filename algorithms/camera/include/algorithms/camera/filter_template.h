#pragma once
// Window filters for one image: a pixel's verdict is taken from the good
// (non-background) pixels of its window in the source image.

#include "api/array_store.h"

#include <vector>

namespace qor {
class image;
}

class filter_template {
  public:
    // Even window sizes are raised to the next odd one.
    filter_template(qor::image &source, int width, int height, double darning_fraction,
                    double threshold_fraction);
    virtual ~filter_template() = default;
    filter_template(const filter_template &) = delete;
    filter_template &operator=(const filter_template &) = delete;

    // The filter's verdict for pixel (column, row), written into value and
    // background. The source needs values and a background mask.
    virtual void filtered_value(int column, int row, float &value, bool &background) = 0;

    qor::image *source;
    int width;
    int height;
    double darning_fraction;
    double threshold_fraction;
    double half_width;
    double half_height;
    double area;

  protected:
    // The source's stores, fetched once: the filters read them per pixel.
    const qor::arrayStore<float, 2> *values_;
    const qor::arrayStore<bool, 2> *background_;

    struct window {
        int x0, x1, y0, y1; // inclusive
    };
    window window_of(int column, int row) const;
    bool source_background(int column, int row) const { return (*background_)(column, row); }
    // The rule shared by all filters: n is the count (or weight) of good
    // window pixels, v the filtered value when the pixel takes one.
    // Whether a pixel whose flag in the source is source_bg stays (or becomes)
    // background with n good window pixels. Inline: the row passes ask it for
    // every pixel.
    bool stays_background(bool source_bg, double n) const {
        return n == 0.0 || (source_bg && darning_fraction <= (area - n) / area);
    }
    void verdict(int column, int row, double n, float v, float &value, bool &background) const {
        if (stays_background(source_background(column, row), n)) {
            background = true;
            return;
        }
        value = v;
        background = false;
    }
};

class filter_flat : public filter_template {
  public:
    using filter_template::filter_template;
    void filtered_value(int column, int row, float &value, bool &background) override;
};

class filter_median : public filter_template {
  public:
    filter_median(qor::image &source, int width, int height, double darning_fraction,
                  double threshold_fraction);
    void filtered_value(int column, int row, float &value, bool &background) override;

  private:
    std::vector<float> work_;
};

class filter_gauss : public filter_template {
  public:
    filter_gauss(qor::image &source, int width, int height, double darning_fraction,
                 double threshold_fraction);
    void filtered_value(int column, int row, float &value, bool &background) override;
    const std::vector<double> &weights() const { return weights_; }

  protected:
    // Row by row over the full window; at a cut border the visited pixels
    // take them from the first one on, in visiting order.
    std::vector<double> weights_;
};

// Changes the source at construction: the ROI becomes whole and the counted
// values are divided by the intensity scale s.
class filter_gauss3d : public filter_gauss {
  public:
    filter_gauss3d(qor::image &source, int width, int height, double darning_fraction,
                   double threshold_fraction);
    // With the range of the counted values found by the caller, whose source
    // leaves it unchanged: its counted values must already be divided by
    // scale() when the filter runs.
    filter_gauss3d(qor::image &source, int width, int height, double darning_fraction,
                   double threshold_fraction, double min, double max);
    void filtered_value(int column, int row, float &value, bool &background) override;
    // False when s is 0 or not finite (all counted values equal, or none):
    // then the source was left as it was and the filter must not run.
    bool usable() const { return usable_; }
    double scale() const { return scale_; }

  protected:
    // The weight sum n and the weighted sum of the good values of the window
    // of (column, row), in visiting order.
    void window_sums(int column, int row, double &n, double &sum) const;

  private:
    void take_range(double min, double max);

    double scale_ = 0.0;
    double inverse_scale_ = 0.0;
    bool usable_ = false;
};
