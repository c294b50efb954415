/*
 * Builds the program's menus, key table, toolbar layouts, status panes and command texts in code,
 * tied together by shared command numbers. load_main_menu and main_accelerators make a new object
 * at each call and give it to the caller, while tool_bars, status_indicators and chart_menu return
 * references to function statics made at the first call. load_resources is the part that pushes
 * data into the ui layer, so it has to run before a text or the icon is looked up by number. A new
 * command usually needs an entry in several of these tables, since nothing but the number links
 * them.
 */
#include "orvex/resources.h"

#include "ui/command.h"
#include "ui/dc.h"

namespace orvex {

// Seven fields parted by newlines and read by position: the fourth is the file filter's text, the
// fifth the extension. An unused field would have to stay as an empty one, or the later fields
// move up. The compiler joins the two literals, so the newline that ends the first is the break
// before the sixth field.
const char *const template_string = "Orvex\nUntitled\nOrvex\nExtended Data Files (*.xyz)\n.xyz\n"
                                    "Orvex.Document\nOrvex Document";

// Every submenu is filled through its own unique_ptr and then moved into its parent, so its items
// must be added before the move; the local pointer is not to be used after it. The caller owns the
// returned bar and, through it, the whole tree.
std::unique_ptr<ui::menu> load_main_menu() {
    auto file = std::make_unique<ui::menu>();
    // The text after the tab merely shows the key. The key itself works through main_accelerators,
    // so a changed shortcut must be changed in both places. Ctrl+A belongs to Append here, which
    // is why Select All in the edit menu shows no key.
    file->add("&Open...\tCtrl+O", ui::ID_FILE_OPEN)
        .add("Appen&d...\tCtrl+A", ID_FILE_APPEND)
        .add("Refresh", ID_FILE_REFRESH)
        .add("&Close", ui::ID_FILE_CLOSE)
        .add("&Save\tCtrl+S", ui::ID_FILE_SAVE)
        .add("Save &As...", ui::ID_FILE_SAVE_AS)
        .add("Image &Export...", ID_IMAGE_EXPORT)
        .separator()
        .add("Print...", ui::ID_FILE_PRINT)
        .add("Print Preview", ui::ID_FILE_PRINT_PREVIEW)
        .add("Print Setup...", ui::ID_FILE_PRINT_SETUP)
        .separator()
        .add("Recent File", ui::ID_FILE_MRU_FILE1)
        .separator()
        .add("E&xit", ui::ID_APP_EXIT);
    auto edit = std::make_unique<ui::menu>();
    edit->add("&Undo\tCtrl+Z", ui::ID_EDIT_UNDO)
        .separator()
        .add("Cu&t\tCtrl+X", ui::ID_EDIT_CUT)
        .add("&Copy\tCtrl+C", ui::ID_EDIT_COPY)
        .add("&Paste\tCtrl+V", ui::ID_EDIT_PASTE)
        .separator()
        .add("&Select...", ID_EDIT_SELECT)
        .add("Select All", ui::ID_EDIT_SELECT_ALL)
        .add("Unselect All", ID_EDIT_UNSELECT_ALL)
        .add("Invert Selection", ID_EDIT_INVERT_SELECTION)
        .separator()
        .add("Point...", ID_EDIT_POINT)
        .add("Filter...", ID_EDIT_FILTER)
        .add("Quick Filter...", ID_EDIT_QUICK_FILTER);
    // Built ahead of the view menu because the chain that fills the view menu takes it over as the
    // "Projection" popup.
    auto projection = std::make_unique<ui::menu>();
    projection->add("&Perspective Projection", ID_VIEW_PERSPECTIVE)
        .add("&Orthographic Projection", ID_VIEW_ORTHOGRAPHIC)
        .separator()
        .add("&Front (XY)", ID_VIEW_FRONT)
        .add("Bac&k (-XY)", ID_VIEW_BACK)
        .add("&Top (XZ)", ID_VIEW_TOP)
        .add("&Bottom (-XZ)", ID_VIEW_BOTTOM)
        .add("&Left (YZ)", ID_VIEW_LEFT)
        .add("Ri&ght (-YZ)", ID_VIEW_RIGHT)
        .separator()
        .add("&Iso", ID_VIEW_ISO);
    auto view = std::make_unique<ui::menu>();
    view->add("&Toolbar", ui::ID_VIEW_TOOLBAR)
        .add("&Status Bar", ui::ID_VIEW_STATUS_BAR)
        .add("Spectrum Bar", ID_VIEW_SPECTRUM_BAR)
        .add("Axes Tripod ", ID_VIEW_AXES_TRIPOD)
        .add("Show Blocks", ID_VIEW_SHOW_BLOCKS)
        .separator()
        .popup("Projection", std::move(projection))
        .separator()
        .add("&Rotate", ID_VIEW_ROTATE)
        .add("Rotate about &X axis", ID_VIEW_ROTATE_X)
        .add("Rotate about &Y axis", ID_VIEW_ROTATE_Y)
        .add("Rotate about &Z axis", ID_VIEW_ROTATE_Z)
        .separator()
        .add("Shift XY", ID_VIEW_SHIFT_XY)
        .add("Shift Z", ID_VIEW_SHIFT_Z)
        .separator()
        .add("&Scroll", ID_VIEW_SCROLL)
        .add("Z&oom", ID_VIEW_ZOOM)
        .add("Zoo&m Rectangle", ID_VIEW_ZOOM_RECT)
        .add("Zoom &Fit", ID_VIEW_ZOOM_FIT)
        .separator()
        .add("Manual...", ID_VIEW_MANUAL)
        .separator()
        .add("Pr&evious", ID_VIEW_PREVIOUS);
    auto options = std::make_unique<ui::menu>();
    options->add("&Field Variable ...", ID_OPTIONS_FIELD_VARIABLE)
        .add("Fashion...", ID_OPTIONS_FASHION)
        .add("Vectors...", ID_OPTIONS_VECTORS)
        .add("&Appearance...", ID_OPTIONS_APPEARANCE)
        .add("&Decorations...", ID_OPTIONS_DECORATIONS);
    auto tools = std::make_unique<ui::menu>();
    tools->add("&Chart", ID_TOOLS_CHART)
        .add("#Add Chart ...", ID_TOOLS_ADD_CHART)
        .add("Clear Chart", ID_TOOLS_CLEAR_CHART);
    auto help = std::make_unique<ui::menu>();
    help->add("&Help Topics", ui::ID_HELP_FINDER)
        .separator()
        .add("&About Orvex...", ui::ID_APP_ABOUT);

    // The popups are added in the order in which they stand on the bar.
    auto bar = std::make_unique<ui::menu>();
    bar->popup("&File", std::move(file))
        .popup("&Edit", std::move(edit))
        .popup("&View", std::move(view))
        .popup("&Options", std::move(options))
        .popup("Tools", std::move(tools))
        .popup("&Help", std::move(help));
    return bar;
}

ui::accel_table main_accelerators() {
    using ui::FALT, ui::FCONTROL, ui::FSHIFT;
    // Letters are given as capitals because a letter's virtual key code equals its capital's
    // character code. A modifier of 0 means the bare key, so F1 and Shift+F1 are separate entries
    // with separate commands. Undo, cut, copy and paste each have two keys, and both rows must
    // carry the same command number, for example Ctrl+X and Shift+Delete for cut.
    return ui::accel_table{
        {FCONTROL, 'O', ui::ID_FILE_OPEN},
        {FCONTROL, 'A', ID_FILE_APPEND},
        {FCONTROL, 'N', ui::ID_FILE_NEW},
        {FCONTROL, 'S', ui::ID_FILE_SAVE},
        {FCONTROL, 'P', ui::ID_FILE_PRINT},
        {FCONTROL, 'Z', ui::ID_EDIT_UNDO},
        {FALT, ui::VK_BACK, ui::ID_EDIT_UNDO},
        {FCONTROL, 'X', ui::ID_EDIT_CUT},
        {FSHIFT, ui::VK_DELETE, ui::ID_EDIT_CUT},
        {FCONTROL, 'C', ui::ID_EDIT_COPY},
        {FCONTROL, ui::VK_INSERT, ui::ID_EDIT_COPY},
        {FCONTROL, 'V', ui::ID_EDIT_PASTE},
        {FSHIFT, ui::VK_INSERT, ui::ID_EDIT_PASTE},
        {0, ui::VK_F1, ui::ID_HELP},
        {FSHIFT, ui::VK_F1, ui::ID_CONTEXT_HELP},
        {0, ui::VK_F6, ui::ID_NEXT_PANE},
        {FSHIFT, ui::VK_F6, ui::ID_PREV_PANE},
    };
}

const std::vector<bar_resource> &tool_bars() {
    // Each entry is a bar's name and its buttons in order. A 0 is no command but a break between
    // groups: "Standard" has twelve entries, three of them 0, which leaves nine buttons in groups
    // of 2, 5, 1 and 1. The vector is static, so the returned reference stays valid after the
    // call.
    static const std::vector<bar_resource> bars = {
        {"Standard",
         {ui::ID_FILE_OPEN, ui::ID_FILE_SAVE, 0, ID_FILE_REFRESH, ui::ID_EDIT_CUT, ui::ID_EDIT_COPY,
          ui::ID_EDIT_PASTE, ID_EDIT_SELECT, 0, ui::ID_FILE_PRINT, 0, ui::ID_APP_ABOUT}},
        {"Viewing",
         {ID_VIEW_ROTATE, ID_VIEW_ROTATE_X, ID_VIEW_ROTATE_Y, ID_VIEW_ROTATE_Z, ID_VIEW_SHIFT_XY,
          ID_VIEW_SHIFT_Z, 0, ID_VIEW_SCROLL, ID_VIEW_ZOOM, ID_VIEW_ZOOM_RECT, ID_VIEW_ZOOM_FIT, 0,
          ID_VIEW_PREVIOUS, ID_OPTIONS_APPEARANCE}},
        {"Optinos", {ID_OPTIONS_FIELD_VARIABLE, ID_TOOLS_CHART, ID_OPTIONS_VECTORS}},
    };
    return bars;
}

const std::vector<int> &status_indicators() {
    // The separator comes first and stands for the message area, as in MFC's indicator arrays; the
    // panes for the three lock keys follow it.
    static const std::vector<int> panes = {ui::ID_SEPARATOR, ui::ID_INDICATOR_CAPS,
                                           ui::ID_INDICATOR_NUM, ui::ID_INDICATOR_SCRL};
    return panes;
}

// Gives each number its text. In the command texts the part before the newline is the long hint
// and the part after it the short name, as in "Save the field" and "Save". The recent file entry
// has a hint alone, and the main frame's text follows the seven-field layout of template_string
// instead.
void load_resources() {
    struct entry {
        int id;
        const char *text;
    };
    // The table can hold bare pointers because string literals live as long as the program.
    static const entry strings[] = {
        {IDR_MAINFRAME, template_string},
        {ui::AFX_IDS_APP_TITLE, "Orvex"},
        {ui::ID_FILE_OPEN, "Open field files\nOpen"},
        {ID_FILE_APPEND, "Append field files to the field\nAppend"},
        {ID_FILE_REFRESH, "Read the last files again\nRefresh"},
        {ui::ID_FILE_CLOSE, "Close the field\nClose"},
        {ui::ID_FILE_SAVE, "Save the field\nSave"},
        {ui::ID_FILE_SAVE_AS, "Save the field with a new name\nSave As"},
        {ID_IMAGE_EXPORT, "Export the view as a bitmap\nImage Export"},
        {ui::ID_FILE_PRINT, "Print the view\nPrint"},
        {ui::ID_FILE_MRU_FILE1, "Open this field"},
        {ui::ID_APP_EXIT, "Quit the application; prompts to save the field\nExit"},
        {ui::ID_APP_ABOUT, "Program information and version\nAbout"},
        {ui::ID_EDIT_UNDO, "Undo the last change of the field\nUndo"},
        {ui::ID_EDIT_CUT, "Cut the selected blocks\nCut"},
        {ui::ID_EDIT_COPY, "Copy the selected blocks\nCopy"},
        {ui::ID_EDIT_PASTE, "Insert the copied blocks\nPaste"},
        {ID_EDIT_SELECT, "Select nodes or blocks\nSelect"},
        {ID_VIEW_ROTATE, "Rotate the model\nRotate"},
        {ID_VIEW_ROTATE_X, "Rotate the model about the X axis\nRotate X"},
        {ID_VIEW_ROTATE_Y, "Rotate the model about the Y axis\nRotate Y"},
        {ID_VIEW_ROTATE_Z, "Rotate the model about the Z axis\nRotate Z"},
        {ID_VIEW_SHIFT_XY, "Shift the model in the screen plane\nShift XY"},
        {ID_VIEW_SHIFT_Z, "Shift the model towards the viewer\nShift Z"},
        {ID_VIEW_SCROLL, "Scroll the view\nScroll"},
        {ID_VIEW_ZOOM, "Zoom the view\nZoom"},
        {ID_VIEW_ZOOM_RECT, "Zoom a rectangle of the view\nZoom Rectangle"},
        {ID_VIEW_ZOOM_FIT, "Fit the model into the view\nZoom Fit"},
        {ID_VIEW_PREVIOUS, "Return to the previous view\nPrevious"},
        {ID_VIEW_MANUAL, "Rotate&Scrool&Zoom Step by Step\nRotate&Scrool&Zoom"},
        {ID_VIEW_MANUAL_VIEW, "Set manual view\nManual"},
        {ID_OPTIONS_FIELD_VARIABLE, "Set current Variable Field\nVariable Field"},
        {ID_OPTIONS_VECTORS, "Set current Vectors Field\nVectors Field"},
        {ID_OPTIONS_APPEARANCE, "Appearance of the model\nAppearance"},
        {ID_TOOLS_CHART, "Draw a chart along a line\nChart"},
    };
    for (const entry &e : strings)
        ui::set_string(e.id, e.text);
    // The icon shares its number with the main frame's text; the two are registered through
    // separate calls and do not replace each other.
    ui::register_icon(IDR_MAINFRAME, program_icon());
    register_cursors();
}

ui::menu &chart_menu() {
    // The lambda runs once, at the first call. The const covers the pointer and not the menu, so a
    // caller can change the menu through the returned reference, and the next caller sees that
    // change.
    static const std::unique_ptr<ui::menu> menu = [] {
        auto chart = std::make_unique<ui::menu>();
        chart->add("#Add from file...", ID_CHART_ADD_FROM_FILE)
            .add("Clear", ID_CHART_CLEAR)
            .add("#Save Chart...", ID_CHART_SAVE)
            .add("Exit Chart", ID_CHART_EXIT);
        // The outer menu holds the "Chart" popup as its single entry, so a caller that wants the
        // items has to go one level down.
        auto m = std::make_unique<ui::menu>();
        m->popup("Chart", std::move(chart));
        return m;
    }();
    return *menu;
}

} // namespace orvex
