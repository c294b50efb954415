// The families dialog run headless through the view's command over a document
// built in code: its refusals and questions, what Add, Delete and Move Blocks
// leave in the family map and on the blocks, the colour, function and palette
// commands, OK's relabelling, and the hidden family's blocks in the picture.
#include "orvex_fixture.h"

#include "orvex/dlg_family.h"
#include "orvex/dlg_options_function.h"
#include "orvex/dlg_spectrum_bar.h"

#include "api/field_selection.h"
#include "varnok_test/png_picture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using orvex_test::add_block;
using F = dlgFamily;
using family_map = std::map<std::string, qor::Family>;

// Opens the families dialog through the frame's command and plays queued answers for it and for
// the dialogs, message boxes and colour choosers it brings up. The state under test lives in two
// places: the family map in the global field data, keyed by name, and the family label on each
// block of the document's master. Most commands change this state while the dialog is still open,
// so tests look at it in then steps as well as after the run. Everything a run will need must be
// queued before run() is called.
constexpr int ID_FAMILIES = 33088;

// Returns the map itself, so tests both prepare and inspect the families through it. Its keys sort
// by character code: "!" comes before "*", and capitals before small letters.
family_map &families() {
    return qor::get_field_data().families;
}

// Starts each test with three blocks of 3 by 2 nodes and four families. One block each belongs to
// "*Base*", "wing" and "tail", while "empty" has no block and so is the one that can be deleted
// without moving anything.
struct Orvex_FamilyDialog : orvex_test::app_fixture {
    void SetUp() override {
        app_fixture::SetUp();
        add_block(doc->master, 3, 2, 0, 0);          // block 0: the base family
        add_block(doc->master, 3, 2, 0, 10, "wing"); // block 1
        add_block(doc->master, 3, 2, 0, 20, "tail"); // block 2
        // Moves block 1 by 3 and block 2 by 6 along x, all six nodes of each, so the blocks get
        // different offsets.
        for (int b : {1, 2})
            for (int i = 0; i < 6; ++i)
                doc->master.nodes[b].data[i].x += 3 * b;
        doc->field_draw.reset();
        families()["wing"] = qor::Family("wing", true, {0, 1, 0, 1}, 0);
        families()["tail"] = qor::Family("tail", true, {0, 0, 1, 1}, 0);
        families()["empty"] = qor::Family("empty", true, {1, 1, 0, 1}, 0);
        // Comes last, once the blocks and the families are both in place.
        doc->UpdateField(true, false);
    }
    // The dialog as the tool bar button opens it.
    void run() { frame().user_command(ID_FAMILIES); }
    // The family names in block order, so an expected list reads as block 0, block 1 and so on.
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (int b = 0; b < doc->master.blocks_number(); ++b)
            out.push_back(doc->master.block_family(b));
        return out;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto &[name, family] : families())
            out.push_back(name);
        return out;
    }
    // Gives an empty list when the combo box can't be found. One test also calls it after the run,
    // so the items are still readable once the dialog has closed.
    std::vector<std::string> combo_items() {
        std::vector<std::string> out;
        if (const ui::control *c = family_dialog().item(F::IDC_FAMILIES))
            for (int i = 0; i < c->count(); ++i)
                out.push_back(c->item_text(i));
        return out;
    }
    // The low four bits of a message box type hold its set of buttons; the mask drops the rest,
    // such as the icon, so the result compares directly with MB_OK or MB_YESNO.
    std::vector<unsigned> message_buttons() {
        std::vector<unsigned> out;
        for (const ui::shown_record &r : script.shown())
            if (r.kind == ui::shown_kind::message)
                out.push_back(r.type & 0xF);
        return out;
    }
};

