// The operation dialog family, headless and unshown: settings, statics, Cancel,
// the exchange order and the range check without a window.
#include "tarnis/dialogs/operation_dialog.h"
#include "tarnis/dialogs/smoothing_dialogs.h"

#include "daxo/messages.h"
#include "dialog_fixtures.h"
#include "ui/data_exchange.h"
#include "ui/framework.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using ui::IDCANCEL;
using ui::IDOK;

// The fixture adds nothing of its own; the script, stored() and nothing_stored() come from
// dialog_test, and the class gives this suite its name.
class Tarnis_OperationDialog : public tarnis_test::dialog_test {};

TEST_F(Tarnis_OperationDialog, stored_texts_are_shown_or_ignored) {
    // The left text is stored, the right one is expected in the edit. Comma and point are both
    // read, and 1e3 shows as 1000. Text that is no number leaves the starting 3 in place; "no key"
    // is one more such text, written to the store like the others.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2,5", "2.5"}, {"2.5", "2.5"}, {"abc", "3"}, {"", "3"}, {"no key", "3"}, {"1e3", "1000"}};
    for (const auto &[text, shown] : cases) {
        SCOPED_TRACE(text);
        qor::reg_set_string("D3Filter", "m_rl", text);
        CD3Filter d;
        std::string seen;
        // The edit is read while the dialog is open, and Cancel follows so that the stored text is
        // not rewritten.
        script->dialog("3D Round Gaussian Filter")
            .then([&](ui::window &) { seen = d.get_item_text(1527); })
            .cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        EXPECT_EQ(seen, shown);
    }
}

TEST_F(Tarnis_OperationDialog, ok_stores_with_a_decimal_comma_and_reads_back) {
    CRanged_Filters d;
    // The display field and the stored field get the same value, so the read-back at the end can
    // tell them apart: 40.25 returns in one and 0 stays in the other.
    d.m_image_max = d.m_Ranged_Filters_max_value = 40.25f;
    d.m_image_min = d.m_Ranged_Filters_min_value = -1.5f;
    // Button 1608 gives kind 4. It is clicked before 1610 is filled, because 1610 is disabled for
    // the starting kind 2.
    script->dialog("Ranged Filters").click(1608).set(1610, "0.5").set(1604, "12").ok();
    ASSERT_EQ(d.do_modal(), IDOK);
    // Numbers are stored as text with a comma, and a whole float such as 3 has no decimals. The
    // diameter was not touched, yet its key is written too.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"m_Ranged_Filters_kind", "4"},          {"m_Ranged_Filters_iter", "12"},
        {"m_Ranged_Filters_max_value", "40,25"}, {"m_Ranged_Filters_min_value", "-1,5"},
        {"m_Ranged_Filters_diam", "3"},          {"m_Ranged_Filters_thr", "0,5"}};
    for (const auto &[key, text] : keys)
        EXPECT_EQ(stored("Ranged_Filters", key), text) << key;
    // The statics are the operation's to write: OK leaves them.
    EXPECT_EQ(CRanged_Filters::statics.m_Ranged_Filters_kind, 2);

    CRanged_Filters again; // unshown
    again.get_settings();
    EXPECT_EQ(again.m_Ranged_Filters_kind, 4);
    EXPECT_EQ(again.m_Ranged_Filters_iter, 12);
    EXPECT_EQ(again.m_Ranged_Filters_max_value, 40.25f);
    EXPECT_EQ(again.m_Ranged_Filters_min_value, -1.5f);
    EXPECT_EQ(again.m_Ranged_Filters_diam, 3.0f);
    EXPECT_EQ(again.m_Ranged_Filters_thr, 0.5f);
    EXPECT_EQ(again.m_image_max, 0.0f); // display fields are never stored
}

TEST_F(Tarnis_OperationDialog, statics_start_a_dialog_and_stored_keys_replace_them) {
    CGauss::statics = {7, 2};
    // The pass without a key has to come first, since nothing removes the 9 that the second pass
    // stores.
    for (const auto &[stored_diameter, shown_diameter] :
         std::vector<std::pair<const char *, const char *>>{{nullptr, "7"}, {"9", "9"}}) {
        if (stored_diameter)
            qor::reg_set_string("Gauss", "m_diameter", stored_diameter);
        CGauss d;
        // The constructor takes the last-used 7 even in the second pass, where 9 is already
        // stored; the key is read only when the dialog opens.
        EXPECT_EQ(d.m_diameter, 7);
        EXPECT_EQ(d.m_iter, 2);
        std::string diameter, iter;
        script->dialog("Gaussian Filter")
            .then([&](ui::window &) {
                diameter = d.get_item_text(1427);
                iter = d.get_item_text(1424);
            })
            .cancel();
        d.do_modal();
        EXPECT_EQ(diameter, shown_diameter);
        // No key is stored for m_iter, so the last-used 2 shows in both passes: a stored diameter
        // does not disturb its neighbour.
        EXPECT_EQ(iter, "2");
    }
    // What an operation does after OK.
    CGauss accepted;
    accepted.m_diameter = 31;
    // The assignment takes the remembered members out of the dialog, and the next CGauss starts at
    // 31.
    CGauss::statics = accepted;
    EXPECT_EQ(CGauss().m_diameter, 31);
}

