// Menu 128, its accelerators, the three tool bars and the status panes.
#include "orvex/resources.h"

#include "ui/command.h"
#include "ui/dc.h"
#include "varnok_test/menu_lines.h"

#include <gtest/gtest.h>

namespace {

using varnok_test::lines_of;
using varnok_test::titles_of;
using strings = std::vector<std::string>;

// Each popup is flattened to a list of text lines and compared as a whole, so a moved entry, a
// lost separator or a changed shortcut text fails as surely as a wrong number. A change to the
// menu, tool bar or key tables has to be repeated here.
TEST(Orvex_Resources, menu_bars_panes_and_accelerators_follow_the_tables) {
    auto bar = orvex::load_main_menu();
    EXPECT_EQ(titles_of(*bar),
              (strings{"&File", "&Edit", "&View", "&Options", "Tools", "&Help"}));
    // One inner list per popup, in the order of the titles above. A line is the command number, a
    // blank and the text; a lone "-" is a separator; "Projection {" opens a nested popup that "}"
    // closes. Texts are compared to the last character, so the blank at the end of "Axes Tripod "
    // counts.
    const strings menus[] = {
        {"57601 &Open...\tCtrl+O", "32782 Appen&d...\tCtrl+A", "33081 Refresh", "57602 &Close",
         "57603 &Save\tCtrl+S", "57604 Save &As...", "33054 Image &Export...", "-",
         "57607 Print...", "57609 Print Preview", "57606 Print Setup...", "-",
         "57616 Recent File", "-", "57665 E&xit"},
        {"57643 &Undo\tCtrl+Z", "-", "57635 Cu&t\tCtrl+X", "57634 &Copy\tCtrl+C",
         "57637 &Paste\tCtrl+V", "-", "33007 &Select...", "57642 Select All", "33008 Unselect All",
         "33009 Invert Selection", "-", "33010 Point...", "33011 Filter...",
         "33090 Quick Filter..."},
        {"59392 &Toolbar",
         "59393 &Status Bar",
         "33058 Spectrum Bar",
         "33061 Axes Tripod ",
         "33063 Show Blocks",
         "-",
         "Projection {",
         "32800 &Perspective Projection",
         "32801 &Orthographic Projection",
         "-",
         "32815 &Front (XY)",
         "32816 Bac&k (-XY)",
         "32813 &Top (XZ)",
         "32814 &Bottom (-XZ)",
         "32818 &Left (YZ)",
         "32817 Ri&ght (-YZ)",
         "-",
         "32819 &Iso",
         "}",
         "-",
         "32802 &Rotate",
         "32803 Rotate about &X axis",
         "32804 Rotate about &Y axis",
         "32805 Rotate about &Z axis",
         "-",
         "32806 Shift XY",
         "32807 Shift Z",
         "-",
         "32808 &Scroll",
         "32809 Z&oom",
         "32810 Zoo&m Rectangle",
         "32811 Zoom &Fit",
         "-",
         "33036 Manual...",
         "-",
         "32821 Pr&evious"},
        {"33015 &Field Variable ...", "33057 Fashion...", "33043 Vectors...",
         "33016 &Appearance...", "33017 &Decorations..."},
        {"33039 &Chart", "33080 #Add Chart ...", "33066 Clear Chart"},
        {"57667 &Help Topics", "-", "57664 &About Orvex..."},
    };
    // Position p picks both the popup and its expected list, so a seventh popup needs a new list
    // and a higher bound here.
    for (int p = 0; p < 6; ++p) {
        SCOPED_TRACE(bar->get_menu_string(p));
        EXPECT_EQ(lines_of(bar->get_sub_menu(p)), menus[p]);
    }

    const std::vector<orvex::bar_resource>& bars = orvex::tool_bars();
    // A fatal check, because the loop below indexes the three expected bars by the position in
    // this list and a fourth bar would read past them.
    ASSERT_EQ(bars.size(), 3u);
    const struct {
        const char* title;
        // Command numbers from left to right, with 0 for a gap between groups.
        std::vector<int> buttons;
    } bar_cases[] = {
        {"Standard", {57601, 57603, 0, 33081, 57635, 57634, 57637, 33007, 0, 57607, 0, 57664}},
        {"Viewing",
         {32802, 32803, 32804, 32805, 32806, 32807, 0, 32808, 32809, 32810, 32811, 0, 32821, 33016}},
        {"Optinos", {33015, 33039, 33043}},
    };
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_STREQ(bars[i].title, bar_cases[i].title);
        EXPECT_EQ(bars[i].buttons, bar_cases[i].buttons);
        // A picture for every button, none for the gaps.
        size_t buttons = 0;
        // Adds one for each entry that is not a gap: the Standard bar has 12 entries, 3 of them 0,
        // so it needs 9 pictures; the Viewing bar has 14 with 2 gaps and needs 12.
        for (int id : bars[i].buttons)
            buttons += id != 0;
        EXPECT_EQ(orvex::toolbar_pictures(bars[i]).size(), buttons);
    }
    EXPECT_EQ(orvex::status_indicators(), (std::vector<int>{0, 59137, 59138, 59139}));

