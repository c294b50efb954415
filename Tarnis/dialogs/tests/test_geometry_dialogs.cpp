// The geometry dialogs, headless: radio codes and the anchor grid, the
// remembered flip code, the scale dialogs' ranges, and the size dialogs'
// recomputation while typing and their checks on OK.
#include "tarnis/dialogs/geometry_dialogs.h"

#include "dialog_checks.h"
#include "ui/data_exchange.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using tarnis_test::make;
using tarnis_test::maker;
using tarnis_test::member;
using ui::IDCANCEL;
using ui::IDOK;

class Tarnis_GeometryDialogs : public tarnis_test::dialog_test {};

template <class D> maker sized(int w, int h) {
    return [w, h] {
        auto d = std::make_unique<D>();
        d->nx = w;
        d->ny = h;
        return d;
    };
}

TEST_F(Tarnis_GeometryDialogs, radio_codes) {
    using tarnis_test::consecutive;
    const tarnis_test::radio_group_case groups[] = {
        {make<FlipRot>(),
         "Flip / Rotate",
         {{1415, 0}, {1416, 1}, {1417, 2}, {1418, 3}, {1421, 4}, {1422, 5}, {1423, 6}},
         1415,
         1423,
         member<FlipRot>(&FlipRot::regime)},
        // Their scales start at 0, which OK refuses.
        {make<CSRS>(), "Scale + Rotate + Shift", consecutive(1834, 1837, -1), 1834, 1837,
         member<CSRS>(&CSRS::interp), false},
        {make<CSSR>(), "Scale + Relative  Rotate & Shift", consecutive(1839, 1842, -1), 1839, 1842,
         member<CSSR>(&CSSR::interp), false},
        {sized<CIRes>(100, 100), "Image ReSize", consecutive(2052, 2054, 0), 2052, 2054,
         member<CIRes>(&CIRes::m_int)},
    };
    for (const auto &g : groups)
        tarnis_test::check_radio_group(script, g);
}

// Each of the nine buttons gives its pair; the pair checks its button when the
// dialog opens, none when it lies off the grid.
TEST_F(Tarnis_GeometryDialogs, crop_anchor_grid) {
    CICrop d;
    d.nx = d.ny = 100;
    auto &entry = script->dialog("Trim/Lengthen");
    for (int id = 2065; id <= 2073; ++id)
        entry.click(id).then([&, id](ui::window &) {
            const int i = id - 2065;
            EXPECT_EQ(d.m_hor, i % 3 - 1) << id;
            EXPECT_EQ(d.m_ver, i / 3 - 1) << id;
            EXPECT_EQ(d.get_checked_radio_button(2065, 2073), id);
        });
    entry.cancel();
    EXPECT_EQ(d.do_modal(), IDCANCEL);

    struct opening {
        int hor, ver, checked;
    };
    const opening openings[] = {{0, 0, 2069}, {1, -1, 2067}, {-1, 1, 2071},
                                {2, -1, 0},   {0, -2, 0},    {-1, 7, 0}};
    for (const opening &o : openings) {
        CICrop c;
        c.nx = c.ny = 100;
        c.m_hor = o.hor;
        c.m_ver = o.ver;
        int checked = -1;
        script->dialog("Trim/Lengthen")
            .then([&](ui::window &) { checked = c.get_checked_radio_button(2065, 2073); })
            .cancel();
        EXPECT_EQ(c.do_modal(), IDCANCEL);
        EXPECT_EQ(checked, o.checked) << o.hor << " " << o.ver;
    }
}