TEST_F(Tarnis_OperationDialog, cancel_or_close_box_store_nothing) {
    CMedian first;
    // An accepted 11 gives the store a value to lose. It differs from the starting 3 and from the
    // 21 typed below, so the text found later shows where it came from.
    script->dialog("Median Filter Parameters").set(1427, "11").ok();
    ASSERT_EQ(first.do_modal(), IDOK);
    for (bool close_box : {false, true}) {
        SCOPED_TRACE(close_box ? "close box" : "Cancel");
        CMedian d;
        auto &entry = script->dialog("Median Filter Parameters").set(1427, "21").set(1424, "5");
        // The two ways out must look alike to the caller: both return IDCANCEL.
        close_box ? entry.close() : entry.cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        EXPECT_EQ(stored("Median", "m_diameter"), "11");
        EXPECT_EQ(stored("Median", "m_iter"), "1");
        // The last-used value is still 3, so neither the first OK nor the cancelled dialog has
        // written it.
        EXPECT_EQ(CMedian::statics.m_diameter, 3);

        // A new dialog shows 11, the last accepted value, and not the 21 that was typed and
        // dropped.
        CMedian next;
        std::string shown;
        script->dialog("Median Filter Parameters")
            .then([&](ui::window &) { shown = next.get_item_text(1427); })
            .cancel();
        next.do_modal();
        EXPECT_EQ(shown, "11");
    }
}

TEST_F(Tarnis_OperationDialog, stored_value_out_of_range_is_shown_and_refused) {
    // 500 lies above the limit of 299. Loading does not clamp it or fall back to the starting
    // value; the limit is applied at OK.
    qor::reg_set_string("Median", "m_diameter", "500");
    CMedian d;
    std::string shown;
    bool open = false;
    // The first OK meets the loaded 500 and is refused, the next step records that the dialog has
    // not ended, and the second OK accepts the 7. Only one message is answered, for the first OK.
    script->dialog("Median Filter Parameters")
        .then([&](ui::window &) { shown = d.get_item_text(1427); })
        .ok()
        .then([&](ui::window &) { open = !d.ended(); })
        .set(1427, "7")
        .ok();
    script->answer(IDOK, "Please enter an integer between 3 and 299.");
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(shown, "500");
    EXPECT_TRUE(open);
    EXPECT_EQ(stored("Median", "m_diameter"), "7");
}

using maker = std::function<std::unique_ptr<ui::dialog>()>;
// Returns a function that builds a new D at each call, so a table can hold dialogs of different
// classes and no case sees the members of another.
template <class D> maker make() {
    return [] { return std::make_unique<D>(); };
}

// One row of the exchange test. The check runs after the dialog has ended and must cast to the
// class that the maker in the same row builds.
struct order_case {
    maker dialog;
    std::string caption;
    std::vector<std::pair<int, std::string>> texts; // put into the controls, also disabled ones
    std::string message;
    int focus;
    std::function<void(ui::dialog &)> check; // members before, at and after the failing field
};

