// The paint type dialog: the remembered choice checked on opening, stored by OK
// only.
#include "tarnis/dialogs/paint_type_dialog.h"

#include "dialog_fixtures.h"
#include "ui/framework.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Plays a scripted user against the paint type dialog and compares its radio buttons, member and
// stored setting. The script is queued before do_modal, which runs it; the lambdas read the dialog
// while it is open, and the checks follow once it has closed.
class Tarnis_PaintTypeDialog : public tarnis_test::dialog_test {};

TEST_F(Tarnis_PaintTypeDialog, opening_checks_the_remembered_type) {
    struct Case {
        const char *stored; // null: nothing stored
        int p, t;
    };
    // The null row has to come first, because nothing clears the store between rounds and OK
    // stores a choice. "2" matches neither button, so both 2007 and 2008 read 0.
    for (const Case &c : {Case{nullptr, 1, 0}, Case{"1", 0, 1}, Case{"0", 1, 0}, Case{"2", 0, 0}}) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing stored");
        if (c.stored)
            qor::reg_set_string("PTselect", "m_type", c.stored);
        CPTselect d;
        int p = -1, t = -1;
        script->dialog("SingleLayer Paint Type").then([&](ui::window &) {
            p = d.is_dlg_button_checked(2007);
            t = d.is_dlg_button_checked(2008);
        });
        EXPECT_EQ(d.do_modal(), ui::IDOK);
        EXPECT_EQ(p, c.p);
        EXPECT_EQ(t, c.t);
    }
}

TEST_F(Tarnis_PaintTypeDialog, ok_stores_and_the_close_box_does_not) {
    // The cancelled dialog runs before the accepted one, since nothing_stored() could not hold
    // after an OK.
    CPTselect closed;
    script->dialog("SingleLayer Paint Type").click(2008).close();
    EXPECT_EQ(closed.do_modal(), ui::IDCANCEL);
    EXPECT_EQ(closed.m_type, 0);
    EXPECT_TRUE(nothing_stored());

    CPTselect d;
    bool cancel_button = true;
    std::string note;
    script->dialog("SingleLayer Paint Type")
        .then([&](ui::window &) {
            cancel_button = d.item(ui::IDCANCEL) != nullptr;
            note = d.get_item_text(-1);
        })
        .click(2008)
        .click(2007)
        .click(2008)
        .ok();
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(d.template_id(), 377);
    EXPECT_FALSE(cancel_button);
    EXPECT_EQ(note, "You can use these data for PRESSURE or TEMPERATURE field calculation");
    EXPECT_EQ(d.m_type, 1);
    EXPECT_EQ(stored("PTselect", "m_type"), "1");
}

} // namespace