// The static (as the operation leaves it after OK) opens the dialog; a stored
// code wins over it; Cancel changes neither.
TEST_F(Tarnis_GeometryDialogs, fliprot_static_and_stored_code) {
    const auto checked_on_opening = [&](int click_then_cancel) {
        FlipRot d;
        int checked = -1;
        auto &entry = script->dialog("Flip / Rotate").then([&](ui::window &) {
            checked = d.get_checked_radio_button(1415, 1423);
        });
        if (click_then_cancel)
            entry.click(click_then_cancel);
        entry.cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        return checked;
    };
    EXPECT_EQ(checked_on_opening(0), 1415);

    FlipRot accepted;
    script->dialog("Flip / Rotate").click(1421).ok();
    ASSERT_EQ(accepted.do_modal(), IDOK);
    FlipRot::statics = accepted; // as the operation does
    EXPECT_EQ(FlipRot::statics.regime, 4);
    EXPECT_EQ(stored("FlipRot", "regime"), "4");

    qor::reg_set_string("FlipRot", "regime", ""); // unreadable: the static holds
    EXPECT_EQ(checked_on_opening(0), 1421);
    qor::reg_set_string("FlipRot", "regime", "5");
    EXPECT_EQ(checked_on_opening(1415), 1422);
    EXPECT_EQ(checked_on_opening(0), 1422);
    EXPECT_EQ(FlipRot::statics.regime, 4);
    EXPECT_EQ(stored("FlipRot", "regime"), "5");
}

// The image's size in the disabled edits; scales of 0 refused until both are
// at least 0.000001; the relative dialog's points may lie anywhere.
TEST_F(Tarnis_GeometryDialogs, scale_dialogs) {
    struct scale_case {
        maker dialog;
        std::string caption, section;
        int width, height, scale_x, scale_y;
        std::vector<std::pair<int, std::string>> more; // accepted as they are
    };
    const std::vector<scale_case> cases = {
        {sized<CSRS>(640, 480),
         "Scale + Rotate + Shift",
         "SRS",
         1779,
         1781,
         1806,
         1810,
         {{1783, "-1000"}, {1785, "-1000000"}, {1787, "1000000"}}},
        {sized<CSSR>(640, 480),
         "Scale + Relative  Rotate & Shift",
         "SSR",
         1790,
         1792,
         1794,
         1795,
         {{1798, "1000"}, {1800, "-500"}, {1802, "1e+06"}, {1805, "700"}, {1809, "-0.25"}}},
    };
    const std::string message = "Please enter a number between 1e-06 and 1e+06.";
    for (const scale_case &c : cases) {
        SCOPED_TRACE(c.caption);
        auto d = c.dialog();
        std::vector<std::string> shown;
        std::vector<int> refused_at;
        auto &entry = script->dialog(c.caption).then([&](ui::window &) {
            for (int id : {c.width, c.height, c.scale_x, c.scale_y})
                shown.push_back(d->get_item_text(id));
            EXPECT_FALSE(d->is_item_enabled(c.width));
            EXPECT_FALSE(d->is_item_enabled(c.height));
        });
        for (const auto &[id, text] : c.more)
            entry.set(id, text);
        const auto refused = [&](ui::window &) { refused_at.push_back(d->focus_item()); };
        entry.ok().then(refused).set(c.scale_x, "2").ok().then(refused);
        entry.set(c.scale_y, "0.000001").ok();
        script->answer(IDOK, message);
        script->answer(IDOK, message);
        EXPECT_EQ(d->do_modal(), IDOK);
        EXPECT_EQ(shown, (std::vector<std::string>{"640", "480", "0", "0"}));
        EXPECT_EQ(refused_at, (std::vector<int>{c.scale_x, c.scale_y}));
        EXPECT_EQ(stored(c.section, "m_scx"), "2");
        EXPECT_EQ(stored(c.section, "m_scy"), "1e-06");
        EXPECT_EQ(stored(c.section, "interp"), "-1");

        auto again = c.dialog();
        script->dialog(c.caption)
            .then([&](ui::window &) { EXPECT_EQ(again->get_item_text(c.scale_x), "2"); })
            .cancel();
        EXPECT_EQ(again->do_modal(), IDCANCEL);
    }
    EXPECT_EQ(stored("SSR", "m_x1"), "-500");
    EXPECT_EQ(stored("SSR", "m_y1"), "1e+06");
}

std::vector<std::string> size_texts(const ui::dialog &d, std::vector<int> ids) {
    std::vector<std::string> out;
    for (int id : ids)
        out.push_back(d.get_item_text(id));
    return out;
}

