// Templates, fields and handlers of the enhancement and contour dialogs.
#include "tarnis/dialogs/enhancement_dialogs.h"

#include "dialog_source.h"

namespace {

using namespace tarnis::dialog_source;

// Ids for the group boxes and the loose texts, shared by the templates below. Each template
// numbers its boxes from first_box again, so an id identifies a box just within one dialog; the
// largest template uses all seven.
constexpr int first_box = 9001;
constexpr int second_box = 9002;
constexpr int third_box = 9003;
constexpr int fourth_box = 9004;
constexpr int fifth_box = 9005;
constexpr int sixth_box = 9006;
constexpr int seventh_box = 9007;
constexpr int first_text = 9101;
constexpr int second_text = 9102;
constexpr int third_text = 9103;
constexpr int fourth_text = 9104;

// MIN and MAX are disabled edits: the user sees them but cannot type there, and fields() fills
// them through display(). The closing note has no member and gets a width of 540 to keep it on one
// line.
const ui::dialog_template &adum_template() {
    static const ui::dialog_template t = operation_template(
        386, "Adaptive UnSharp Masking",
        {ui::group_box(first_box, "UnSharp Mask Parameters"),
         ui::edit(2117, "UnSharp Filter Radius (1-49)", first_box),
         ui::edit(2121, "Sharpness Strength (0-100)", first_box),
         ui::group_box(second_box, "Gradient Channel Type"),
         ui::radio(2126, "Sobel 3x3", second_box),
         ui::radio(2127, "Prewitt 3x3", second_box),
         ui::radio(2128, "Morphological Gradient 3x3", second_box),
         ui::group_box(third_box, "Gradient Channel Transform"),
         ui::edit(2130, "Median Filter Radius (0-49)", third_box),
         ui::edit(2132, "Dilation Filter Radius (0-49)", third_box),
         ui::edit(2134, "Gauss Filter Radius (0-49)", third_box),
         ui::group_box(fourth_box, "Sharpness Conversion"),
         ui::edit(2137, "Reject, Means (0-100)(0.5)", fourth_box),
         ui::edit(2139, "Gradient Contrast (0.1-10)(1)", fourth_box),
         ui::edit(2141, "Fade Positive Sharpness (0.5)", fourth_box),
         ui::group_box(fifth_box, "Original Intensities"),
         ui::edit(2146, "MIN", fifth_box, shown_only),
         ui::edit(2147, "MAX", fifth_box, shown_only | style::beside),
         ui::group_box(sixth_box, "NB"),
         one_line(first_text,
                  "Don't Forget to CUT OFF Intensities of Resulting Image When Necessary",
                  sixth_box, 540)});
    return t;
}

// The threshold edit 2122 sits directly under the check box 2116 that switches it on and off, so
// the dependency kept by enable_controls() is visible on screen.
const ui::dialog_template &canny_template() {
    static const ui::dialog_template t = operation_template(
        385, "Canny Gradient Contour Operator",
        {ui::edit(2110, "Operator Diameter (3-99)(5)"), ui::check_box(2113, "PreFiltering"),
         ui::check_box(2114, "Differential Gradient (NoPrewitt)"),
         ui::check_box(2116, "Use Intensity Thresholding"),
         ui::edit(2122, "Reject Threshold (Means)"),
         ui::check_box(2118, "Reject Faulty Weak Edges"),
         ui::check_box(2120, "Link Contours (Binary Case)")});
    return t;
}

// The two equation radios have empty labels; their text is a separate static placed beside each
// button, because one_line() can give it a width of 400. With B = 0 both equations reduce to S * I
// / (<I> + A), so the choice matters just when the B pedestal is in use. Several boxes pair a
// check box with the controls it governs, and update_controls() keeps those pairs in step.
const ui::dialog_template &ddp_template() {
    static const ui::dialog_template t = operation_template(
        376, "Digital Dynamic Development Process",
        {ui::group_box(first_box, "Equation Type"),
         ui::radio(2010, "", first_box),
         one_line(first_text, "Original   Equation  Res = S * [ I / ( <I> + A ) ] + B", first_box,
                  400, style::beside),
         ui::radio(2011, "", first_box),
         one_line(second_text, "Modified Equation  Res = S * [ (  I + B )  / ( <I> + A ) ]",
                  first_box, 400, style::beside),
         ui::check_box(2016, "Input Signal Normalization"),
         ui::group_box(second_box, "Filtering <I> = F ( I )"),
         ui::check_box(2013, "Filtering", second_box),
         ui::edit(2014, "Filter Diameter (3-99)", second_box),
         ui::group_box(third_box, "NonLinear Contrast Control"),
         ui::check_box(2018, "Contrasting", third_box),
         ui::edit(2019, "Contrast (0.1-10.0)", third_box),
         ui::group_box(fourth_box, "Process Parameters"),
         ui::edit(2022, "A Pedestal ( >= 0.0 )", fourth_box),
         ui::edit(2024, "B Pedestal ( >= 0.0 )", fourth_box),
         ui::edit(2026, "Scale Factor (0.1-10.0)", fourth_box),
         ui::edit(2028, "Attenuate by (0.0-0.5)", fourth_box),
         ui::group_box(fifth_box, "Fix Process"),
         ui::check_box(2031, "Fix Process", fifth_box),
         ui::radio(2032, "by A", fifth_box),
         ui::radio(2033, "by S", fifth_box, style::beside),
         ui::group_box(sixth_box, "Output Signal Normalization"),
         ui::check_box(2035, "Normalize", sixth_box),
         ui::radio(2036, "by MinMax", sixth_box),
         ui::radio(2037, "by Max Only", sixth_box, style::beside),
         ui::group_box(seventh_box, "Tips"),
         one_line(third_text,
                  "When using Original Equation the case of pedestal          B = 0.0 is "
                  "equivalent to local Flat Field Correction",
                  seventh_box, 760),
         one_line(fourth_text, "No Filtering means Hyperbolic conversion of Gamma Curve",
                  seventh_box, 420)});
    return t;
}

// The order of the four radios matters: fields() lists the same ids in the same order, and
// enable_controls() relies on the gamma curve being the fourth.
const ui::dialog_template &locon_template() {
    static const ui::dialog_template t =
        operation_template(380, "Local Contrast Adaptive enhancement",
                           {ui::group_box(first_box, "Adaptation Parameters"),
                            ui::edit(2076, "Filter Diameter (5 - 99)", first_box),
                            ui::edit(2078, "Local Threshold (>0.0)", first_box),
                            ui::group_box(second_box, "Contrast Transformation Function"),
                            ui::radio(2084, "Sigmoidal (Forward)", second_box),
                            ui::radio(2085, "Trigonometric", second_box),
                            ui::radio(2087, "Inverse Trigonometric", second_box),
                            ui::radio(2089, "NonLinear Contrast of Gamma Value", second_box),
                            ui::edit(2080, "Gamma (0.1-10.0)", second_box)});
    return t;
}

// The two diameters share a row, while the reject level and the contour value stand outside the
// box, with no group given.
const ui::dialog_template &retinae_template() {
    static const ui::dialog_template t = operation_template(
        366, "Retinae Gradient Contour",
        {ui::group_box(first_box, "Circle Diameters ODD, Dbig > Dsmall (3-99)"),
         ui::edit(1874, "D Big", first_box), ui::edit(1876, "D Small", first_box, style::beside),
         ui::edit(1880, "Reject 0.01-100. (Rec. 0.7-1.0)"),
         ui::edit(1884, "User Defined Contour Value")});
    return t;
}

// The three length radios share one row, and their order here has no bearing on the stored values,
// since fields() gives each button its code explicitly.
const ui::dialog_template &van_gogh_template() {
    static const ui::dialog_template t = operation_template(
        369, "Van Gogh (Stroke Gradient Contour) Filter",
        {ui::group_box(first_box, "Stroke Length, Width (Length >> Width), Angle"),
         ui::edit(1895, "Stroke MAX Length (5-91)", first_box),
         ui::edit(1897, "Stroke MAX Thickness (1-31)", first_box),
         ui::edit(1899, "Angle Locator Diameter (3-99)", first_box),
         ui::group_box(second_box, "Stroke Type"), ui::radio(1902, "Curved", second_box),
         ui::radio(1903, "Straight", second_box, style::beside),
         ui::group_box(third_box, "Stroke Length"), ui::radio(1905, "Adaptive", third_box),
         ui::radio(1906, "Fixed", third_box, style::beside),
         ui::radio(1907, "Inverted (Special Case)", third_box, style::beside),
         ui::group_box(fourth_box, "Alpha-Trimmed Filter"),
         ui::check_box(1909, "Alpha-Trim ON/OFF", fourth_box),
         ui::edit(1910, "Ratio (0-1)", fourth_box)});
    return t;
}

} // namespace