    using ui::FALT, ui::FCONTROL, ui::FSHIFT;
    // Modifier, key and command, with modifier 0 for a bare key. Some commands have two keys, as
    // 57643 has Ctrl+Z and Alt+Backspace, and one key can serve two commands: Insert gives 57634
    // with Ctrl but 57637 with Shift.
    const ui::accel_table::entry keys[] = {
        {FCONTROL, 'O', 57601},       {FCONTROL, 'A', 32782},         {FCONTROL, 'N', 57600},
        {FCONTROL, 'S', 57603},       {FCONTROL, 'P', 57607},         {FCONTROL, 'Z', 57643},
        {FALT, ui::VK_BACK, 57643},   {FCONTROL, 'X', 57635},         {FSHIFT, ui::VK_DELETE, 57635},
        {FCONTROL, 'C', 57634},       {FCONTROL, ui::VK_INSERT, 57634}, {FCONTROL, 'V', 57637},
        {FSHIFT, ui::VK_INSERT, 57637}, {0, ui::VK_F1, 57670},         {FSHIFT, ui::VK_F1, 57669},
        {0, ui::VK_F6, 57680},        {FSHIFT, ui::VK_F6, 57681},
    };
    const ui::accel_table table = orvex::main_accelerators();
    // The loop below finds missing or wrong keys; this count of 17 finds surplus ones, which the
    // loop would pass over.
    EXPECT_EQ(table.entries().size(), std::size(keys));
    for (const auto& k : keys) {
        ui::msg m;
        m.key = k.key;
        m.modifiers = k.modifiers;
        // The modifiers have to match as well as the key: F1 alone gives 57670, with Shift 57669.
        EXPECT_EQ(table.translate(m), k.command) << k.key << " " << k.modifiers;
    }
}

TEST(Orvex_Resources, strings_give_the_template_title_prompts_and_tool_tips) {
    orvex::load_resources();
    // One string of seven parts parted by line feeds. The compiler joins the adjacent literals, so
    // the last part reads "Orvex Document" although it is split in the source.
    EXPECT_EQ(ui::load_string(orvex::IDR_MAINFRAME),
              "Orvex\nUntitled\nOrvex\nExtended Data Files (*.xyz)\n.xyz\nOrvex.Document\nOrvex "
              "Document");
    EXPECT_EQ(ui::load_string(ui::AFX_IDS_APP_TITLE), "Orvex");
    // Not limited to tool bar commands: 33036 and 32820 stand on none of the three bars and still
    // need both texts.
    const struct {
        int id;
        const char* prompt;
        const char* tip;
    } cases[] = {
        {33016, "Appearance of the model", "Appearance"},
        {33015, "Set current Variable Field", "Variable Field"},
        {33043, "Set current Vectors Field", "Vectors Field"},
        {33036, "Rotate&Scrool&Zoom Step by Step", "Rotate&Scrool&Zoom"},
        {32820, "Set manual view", "Manual"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::prompt_of(c.id), c.prompt);
        EXPECT_EQ(ui::tooltip_of(c.id), c.tip);
    }
    // Every tool bar button says what it does.
    for (const auto& bar : orvex::tool_bars())
        for (int id : bar.buttons) {
            // A gap is no command and has no tip to ask for.
            if (id != 0)
                EXPECT_FALSE(ui::tooltip_of(id).empty()) << id;
        }
}

} // namespace
