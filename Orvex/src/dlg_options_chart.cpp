/*
 * Edits how the view draws its 3D chart and passes choices on while the dialog is still open. A
 * typical handler takes the controls into the members with update_data(true), lets UpdateControls
 * adjust and rewrite the controls, and calls ApplyToView to copy the members to view and repaint.
 * view may be null, and then ApplyToView does nothing. The two sizes each have an edit, a slider
 * and an editable slider end, tied together by sliders_. chart_options gives one shared object,
 * whose members last from one showing to the next.
 */
#include "orvex/dlg_options_chart.h"

#include "orvex/dlg_spectrum_options.h"
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"
#include "orvex/truncated_int.h"

#include "api/number_text.h"
#include "api/settings.h"
#include "daxo/messages.h"
#include "ui/data_exchange.h"
#include "ui/dialog_template.h"

namespace {

const char *const section = "ChartOptions";

const ui::dialog_template &resource() {
    static const ui::dialog_template t = [] {
        using C = dlgOptionsChart;
        using ui::check_box;
        const unsigned beside = ui::style::beside;
        const unsigned slider = ui::style::vertical | ui::style::auto_ticks;
        // As wide as the size edit's column, so that "Arrows" stands over its edit.
        ui::control_template size_label = ui::static_text(ui::IDC_STATIC, " Size");
        size_label.width = 184;
        return ui::dialog_template{
            C::IDD,
            "Chart 3D_Options",
            "MS Sans Serif",
            8,
            {check_box(C::IDC_CUT_LINE, "Cut Line"),
             check_box(C::IDC_OUTLINE, "Outline", 0, beside),
             check_box(C::IDC_VECTORS, "Vectors", 0, beside),
             check_box(C::IDC_ARROWS, "Arrows", 0, beside),
             check_box(C::IDC_TRIANGLE_GRAPH, "Triangle Graph"),
             check_box(C::IDC_RECTANGULAR_GRAPH, "Rectangular Graph", 0, beside),
             check_box(C::IDC_ONLY_VISIBLE, "Only visible", 0, beside), size_label,
             ui::static_text(C::IDC_ARROWS_LABEL, "Arrows", 0, beside),
             ui::edit(C::IDC_NORMAL_SCALE, ""), ui::edit(C::IDC_ARROW_SIZE, "", 0, beside),
             ui::slider(C::IDC_SIZE_SLIDER, "", 0, slider),
             ui::slider(C::IDC_ARROW_SLIDER, "", 0, slider | beside),
             ui::edit(C::IDC_SCALE_SLIDER_END, ""),
             ui::edit(C::IDC_ARROW_SLIDER_END, "", 0, beside),
             ui::combo_box(C::IDC_FUNCTION, "Function"),
             ui::button(C::IDC_PALETTE_OPTIONS, "Palette Options..."),
             ui::button(ui::IDOK, "Close", 0, ui::style::default_button),
             ui::button(C::IDC_APPLY, "Apply", 0, ui::style::in_button_row | ui::style::hidden)}};
    }();
    return t;
}

} // namespace

// Row 0 is the chart size, row 1 the arrow size. The member pointers let one set of methods serve
// both, and on_init_dialog and the slider end handlers pick rows by index, so the order counts.
const dlgOptionsChart::size_slider dlgOptionsChart::sliders_[2] = {
    {IDC_SIZE_SLIDER, IDC_NORMAL_SCALE, &dlgOptionsChart::normal_scale,
     &dlgOptionsChart::size_slider_start, &dlgOptionsChart::size_slider_factor,
     &dlgOptionsChart::scale_slider_end},
    {IDC_ARROW_SLIDER, IDC_ARROW_SIZE, &dlgOptionsChart::arrow_size,
     &dlgOptionsChart::arrow_slider_start, &dlgOptionsChart::arrow_slider_factor,
     &dlgOptionsChart::arrow_slider_end},
};