TEST_F(Tarnis_OperationDialog, exchange_stops_at_the_first_bad_field_in_order) {
    const std::string d3 = "3D Round Gaussian Filter", ranged = "Ranged Filters";
    // The casts are unchecked: using one in a row with a maker of another class is undefined
    // behaviour.
    const auto as_d3 = [](ui::dialog &d) -> CD3Filter & { return static_cast<CD3Filter &>(d); };
    const auto as_rf = [](ui::dialog &d) -> CRanged_Filters & {
        return static_cast<CRanged_Filters &>(d);
    };
    // Each case: a good field before the failing one (written), the failing one,
    // a good one after it (untouched). A disabled control takes no focus; it stays
    // on OK.
    const std::vector<order_case> cases = {
        {make<CSpeckle>(),
         "Speckle-Cell Structure Removing Filter",
         {{1634, "4"}, {1637, "0"}},
         "Please enter an integer between 1 and 99.",
         1637,
         [](ui::dialog &d) { EXPECT_EQ(static_cast<CSpeckle &>(d).m_rl, 5.0f); }},
        {make<CD3Filter>(),
         d3,
         {{1527, "5"}, {1529, "0"}, {1424, "4"}},
         "Please enter a number between 1e-06 and 1e+30.",
         1529,
         [&](ui::dialog &d) {
             // The 5 was read before 1529 failed. The 4 typed into 1424 was not, so m_iter keeps
             // its starting 1.
             EXPECT_EQ(as_d3(d).m_rl, 5.0f);
             EXPECT_EQ(as_d3(d).m_iter, 1);
         }},
        {make<CD3Filter>(),
         d3,
         {{1529, "20"}, {1521, "x"}, {1519, "-3"}},
         "Please enter a number.",
         ui::IDOK,
         [&](ui::dialog &d) {
             // The field that failed in the case above is the good one here, so the cases link up
             // and fix the order 1527, 1529, 1521, 1519, 1424.
             EXPECT_EQ(as_d3(d).m_rlev, 20.0f);
             EXPECT_EQ(as_d3(d).m_image_min, 0.0f);
         }},
        {make<CD3Filter>(),
         d3,
         {{1521, "6"}, {1519, "x"}, {1424, "4"}},
         "Please enter a number.",
         ui::IDOK,
         [&](ui::dialog &d) {
             EXPECT_EQ(as_d3(d).m_image_max, 6.0f);
             EXPECT_EQ(as_d3(d).m_iter, 1);
         }},
        {make<CRanged_Filters>(),
         ranged,
         {{1604, "0"}, {1588, "3"}},
         "Please enter an integer between 1 and 999.",
         1604,
         [&](ui::dialog &d) { EXPECT_EQ(as_rf(d).m_image_max, 0.0f); }},
        {make<CRanged_Filters>(),
         ranged,
         {{1604, "5"}, {1588, "x"}, {1589, "-3"}},
         "Please enter a number.",
         ui::IDOK,
         [&](ui::dialog &d) {
             // The Ranged Filters cases form a chain as well: 1604, 1588, 1589, 1593, 1594, 1603,
             // 1610. A field added or moved in the exchange needs its neighbours' cases adjusted.
             EXPECT_EQ(as_rf(d).m_Ranged_Filters_iter, 5);
             EXPECT_EQ(as_rf(d).m_image_min, 0.0f);
         }},
        {make<CRanged_Filters>(),
         ranged,
         {{1588, "8"}, {1589, "x"}, {1593, "7"}},
         "Please enter a number.",
         ui::IDOK,
         [&](ui::dialog &d) {
             EXPECT_EQ(as_rf(d).m_image_max, 8.0f);
             EXPECT_EQ(as_rf(d).m_Ranged_Filters_max_value, 0.0f);
         }},
        {make<CRanged_Filters>(),
         ranged,
         {{1589, "-8"}, {1593, "x"}, {1594, "-7"}},
         "Please enter a number.",
         1593,
         [&](ui::dialog &d) {
             EXPECT_EQ(as_rf(d).m_image_min, -8.0f);
             EXPECT_EQ(as_rf(d).m_Ranged_Filters_min_value, 0.0f);
         }},
        {make<CRanged_Filters>(),
         ranged,
         {{1593, "9"}, {1594, "x"}, {1603, "4"}},
         "Please enter a number.",
         1594,
         [&](ui::dialog &d) {
             EXPECT_EQ(as_rf(d).m_Ranged_Filters_max_value, 9.0f);
             // The untouched member is compared with its starting 3, and the 4 typed into 1603
             // differs from it, so reading one field too far would show.
             EXPECT_EQ(as_rf(d).m_Ranged_Filters_diam, 3.0f);
         }},
        {make<CRanged_Filters>(),
         ranged,
         {{1594, "-9"}, {1603, "1"}, {1610, "0.5"}},
         "Please enter a number between 3 and 999.",
         1603,
         [&](ui::dialog &d) {
             EXPECT_EQ(as_rf(d).m_Ranged_Filters_min_value, -9.0f);
             // The same holds here: 0.5 is waiting in 1610, and the starting 0.1 shows that the
             // exchange stopped at 1603.
             EXPECT_EQ(as_rf(d).m_Ranged_Filters_thr, 0.1f);
         }},
        {make<CRanged_Filters>(),
         ranged,
         {{1603, "4"}, {1610, "0"}},
         "Please enter a number between 1e-06 and 1e+06.",
         ui::IDOK,
         [&](ui::dialog &d) { EXPECT_EQ(as_rf(d).m_Ranged_Filters_diam, 4.0f); }},
    };
    for (const order_case &c : cases) {
        SCOPED_TRACE(c.caption + " " + c.message);
        auto d = c.dialog();
        int focus = 0;
        // The texts go in first, then OK is refused, then the focus is read, and Cancel closes the
        // dialog. Read before OK, the focus would only show the opening state.
        script->dialog(c.caption)
            .then([&](ui::window &) {
                for (const auto &[id, text] : c.texts)
                    d->set_item_text(id, text);
            })
            .ok()
            .then([&](ui::window &) { focus = d->focus_item(); })
            .cancel();
        script->answer(IDOK, c.message);
        EXPECT_EQ(d->do_modal(), IDCANCEL);
        EXPECT_EQ(focus, c.focus);
        // Cancel does not read the controls, so the members still hold what the interrupted
        // exchange left in them.
        c.check(*d);
    }
    // Checked once after the loop: had a refused OK in any case stored the fields before the bad
    // one, the keys would still be there.
    EXPECT_TRUE(nothing_stored());
}