CADUM::CADUM(ui::window *parent) : operation_dialog(adum_template(), "ADUM", parent) {}

// The display pair comes last, as the exchange takes it.
std::vector<tarnis::field> CADUM::fields() {
    // The id run includes both ends, so the gradient types are 2126, 2127 and 2128 in template
    // order; inserting a button with another id would break the run. The three radii of the
    // transform may be 0, unlike the mask radius, which starts at 1.
    return {edit("m_nl2", m_nl2, 2117, 1, 49),
            edit("m_scale", m_scale, 2121, 0, 100),
            radio("m_gtype", m_gtype, id_run(2126, 2128)),
            edit("m_ml2", m_ml2, 2130, 0, 49),
            edit("m_dl2", m_dl2, 2132, 0, 49),
            edit("m_gl2", m_gl2, 2134, 0, 49),
            edit("m_reject", m_reject, 2137, 0, 100),
            edit("m_cont", m_cont, 2139, 0.1, 10),
            edit("m_fadepos", m_fadepos, 2141, 0, 100),
            display(m_min, 2146),
            display(m_max, 2147)};
}

CCanny::CCanny(ui::window *parent) : operation_dialog(canny_template(), "Canny", parent) {
    // The switch alone changes; the other controls are not taken in.
    on(ui::event::clicked, 2116, [this] {
        // The member is flipped here instead of being read from the box, so it stays in step with
        // the box because each click changes both once. From 0 a click gives 1 and opens the
        // threshold edit; the next click gives 0 and closes it.
        m_nituse = m_nituse ? 0 : 1;
        enable_controls();
    });
}