TEST_F(Orvex_FamilyDialog, refusals_and_questions_say_exactly_this_and_change_nothing) {
    // The steps are functions because each case has to queue its script just before its own run.
    // The outer dialog, the name dialog and the message answer are separate entries, so their
    // order in the text isn't the order in which the windows close.
    const struct {
        const char *what;
        std::function<void()> steps;
        std::string message;
        unsigned buttons;
    } cases[] = {
        {"no name",
         [&] {
             script->dialog("Families").click(F::IDC_ADD).close();
             script->dialog("Name").set(dlgNewName::IDC_NAME, "").ok();
             script->answer(ui::IDOK);
         },
         "Family's name is absent!", ui::MB_OK},
        {"a name taken",
         [&] {
             script->dialog("Families").click(F::IDC_ADD).close();
             script->dialog("Name").set(dlgNewName::IDC_NAME, "wing").ok();
             script->answer(ui::IDOK);
         },
         "The family  ' wing '  exists already!", ui::MB_OK},
        {"blocks left",
         [&] {
             script->dialog("Families")
                 .select(F::IDC_FAMILIES, "wing")
                 .click(F::IDC_DELETE)
                 .close();
             script->answer(ui::IDOK);
         },
         "The family  ' wing '  is not empty!", ui::MB_OK},
        {"the base family, its block's label empty",
         [&] {
             // Even with the label of block 0 emptied, the refusal must be the one for the base
             // family and not the one for blocks left.
             doc->master.set_block_family(0, "");
             script->dialog("Families").click(F::IDC_DELETE).close();
             script->answer(ui::IDOK);
         },
         "The family  ' *Base* '  can't be deleted!", ui::MB_OK},
        {"delete answered No",
         [&] {
             script->dialog("Families")
                 .select(F::IDC_FAMILIES, "empty")
                 .click(F::IDC_DELETE)
                 .close();
             script->answer(ui::IDNO);
         },
         "The family  ' empty '  will be deleted!\n\n Are you sure?", ui::MB_YESNO},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        script->clear_shown();
        // A full copy, since families() refers to the live map that the dialog works on.
        const family_map before = families();
        c.steps();
        // Taken after the steps, because one case changes a label itself while queueing; only
        // changes made by the run should count.
        const std::vector<std::string> labels_before = labels();
        run();
        EXPECT_EQ(script.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(message_buttons(), std::vector<unsigned>{c.buttons});
        EXPECT_EQ(names(), (std::vector<std::string>{"*Base*", "empty", "tail", "wing"}));
        EXPECT_EQ(labels(), labels_before);
        EXPECT_EQ(families().at("empty").colour.red, before.at("empty").colour.red);
    }
}

TEST_F(Orvex_FamilyDialog, add_copies_every_setting_of_the_base_family) {
    qor::Family &base = families().at("*Base*");
    // Every setting gets a value that can be told from that of the other families, so a setting
    // left out of the copy shows below.
    base.colour = {0.2, 0.4, 0.6, 0.8};
    base.shown = false;
    base.function_name = "Cp";
    base.mode = 1;
    base.min = -1;
    base.max = 3;
    base.palette.name = "two";
    base.palette.entries = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    // Listed before the base family, with other settings.
    families()["!first"] = qor::Family("!first", true, {1, 1, 1, 1}, 7);
    script->dialog("Families")
        .click(F::IDC_ADD)
        .then([&](ui::window &) {
            // The new family becomes the current one at once. Its palette button is enabled
            // because the function "Cp" was copied along.
            EXPECT_EQ(family_dialog().currentName, "Fin");
            EXPECT_TRUE(family_dialog().is_item_enabled(F::IDC_PALETTE));
            EXPECT_EQ(family_dialog().item(F::IDC_FAMILIES)->text(), "Fin");
        })
        .close();
    script->dialog("Name").set(dlgNewName::IDC_NAME, "Fin").ok();
    run();
    ASSERT_EQ(families().count("Fin"), 1u);
    const qor::Family &fin = families().at("Fin");
    EXPECT_EQ(fin.name, "Fin");
    EXPECT_EQ(fin.value, 0);
    EXPECT_FALSE(fin.shown);
    EXPECT_EQ(fin.colour.red, 0.2);
    EXPECT_EQ(fin.colour.green, 0.4);
    EXPECT_EQ(fin.colour.blue, 0.6);
    EXPECT_EQ(fin.colour.alpha, 0.8);
    EXPECT_EQ(fin.function_name, "Cp");
    EXPECT_EQ(fin.mode, 1);
    EXPECT_EQ(fin.min, -1);
    EXPECT_EQ(fin.max, 3);
    EXPECT_EQ(fin.palette.name, "two");
    EXPECT_EQ(fin.palette.entries.size(), 2u);
    EXPECT_EQ(families().at("!first").value, 7) << "the first family untouched";

    // The name dialog's own start and its Cancel.
    script->dialog("Families").click(F::IDC_ADD).close();
    script->dialog("Name")
        .then([](ui::window &w) {
            EXPECT_EQ(static_cast<ui::dialog &>(w).get_item_text(dlgNewName::IDC_NAME),
                      "NewFamily");
        })
        .cancel();
    run();
    // The proposed name was cancelled, so no family of that name may be left behind.
    EXPECT_EQ(families().count("NewFamily"), 0u);
}

TEST_F(Orvex_FamilyDialog, names_differing_in_case_are_both_kept_and_listed_once) {
    script->dialog("Families")
        .click(F::IDC_ADD)
        .then([&](ui::window &) {
            // The map holds both "Wing" and "wing", but the list has room for only one of two
            // names that differ in case. "Wing" comes first in the map and is the one listed.
            std::vector<std::string> items = combo_items();
            EXPECT_EQ(items, (std::vector<std::string>{"*Base*", "empty", "tail", "Wing"}));
        })
        .click(F::IDC_DELETE) // "Wing" holds no block: the test is exact
        .close();
    script->dialog("Name").set(dlgNewName::IDC_NAME, "Wing").ok();
    // Being asked at all shows that "Wing" counts as empty, although block 1 is labelled "wing".
    // The answer No keeps both families.
    script->answer(ui::IDNO);
    run();
    EXPECT_EQ(script.messages(),
              std::vector<std::string>{"The family  ' Wing '  will be deleted!\n\n Are you sure?"});
    EXPECT_EQ(names(), (std::vector<std::string>{"*Base*", "Wing", "empty", "tail", "wing"}));
}

TEST_F(Orvex_FamilyDialog, delete_yes_erases_the_family_and_goes_to_the_first) {
    script->dialog("Families")
        .select(F::IDC_FAMILIES, "empty")
        .click(F::IDC_DELETE)
        .then([&](ui::window &) {
            // The deleted family was the current one, so the dialog has to move to one that
            // exists, and both the member and the combo box text must follow.
            EXPECT_EQ(family_dialog().currentName, "*Base*");
            EXPECT_EQ(combo_items(), (std::vector<std::string>{"*Base*", "tail", "wing"}));
            EXPECT_EQ(family_dialog().item(F::IDC_FAMILIES)->text(), "*Base*");
        })
        .close();
    script->answer(ui::IDYES);
    run();
    EXPECT_EQ(names(), (std::vector<std::string>{"*Base*", "tail", "wing"}));
}

TEST_F(Orvex_FamilyDialog, move_blocks_moves_first_and_then_asks) {
    // The first answer is to the offer to delete the emptied family, the second to the usual
    // confirmation. "wing" goes only when both are Yes; a first No means that no second question
    // comes.
    const struct {
        std::vector<int> answers;
        std::vector<std::string> names;
    } cases[] = {
        {{ui::IDNO}, {"*Base*", "empty", "tail", "wing"}},
        {{ui::IDYES, ui::IDNO}, {"*Base*", "empty", "tail", "wing"}},
        {{ui::IDYES, ui::IDYES}, {"*Base*", "empty", "tail"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.answers.size() << " answers, the last " << c.answers.back());
        // Each round starts with "wing" present and holding block 1, since the round before moved
        // the block and may have deleted the family.
        families()["wing"] = qor::Family("wing", true, {0, 1, 0, 1}, 0);
        doc->master.set_block_family(1, "wing");
        script->dialog("Families")
            .select(F::IDC_FAMILIES, "wing")
            .click(F::IDC_MOVE_BLOCKS)
            .then([&](ui::window &) {
                EXPECT_EQ(family_dialog().currentName, "tail");
                EXPECT_EQ(family_dialog().item(F::IDC_FAMILIES)->text(), "tail");
                // "tail" has blue 1 and "wing" has blue 0, so this tells which family's colour was
                // loaded.
                EXPECT_EQ(family_dialog().blue, 1) << "the target family loaded";
            })
            .close();
        script->dialog("Select from List").select(dlgNameFromList::IDC_FAMILIES, "tail").ok();
        for (int a : c.answers)
            script->answer(a);
        script->clear_shown();
        run();
        // The same labels are expected for each set of answers: the block has moved to "tail"
        // before the first question and a No doesn't move it back.
        EXPECT_EQ(labels(), (std::vector<std::string>{"*Base*", "tail", "tail"}));
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(combo_items(), c.names) << "the emptied family still listed unless deleted";
        EXPECT_EQ(script.messages().front(), "Whould you like to delete family  ' wing '  ?");
    }
    // The base family's blocks move without a question; its own name or
    // Cancel moves nothing.
    script->dialog("Families").click(F::IDC_MOVE_BLOCKS).close();
    script->dialog("Select from List")
        .then([&](ui::window &w) {
            EXPECT_EQ(static_cast<dlgNameFromList &>(w).chosenName, "*Base*");
        })
        .select(dlgNameFromList::IDC_FAMILIES, "empty")
        .ok();
    run();
    EXPECT_EQ(labels(), (std::vector<std::string>{"empty", "tail", "tail"}));
    // Two runs are queued together: the first picks the family's own name and confirms, the second
    // picks another name and cancels.
    script->dialog("Families").select(F::IDC_FAMILIES, "tail").click(F::IDC_MOVE_BLOCKS).close();
    script->dialog("Select from List").select(dlgNameFromList::IDC_FAMILIES, "tail").ok();
    script->dialog("Families").select(F::IDC_FAMILIES, "tail").click(F::IDC_MOVE_BLOCKS).close();
    script->dialog("Select from List").select(dlgNameFromList::IDC_FAMILIES, "empty").cancel();
    // Drops the messages of the rounds above, so the empty list at the end covers just the two
    // runs that follow.
    script->clear_shown();
    run();
    run();
    EXPECT_EQ(labels(), (std::vector<std::string>{"empty", "tail", "tail"}));
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(Orvex_FamilyDialog, ok_relabels_the_blocks_holding_selected_nodes_and_updates_the_document) {
    // One selected node is enough to relabel its whole block: node 4 of block 2 turns "tail" into
    // "empty" and leaves blocks 0 and 1 alone. With nothing selected no label changes. The fourth
    // label is that of the block without nodes added below, which must come through OK as
    // "*Base*".
    const struct {
        std::vector<std::pair<int, int>> selected; // block, node
        std::vector<std::string> labels;
    } cases[] = {
        {{}, {"*Base*", "wing", "tail", "*Base*"}},
        {{{2, 4}}, {"*Base*", "wing", "empty", "*Base*"}},
        {{{0, 0}, {2, 1}}, {"empty", "wing", "empty", "*Base*"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selected.size());
        // Puts the first three labels back, since the round before may have changed them.
        for (int b = 0; b < 3; ++b)
            doc->master.set_block_family(b, std::vector<std::string>{"*Base*", "wing", "tail"}[b]);
        qor::unselect_all(doc->master);
        for (auto [b, n] : c.selected)
            qor::select_node(doc->master, b, n);
        // A block without nodes, which the selection cannot be asked about.
        doc->master.ensure_block(3);
        doc->master.set_topology(3, new qor::StructMesh(0, 0));
        // Any value but 1 will do; it lets the reset by OK be seen.
        doc->view.xy_scale = 3;
        script->dialog("Families").select(F::IDC_FAMILIES, "empty").ok();
        run();
        EXPECT_EQ(labels(), c.labels);
        EXPECT_EQ(doc->view.xy_scale, 1) << "the view reset";
        EXPECT_EQ(doc->view.model_radius, doc->field_draw.half_size) << "fitted";
        // Taken out before the selection is asked about, and so that the next round adds it
        // afresh.
        doc->master.erase_block(3);
        // OK also clears the selection, including the nodes selected for this round.
        EXPECT_EQ(qor::selection_state(doc->master), 0);
    }
}

TEST_F(Orvex_FamilyDialog, color_starts_at_the_truncated_bytes_and_keeps_alpha) {
    // The bytes are cut off, not rounded: 0.999 * 255 = 254.745 gives 254, 1.0 gives 255, and a
    // value that is no number gives 0.
    families().at("empty").colour = {1.0, 0.999, std::numeric_limits<double>::quiet_NaN(), 0.25};
    script->dialog("Families")
        .select(F::IDC_FAMILIES, "empty")
        .click(F::IDC_COLOR)
        .click(F::IDC_COLOR)
        .close();
    script->color(ui::rgb(10, 20, 30));
    script->color_cancel();
    run();
    std::vector<ui::colorref> starts;
    for (const ui::shown_record &r : script.shown())
        if (r.kind == ui::shown_kind::color)
            starts.push_back(r.initial_color);
    EXPECT_EQ(starts, (std::vector<ui::colorref>{ui::rgb(255, 254, 0), ui::rgb(10, 20, 30)}));
    const RGBA c = families().at("empty").colour;
    // A byte goes back as its 255th part, and the cancelled second choice has not touched it.
    EXPECT_EQ(c.red, 10 / 255.0);
    EXPECT_EQ(c.green, 20 / 255.0);
    EXPECT_EQ(c.blue, 30 / 255.0);
    // The chooser deals in red, green and blue only, so alpha must stay as the family had it.
    EXPECT_EQ(c.alpha, 0.25);
}

TEST_F(Orvex_FamilyDialog, set_field_takes_the_function_range_or_zero_to_one) {
    double lo = 0, hi = 0;
    // Asks the master for the range of "Cp" itself, so the test doesn't depend on the numbers in
    // the blocks.
    ASSERT_TRUE(doc->master.function_limits(doc->master.field_index("Cp"), lo, hi));
    script->dialog("Families")
        .select(F::IDC_FAMILIES, "empty")
        .then([&](ui::window &) { EXPECT_EQ(family_dialog().functionText, ""); })
        .click(F::IDC_SET_FIELD)
        .then([&](ui::window &) {
            const F &d = family_dialog();
            EXPECT_EQ(d.get_item_text(F::IDC_FUNCTION), "Cp");
            EXPECT_TRUE(d.is_item_enabled(F::IDC_PALETTE));
        })
        .close();
    script->dialog("Field Variable")
        .click(dlgOptionsFunction::IDC_FIELD)
        .select(dlgOptionsFunction::IDC_FUNCTION, "Cp")
        .ok();
    run();
    qor::Family f = families().at("empty");
    EXPECT_EQ(f.function_name, "Cp");
    EXPECT_EQ(f.mode, 1);
    EXPECT_EQ(f.min, lo);
    EXPECT_EQ(f.max, hi);

    // Back to the surface: a name the master lacks gives 0 and 1; Cancel
    // changes nothing.
    script->dialog("Families")
        .select(F::IDC_FAMILIES, "empty")
        .click(F::IDC_SET_FIELD)
        .click(F::IDC_SET_FIELD)
        .then([&](ui::window &) { EXPECT_FALSE(family_dialog().is_item_enabled(F::IDC_PALETTE)); })
        .close();
    script->dialog("Field Variable").click(dlgOptionsFunction::IDC_SURFACE).ok();
    script->dialog("Field Variable").click(dlgOptionsFunction::IDC_FIELD).cancel();
    run();
    f = families().at("empty");
    // The surface is held as an empty function name with mode 0. No field has that name, so there
    // are no limits to take and the range becomes 0 to 1.
    EXPECT_EQ(f.function_name, "");
    EXPECT_EQ(f.mode, 0);
    EXPECT_EQ(f.min, 0);
    EXPECT_EQ(f.max, 1);
}

TEST_F(Orvex_FamilyDialog, palette_takes_back_limits_and_palette_whatever_the_result) {
    qor::Family &wing = families().at("wing");
    // The range 11 to 14 is set by hand, to be told apart from the data limits that the bar also
    // gets.
    wing.function_name = "Cp";
    wing.min = 11;
    wing.max = 14;
    double lo = 0, hi = 0;
    doc->master.function_limits(doc->master.field_index("Cp"), lo, hi);
    // The round that closes the bar without OK comes first. Its edits are kept all the same, so
    // the second round opens with -2 and 5 where the first had 11 and 14.
    for (bool accepted : {false, true}) {
        SCOPED_TRACE(accepted);
        script->dialog("Families").select(F::IDC_FAMILIES, "wing").click(F::IDC_PALETTE).close();
        ui::dialog_entry &bar = script->dialog("236").then([&](ui::window &w) {
            auto &d = static_cast<dlgSpectrumBar &>(w);
            EXPECT_EQ(d.function_name, "Cp");
            EXPECT_EQ(d.data_minimum, lo);
            EXPECT_EQ(d.data_maximum, hi);
            EXPECT_EQ(d.display_minimum, accepted ? -2 : 11);
            EXPECT_EQ(d.display_maximum, accepted ? 5 : 14);
            // Written straight into the bar's members in place of edits by hand; the families
            // dialog reads these members back after the bar has ended.
            d.display_minimum = -2;
            d.display_maximum = 5;
            d.palette.entries = {{0, 1, 0, 1}};
        });
        if (accepted)
            bar.ok();
        else
            bar.close();
        run();
        EXPECT_EQ(families().at("wing").min, -2);
        EXPECT_EQ(families().at("wing").max, 5);
        // The single entry comes from the palette set in the step above, so the palette is taken
        // back along with the limits.
        EXPECT_EQ(families().at("wing").palette.entries.size(), 1u);
    }
    // Without a function the button does nothing.
    script->clear_shown();
    script->dialog("Families").select(F::IDC_FAMILIES, "tail").click(F::IDC_PALETTE).close();
    run();
    for (const ui::shown_record &r : script.shown())
        EXPECT_NE(r.name, "") << "no spectrum bar";
    // The families dialog itself is the one window shown; a spectrum bar or a message would make
    // it two.
    EXPECT_EQ(script.shown().size(), 1u);
}

TEST_F(Orvex_FamilyDialog, an_inactive_family_vanishes_from_the_picture_until_active_all) {
    // A fixed size keeps the pixel counts of the three pictures comparable.
    view->place({0, 0, 200, 100});
    // Keeps the lines of the axes out of the pixel count.
    doc->field_draw.axes_tripod = false;
    const std::string path = home / "view.png";
    // Pixels of the wing's pure green.
    auto green = [&] {
        view->export_picture(path);
        const varnok_test::png_picture p(path);
        EXPECT_TRUE(p.ok());
        int n = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) {
                const ui::colorref c = p.at(x, y);
                n += ui::get_g(c) > 100 && ui::get_r(c) < 60 && ui::get_b(c) < 60;
            }
        return n;
    };
    const int before = green();
    // The wing has to be well in view to begin with, or finding no green pixels later would prove
    // nothing.
    ASSERT_GT(before, 50);
    // A count can't be -1, so a step that never ran would fail the checks at the end.
    int hidden = -1, back = -1;
    script->dialog("Families")
        .select(F::IDC_FAMILIES, "wing")
        .click(F::IDC_ACTIVE)
        .then([&](ui::window &) {
            EXPECT_EQ(family_dialog().item(F::IDC_ACTIVE)->check(), 0);
            // The picture is taken while the dialog is still open, so the family has to vanish on
            // the click and not on closing.
            hidden = green();
        })
        .click(F::IDC_INACTIVE_ALL)
        .click(F::IDC_ACTIVE_ALL)
        .then([&](ui::window &) {
            EXPECT_EQ(family_dialog().item(F::IDC_ACTIVE)->check(), 1);
            back = green();
        })
        .close();
    run();
    EXPECT_EQ(hidden, 0);
    // The very same count is expected, so the wing comes back as it was drawn at first.
    EXPECT_EQ(back, before);
    for (const auto &[name, family] : families())
        EXPECT_TRUE(family.shown) << name;
}

} // namespace
