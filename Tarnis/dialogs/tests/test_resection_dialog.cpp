// "Resection Methods ", headless: its defaults, "All", the tracking window's
// range on OK and on every click, codes without a button, and its keys.
#include "tarnis/dialogs/resection_dialog.h"

#include "dialog_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::IDCANCEL;
using ui::IDOK;

const std::string resection = "Resection Methods ";
const std::string window_range = "Please enter an integer between 1 and 99.";

using Tarnis_ResectionDialog = tarnis_test::dialog_test;

// The checked buttons of the three groups, the three boxes and the window.
struct view {
    std::vector<int> buttons;
    std::vector<int> checks;
    std::string window;
    bool operator==(const view &) const = default;
};

view view_of(const ui::dialog &d) {
    return {{d.get_checked_radio_button(2189, 2190), d.get_checked_radio_button(2177, 2180),
             d.get_checked_radio_button(2183, 2186)},
            {d.is_dlg_button_checked(2188), d.is_dlg_button_checked(2173),
             d.is_dlg_button_checked(2181)},
            d.get_item_text(2182)};
}

TEST_F(Tarnis_ResectionDialog, first_use_shows_the_defaults) {
    CdlgResect d;
    view shown;
    script->dialog(resection).then([&](ui::window &) { shown = view_of(d); }).cancel();
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    EXPECT_EQ(shown, (view{{2189, 2177, 2184}, {1, 1, 0}, "9"}));
}

// "All" disables the fixed-marker buttons and leaves their choice; unchecked,
// they come back with it.
TEST_F(Tarnis_ResectionDialog, all_markers_fixed) {
    CdlgResect d;
    std::vector<bool> enabled;
    std::vector<int> checked;
    const auto record = [&](ui::window &) {
        bool all_on = true;
        for (int id = 2177; id <= 2180; ++id)
            all_on = all_on && d.is_item_enabled(id);
        enabled.push_back(all_on);
        checked.push_back(d.get_checked_radio_button(2177, 2180));
    };
    script->dialog(resection).click(2179).then(record).click(2181).then(record).click(2181).then(
        record);
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(checked, (std::vector<int>{2179, 2179, 2179}));
    EXPECT_EQ(d.m_fix, 2);
    EXPECT_EQ(d.m_mall, 0);
}

// The window is tested on OK; the digits-only edit takes no sign.
TEST_F(Tarnis_ResectionDialog, window_range_on_ok) {
    const std::pair<std::string, bool> cases[] = {
        {"0", false}, {"100", false}, {"99", true}, {"1", true}};
    for (const auto &[text, accepted] : cases) {
        SCOPED_TRACE(text);
        std::filesystem::remove(home / "settings.ini");
        CdlgResect d;
        auto &entry = script->dialog(resection).set(2182, text).ok();
        if (!accepted) {
            entry.cancel();
            script->answer(IDOK, window_range);
        }
        EXPECT_EQ(d.do_modal(), accepted ? IDOK : IDCANCEL);
        EXPECT_EQ(nothing_stored(), !accepted);
        if (accepted) {
            EXPECT_EQ(d.m_win, std::stoi(text));
        }
    }
}

// Every button reads the controls: a bad window brings the range message and
// stays in its member (OK refuses it again).
TEST_F(Tarnis_ResectionDialog, every_click_validates_the_window) {
    const int buttons[] = {2189, 2190, 2177, 2178, 2179, 2180, 2183,
                           2184, 2185, 2186, 2173, 2188, 2181};
    for (int id : buttons) {
        SCOPED_TRACE(id);
        CdlgResect d;
        std::string after;
        script->dialog(resection)
            .set(2182, "0")
            .click(id)
            .then([&](ui::window &) { after = d.get_item_text(2182); })
            .cancel();
        script->answer(IDOK, window_range);
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        EXPECT_EQ(after, "0");
        EXPECT_EQ(d.m_win, 0);
    }
    EXPECT_EQ(messages().size(), 13u);
}

// A member matching no button leaves its group as it stands: unchecked on
// opening, and a checked button stays checked; the code is stored unchanged.
TEST_F(Tarnis_ResectionDialog, codes_without_a_button) {
    qor::reg_set_string("CResect", "m_pow", "5");
    CdlgResect d;
    std::vector<int> powers;
    const auto record = [&](ui::window &) {
        powers.push_back(d.get_checked_radio_button(2183, 2186));
    };
    script->dialog(resection).then(record).click(2173).then(record).ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(powers, (std::vector<int>{0, 0}));
    EXPECT_EQ(stored("CResect", "m_pow"), "5");

    CdlgResect kept;
    script->dialog(resection)
        .click(2185)
        .then([&](ui::window &) { kept.m_pow = 7; })
        .click(2188)
        .then([&](ui::window &) { EXPECT_EQ(kept.get_checked_radio_button(2183, 2186), 2185); })
        .cancel();
    EXPECT_EQ(kept.do_modal(), IDCANCEL);
}

// OK stores the method under "Resect Type" and the six members after it, in
// order, under "CResect"; Cancel stores nothing.
TEST_F(Tarnis_ResectionDialog, ok_and_cancel) {
    CdlgResect cancelled;
    script->dialog(resection).click(2190).set(2182, "20").cancel();
    EXPECT_EQ(cancelled.do_modal(), IDCANCEL);
    EXPECT_TRUE(nothing_stored());

    CdlgResect d;
    script->dialog(resection)
        .click(2190)
        .click(2188)
        .click(2181)
        .click(2173)
        .click(2186)
        .set(2182, "20")
        .ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(stored_lines("CResect"),
              (std::vector<std::string>{"Resect Type=1", "m_opt=0", "m_mall=1", "m_err=0",
                                        "m_fix=0", "m_pow=10", "m_win=20"}));

    CdlgResect again;
    view shown;
    script->dialog(resection).then([&](ui::window &) { shown = view_of(again); }).cancel();
    EXPECT_EQ(again.do_modal(), IDCANCEL);
    EXPECT_EQ(shown, (view{{2190, 2177, 2186}, {0, 0, 1}, "20"}));
}

} // namespace
