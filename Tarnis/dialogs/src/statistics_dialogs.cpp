// The statistics mode dialog and the statistics report with its groups of lines.
#include "tarnis/dialogs/statistics_dialogs.h"

#include "ui/dialog_template.h"

#include <cmath>

namespace {

using tarnis::line_format;
using tarnis::report_lines;

// Offers the choice of a statistics mode and turns a filled image_stats into lines of text.
// CStatStart shows three radio buttons and keeps the chosen code in advanced. Stat holds the
// figures in stats, and its report picks groups of lines by stats.mode and adds them to the
// report_lines it is given. Apart from a relative percentage the groups compute nothing, so the
// figures must be in stats before report runs. group_a and group_b close with a separator, so that
// another group can follow straight on.
const ui::dialog_template &statstart_template() {
    static const ui::dialog_template t = tarnis::operation_template(
        313, "Statistics Summary Conditions",
        {ui::radio(1435, "Easy and Quick"), ui::radio(1438, "Advanced and Slow"),
         ui::radio(1443, "Processing w/o Trend")});
    return t;
}

// The lines whose saved text differs from the list's.
constexpr line_format whole_max_detrended{
    "Whole Image Max  w/o Trend                               %f at X=%d Y=%d",
    "Whole Image Max w/o Trend                                %f at X=%d Y=%d"};
// Both texts of a pair need the same conversions in the same order, because group_w passes one
// argument list whichever text format_of returns. The extra blank before w/o is taken out of the
// padding: 27 characters and 30 blanks in the first text against 26 and 31 in the second, so the
// value starts after 57 characters in both.
constexpr line_format whole_mean_detrended{
    "Whole Image Mean  w/o Trend                              %f",
    "Whole Image Mean w/o Trend                               %f"};
constexpr line_format active_min_detrended{
    "Active Image Min w/o Trend                               %f at X=%d Y=%d",
    "Active Image Min  w/o Trend                              %f at X=%d Y=%d"};
constexpr line_format active_max_detrended{
    "Active Image Max w/o Trend                               %f at X=%d Y=%d",
    "Active Image Max  w/o Trend                              %f at X=%d Y=%d"};
// Used by group_w and group_q, so a change to this pair shows up in mode 0 as well as in mode 2.
constexpr line_format active_mean_detrended{
    "Active Image Mean w/o Trend                              %f",
    "Active Image Mean  w/o Trend                             %f"};

// The lines a plane fit's exit code adds.
void exit_line(report_lines &out, int exit_code) {
    // The two codes exclude each other, so at most one line is added; any other code adds nothing.
    if (exit_code == 7)
        out.add("Exit By Precision");
    if (exit_code == 11)
        out.add("Exit By StepNumber");
}

// 100 deviation / mean in single precision; 0 for a mean that is not above
// 1e-10 in magnitude.
float relative_percent(float deviation, float mean) {
    // The test keeps a zero or nearly zero mean out of the division, and a NaN mean fails it too
    // and gives 0. The magnitude serves only the test, so the sign survives: a deviation of 5
    // gives 10 for a mean of 50 and -10 for a mean of -50.
    return std::fabs(mean) > 1e-10f ? 100.0f * deviation / mean : 0.0f;
}

// Common start of the reports for every mode except 0. Its last separator lets group_w or group_b
// begin without adding one.
void group_a(report_lines &out, const image_stats &s) {
    out.add("Image Length in Horizontal Direction (X)                 %d", s.nx);
    out.add("Image Length in Vertical Direction (Y)                   %d", s.ny);
    out.add("Intensity_Integral Total Pixels Intensity Sum            %f", double(s.sum));
    // A percent sign is written twice in a format and printed once. The text before %f is
    // therefore 58 characters long here, against 57 in the lines around it, and the values still
    // line up.
    out.add("Ratio_of_Saturated(in percent%%) =relative(nx*ny*Imax)    %f", double(s.saturation));
    out.separator();
    out.add("Whole Image Min                                          %f at X=%d Y=%d",
            double(s.min), s.min_x, s.min_y);
    out.add("Whole Image Max                                          %f at X=%d Y=%d",
            double(s.max), s.max_x, s.max_y);
    out.add("Whole Image Mean                                         %f", double(s.mean));
    out.add("Whole Image Standard Deviation                           %f", double(s.deviation));
    out.add("Whole_Image_Max_Linear_Gain=(Imax_CCD-0.0)/(Imax-Imin)   %f", double(s.linear_gain));
    out.add("Whole Image PDF Based Max Gain                           %f", double(s.pdf_gain));
    out.separator();
    out.add("Active_Image_Pixels_Number_Ratio in percents             %f",
            double(s.active_percent));
    out.add("Active Image Min                                         %f at X=%d Y=%d",
            double(s.active_min), s.active_min_x, s.active_min_y);
    out.add("Active Image Max                                         %f at X=%d Y=%d",
            double(s.active_max), s.active_max_x, s.active_max_y);
    out.add("Active Image Mean                                        %f", double(s.active_mean));
    out.add("Active Image Standard Deviation                          %f",
            double(s.active_deviation));
    out.add("Active_Image_Max_Linear_Gain=(Imax_CCD-0.0)/(Imax-Imin)  %f",
            double(s.active_linear_gain));
    out.add("Active Image PDF Based Max Gain                          %f",
            double(s.active_pdf_gain));
    out.separator();
}

void group_w(report_lines &out, const image_stats &s) {
    out.add("Whole Image Min w/o Trend                                %f at X=%d Y=%d",
            double(s.detrended_min), s.detrended_min_x, s.detrended_min_y);
    // Lines with two spellings go through format_of, which picks the text; a plain string serves
    // both the list and the saved report.
    out.add(out.format_of(whole_max_detrended), double(s.detrended_max), s.detrended_max_x,
            s.detrended_max_y);
    out.add(out.format_of(whole_mean_detrended), double(s.detrended_mean));
    out.add("Whole Image Standard Deviation w/o Trend                 %f",
            double(s.detrended_deviation));
    out.separator();
    out.add(out.format_of(active_min_detrended), double(s.detrended_active_min),
            s.detrended_active_min_x, s.detrended_active_min_y);
    out.add(out.format_of(active_max_detrended), double(s.detrended_active_max),
            s.detrended_active_max_x, s.detrended_active_max_y);
    out.add(out.format_of(active_mean_detrended), double(s.detrended_active_mean));
    out.add("Active Image Standard Deviation w/o Trend                %f",
            double(s.detrended_active_deviation));
}

void group_b(report_lines &out, const image_stats &s) {
    out.add("Whole_Pixels_Number=nx*ny                                %d", s.pixel_count);
    out.add("Active Pixels Number                                     %d", s.active_count);
    // The share comes from active_share, while group_a and group_q print active_percent. They are
    // separate members, so filling one does not fill the other.
    out.add("%%: 100.0*Active_Pixels_Number/Whole_Pixels_Number        %f", double(s.active_share));
    out.add("Zero Pixels Number                                       %d", s.zero_count);
    out.add("%%: 100.0*Zero_Pixels_Number/Whole_Pixels_Number          %f", double(s.zero_percent));
    out.separator();
    out.add("Whole Image Entropy                                      %f", double(s.entropy));
    out.add("Whole Image Energy                                       %f", double(s.energy));
    out.add("Active Image Entropy                                     %f",
            double(s.active_entropy));
    out.add("Active Image Energy                                      %f", double(s.active_energy));
    out.separator();
    out.add("Entropy_Based_Threshold for Whole Image Binarization     %f",
            double(s.entropy_threshold));
    // The label says Max but the figure is equal_entropy_threshold, just as moment_upper stands
    // behind the Max of the moments pair below. Go by the member when tracing a value.
    out.add("Entropy_Based_Threshold_Max for Whole Image Binarization %f",
            double(s.equal_entropy_threshold));
    out.separator();
    out.add("Moments_Conservation_Threshold                           %f",
            double(s.moment_threshold));
    out.add("Moments_Conservation_Threshold_Max                       %f", double(s.moment_upper));
    out.separator();
    out.add("Probability Density Function Mean                        %f",
            double(s.histogram_mean));
    out.add("Probability Density Function Root_Mean_Square            %f", double(s.histogram_rms));
    out.add("Asymmetry Based on Standard Normal Distribution          %f", double(s.skewness));
    out.add("Excess Based on Standard Normal Distribution             %f", double(s.excess));
    out.separator();
    // Labels and members use different words here: background is frequent_mean, segment is
    // grey_mean and foreground is rare_mean.
    out.add("PDF_Based_Background_Mean                                %f", double(s.frequent_mean));
    out.add("PDF_Based_Segment_Mean                                   %f", double(s.grey_mean));
    out.add("PDF_Based_Foreground_Mean                                %f", double(s.rare_mean));
    out.add("PDF_Ratio_of_Squares in %% (percents)                     %f", double(s.rare_percent));
    out.separator();
}

// Only mode 1 reaches this group. It ends without a separator because no group follows it.
void group_c(report_lines &out, const image_stats &s) {
    // The index gives the window side as 2 * index + 3, so 0 is 3x3, 1 is 5x5 and 2 is 7x7. The
    // same order holds for the mean and the active image arrays below.
    out.add("Whole_Image Maximum OverFall in 3x3 Window     %f", double(s.overfall_max[0]));
    out.add("Whole_Image Maximum OverFall in 5x5 Window     %f", double(s.overfall_max[1]));
    out.add("Whole_Image Maximum OverFall in 7x7 Window     %f", double(s.overfall_max[2]));
    out.add("Whole_Image Mean OverFall in 3x3 Window                  %f",
            double(s.overfall_mean[0]));
    out.add("Whole_Image Mean OverFall in 5x5 Window                  %f",
            double(s.overfall_mean[1]));
    out.add("Whole_Image Mean OverFall in 7x7 Window                  %f",
            double(s.overfall_mean[2]));
    out.separator();
    out.add("Active_Image Maximum OverFall in 3x3 Window    %f", double(s.active_overfall_max[0]));
    out.add("Active_Image Maximum OverFall in 5x5 Window    %f", double(s.active_overfall_max[1]));
    out.add("Active_Image Maximum OverFall in 7x7 Window    %f", double(s.active_overfall_max[2]));
    out.add("Active_Image Mean OverFall in 3x3 Window                 %f",
            double(s.active_overfall_mean[0]));
    out.add("Active_Image Mean OverFall in 5x5 Window                 %f",
            double(s.active_overfall_mean[1]));
    out.add("Active_Image Mean OverFall in 7x7 Window                 %f",
            double(s.active_overfall_mean[2]));
    out.separator();
    out.add("Active_Image Min Standard Deviation over all Rows        %f",
            double(s.row_scatter_min));
    out.add("Active_Image Max Standard Deviation over all Rows        %f",
            double(s.row_scatter_max));
    out.separator();
    out.add("Active_Image Min Standard Deviation over all Columns     %f",
            double(s.column_scatter_min));
    out.add("Active_Image Max Standard Deviation over all Columns     %f",
            double(s.column_scatter_max));
    out.separator();
    out.add("Haralick ML Coefficient (%%) Shows Texture and its Type   %f", double(s.texture));
    out.separator();
    // %g keeps small coefficients readable: a slope of 0.0000012 prints as 1.2e-06, where %f would
    // give 0.000001. By the formula in the label, Ao 10, Ax 0.5 and Ay 0 give a plane height of 20
    // at X=20.
    out.add("Approximation Whole Image by Plane (Z=Ao+Ax*X+Ay*Y)  Ao   %g", double(s.plane_ao));
    out.add("Approximation Whole Image by Plane (Z=Ao+Ax*X+Ay*Y)  Ax   %g", double(s.plane_ax));
    out.add("Approximation Whole Image by Plane (Z=Ao+Ax*X+Ay*Y)  Ay   %g", double(s.plane_ay));
    out.add("Average Deviation of  Whole Image vs Plane  (Dispersion)  %g", double(s.plane_rms));
    // Comes before the separator so that the exit reason stays in the block of the fit it belongs
    // to; the active image has its own code at the end of the group.
    exit_line(out, s.plane_exit);
    out.separator();
    out.add("Approximation Active Image by Plane (Z=Ao+Ax*X+Ay*Y) Ao   %g",
            double(s.active_plane_ao));
    out.add("Approximation Active Image by Plane (Z=Ao+Ax*X+Ay*Y) Ax   %g",
            double(s.active_plane_ax));
    out.add("Approximation Active Image by Plane (Z=Ao+Ax*X+Ay*Y) Ay   %g",
            double(s.active_plane_ay));
    out.add("Average Deviation of  Active Image vs Plane (Dispersion)  %g",
            double(s.active_plane_rms));
    exit_line(out, s.active_plane_exit);
}

// The whole report of mode 0. group_a is not called there, so the active pixel lines it needs are
// repeated here.
void group_q(report_lines &out, const image_stats &s) {
    out.add("Active Pixels Number                                     %d", s.active_count);
    out.add("Active_Image_Pixels_Number_Ratio in percents             %f",
            double(s.active_percent));
    out.add("Active Image Min                                         %f at X=%d Y=%d",
            double(s.active_min), s.active_min_x, s.active_min_y);
    out.add("Active Image Max                                         %f at X=%d Y=%d",
            double(s.active_max), s.active_max_x, s.active_max_y);
    out.separator();
    out.add("Active Image Mean                                        %f", double(s.active_mean));
    out.add("Active Image Standard Deviation Absolute                 %f",
            double(s.active_deviation));
    // This figure and the last one of the group are worked out here rather than read from stats.
    // With a deviation of 12 and a mean of 80 the line shows 15.
    out.add("Active Image Standard Deviation Relative in pc           %f",
            double(relative_percent(s.active_deviation, s.active_mean)));
    out.separator();
    out.add(out.format_of(active_mean_detrended), double(s.detrended_active_mean));
    out.add("Active Image Standard Deviation w/o Trend Absolute       %f",
            double(s.detrended_active_deviation));
    // Relative to the mean with the trend, not to the mean without it.
    out.add("Active Image Standard Deviation w/o Trend Relative in pc %f",
            double(relative_percent(s.detrended_active_deviation, s.active_mean)));
}

} // namespace

