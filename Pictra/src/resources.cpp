/*
 * Supplies the program's menus, bar layouts, strings and icon from tables in code. Menu items,
 * tool bar buttons and strings are tied together only by their command ids, so a new command
 * usually needs a line in several of these functions. The menu functions build a fresh tree that
 * the caller owns, while the two bar lists are built once and shared by reference. load_resources
 * registers the strings, icon and cursors with the ui library and has to run before they are
 * looked up.
 */
#include "pictra/resources.h"

#include "ui/command.h"
#include "ui/dc.h"
#include "ui/menu.h"

namespace pictra {

// Seven fields separated by "\n", told apart by position. The second is blank, and its newline
// must stay or the later fields move up by one.
const char* const template_string =
    "Pictra\n\nPictra\nPictra Files (*.spe)\n.spe\nPictra.Document\nPictra Document";

// MainFrame::on_create takes this menu. The key names after "\t" are part of the label; nothing
// here binds the keys themselves.
std::unique_ptr<ui::menu> load_main_menu() {
    auto file = std::make_unique<ui::menu>();
    file->add("&New...\tCtrl+N", ui::ID_FILE_NEW)
        .add("&Open...\tCtrl+O", ui::ID_FILE_OPEN)
        .add("&Close", ui::ID_FILE_CLOSE)
        .separator()
        .add("&Save\tCtrl+S", ui::ID_FILE_SAVE)
        .add("Save &As...", ui::ID_FILE_SAVE_AS)
        .add("&Export...", ID_EXPORT)
        .separator()
        .add("Page Set&up...", ui::ID_FILE_PAGE_SETUP)
        .add("Print Pre&view", ui::ID_FILE_PRINT_PREVIEW)
        .add("&Print...\tCtrl+P", ui::ID_FILE_PRINT)
        .separator()
        .add("Recent File", ui::ID_FILE_MRU_FILE1)
        .separator()
        .add("E&xit", ui::ID_APP_EXIT);
    auto view = std::make_unique<ui::menu>();
    view->add("&Toolbar", ui::ID_VIEW_TOOLBAR)
        .add("&Status Bar", ui::ID_VIEW_STATUS_BAR)
        .separator()
        .add("Zoom &In", ID_ZOOM_IN)
        .add("&Previous", ID_ZOOM_PREVIOUS)
        .add("Zoom &Out", ID_ZOOM_OUT)
        .separator()
        .add("&Image...", ID_SET_IMAGE)
        .add("&Log", ID_LOG);
    auto roi = std::make_unique<ui::menu>();
    roi->add("Open ROI...", ID_ROI_OPEN)
        .add("Save ROI As...", ID_ROI_SAVE_AS)
        .separator()
        .add("ROI by Boxes", ID_ROI_BOXES)
        .add("ROI by Polygon", ID_ROI_POLYGON)
        .add("ROI All", ID_ROI_ALL)
        .add("Invert ROI", ID_ROI_INVERT);
    // Holds no command of its own: on_create passes the finished bar to set_plugin_menu together
    // with the plug-in entries.
    auto edit = std::make_unique<ui::menu>();
    edit->separator(); // the plug-in operations follow
    auto markers = std::make_unique<ui::menu>();
    markers->add("Open &Markers...", ID_MARKERS_OPEN)
        .add("C&lose Markers", ID_MARKERS_CLOSE)
        .add("Save Markers &As...", ID_MARKERS_SAVE_AS)
        .add("&Hide Markers", ID_MARKERS_HIDE)
        .separator()
        .add("Mark...", ID_MARK);
    auto options = std::make_unique<ui::menu>();
    options->add("&Fashion...", ID_FASHION)
        .add("&Decorations...", ID_DECORATIONS)
        .add("F&onts...", ID_FONTS);
    auto tools = std::make_unique<ui::menu>();
    tools->add("&Chart", ID_CHART);
    auto help = std::make_unique<ui::menu>();
    help->add("&Contents...", ui::ID_HELP_FINDER)
        .separator()
        .add("&About QOR Pictra...", ui::ID_APP_ABOUT);

    auto bar = std::make_unique<ui::menu>();
    // The order of these calls is the order of the popups in the bar. Each move hands the popup
    // over and leaves the local pointer null, so items must be added before this point.
    bar->popup("&File", std::move(file))
        .popup("&View", std::move(view))
        .popup("RO&I", std::move(roi))
        .popup("&Edit", std::move(edit))
        .popup("&Markers", std::move(markers))
        .popup("&Options", std::move(options))
        .popup("&Tools", std::move(tools))
        .popup("&Help", std::move(help));
    return bar;
}

// The "Image" items repeat commands of the main menu under the same ids, so both reach the same
// handlers. The two "Chart" items are offered only here.
std::unique_ptr<ui::menu> load_view_menu() {
    auto image = std::make_unique<ui::menu>();
    image->add("Zoom &In", ID_ZOOM_IN)
        .add("&Previous", ID_ZOOM_PREVIOUS)
        .add("Zoom &Out", ID_ZOOM_OUT)
        .separator()
        .add("ROI by Boxes", ID_ROI_BOXES)
        .add("ROI by Polygon", ID_ROI_POLYGON)
        .separator()
        .add("&Chart", ID_CHART);
    auto chart = std::make_unique<ui::menu>();
    // ImageView enables the save item only while the chart has data, and it exempts both ids from
    // the rule that closes an open chart before a command runs.
    chart->add("&Save Chart As...", ID_CHART_SAVE_AS).add("E&xit Chart", ID_CHART_EXIT);
    auto m = std::make_unique<ui::menu>();
    m->popup("Image", std::move(image)).popup("Chart", std::move(chart));
    return m;
}

const std::vector<int>& toolbar_buttons() {
    // A 0 separates groups and takes no picture, so positions here and in toolbar_pictures()
    // differ: ID_MARK is at index 13, its picture at index 9. A new button needs its picture
    // inserted at the matching place.
    static const std::vector<int> buttons = {
        ui::ID_FILE_NEW, ui::ID_FILE_OPEN, ui::ID_FILE_SAVE, 0, ID_ZOOM_IN, ID_ZOOM_PREVIOUS,
        ID_ZOOM_OUT,     0,                ID_ROI_BOXES,     ID_ROI_POLYGON, 0, ID_ROI_ALL,
        0,               ID_MARK,          0,                ID_CHART,   0,  ID_LOG,
        ui::ID_FILE_PRINT};
    return buttons;
}

const std::vector<int>& status_indicators() {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<int> panes = {ui::ID_SEPARATOR, ui::ID_INDICATOR_CAPS,
                                           ui::ID_INDICATOR_NUM, ui::ID_INDICATOR_SCRL};
    return panes;
}

void load_resources() {
    struct entry {
        int id;
        const char* text;
    };
    // In the command entries the text before "\n" is the full description and the text after it a
    // short name. ID_EXPORT and ID_FILE_MRU_FILE1 have the description alone.
    static const entry strings[] = {
        {IDR_MAINFRAME, template_string},
        {ui::AFX_IDS_APP_TITLE, "Pictra"},
        {ID_ZOOM_IN, "Zoom image fragment\nZoom In"},
        {ID_ZOOM_PREVIOUS, "Return to the previous image size\nPrevious"},
        {ID_ZOOM_OUT, "Return to the initial image size\nZoom Out"},
        {ID_SET_IMAGE, "Set Active Image\nImage"},
        {ID_ROI_OPEN, "Open ROI for the active Image\nOpen ROI"},
        {ID_ROI_SAVE_AS, "Save ROI of the active Image\nSave ROI As"},
        {ID_ROI_BOXES, "ROI active Image by Boxes\nROI by Boxes"},
        {ID_ROI_POLYGON, "ROI active Image by  Polygon\nROI by Polygon"},
        {ID_ROI_ALL, "ROI All active Image\nROI All"},
        {ID_ROI_INVERT, "Invert ROI of the active Image\nInvert ROI"},
        {ID_MARK, "Interactive Marker's Processing\nMark"},
        {ID_MARKERS_OPEN, "Open Markers for active Image\nOpen Markers"},
        {ID_MARKERS_CLOSE, "Close Markers of active Image\nClose Markers"},
        {ID_MARKERS_SAVE_AS, "Save Markers of the active Image\nSave Markers As"},
        {ID_MARKERS_HIDE, "Show or hide Markers picture\nHide Markers"},
        {ID_CHART, "Draw Chart along predefined Line\nChart"},
        {ID_FASHION, "Select the palette and colors for this window\nPalette/Colors"},
        {ID_DECORATIONS, "Select Decorations list for this window\nDecorations"},
        {ID_FONTS, "Select display Fonts for this window\nFonts"},
        {ID_PYTHON, "Create macros with the aid of Python\nCreate macros"},
        {ID_EXPORT, "Export active view as a bitmap"},
        {ui::ID_FILE_NEW, "Create a new Image\nNew"},
        {ui::ID_FILE_OPEN, "Open an existing Image\nOpen"},
        {ui::ID_FILE_CLOSE, "Close the active Image\nClose"},
        {ui::ID_FILE_SAVE, "Save the active Image\nSave"},
        {ui::ID_FILE_SAVE_AS, "Save the active Image with a new name\nSave As"},
        {ui::ID_FILE_PRINT, "Print the active Image\nPrint"},
        {ui::ID_FILE_MRU_FILE1, "Open this Image"},
        {ui::ID_APP_EXIT, "Quit the application; prompts to save Images\nExit"},
    };
    // The texts are literals that last for the whole run, so the pointers stay valid afterwards.
    for (const entry& e : strings)
        ui::set_string(e.id, e.text);
    // The icon uses the same id as the template string above and the one MainFrame passes to its
    // base class; the three have to stay equal.
    ui::register_icon(IDR_MAINFRAME, program_icon());
    register_cursors();
}

} // namespace pictra