std::vector<tarnis::field> CCanny::fields() {
    return {edit("m_nl", m_nl, 2110, 3, 99),
            check("m_filt", m_filt, 2113),
            check("m_nograd", m_nograd, 2114),
            check("m_nituse", m_nituse, 2116),
            edit("m_reject", m_reject, 2122, 0, 100),
            check("m_weak", m_weak, 2118),
            check("m_link", m_link, 2120)};
}

// Both edits go first, then the check boxes in screen order. fields() keeps the threshold next to
// its switch instead, so the two lists differ on purpose of use and must both name a new control.
std::vector<int> CCanny::exchange_order() {
    return {2110, 2122, 2113, 2114, 2116, 2118, 2120};
}

// The reject threshold has a meaning just while intensity thresholding is on, so its edit follows
// m_nituse. The click handler calls this right after flipping the flag.
void CCanny::enable_controls() {
    enable_item(2122, m_nituse != 0);
}

CDDP::CDDP(ui::window *parent) : operation_dialog(ddp_template(), "DDP", parent) {
    // These four boxes each govern other controls, so they share one handler that refreshes all
    // the dependent ones. The input normalization box 2016 governs nothing and is not in the list.
    for (int id : {2013, 2018, 2031, 2035})
        on(ui::event::clicked, id, [this] { update_controls(); });
    // The qualified name calls the base class's on_ok directly, without virtual dispatch, so an
    // override in a derived class would not run from this handler.
    on(ui::event::clicked, ui::IDOK, [this] { operation_dialog::on_ok(); });
}

