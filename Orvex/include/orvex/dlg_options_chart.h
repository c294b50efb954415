#pragma once

// "Chart 3D_Options": how the view draws the chart's cut and its graph. The
// dialog keeps its choices for the run and writes them into its owner, the
// view, as they change; the sizes and slider ends are kept in the settings.
#include "api/combo_box_name.h"
#include "ui/dialog.h"

class OrvexView;

class dlgOptionsChart : public ui::dialog {
  public:
    static constexpr int IDD = 227;
    static constexpr int IDC_CUT_LINE = 1300;
    static constexpr int IDC_OUTLINE = 1301;
    static constexpr int IDC_VECTORS = 1302;
    static constexpr int IDC_TRIANGLE_GRAPH = 1303;
    static constexpr int IDC_RECTANGULAR_GRAPH = 1305;
    static constexpr int IDC_ONLY_VISIBLE = 1310;
    static constexpr int IDC_NORMAL_SCALE = 1312;
    static constexpr int IDC_ARROWS = 1314;
    static constexpr int IDC_ARROW_SIZE = 1315;
    static constexpr int IDC_ARROWS_LABEL = 1316;
    static constexpr int IDC_SIZE_SLIDER = 1318;
    static constexpr int IDC_ARROW_SLIDER = 1319;
    static constexpr int IDC_SCALE_SLIDER_END = 1320;
    static constexpr int IDC_ARROW_SLIDER_END = 1323;
    static constexpr int IDC_APPLY = 1324;
    static constexpr int IDC_FUNCTION = 1328;
    static constexpr int IDC_PALETTE_OPTIONS = 1329;

    dlgOptionsChart();

    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    void on_ok() override;

    // The arrow controls follow "Vectors", the combo the section; then the
    // controls show the members.
    void UpdateControls();
    // The flags and sizes into the view (repainted unless told otherwise).
    void ApplyToView(bool repaint = true);
    void OnPaletteOptions();

    OrvexView *view = nullptr;
    int cut_line = 1;
    int outline = 0;
    int vectors = 0;
    int arrows = 1;
    int rectangular_graph = 0;
    int triangle_graph = 0;
    int only_visible = 1;
    double normal_scale = 0.5;
    double arrow_size = 3.0; // 0 to 50
    int scale_slider_end = 100;
    int arrow_slider_end = 10;
    int size_slider_start = 0;
    double size_slider_factor = 1;
    int arrow_slider_start = 0;
    double arrow_slider_factor = 1;
    ComboBoxName function_list;

  private:
    // One size with its slider: the member, its slider's start and factor.
    struct size_slider {
        int slider, edit;
        double dlgOptionsChart::*value;
        int dlgOptionsChart::*start;
        double dlgOptionsChart::*factor;
        int dlgOptionsChart::*end;
    };
    static const size_slider sliders_[2];
    void left_size_edit(const size_slider &s);
    void slider_painted(const size_slider &s);
    void left_slider_end(const size_slider &s);
    void set_slider(const size_slider &s);
    bool section_present() const;
};

// The program's one options dialog of the chart, the view its owner.
dlgOptionsChart &chart_options();