dlgOptionsChart::dlgOptionsChart() : dialog(resource()) {
    // Each click reads the controls first, because UpdateControls ends by writing the members back
    // and would otherwise undo the click.
    for (int id : {IDC_CUT_LINE, IDC_OUTLINE, IDC_VECTORS, IDC_ARROWS, IDC_TRIANGLE_GRAPH,
                   IDC_RECTANGULAR_GRAPH})
        on(ui::event::clicked, id, [this] {
            update_data(true);
            UpdateControls();
            ApplyToView();
        });
    // s refers to a row of the static table, not to a loop copy, so the handlers may keep the
    // reference.
    for (const size_slider &s : sliders_) {
        on(ui::event::kill_focus, s.edit, [this, &s] { left_size_edit(s); });
        on(ui::event::custom_draw, s.slider, [this, &s] { slider_painted(s); });
    }
    on(ui::event::kill_focus, IDC_SCALE_SLIDER_END, [this] { left_slider_end(sliders_[0]); });
    on(ui::event::kill_focus, IDC_ARROW_SLIDER_END, [this] { left_slider_end(sliders_[1]); });
    on(ui::event::sel_change, IDC_FUNCTION, [this] {
        const std::string name = function_list.selected_text();
        // The name goes directly to the view, since ApplyToView does not copy it.
        if (view)
            view->chart_function = name;
        UpdateControls();
        ApplyToView();
    });
    on(ui::event::clicked, IDC_APPLY, [this] {
        update_data(true);
        UpdateControls();
    });
    on(ui::event::clicked, IDC_PALETTE_OPTIONS, [this] { OnPaletteOptions(); });
}

dlgOptionsChart &chart_options() {
    static dlgOptionsChart options;
    return options;
}

void dlgOptionsChart::do_data_exchange(ui::data_exchange &dx) {
    dx.check(IDC_CUT_LINE, cut_line);
    dx.check(IDC_OUTLINE, outline);
    dx.check(IDC_VECTORS, vectors);
    dx.check(IDC_ARROWS, arrows);
    dx.check(IDC_RECTANGULAR_GRAPH, rectangular_graph);
    dx.check(IDC_TRIANGLE_GRAPH, triangle_graph);
    dx.check(IDC_ONLY_VISIBLE, only_visible);
    dx.text(IDC_NORMAL_SCALE, normal_scale);
    dx.text(IDC_SCALE_SLIDER_END, scale_slider_end);
    dx.text(IDC_ARROW_SLIDER_END, arrow_slider_end);
    // Last, so that a refused size still lets the other fields through.
    dx.text(IDC_ARROW_SIZE, arrow_size);
    // Only the arrow size is limited here; a negative normal_scale is set to 0 in left_size_edit.
    dx.min_max(arrow_size, 0.0, 50.0);
}

// True also means that view and its document are not null, which on_init_dialog relies on when it
// reads section_polylines[0].
bool dlgOptionsChart::section_present() const {
    const OrvexDoc *doc = view ? view->GetDocument() : nullptr;
    return doc && !doc->field_draw.section_polylines.empty();
}

// The position is the size times the factor as a whole number: with factor 1, a size of 0.4 sits
// at 0. slider_painted goes the other way.
void dlgOptionsChart::set_slider(const size_slider &s) {
    if (ui::control *c = item(s.slider))
        c->set_pos(truncated_int(this->*s.factor * this->*s.value));
}

bool dlgOptionsChart::on_init_dialog() {
    normal_scale = read_double_setting(section, "NormalScale", normal_scale);
    arrow_size = read_double_setting(section, "ArrowSize", arrow_size);
    scale_slider_end = read_int_setting(section, "MaxSliderScale", scale_slider_end);
    arrow_slider_end = read_int_setting(section, "MaxSliderArrow", arrow_slider_end);
    normal_scale = to_precision<double>(normal_scale, 5);
    arrow_size = to_precision<double>(arrow_size, 5);
    const int ticks[2] = {10, 1};
    for (int k = 0; k < 2; ++k) {
        const size_slider &s = sliders_[k];
        // Start and factor must be set before set_slider, which multiplies by the factor. A factor
        // of 1 makes one slider position one unit of size.
        this->*s.start = 0;
        this->*s.factor = 1;
        if (ui::control *c = item(s.slider)) {
            c->set_range(this->*s.start, this->*s.end);
            c->set_tic_freq(ticks[k]);
        }
        set_slider(s);
    }
    function_list.attach(item(IDC_FUNCTION));
    // The dialog object is reused, so names from an earlier showing must go before those of the
    // current document are added.
    function_list.clear();
    if (section_present()) {
        for (const std::string &name : view->GetDocument()->field_draw.section_polylines[0].names)
            function_list.add(name);
        function_list.fill();
        function_list.set_name(view->chart_function);
        function_list.select_current();
    }
    UpdateControls();
    return true;
}