CStatStart::CStatStart(ui::window *parent)
    : operation_dialog(statstart_template(), "StatStart", parent) {}

std::vector<tarnis::field> CStatStart::fields() {
    // The buttons are listed one by one because their ids have gaps. The last argument is the code
    // of the first button, so 1435 gives 0, 1438 gives 1 and 1443 gives 2, the same numbers that
    // Stat::report tells apart in stats.mode.
    return {tarnis::radio("advanced", advanced, {1435, 1438, 1443}, 0)};
}

Stat::Stat(ui::window *parent)
    : report_dialog({302,
                     "Image Summary Statistics",
                     8,
                     1403,
                     {1404, "Save Summary", "Statistics", "Statistic files (*.txt)|*.txt||"}},
                    parent) {
    // Gives stats a defined start, since report reads the mode and the figures without any check
    // of its own.
    clear_image_stats(stats);
}

void Stat::report(report_lines &out) const {
    switch (stats.mode) {
    case 0:
        group_q(out, stats);
        break;
    // The figures without trend take the place of group_b and group_c, so this mode shows no
    // entropy, threshold or plane lines.
    case 2:
        group_a(out, stats);
        group_w(out, stats);
        break;
    case 1:
        group_a(out, stats);
        group_b(out, stats);
        group_c(out, stats);
        break;
    // Any other mode gets the report of mode 1 without group_c, so an unknown value still fills
    // the list. The report then ends on the separator that closes group_b.
    default:
        group_a(out, stats);
        group_b(out, stats);
        break;
    }
}