// The pedestals use 1e30 as an upper limit, which in practice leaves just the lower bound of 0.
// The contrast and the scale start at 0.1, so neither can be zero, and the attenuation stops at
// 0.5. Each pair of radios yields one integer member.
std::vector<tarnis::field> CDDP::fields() {
    return {check("m_inorm", m_inorm, 2016),         check("m_ifilter", m_ifilter, 2013),
            check("m_contrast", m_contrast, 2018),   check("m_fix", m_fix, 2031),
            check("m_onorm", m_onorm, 2035),         edit("m_nl", m_nl, 2014, 3, 99),
            edit("m_c", m_c, 2019, 0.1, 10),         edit("m_a", m_a, 2022, 0, 1e30),
            edit("m_b", m_b, 2024, 0, 1e30),         edit("m_s", m_s, 2026, 0.1, 10),
            edit("m_d", m_d, 2028, 0, 0.5),          radio("imodeq", imodeq, {2010, 2011}, 0),
            radio("ifixmax", ifixmax, {2032, 2033}), radio("opol", opol, {2036, 2037})};
}

// The controls are read in before anything is enabled, because the tests below use the members and
// would otherwise see the state before the click. With Fix Process newly checked, m_fix becomes 1
// and both radios 2032 and 2033 open; unchecking closes them but does not assign ifixmax here.
void CDDP::update_controls() {
    check_radio_groups();
    update_data(true);
    enable_item(2014, m_ifilter != 0);
    enable_item(2019, m_contrast != 0);
    for (int id : {2032, 2033})
        enable_item(id, m_fix != 0);
    for (int id : {2036, 2037})
        enable_item(id, m_onorm != 0);
}

CLoCon::CLoCon(ui::window *parent) : operation_dialog(locon_template(), "LoCon", parent) {}

// The local threshold is bounded below by 0 and above by 1e30, which is no limit in practice. The
// radio ids are spelled out because they are not consecutive: 2086 and 2088 are missing.
std::vector<tarnis::field> CLoCon::fields() {
    return {edit("m_nl", m_nl, 2076, 5, 99), edit("m_th", m_th, 2078, 0, 1e30),
            radio("m_funct", m_funct, {2084, 2085, 2087, 2089}),
            edit("m_gamma", m_gamma, 2080, 0.1, 10)};
}

// Gamma is exchanged first although it is last both on screen and in fields(). The radios are not
// part of the order.
std::vector<int> CLoCon::exchange_order() {
    return {2080, 2076, 2078};
}

void CLoCon::enable_controls() {
    // Codes count from 1 in the order of the radio list, so 4 is the button 2089, the gamma curve.
    // Reordering that list or inserting a button before it would need this number changed too.
    enable_item(2080, m_funct == 4);
}

CRetinae::CRetinae(ui::window *parent) : operation_dialog(retinae_template(), "Retinae", parent) {}

// The lower limits differ by one odd step, 5 for the big circle and 3 for the small one, so that
// the smallest big circle still exceeds the smallest small one. The contour value is passed
// without limits.
std::vector<tarnis::field> CRetinae::fields() {
    return {edit("m_db", m_db, 1874, 5, 99), edit("m_ds", m_ds, 1876, 3, 99),
            edit("m_rej", m_rej, 1880, 0.01, 100), edit("m_val", m_val, 1884)};
}

CVanGogh::CVanGogh(ui::window *parent) : operation_dialog(van_gogh_template(), "VanGogh", parent) {}

// The length kind needs explicit codes because they do not simply count upward: Adaptive is 0,
// Fixed is 1 and Inverted is -1. A click on 1907 therefore stands for ifr = -1, and code that
// tests ifr must allow for a negative value.
std::vector<tarnis::field> CVanGogh::fields() {
    return {check("m_iat", m_iat, 1909),
            edit("m_ithick", m_ithick, 1897, 1, 31),
            edit("m_maxlen", m_maxlen, 1895, 5, 91),
            edit("m_ng", m_ng, 1899, 3, 99),
            edit("m_ratio", m_ratio, 1910, 0, 1),
            radio("liner", liner, {1902, 1903}, 0),
            radio_codes("ifr", ifr, {{1905, 0}, {1906, 1}, {1907, -1}})};
}

// Which radio was clicked is ignored, since all groups are handled together. The keeps_group
// policy is passed explicitly here, unlike the plain call in CDDP::update_controls().
void CVanGogh::radio_clicked(const int &) {
    check_radio_groups(unmatched_code::keeps_group);
}
