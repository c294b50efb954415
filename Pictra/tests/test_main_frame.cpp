// Menu 100, the strings, the bars and the frame's creation with the operations.
#include "program_run.h"

#include "pictra/main_frame.h"
#include "pictra/resources.h"

#include "api/file_dialogs.h"
#include "daxo/plugins.h"
#include "ui/bars.h"
#include "ui/command.h"
#include "varnok_test/menu_lines.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using varnok_test::lines_of;
using varnok_test::titles_of;
using strings = std::vector<std::string>;

TEST(Pictra_Resources, menu_100_holds_the_program_commands) {
    auto bar = pictra::load_main_menu();
    EXPECT_EQ(titles_of(*bar), (strings{"&File", "&View", "RO&I", "&Edit", "&Markers", "&Options",
                                        "&Tools", "&Help"}));
    // Indexed by popup position, so the rows must stay in the order of the titles above. Each line
    // is a command id and its text, with "-" for a separator. "&Edit" holds a lone separator until
    // a frame merges the operations into it.
    const strings menus[] = {
        {"57600 &New...\tCtrl+N", "57601 &Open...\tCtrl+O", "57602 &Close", "-",
         "57603 &Save\tCtrl+S", "57604 Save &As...", "32063 &Export...", "-",
         "57605 Page Set&up...", "57609 Print Pre&view", "57607 &Print...\tCtrl+P", "-",
         "57616 Recent File", "-", "57665 E&xit"},
        {"59392 &Toolbar", "59393 &Status Bar", "-", "32001 Zoom &In", "32002 &Previous",
         "32003 Zoom &Out", "-", "32004 &Image...", "32066 &Log"},
        {"32011 Open ROI...", "32012 Save ROI As...", "-", "32013 ROI by Boxes",
         "32014 ROI by Polygon", "32015 ROI All", "32016 Invert ROI"},
        {"-"},
        {"32022 Open &Markers...", "32023 C&lose Markers", "32024 Save Markers &As...",
         "32025 &Hide Markers", "-", "32021 Mark..."},
        {"32041 &Fashion...", "32042 &Decorations...", "32043 F&onts..."},
        {"32031 &Chart"},
        {"57667 &Contents...", "-", "57664 &About QOR Pictra..."},
    };
    // The bound has to match both the title list and the array. The trace puts the popup's title
    // into a failure message.
    for (int p = 0; p < 8; ++p) {
        SCOPED_TRACE(bar->get_menu_string(p));
        EXPECT_EQ(lines_of(bar->get_sub_menu(p)), menus[p]);
    }
    // This command has no entry anywhere in the main menu.
    EXPECT_EQ(bar->find_command(pictra::ID_PYTHON), nullptr);
}

