#pragma once

// The field viewer's resources made in code: menu 128 with its accelerators,
// the string table, the three tool bars, the status panes, the icon and the
// cursor pictures.
#include "ui/menu.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
struct icon_picture;
} // namespace ui

namespace orvex {

constexpr int IDR_MAINFRAME = 128; // menu, accelerators, icon and template
constexpr int IDD_ABOUTBOX = 160;

// Cursors of the view.
constexpr int IDC_LINE = 140; // line, free-form and chart
constexpr int IDC_ROTATE = 141;
constexpr int IDC_ROTATE_X = 142;
constexpr int IDC_ROTATE_Y = 143;
constexpr int IDC_ROTATE_Z = 144;
constexpr int IDC_SHIFT_XY = 145;
constexpr int IDC_SHIFT_Z = 146;
constexpr int IDC_SCROLL = 147;
constexpr int IDC_ZOOM = 148;
constexpr int IDC_ZOOM_RECT = 149; // and the rectangle selection
constexpr int IDC_NORMAL = 150;
constexpr int IDC_BUTTONS = 195; // over the buttons of the viewing pages
constexpr int IDC_SPECTRUM = 226;

// Commands of the menus and bars.
constexpr int ID_FILE_APPEND = 32782;
constexpr int ID_FILE_REFRESH = 33081;
constexpr int ID_IMAGE_EXPORT = 33054;
constexpr int ID_EDIT_SELECT = 33007;
constexpr int ID_EDIT_UNSELECT_ALL = 33008;
constexpr int ID_EDIT_INVERT_SELECTION = 33009;
constexpr int ID_EDIT_POINT = 33010;
constexpr int ID_EDIT_FILTER = 33011;
constexpr int ID_EDIT_QUICK_FILTER = 33090;
constexpr int ID_VIEW_SPECTRUM_BAR = 33058;
constexpr int ID_VIEW_AXES_TRIPOD = 33061;
constexpr int ID_VIEW_SHOW_BLOCKS = 33063;
constexpr int ID_VIEW_PERSPECTIVE = 32800;
constexpr int ID_VIEW_ORTHOGRAPHIC = 32801;
constexpr int ID_VIEW_TOP = 32813;
constexpr int ID_VIEW_BOTTOM = 32814;
constexpr int ID_VIEW_FRONT = 32815;
constexpr int ID_VIEW_BACK = 32816;
constexpr int ID_VIEW_RIGHT = 32817;
constexpr int ID_VIEW_LEFT = 32818;
constexpr int ID_VIEW_ISO = 32819;
constexpr int ID_VIEW_ROTATE = 32802;
constexpr int ID_VIEW_ROTATE_X = 32803;
constexpr int ID_VIEW_ROTATE_Y = 32804;
constexpr int ID_VIEW_ROTATE_Z = 32805;
constexpr int ID_VIEW_SHIFT_XY = 32806;
constexpr int ID_VIEW_SHIFT_Z = 32807;
constexpr int ID_VIEW_SCROLL = 32808;
constexpr int ID_VIEW_ZOOM = 32809;
constexpr int ID_VIEW_ZOOM_RECT = 32810;
constexpr int ID_VIEW_ZOOM_FIT = 32811;
constexpr int ID_VIEW_MANUAL = 33036;
constexpr int ID_VIEW_MANUAL_VIEW = 32820;
constexpr int ID_VIEW_PREVIOUS = 32821;
constexpr int ID_OPTIONS_FIELD_VARIABLE = 33015;
constexpr int ID_OPTIONS_FASHION = 33057;
constexpr int ID_OPTIONS_VECTORS = 33043;
constexpr int ID_OPTIONS_APPEARANCE = 33016;
constexpr int ID_OPTIONS_DECORATIONS = 33017;
constexpr int ID_TOOLS_CHART = 33039;
constexpr int ID_TOOLS_ADD_CHART = 33080;
constexpr int ID_TOOLS_CLEAR_CHART = 33066;
constexpr int ID_CHART_CLEAR = 33069; // the chart window's menu

// The document template's seven parts.
extern const char *const template_string;

// Menu 128 before the plug-in operations are added.
std::unique_ptr<ui::menu> load_main_menu();
// Accelerator table 128.
ui::accel_table main_accelerators();

// A tool bar: its title and buttons (0: a gap).
struct bar_resource {
    const char *title;
    std::vector<int> buttons;
};
// "Standard", "Viewing" and "Optinos", in their order in the bar row.
const std::vector<bar_resource> &tool_bars();
const std::vector<int> &status_indicators();
// The pictures of a bar's buttons (not the gaps), in order, 16 x 16.
std::vector<ui::icon_picture> toolbar_pictures(const bar_resource &bar);
// Icon 128, 32 x 32.
ui::icon_picture program_icon();

// The pictures of the view's cursors into the framework's table.
void register_cursors();

// Puts the program's strings, icon and cursors into the framework's tables.
void load_resources();

// Menu 211, popup "Chart": the chart window's context menu, made once.
constexpr int IDR_CHART_MENU = 211;
constexpr int ID_CHART_ADD_FROM_FILE = 33078;
constexpr int ID_CHART_SAVE = 33049;
constexpr int ID_CHART_EXIT = 33050;
ui::menu &chart_menu();

} // namespace orvex