// The pipeline's use: no window, no backend.
TEST_F(Tarnis_OperationDialog, unshown_settings_round_trip) {
    // Stopping the framework first makes the last check meaningful: reading and writing settings
    // must not start it again.
    ui::stop();
    CGauss g;
    g.m_diameter = 15;
    g.m_iter = 4;
    g.write_settings();
    Cmorph m;
    m.m_kind = 16;
    m.m_rl = 7.25f;
    m.write_settings();

    // Separate objects read the values back, so they can only have come through the store.
    CGauss g2;
    g2.get_settings();
    EXPECT_EQ(g2.m_diameter, 15);
    EXPECT_EQ(g2.m_iter, 4);
    Cmorph m2;
    m2.get_settings();
    EXPECT_EQ(m2.m_kind, 16);
    EXPECT_EQ(m2.m_rl, 7.25f);
    EXPECT_EQ(stored("morph", "m_rl"), "7,25");
    EXPECT_FALSE(ui::started());
}

// check_ranges: the first failing field in the exchange order, with no window.
TEST_F(Tarnis_OperationDialog, regression_unshown_values_are_range_checked) {
    ui::stop();
    // A row builds its dialog inside the function and gives the message expected from
    // check_ranges(); an empty one means that the values pass.
    struct range_case {
        std::function<std::string()> run;
        std::string message;
    };
    // NaN compares false with everything, so a test of the form below minimum or above maximum
    // would let it through. A case below expects it to be refused with the usual range message.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<range_case> cases = {
        {[] { return CGauss().check_ranges(); }, ""},
        {[] {
             CGauss d;
             d.m_diameter = 0;
             return d.check_ranges();
         },
         "Please enter an integer between 1 and 999."},
        {[] {
             CGauss d;
             d.m_iter = 1001;
             return d.check_ranges();
         },
         "Please enter an integer between 1 and 1000."},
        {[] {
             CSpeckle d;
             // The message speaks of an integer, so it is about m_iter and not the float m_rl. The
             // exchange test agrees: there a 0 in 1637 is refused while m_rl is still unread.
             d.m_rl = 1;
             d.m_iter = 0;
             return d.check_ranges();
         },
         "Please enter an integer between 1 and 99."},
        {[] {
             Cmorph d;
             d.m_rl = 2.98f;
             d.m_kind = 20; // codes are not range-tested
             return d.check_ranges();
         },
         "Please enter a number between 2.99 and 99.01."},
        {[&] {
             Cmorph d;
             d.m_rl = nan;
             return d.check_ranges();
         },
         "Please enter a number between 2.99 and 99.01."},
        {[] {
             CD3Filter d;
             // Just below 1 is still accepted, so the lower limit of this field must not be taken
             // as a plain 1.
             d.m_rl = 0.9999f;
             return d.check_ranges();
         },
         ""},
        {[] {
             CRanged_Filters d;
             // This is a display field, which is not stored, yet its limits are tested like those
             // of an editable one.
             d.m_image_min = -2e30f;
             return d.check_ranges();
         },
         "Please enter a number between -1e+30 and 1e+30."},
        {[] { // a hand-edited settings file
             qor::reg_set_string("Median", "m_diameter", "500");
             CMedian d;
             // get_settings() loads the 500 as it stands, and only the check that follows reports
             // it. Code that uses settings without a window has to call both, in this order.
             d.get_settings();
             return d.check_ranges();
         },
         "Please enter an integer between 3 and 299."},
    };
    // The functions run here and not while the table is built, so the key written by the last case
    // cannot affect the ones before it.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].run(), cases[i].message) << "case " << i;
    EXPECT_FALSE(ui::started());
}

