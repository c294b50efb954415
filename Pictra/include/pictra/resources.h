#pragma once

// The program's resources made in code: menu 100, the string table, the tool
// bar, the status bar indicators and the pictures.
#include <memory>
#include <vector>

namespace ui {
class menu;
struct icon_picture;
} // namespace ui

namespace pictra {

constexpr int IDR_MAINFRAME = 100; // menu, tool bar, icon and template
constexpr int IDR_VIEW_MENU = 101;  // the view's context menu
constexpr int IDD_ABOUTBOX = 200;
constexpr int IDD_FASHION = 204;
constexpr int IDD_NEW_BITMAP = 206;
constexpr int IDD_VIEW_IMAGE = 207;
constexpr int IDD_PYTHON = 208;
constexpr int IDC_IMAGES = 1070;

// Cursors of the view's tools.
constexpr int IDC_LINE = 133;      // chart line and ROI polygon
constexpr int IDC_BOX = 134;       // zoom-in box and ROI box
constexpr int IDC_PAN = 136;       // Shift drag
constexpr int IDC_ZOOM_DRAG = 137; // Ctrl drag
constexpr int IDC_POLYGON_CLOSE = 1005;
constexpr int IDC_MARK_FIRST = 1015; // 1015 .. 1020: the cap areas 1x1 .. 24x24

constexpr int ID_ZOOM_IN = 32001;
constexpr int ID_ZOOM_PREVIOUS = 32002;
constexpr int ID_ZOOM_OUT = 32003;
constexpr int ID_SET_IMAGE = 32004;
constexpr int ID_ROI_OPEN = 32011;
constexpr int ID_ROI_SAVE_AS = 32012;
constexpr int ID_ROI_BOXES = 32013;
constexpr int ID_ROI_POLYGON = 32014;
constexpr int ID_ROI_ALL = 32015;
constexpr int ID_ROI_INVERT = 32016;
constexpr int ID_MARK = 32021;
constexpr int ID_MARKERS_OPEN = 32022;
constexpr int ID_MARKERS_CLOSE = 32023;
constexpr int ID_MARKERS_SAVE_AS = 32024;
constexpr int ID_MARKERS_HIDE = 32025;
constexpr int ID_CHART = 32031;
constexpr int ID_CHART_SAVE_AS = 32051;
constexpr int ID_CHART_EXIT = 32052;
constexpr int ID_FASHION = 32041;
constexpr int ID_DECORATIONS = 32042;
constexpr int ID_FONTS = 32043;
constexpr int ID_PYTHON = 32053;
constexpr int ID_EXPORT = 32063;
constexpr int ID_LOG = 32066;

// The document template's string: title, document name, file type, extension
// and the shell's type.
extern const char* const template_string;

// Menu 100 before the plug-in operations are added.
std::unique_ptr<ui::menu> load_main_menu();
// Menu 101: popup 0 for the image, popup 1 while the chart tool runs.
std::unique_ptr<ui::menu> load_view_menu();
// Tool bar 100 (0: a gap) and the status bar's panes.
const std::vector<int>& toolbar_buttons();
const std::vector<int>& status_indicators();
// The pictures of the tool bar's buttons, in button order, 16 x 16.
std::vector<ui::icon_picture> toolbar_pictures();
// Icon 100, 32 x 32.
ui::icon_picture program_icon();

// The pictures of the view's cursors into the framework's table.
void register_cursors();

// Puts the program's strings, icon and cursors into the framework's tables.
void load_resources();

} // namespace pictra