TEST(Pictra_Resources, prompts_and_tool_tips_come_from_the_string_table) {
    pictra::load_resources();
    struct prompt_case {
        int id;
        const char* prompt;
        const char* tip;
    };
    // An empty tip means that the command has a prompt but no tool tip. Prompts are compared
    // exactly, down to the double space in that of 32014.
    const prompt_case cases[] = {
        {32001, "Zoom image fragment", "Zoom In"},
        {32063, "Export active view as a bitmap", ""},
        {32014, "ROI active Image by  Polygon", "ROI by Polygon"},
        {32041, "Select the palette and colors for this window", "Palette/Colors"},
        {32053, "Create macros with the aid of Python", "Create macros"},
        {57616, "Open this Image", ""},
        {57665, "Quit the application; prompts to save Images", "Exit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ui::prompt_of(c.id), c.prompt);
        EXPECT_EQ(ui::tooltip_of(c.id), c.tip);
    }
    EXPECT_EQ(ui::load_string(ui::AFX_IDS_APP_TITLE), "Pictra");
    // Seven fields parted by "\n", as in an MFC document string. They are told apart by position,
    // so the empty second field has to stay.
    EXPECT_EQ(ui::load_string(pictra::IDR_MAINFRAME),
              "Pictra\n\nPictra\nPictra Files (*.spe)\n.spe\nPictra.Document\nPictra Document");
}

TEST(Pictra_MainFrame, creation_merges_the_operations_and_makes_the_bars) {
    varnok_test::ui_script script;
    varnok_test::temp_folder folder;
    // Registered before the frame is loaded, because the menu checked below already contains the
    // operations.
    qor::register_plugins("*.2dare", pictra_test::test_modules.c_str());
    pictra::load_resources();
    {
        MainFrame frame(folder.path() + "/");
        EXPECT_EQ(frame.help_collection, folder / "Pictra.col");
        // The constructor alone makes the collection file: load_frame has not run yet.
        EXPECT_TRUE(std::filesystem::exists(folder / "Pictra.col"));
        ASSERT_TRUE(frame.load_frame());

        ui::menu& bar = *frame.get_menu();
        // The operations' own popup goes in before "&Help", taking index 7 and moving "&Help" to
        // 8.
        EXPECT_EQ(titles_of(bar), (strings{"&File", "&View", "RO&I", "&Edit", "&Markers",
                                           "&Options", "&Tools", "Z Eveveva", "&Help"}));
        // The separator from the resource stays first, and the operations for "&Edit" follow it.
        EXPECT_EQ(lines_of(bar.get_sub_menu(3)),
                  (strings{"-", "33000 # Flip/Rotate...", "-", "33002 # Gauss Filter Fast..."}));
        // A nested popup is listed as its title with "{", then its entries, then "}".
        EXPECT_EQ(lines_of(bar.get_sub_menu(7)),
                  (strings{"# Closed Regions Wipe {", "33004  BG...", "33005  ROI...", "}",
                           "33006 # Help Inside..."}));

        ASSERT_EQ(frame.tool_bars().size(), 1u);
        const ui::tool_bar& tools = *frame.tool_bars()[0];
        EXPECT_EQ(tools.id(), ui::AFX_IDW_TOOLBAR);
        // Command ids from left to right, with 0 for a separator: 19 places, of which 13 are
        // buttons and 6 are gaps.
        EXPECT_EQ(tools.buttons(),
                  (std::vector<int>{57600, 57601, 57603, 0, 32001, 32002, 32003, 0, 32013, 32014,
                                    0, 32015, 0, 32021, 0, 32031, 0, 32066, 57607}));
        EXPECT_EQ(std::count(tools.buttons().begin(), tools.buttons().end(), 0), 6);
        // Pictures and tips are looked up by position on the bar, so the command id is turned into
        // an index first.
        EXPECT_NE(tools.picture(tools.command_to_index(57607)), nullptr);
        EXPECT_EQ(tools.tooltip(tools.command_to_index(32001)), "Zoom In");

        ui::status_bar* status = frame.get_status_bar();
        ASSERT_NE(status, nullptr);
        // Asserted rather than expected, since the next check reads panes 0 to 3.
        ASSERT_EQ(status->count(), 4);
        EXPECT_EQ((std::vector<int>{status->id(0), status->id(1), status->id(2), status->id(3)}),
                  (std::vector<int>{0, 59137, 59138, 59139}));

        // The global accessors must give this frame and its own bars, not copies, hence the
        // comparison of addresses.
        EXPECT_EQ(main_frame(), &frame);
        EXPECT_EQ(main_status_bar(), status);
        EXPECT_EQ(main_tool_bar(), frame.tool_bars()[0].get());
        EXPECT_EQ(main_menu_bar(), &bar);
        EXPECT_EQ(owner_window(), &frame);
        // "Ctrl+N" and the like in the menu texts are text only: no key is bound.
        EXPECT_TRUE(frame.accelerators().entries().empty());
        frame.destroy_window();
        // The owner is cleared by hand while the frame still exists, so that no pointer to this
        // local object outlives the block.
        set_owner_window(nullptr);
    }
    // Unlike the owner window, this pointer is not reset by the test: it must be null once the
    // frame is gone.
    EXPECT_EQ(main_frame(), nullptr);
}

} // namespace