// Constrained, 50 % of 101 x 51 is 51 x 26 (a half pixel goes up); a width of
// 9 is refused on OK, the dialog stays open and nothing is stored. Switching
// the constraint on takes the width's percentage for both.
TEST_F(Tarnis_GeometryDialogs, ires_half_size_and_too_small) {
    const std::vector<int> ids = {2042, 2047, 2045, 2049};
    CIRes d;
    d.nx = 101;
    d.ny = 51;
    std::vector<std::vector<std::string>> shown;
    const auto record = [&](ui::window &) { shown.push_back(size_texts(d, ids)); };
    script->dialog("Image ReSize")
        .then(record)
        .type(2045, "50")
        .then(record)
        .set(2042, "9")
        .ok()
        .then([&](ui::window &) { EXPECT_FALSE(d.ended()); })
        .click(2050)
        .set(2045, "50")
        .then(record)
        .click(2050)
        .then(record)
        .cancel();
    script->answer(IDOK, "X pixels < 10\n\nEnter bigger value");
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    EXPECT_TRUE(nothing_stored());
    const std::vector<std::vector<std::string>> expected = {
        {"101", "51", "100", "100"},
        {"51", "26", "50", "50"},
        {"51", "5", "50", "8.91089"}, // the constraint off: only X follows P
        {"51", "26", "50", "50"},
    };
    EXPECT_EQ(shown, expected);
}

struct message_case {
    maker dialog;
    bool relative; // "Relative" clicked first (trimming only)
    int id;
    std::string text;
    std::string message;
};

// The checks on OK, in their order: each case fails its own test while later
// tests may fail too; the first failure is the one shown.
TEST_F(Tarnis_GeometryDialogs, size_messages_in_order) {
    qor::reg_set_string("IRes", "m_cp", "0");
    const std::vector<message_case> cases = {
        {sized<CIRes>(1000, 1000), false, 2042, "9", "X pixels < 10\n\nEnter bigger value"},
        {sized<CIRes>(1000, 1000), false, 2042, "100001",
         "X pixels > 100 000\n\nEnter smaller value"},
        {sized<CIRes>(1000, 1000), false, 2047, "9", "Y pixels < 10\n\nEnter bigger value"},
        {sized<CIRes>(1000, 1000), false, 2047, "100001",
         "Y pixels > 100 000\n\nEnter smaller value"},
        {sized<CIRes>(100000, 1000), false, 2045, "0.5", "X percent < 1\n\nEnter bigger value"},
        {sized<CIRes>(100, 1000), false, 2045, "10001",
         "X percent > 10 000\n\nEnter smaller value"},
        {sized<CIRes>(1000, 100000), false, 2049, "0.5", "Y percent < 1\n\nEnter bigger value"},
        {sized<CIRes>(1000, 100), false, 2049, "10001",
         "Y percent > 10 000\n\nEnter smaller value"},
        {sized<CICrop>(1000, 1000), false, 2060, "9", "X pixels < 10\n\nEnter bigger value"},
        {sized<CICrop>(100, 100), true, 2060, "-91", "X pixels too small\n\nEnter bigger value"},
        {sized<CICrop>(100, 100), true, 2060, "100001",
         "X pixels > 100 000\n\nEnter smaller value"},
        {sized<CICrop>(100, 100), true, 2061, "-91", "Y pixels too small\n\nEnter bigger value"},
        {sized<CICrop>(100, 100), true, 2061, "100001",
         "Y pixels > 100 000\n\nEnter smaller value"},
        {sized<CICrop>(1000, 100), true, 2062, "-90.5", "X percent < -90\n\nEnter bigger value"},
        {sized<CICrop>(100, 100), true, 2062, "10001", "X percent > 10 000\n\nEnter smaller value"},
        {sized<CICrop>(100, 1000), true, 2063, "-90.5", "Y percent < -90\n\nEnter bigger value"},
        {sized<CICrop>(100, 100), true, 2063, "10001", "Y percent > 10 000\n\nEnter smaller value"},
    };
    for (const message_case &c : cases) {
        auto d = c.dialog();
        const std::string caption = d->get_template().caption;
        SCOPED_TRACE(caption + " " + std::to_string(c.id) + " " + c.text);
        bool open = false;
        auto &entry = script->dialog(caption);
        if (c.relative)
            entry.click(2059);
        entry.set(c.id, c.text).ok().then([&](ui::window &) { open = !d->ended(); }).cancel();
        script->answer(IDOK, c.message);
        EXPECT_EQ(d->do_modal(), IDCANCEL);
        EXPECT_TRUE(open);
    }
    EXPECT_EQ(stored("IRes", "m_int"), "absent");
}

