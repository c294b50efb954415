#pragma once

// The chart of a function along a line on the surface: one modeless window for
// the program, owned by the view. The window is made by Show and destroyed by
// Hide; the chart model and the lists survive it and work unshown.
#include "orvex/chart_model.h"

#include "api/combo_box_name.h"
#include "ui/dc.h"
#include "ui/dialog.h"

#include <string>
#include <vector>

class dlgFieldChart : public ui::dialog, public chart_model {
  public:
    static constexpr int IDD = 196;
    static constexpr int IDC_FUNCTIONS = 1327;
    static constexpr int IDC_AXES = 1328;
    static constexpr int IDC_OPTIONS = 1299;
    // The system close command: the owner hides the chart.
    static constexpr int SC_CLOSE = 0xF060;

    dlgFieldChart();
    ~dlgFieldChart() override;

    // Makes the window with the owner when it does not exist and shows it; false
    // when it could not be made.
    bool Show(ui::window *owner);
    // When shown: forgets the pixels and the shown-flags, remembers the place,
    // hides and destroys the window.
    void Hide();
    bool IsShown() const { return created(); }

    bool on_init_dialog() override;
    void PlaceWindow();
    void on_paint(ui::dc &dc) override;
    void Draw(ui::dc &dc);
    void on_context_menu(ui::window *w, ui::point pt) override;
    // The close box arrives here as SC_CLOSE.
    void on_close() override;
    void OnSysCommand(int command);
    void FillFunctionList();
    void FillAxisList(int axis_index);

    ComboBoxName functionList;
    ComboBoxName axisList;
    ui::window *owner = nullptr;
    // The chart's 3-D options; button 1299 runs it when set.
    ui::dialog *optionsDialog = nullptr;
    ui::point position{0, 0};
    int clientWidth = 300;
    int chartHeight = 290;
    int tickLength = 5;
    ui::font font{ui::log_font{"Arial", 12, 400, false}};

    static constexpr ui::rect chart_area{0, 30, 300, 290};
    static constexpr ui::rect caption_strip{50, 30, 300, 50};
    static constexpr ui::rect abscissa_strip{0, 270, 300, 290};
    static constexpr ui::rect ordinate_strip{0, 30, 50, 270};
    static constexpr ui::rect right_strip{295, 30, 300, 290};

  protected:
    void fill_lists(int axis_index) override;
    void repaint() override;

  private:
    void DrawAxes(ui::dc &dc);
};

dlgFieldChart &field_chart();