// What later dialogs use of the family: a check box, a double, a group coded
// from -1, a field derived on opening and a check of the class's own.
struct sample_statics {
    int m_on = 1;
    double m_scale = 0.5;
    int sign = -1;
};

// The remembered base supplies m_on, m_scale and sign as members, and operation_dialog works on
// them through the list that fields() returns.
class CSample : public tarnis::operation_dialog, public tarnis::remembered<sample_statics> {
  public:
    float m_twice = 0; // derived, display only

    CSample() : operation_dialog(tmpl(), "Sample", nullptr) {}

    static const ui::dialog_template &tmpl() {
        // The template is built on the first call and lives until the program ends, so the
        // returned reference stays valid for the dialogs made from it.
        static const ui::dialog_template t{
            900,
            "Sample",
            "MS Sans Serif",
            8,
            {ui::check_box(10, "On"), ui::edit(11, "Scale"),
             ui::edit(12, "Twice", 0, ui::style::disabled), ui::radio(13, "Pits"),
             ui::radio(14, "None"), ui::radio(15, "Peaks"), ui::ok_button(), ui::cancel_button()}};
        return t;
    }

  protected:
    std::vector<tarnis::field> fields() override {
        // The list gives the order of the exchange and ties a key and a control to a member. The
        // final -1 is the code of the first button, so 13, 14 and 15 stand for -1, 0 and 1. The
        // display field has no key.
        return {tarnis::check("m_on", m_on, 10), tarnis::edit("m_scale", m_scale, 11, 0.001, 100.0),
                tarnis::display(m_twice, 12), tarnis::radio("sign", sign, {13, 14, 15}, -1)};
    }
    // Runs on the loaded members, so a stored scale of 2,5 shows 5 in control 12.
    void derive_fields() override { m_twice = float(2 * m_scale); }
    // A rule between two members, which the limits of a single field cannot express. Returning
    // false keeps the dialog open and the store as it was.
    bool check_values() override {
        if (m_on && m_scale > 50) {
            qor::message("Scale too big", false);
            return false;
        }
        return true;
    }
};

TEST_F(Tarnis_OperationDialog, check_box_double_coded_group_and_own_check) {
    // The three stored values differ from the starting 1, 0.5 and -1, so the opened state proves
    // that they were loaded.
    qor::reg_set_string("Sample", "m_on", "0");
    qor::reg_set_string("Sample", "m_scale", "2,5");
    qor::reg_set_string("Sample", "sign", "1");
    CSample d;
    std::vector<std::string> opened;
    int sign_after_click = 0;
    bool open_after_check = false;
    std::string stored_after_check;
    // Typing 60 passes the field's limit of 100 but not the class's own 50, which applies because
    // box 10 has just been checked. The first OK is therefore refused and the second, with 0.125,
    // is accepted.
    script->dialog("Sample")
        .then([&](ui::window &) {
            opened = {std::to_string(d.is_dlg_button_checked(10)), d.get_item_text(11),
                      d.get_item_text(12), std::to_string(d.get_checked_radio_button(13, 15))};
        })
        .click(14)
        .then([&](ui::window &) { sign_after_click = d.sign; })
        .click(13)
        .check(10, 1)
        .set(11, "60")
        .ok()
        .then([&](ui::window &) {
            // Both are recorded between the two OKs; afterwards the dialog has ended and the store
            // holds the new scale.
            open_after_check = !d.ended();
            stored_after_check = stored("Sample", "m_scale");
        })
        .set(11, "0.125")
        .ok();
    script->answer(IDOK, "Scale too big");
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(opened, (std::vector<std::string>{"0", "2.5", "5", "15"}));
    // The click on 14 reaches the member at once, before OK, and gives code 0.
    EXPECT_EQ(sign_after_click, 0);
    EXPECT_TRUE(open_after_check);
    EXPECT_EQ(stored_after_check, "2,5");
    EXPECT_EQ(stored("Sample", "m_on"), "1");
    EXPECT_EQ(stored("Sample", "m_scale"), "0,125");
    // Button 13 was clicked last, so its code -1 replaces the 1 stored at the start.
    EXPECT_EQ(stored("Sample", "sign"), "-1");
}

} // namespace
