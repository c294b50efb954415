#pragma once

// Table checks that every operation dialog test shares: a template against its
// listed controls, a radio group's buttons against their codes, range ends and
// the controls each click enables.
#include "dialog_fixtures.h"

#include "tarnis/dialogs/report_dialog.h"
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarnis_test {

using maker = std::function<std::unique_ptr<ui::dialog>()>;
template <class D> maker make() {
    return [] { return std::make_unique<D>(); };
}

// The label a template shows for a control: an edit's own label, else the
// static right before a control laid out beside it, else the control's text.
inline std::string label_of(const ui::dialog_template &t, int id) {
    for (std::size_t i = 0; i < t.controls.size(); ++i) {
        const ui::control_template &c = t.controls[i];
        if (c.id != id)
            continue;
        if (!c.label.empty())
            return c.label;
        if (c.kind == ui::control_kind::edit && i > 0 && (c.styles & ui::style::beside) &&
            t.controls[i - 1].kind == ui::control_kind::static_text)
            return t.controls[i - 1].text;
        return c.text;
    }
    return "<none>";
}

inline std::string group_of(const ui::dialog_template &t, int id) {
    const ui::control_template *c = t.find(id);
    const ui::control_template *box = c ? t.find(c->group) : nullptr;
    return box ? box->text : "";
}

struct labelled {
    int id;
    std::string label;
    std::string group = ""; // the group box's text
};

struct template_case {
    maker dialog;
    int id;
    std::string caption;
    std::vector<labelled> edits;       // every edit of the template
    std::vector<labelled> radios = {}; // some of its radio buttons
    int radio_count = 0;
    std::set<int> digits_only = {};
    std::set<int> disabled = {};
    std::vector<labelled> checks = {}; // every check box
};

inline void check_template(const template_case &c) {
    SCOPED_TRACE(c.caption);
    auto d = c.dialog();
    const ui::dialog_template &t = d->get_template();
    EXPECT_EQ(t.id, c.id);
    EXPECT_EQ(t.caption, c.caption);
    ASSERT_NE(t.find(ui::IDOK), nullptr);
    ASSERT_NE(t.find(ui::IDCANCEL), nullptr);

    std::set<int> edits, checks, digits, disabled;
    int radios = 0;
    for (const auto &ct : t.controls) {
        if (ct.kind == ui::control_kind::edit)
            edits.insert(ct.id);
        if (ct.kind == ui::control_kind::check_box)
            checks.insert(ct.id);
        if (ct.styles & ui::style::number)
            digits.insert(ct.id);
        if (ct.styles & ui::style::disabled)
            disabled.insert(ct.id);
        radios += ct.kind == ui::control_kind::radio;
    }
    const auto listed = [&](const std::vector<labelled> &controls) {
        std::set<int> ids;
        for (const labelled &e : controls) {
            ids.insert(e.id);
            EXPECT_EQ(label_of(t, e.id), e.label) << e.id;
            EXPECT_EQ(group_of(t, e.id), e.group) << e.id;
        }
        return ids;
    };
    EXPECT_EQ(edits, listed(c.edits));
    EXPECT_EQ(checks, listed(c.checks));
    for (const labelled &r : c.radios) {
        ASSERT_NE(t.find(r.id), nullptr) << r.id;
        EXPECT_EQ(t.find(r.id)->kind, ui::control_kind::radio) << r.id;
    }
    listed(c.radios);
    EXPECT_EQ(radios, c.radio_count);
    EXPECT_EQ(digits, c.digits_only);
    EXPECT_EQ(disabled, c.disabled);
}

inline std::multiset<std::string> texts_of(const ui::dialog &d, ui::control_kind kind) {
    std::multiset<std::string> out;
    for (const auto &c : d.get_template().controls)
        if (c.kind == kind)
            out.insert(c.text);
    return out;
}

// A template with its settings section and the texts of its statics and
// group boxes.
struct template_row {
    template_case t;
    std::string section; // empty: stores nothing
    std::multiset<std::string> statics = {};
    std::multiset<std::string> boxes = {};
};

inline void check_template_row(const template_row &r) {
    check_template(r.t);
    auto d = r.t.dialog();
    EXPECT_EQ(static_cast<tarnis::operation_dialog &>(*d).section(), r.section) << r.t.caption;
    EXPECT_EQ(texts_of(*d, ui::control_kind::static_text), r.statics) << r.t.caption;
    EXPECT_EQ(texts_of(*d, ui::control_kind::group_box), r.boxes) << r.t.caption;
}

// One radio group: each button, clicked in turn, gives its code and is then
// the only radio button checked within the group's checking range; OK keeps
// the last code (dialogs whose defaults OK refuses end with Cancel).
struct radio_group_case {
    maker dialog;
    std::string caption;
    std::vector<std::pair<int, int>> codes; // button, code
    int first, last;                        // the checking range
    std::function<int(ui::dialog &)> code;
    bool accept = true;
    int enable_first = 0; // a switch clicked first, when it enables the group
};

// A code member of dialog class D (it may sit in a base of D).
template <class D, class B, class M> std::function<int(ui::dialog &)> member(M B::*m) {
    return [m](ui::dialog &d) { return int(static_cast<D &>(d).*m); };
}

// Buttons first..last with codes counting up from first_code.
inline std::vector<std::pair<int, int>> consecutive(int first, int last, int first_code = 1) {
    std::vector<std::pair<int, int>> out;
    for (int id = first; id <= last; ++id)
        out.emplace_back(id, first_code + id - first);
    return out;
}

inline void check_radio_group(varnok_test::ui_script &script, const radio_group_case &g) {
    SCOPED_TRACE(g.caption + " " + std::to_string(g.first));
    auto d = g.dialog();
    auto &entry = script->dialog(g.caption);
    if (g.enable_first)
        entry.click(g.enable_first);
    for (const auto &[id, code] : g.codes)
        entry.click(id).then([&, id = id, code = code](ui::window &) {
            EXPECT_EQ(g.code(*d), code) << id;
            EXPECT_EQ(d->get_checked_radio_button(g.first, g.last), id);
            int checked = 0;
            for (int k = g.first; k <= g.last; ++k)
                checked += d->is_dlg_button_checked(k);
            EXPECT_EQ(checked, 1) << id;
        });
    if (!g.accept) {
        entry.cancel();
        EXPECT_EQ(d->do_modal(), ui::IDCANCEL);
        return;
    }
    entry.ok();
    EXPECT_EQ(d->do_modal(), ui::IDOK);
    EXPECT_EQ(g.code(*d), g.codes.back().second);
}

// One edit's text on OK: accepted (IDOK), or refused with the framework's
// message, the dialog kept open and the focus on the edit.
struct range_case {
    maker dialog;
    std::string caption;
    int id;
    std::string text;
    std::string message; // empty: accepted
    int click = 0;       // a button clicked first (0: none)
    // Texts set before it all, where the defaults would refuse OK.
    std::vector<std::pair<int, std::string>> before = {};
};

inline void check_range(varnok_test::ui_script &script, const range_case &c) {
    auto d = c.dialog();
    bool open = false;
    int focus = 0;
    auto &entry = script->dialog(c.caption);
    for (const auto &[id, text] : c.before)
        entry.set(id, text);
    if (c.click)
        entry.click(c.click);
    entry.set(c.id, c.text).ok();
    if (!c.message.empty()) {
        entry
            .then([&](ui::window &) {
                open = !d->ended();
                focus = d->focus_item();
            })
            .cancel();
        script->answer(ui::IDOK, c.message);
    }
    const int result = d->do_modal();
    if (c.message.empty()) {
        EXPECT_EQ(result, ui::IDOK);
    } else {
        EXPECT_EQ(result, ui::IDCANCEL);
        EXPECT_TRUE(open);
        EXPECT_EQ(focus, c.id);
    }
}

inline std::vector<int> enabled_of(const ui::dialog &d, const std::vector<int> &ids) {
    std::vector<int> out;
    for (int id : ids)
        if (d.is_item_enabled(id))
            out.push_back(id);
    return out;
}

// A click (0: the opening), then the controls of `ids` that are enabled.
struct enabling_step {
    int click;
    std::vector<int> enabled;
};

inline void add_steps(ui::dialog_entry &entry, const ui::dialog &d, const std::vector<int> &ids,
                      const std::vector<enabling_step> &steps) {
    for (const enabling_step &s : steps) {
        if (s.click)
            entry.click(s.click);
        entry.then(
            [&d, &ids, s](ui::window &) { EXPECT_EQ(enabled_of(d, ids), s.enabled) << s.click; });
    }
}

// A report's template: its fixed-pitch list, OK, and the save button when the
// report has one; never a Cancel.
inline void check_report_template(const ui::dialog &d, const tarnis::report_form &expected) {
    const ui::dialog_template &t = d.get_template();
    SCOPED_TRACE(expected.caption);
    EXPECT_EQ(t.id, expected.id);
    EXPECT_EQ(t.caption, expected.caption);
    EXPECT_EQ(t.font, "Courier New");
    EXPECT_EQ(t.font_size, expected.font_size);
    ASSERT_EQ(t.controls.size(), expected.save.button ? 3u : 2u);
    EXPECT_EQ(t.controls[0].kind, ui::control_kind::list_box);
    EXPECT_EQ(t.controls[0].id, expected.list_id);
    EXPECT_EQ(t.controls[0].styles, ui::style::fixed_font); // unsorted
    EXPECT_EQ(t.find(ui::IDOK)->text, "OK");
    if (expected.save.button) {
        ASSERT_NE(t.find(expected.save.button), nullptr);
        EXPECT_EQ(t.find(expected.save.button)->text, expected.save.text);
    }
    EXPECT_EQ(t.find(ui::IDCANCEL), nullptr);
}

} // namespace tarnis_test