// The arrow controls are usable only while vectors is set, the function list only while there is a
// section. The closing update_data(false) overwrites the controls with the members, so fresh input
// must be read before this call.
void dlgOptionsChart::UpdateControls() {
    for (int id : {IDC_ARROWS, IDC_ARROW_SIZE, IDC_ARROW_SLIDER_END, IDC_ARROWS_LABEL})
        enable_item(id, vectors != 0);
    enable_item(IDC_FUNCTION, section_present());
    update_data(false);
}

// Leaves chart_function and chart_palette alone, as these are set where they are chosen. on_ok
// passes false, so that closing asks for no repaint.
void dlgOptionsChart::ApplyToView(bool repaint) {
    if (!view)
        return;
    view->only_visible = only_visible != 0;
    view->cut_line = cut_line != 0;
    view->outline = outline != 0;
    view->vectors = vectors != 0;
    view->arrows = arrows != 0;
    view->triangle_graph = triangle_graph != 0;
    view->rectangular_graph = rectangular_graph != 0;
    view->graph_size = normal_scale;
    view->arrow_size = arrow_size;
    if (repaint)
        view->invalidate(true);
}

void dlgOptionsChart::left_size_edit(const size_slider &s) {
    update_data(true);
    double &v = this->*s.value;
    // With start 0 and factor 1 the bound is 0, so a typed -3 becomes 0.
    if (v < this->*s.start / this->*s.factor)
        v = 0;
    v = to_precision<double>(v, 5);
    set_slider(s);
    UpdateControls();
    ApplyToView();
}

// Sent at every repaint of the slider: a position above its start takes the
// size, so a size below one slider step survives the repaint.
void dlgOptionsChart::slider_painted(const size_slider &s) {
    update_data(true);
    if (const ui::control *c = item(s.slider)) {
        // With factor 1, position 7 gives a size of 7, while position 0 leaves a size such as 0.4
        // in place.
        const double v = c->pos() / this->*s.factor;
        if (v > 0)
            this->*s.value = v;
    }
    this->*s.value = to_precision<double>(this->*s.value, 5);
    UpdateControls();
    ApplyToView();
}

// A new end changes the slider's scale but not the size, so the slider is placed anew and the view
// is not touched.
void dlgOptionsChart::left_slider_end(const size_slider &s) {
    update_data(true);
    if (ui::control *c = item(s.slider))
        c->set_range(this->*s.start, this->*s.end);
    set_slider(s);
    update_data(false);
}

// The options dialog works on a copy of the palette. The view takes it over only after OK with
// F_min below F_max; equal or reversed limits bring a message and leave the view's palette as it
// was.
void dlgOptionsChart::OnPaletteOptions() {
    if (!view)
        return;
    const OrvexDoc *doc = view->GetDocument();
    dlgSpectrunOptions options;
    options.palette = view->chart_palette;
    options.F_min = view->chart_palette.minimum;
    options.F_max = view->chart_palette.maximum;
    if (doc) {
        options.data_minimum = doc->field_draw.function_min;
        options.data_maximum = doc->field_draw.function_max;
    }
    // Without an active function there is no data range to offer. Pressing OK with these zeros
    // unchanged ends in the message below, since 0 >= 0.
    if (!doc || doc->field_draw.active_function.empty())
        options.F_min = options.F_max = options.data_minimum = options.data_maximum = 0;
    options.palette.set_range(options.F_min, options.F_max);
    options.FunctionName = 1;
    options.Axes = 1;
    if (options.do_modal() == ui::IDOK) {
        if (options.F_min >= options.F_max) {
            qor::message(illegal_limits_text(options.F_min, options.F_max), false);
            return;
        }
        view->chart_palette = options.palette;
        view->chart_palette.set_range(options.F_min, options.F_max);
    }
    view->invalidate(true);
}

// Only the sizes and the slider ends go to the settings; the check boxes last as long as this
// object.
void dlgOptionsChart::on_ok() {
    update_data(true);
    ApplyToView(false);
    write_double_setting(section, "NormalScale", normal_scale);
    write_double_setting(section, "ArrowSize", arrow_size);
    write_int_setting(section, "MaxSliderScale", scale_slider_end);
    write_int_setting(section, "MaxSliderArrow", arrow_slider_end);
    end_dialog(ui::IDOK);
}
