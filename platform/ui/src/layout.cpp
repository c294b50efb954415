#include "layout.h"

#include "ui/window.h"

#include "backend.h"

#include <algorithm>
#include <map>

namespace ui::detail {

namespace {

constexpr int margin = 10;
constexpr int row_gap = 6;
constexpr int label_gap = 8;
constexpr int beside_gap = 8;
constexpr int group_top = 24;
constexpr int group_side = 10;
constexpr int group_bottom = 10;
constexpr int button_gap = 8;

bool has_label_column(const control_template &c) {
    return c.kind == control_kind::edit || c.kind == control_kind::combo_box ||
           c.kind == control_kind::list_box || c.kind == control_kind::slider ||
           c.kind == control_kind::dispatch_slider;
}

bool in_button_row(const control_template &c) {
    if (c.kind != control_kind::button || c.group != 0 || c.x >= 0)
        return false;
    return (c.styles & style::in_button_row) || c.id == IDOK || c.id == IDCANCEL || c.id == IDHELP;
}

// Room round a label's text inside its control: a static's inner margins, a
// check box's mark, a button's face.
constexpr int static_pad = 8;
constexpr int check_pad = 30;
constexpr int button_pad = 24;
constexpr int text_pad_h = 4;

size natural_size(const control_template &c, const text_measure &measure) {
    int w = 0, h = 0;
    // What the text needs: a hint may widen or heighten a label, never cut it.
    int need_w = 0, need_h = 0;
    const size text = c.text.empty() ? size{0, 0} : measure(c.text);
    switch (c.kind) {
    case control_kind::static_text:
        w = std::max(8, text.cx + static_pad);
        h = 20;
        need_w = text.cx + static_pad;
        need_h = text.cy + text_pad_h;
        break;
    case control_kind::edit:
        w = 120;
        h = (c.styles & style::multiline) ? 72 : 24;
        break;
    case control_kind::button:
        w = std::max(80, text.cx + button_pad);
        h = 26;
        if (!c.text.empty()) {
            need_w = text.cx + button_pad / 2;
            need_h = text.cy + 2 * text_pad_h;
        }
        break;
    case control_kind::check_box:
    case control_kind::radio:
        w = text.cx + check_pad;
        h = 22;
        need_w = w;
        need_h = text.cy + text_pad_h;
        break;
    case control_kind::group_box:
        break;
    case control_kind::combo_box:
        w = 160;
        h = (c.styles & style::simple) ? 150 : 24;
        break;
    case control_kind::list_box:
        w = 200;
        h = 100;
        break;
    case control_kind::picture:
        w = 64;
        h = 64;
        break;
    case control_kind::slider:
    case control_kind::dispatch_slider:
        if (c.styles & style::vertical) {
            w = 32;
            h = 120;
        } else {
            w = 160;
            h = 32;
        }
        break;
    }
    if (c.width > 0)
        w = c.width;
    if (c.height > 0)
        h = c.height;
    // A labelled control is as tall as its label beside it.
    if (!c.label.empty())
        need_h = std::max(need_h, measure(c.label).cy + text_pad_h);
    return {std::max(w, need_w), std::max(h, need_h)};
}

// A row: indices of controls laid side by side.
struct row {
    std::vector<int> items;
};

// A block of the flow: a group box with its rows, or one row outside any group.
struct block {
    int group_index = -1; // template index of the group box, -1 for a plain row
    std::vector<row> rows;
};

} // namespace

layout_result layout_template(const dialog_template &t, const text_measure &measure) {
    const auto &cs = t.controls;
    layout_result out;
    out.frames.assign(cs.size(), rect{});
    std::vector<size> natural(cs.size());
    for (size_t i = 0; i < cs.size(); ++i)
        natural[i] = natural_size(cs[i], measure);

    // Fixed controls first; the flow starts right of them.
    int flow_x = margin, fixed_bottom = 0, fixed_right = 0;
    for (size_t i = 0; i < cs.size(); ++i) {
        if (cs[i].x < 0 || cs[i].y < 0)
            continue;
        out.frames[i] = {cs[i].x, cs[i].y, cs[i].x + natural[i].cx, cs[i].y + natural[i].cy};
        fixed_right = std::max(fixed_right, out.frames[i].right);
        fixed_bottom = std::max(fixed_bottom, out.frames[i].bottom);
    }
    if (fixed_right > 0)
        flow_x = fixed_right + margin;

    // Group boxes by id, blocks in the order their first member (or box) appears.
    std::map<int, int> group_of_id; // group id -> template index of the box
    for (size_t i = 0; i < cs.size(); ++i)
        if (cs[i].kind == control_kind::group_box && cs[i].id != IDC_STATIC)
            group_of_id[cs[i].id] = int(i);
    std::vector<block> blocks;
    std::map<int, int> block_of_group; // box index -> block index
    auto block_for = [&](int box) -> block & {
        auto it = block_of_group.find(box);
        if (it != block_of_group.end())
            return blocks[it->second];
        block_of_group[box] = int(blocks.size());
        blocks.push_back(block{box, {}});
        return blocks.back();
    };
    std::vector<int> buttons;
    for (size_t i = 0; i < cs.size(); ++i) {
        const auto &c = cs[i];
        if (c.x >= 0 && c.y >= 0)
            continue;
        if (c.kind == control_kind::group_box) {
            block_for(int(i)); // an empty group still shows
            continue;
        }
        if (in_button_row(c)) {
            buttons.push_back(int(i));
            continue;
        }
        auto g = group_of_id.find(c.group);
        block *b;
        if (c.group != 0 && g != group_of_id.end()) {
            b = &block_for(g->second);
        } else if (!(c.styles & style::beside) || blocks.empty() ||
                   blocks.back().group_index >= 0) {
            blocks.push_back(block{-1, {}});
            b = &blocks.back();
        } else {
            b = &blocks.back();
        }
        if ((c.styles & style::beside) && !b->rows.empty())
            b->rows.back().items.push_back(int(i));
        else
            b->rows.push_back(row{{int(i)}});
    }

    // Label column: one width for the whole dialog, so edits line up.
    int label_w = 0;
    for (const auto &b : blocks)
        for (const auto &r : b.rows)
            for (int i : r.items)
                if (has_label_column(cs[i]) && !cs[i].label.empty())
                    label_w = std::max(label_w, measure(cs[i].label).cx + label_gap);

    // Rows left to right; returns the row's width and height.
    auto place_row = [&](const row &r, int x0, int y0) -> size {
        int x = x0, h = 0;
        for (size_t k = 0; k < r.items.size(); ++k) {
            int i = r.items[k];
            if (k > 0)
                x += beside_gap;
            if (has_label_column(cs[i]) && (k == 0 || !cs[i].label.empty()))
                x += (k == 0 ? label_w : measure(cs[i].label).cx + label_gap);
            out.frames[i] = {x, y0, x + natural[i].cx, y0 + natural[i].cy};
            x += natural[i].cx;
            h = std::max(h, natural[i].cy);
        }
        return {x - x0, h};
    };

    int y = margin, width = 0;
    std::vector<std::pair<int, int>> group_rows; // block index, top
    for (size_t bi = 0; bi < blocks.size(); ++bi) {
        const auto &b = blocks[bi];
        if (b.group_index < 0) {
            size s = place_row(b.rows.front(), flow_x, y);
            width = std::max(width, s.cx);
            y += s.cy + row_gap;
            continue;
        }
        int top = y;
        // A title of several lines pushes the group's rows down by its extra lines.
        const size title = measure(cs[b.group_index].text);
        int inner_y = y + group_top + std::max(0, title.cy - measure("X").cy),
            inner_w = title.cx + 20;
        for (const auto &r : b.rows) {
            size s = place_row(r, flow_x + group_side, inner_y);
            inner_w = std::max(inner_w, s.cx);
            inner_y += s.cy + row_gap;
        }
        int bottom = inner_y - (b.rows.empty() ? 0 : row_gap) + group_bottom;
        out.frames[b.group_index] = {flow_x, top, flow_x + inner_w + 2 * group_side, bottom};
        width = std::max(width, inner_w + 2 * group_side);
        y = bottom + row_gap;
    }
    // Group boxes stretch to the widest block.
    for (const auto &b : blocks)
        if (b.group_index >= 0)
            out.frames[b.group_index].right = flow_x + width;

    int content_bottom = std::max(y - row_gap, fixed_bottom);
    int buttons_w = 0, buttons_h = 0;
    for (int i : buttons) {
        buttons_w += natural[i].cx + (buttons_w ? button_gap : 0);
        buttons_h = std::max(buttons_h, natural[i].cy);
    }
    int client_w = std::max({flow_x + width + margin, buttons_w + 2 * margin, 200});
    int by = content_bottom + (buttons.empty() ? 0 : margin);
    int bx = client_w - margin - buttons_w;
    for (int i : buttons) {
        out.frames[i] = {bx, by, bx + natural[i].cx, by + natural[i].cy};
        bx += natural[i].cx + button_gap;
    }
    out.client = {client_w, by + buttons_h + margin};
    return out;
}

size backend::text_extent(const std::string &s) const {
    // 7 pixels a character and 16 a line: a display's proportions without one.
    int widest = 0, run = 0, lines = 1;
    for (char c : s) {
        if (c == '\n') {
            ++lines;
            run = 0;
            continue;
        }
        widest = std::max(widest, run += 7);
    }
    return {widest, s.empty() ? 0 : 16 * lines};
}

rect opening_rect(const window &w, size client, size screen) {
    rect r = w.window_rect();
    if (!w.has_position()) {
        rect around{0, 0, screen.cx, screen.cy};
        if (window *o = w.owner(); o && o->created())
            around = o->window_rect();
        r = {std::max(0, around.left + (around.width() - client.cx) / 2),
             std::max(0, around.top + (around.height() - client.cy) / 2), 0, 0};
    }
    r.right = r.left + client.cx;
    r.bottom = r.top + client.cy;
    return r;
}

} // namespace ui::detail