// Trimming: the relative limits on a 100 x 100 image, the "Relative" switch,
// and a fresh start after every use.
TEST_F(Tarnis_GeometryDialogs, crop_relative_and_fresh_start) {
    const std::vector<int> ids = {2060, 2061, 2062, 2063};
    CICrop d;
    d.nx = d.ny = 100;
    script->dialog("Trim/Lengthen")
        .click(2059)
        .set(2060, "-91")
        .ok()
        .set(2060, "-90")
        .set(2061, "-90")
        .ok();
    script->answer(IDOK, "X pixels too small\n\nEnter bigger value");
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(d.m_x_pixels, -90);
    EXPECT_EQ(d.m_x_percent, -90.0f);

    CICrop p;
    p.nx = p.ny = 100;
    script->dialog("Trim/Lengthen")
        .click(2059)
        .set(2062, "-90.5")
        .ok()
        .then([&](ui::window &) { EXPECT_EQ(p.get_item_text(2060), "-91"); })
        .set(2062, "-90")
        .set(2063, "-90")
        .click(2065)
        .ok();
    script->answer(IDOK, "X pixels too small\n\nEnter bigger value");
    EXPECT_EQ(p.do_modal(), IDOK);
    EXPECT_EQ(p.m_x_pixels, -90);
    EXPECT_EQ(p.m_hor, -1);

    CICrop s;
    s.nx = 120;
    s.ny = 80;
    std::vector<std::vector<std::string>> shown;
    int anchor = 0, relative = -1;
    const auto record = [&](ui::window &) { shown.push_back(size_texts(s, ids)); };
    script->dialog("Trim/Lengthen")
        .then(record)
        .then([&](ui::window &) {
            anchor = s.get_checked_radio_button(2065, 2073);
            relative = s.is_dlg_button_checked(2059);
        })
        .click(2059)
        .then(record)
        .click(2059)
        .then(record)
        .cancel();
    EXPECT_EQ(s.do_modal(), IDCANCEL);
    const std::vector<std::vector<std::string>> expected = {
        {"120", "80", "100", "100"}, {"0", "0", "0", "0"}, {"120", "80", "100", "100"}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(anchor, 2069);
    EXPECT_EQ(relative, 0);
    EXPECT_TRUE(nothing_stored());
}

// Only the two choices are stored, under their keys.
TEST_F(Tarnis_GeometryDialogs, ires_stores_only_its_choices) {
    CIRes d;
    d.nx = 101;
    d.ny = 51;
    script->dialog("Image ReSize").click(2054).click(2050).set(2042, "60").ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(d.m_x_pixels, 60);
    std::ifstream in(home / "settings.ini");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with('#'))
            lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"[IRes]", "m_cp=0", "m_int=2"}));
}

// --- One recomputation per user change -------------------------------------

struct counted_ires : CIRes {
    using CIRes::recomputations_;
};
struct counted_icrop : CICrop {
    using CICrop::recomputations_;
};

struct sizes {
    int x, y;
    float p, q;
    bool operator==(const sizes &) const = default;
};

std::ostream &operator<<(std::ostream &os, const sizes &s) {
    return os << s.x << " x " << s.y << ", " << s.p << " % x " << s.q << " %";
}

