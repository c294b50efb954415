#pragma once

// The chart's numbers apart from its window: the section's polylines joined into
// one list of chart points (each polyline followed by two breaks), the axis
// ranges, the window pixels of the points and the ticks with their labels.
#include "api/polyline.h"
#include "ui/types.h"

#include <string>
#include <vector>

class chart_model {
  public:
    struct value_range {
        double min = 0.0;
        double max = 0.0;
    };
    struct tick_label {
        int position;
        std::string text;
    };

    static constexpr int max_ticks = 500;
    static constexpr int max_labels = 50;
    // The ordinate of the first break entry after each polyline.
    static constexpr double break_value = -5e13;
    // Client pixels of the plot inside the 300 x 290 chart.
    static constexpr ui::rect plot{50, 50, 295, 270};

    virtual ~chart_model() = default;

    // A new requested range when either end differs from yRange's (NaN differs).
    void SetValueRange(double minimum, double maximum);
    // Copies the polylines, takes the function and the axis (0 x, 1 y, 2 z),
    // builds the abscissa and recomputes. An empty list changes nothing.
    void SetData(const std::vector<qor::FieldPolyline> &list, int axis_index,
                 const std::string &function_name);
    void BuildAbscissa(int axis_index);
    // Nothing changes when the first polyline has no function of that name.
    void Recompute();
    void MapToPixels();
    void ComputeTicks();
    void SetCaption(const std::string &axis_name, const std::string &function_name);

    // "Y" 1, "Z" 2, anything else 0.
    static int axis_index_of(const std::string &name);
    static std::string axis_name_of(int index);

    std::vector<qor::FieldPolyline> polylines;
    std::string functionName;
    std::string axisName;
    std::vector<double> abscissa;
    std::vector<double> ordinate;
    double gapValue = 0.0;
    value_range requestedRange;
    value_range xRange;
    value_range yRange;
    std::vector<int> xPixels;
    std::vector<int> yPixels;
    std::vector<int> xTicks;
    std::vector<int> yTicks;
    std::vector<tick_label> xLabels;
    std::vector<tick_label> yLabels;
    std::string caption;
    bool captionShown = true;
    bool xLabelsShown = true;
    bool yLabelsShown = true;

  protected:
    // SetData's refilling of the window's two lists (the model only names the axis).
    virtual void fill_lists(int axis_index);
    // The end of a recomputation: the window repaints.
    virtual void repaint() {}

  private:
    std::string caption_axis_;
    std::string caption_function_;
};

// v truncated toward zero; the smallest 32-bit integer for a value outside the
// 32-bit range, NaN and infinity included.
int truncate_to_int32(double v);