// The formulas for one change from the opening values, as the dialogs state
// them: resizing constrained (X, Y, P, Q all follow), trimming absolute.
sizes resized(int w, int h, int id, double v) {
    const auto half_up = [](double a) { return int(a + 0.5); };
    sizes s{0, 0, 100.0f, 100.0f};
    if (id == 2042 || id == 2045) {
        s.p = id == 2042 ? (w ? float(v) * 100.0f / float(w) : 100.0f) : float(v);
        s.q = s.p;
        s.x = half_up(s.p * 0.01 * w);
        s.y = half_up(s.q * 0.01 * h);
    } else if (id == 2047) {
        s.q = h ? float(v) * 100.0f / float(h) : 100.0f;
        s.p = s.q;
        s.x = half_up(w * s.q * 0.01);
        s.y = half_up(h * s.q * 0.01);
    } else {
        s.p = s.q = float(v);
        s.x = half_up(s.p * 0.01 * w);
        s.y = half_up(s.q * 0.01 * h);
    }
    return s;
}

sizes trimmed(int w, int h, int id, double v) {
    const auto away = [](double a, float p) { return int(p >= 0 ? a + 0.5 : a - 0.5); };
    sizes s{w, h, 100.0f, 100.0f};
    if (id == 2060)
        s = {int(v), h, w ? float(v) * 100.0f / float(w) : 100.0f, 100.0f};
    if (id == 2061)
        s = {w, int(v), 100.0f, h ? float(v) * 100.0f / float(h) : 100.0f};
    if (id == 2062)
        s = {away(w * float(v) * 0.01, float(v)), h, float(v), 100.0f};
    if (id == 2063)
        s = {w, away(h * float(v) * 0.01, float(v)), 100.0f, float(v)};
    return s;
}

template <class D> sizes members_of(const D &d) {
    return {d.m_x_pixels, d.m_y_pixels, d.m_x_percent, d.m_y_percent};
}

// Typing key by key into each size edit runs the edit's recomputation once per
// key; the fields end as the formulas give them for the last key and show
// their members. A side of 0 leaves its percentage alone.
TEST_F(Tarnis_GeometryDialogs, one_recomputation_per_key) {
    struct typed {
        int id;
        std::string keys;
        double value; // what the edit holds after the last key
    };
    // Every prefix of the keys is a number: a text that is none is reported.
    // Each key's refresh writes the edit's own member back, so "62." shows as
    // "62" and the next key follows it there: the point typed is lost, as on
    // the screen.
    const typed ires_keys[] = {
        {2042, "250", 250}, {2047, "37", 37}, {2045, "62.5", 625}, {2049, "7", 7}};
    const typed icrop_keys[] = {
        {2060, "250", 250}, {2061, "37", 37}, {2062, "62.5", 625}, {2063, "250.5", 2505}};
    const int widths[] = {0, 3, 7, 101, 99999};
    const int height = 51;
    const auto check = [&](auto &d, const typed &t, const sizes &expected,
                           const std::vector<int> &ids) {
        const std::string caption = d.get_template().caption;
        SCOPED_TRACE(caption + " width " + std::to_string(d.nx) + " edit " + std::to_string(t.id));
        int runs = -1;
        std::vector<std::string> texts;
        script->dialog(caption)
            .type(t.id, t.keys)
            .then([&](ui::window &) {
                runs = d.recomputations_;
                texts = size_texts(d, ids);
            })
            .cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        EXPECT_EQ(runs, int(t.keys.size()));
        EXPECT_EQ(members_of(d), expected);
        const sizes m = members_of(d);
        EXPECT_EQ(texts, (std::vector<std::string>{ui::format_int(m.x), ui::format_int(m.y),
                                                   ui::format_float(m.p), ui::format_float(m.q)}));
    };
    for (int w : widths) {
        const int h = w ? height : 0;
        for (const typed &t : ires_keys) {
            counted_ires d;
            d.nx = w;
            d.ny = h;
            check(d, t, resized(w, h, t.id, t.value), {2042, 2047, 2045, 2049});
        }
        for (const typed &t : icrop_keys) {
            counted_icrop d;
            d.nx = w;
            d.ny = h;
            check(d, t, trimmed(w, h, t.id, t.value), {2060, 2061, 2062, 2063});
        }
    }
}

} // namespace
