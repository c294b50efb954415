#include "ui/dialog_template.h"
#include "ui/types.h"

#include "layout.h"

#include <map>
#include <utility>

namespace ui {

namespace {

// By id and caption; kept for the process (dialogs are made on the UI thread).
std::map<std::pair<int, std::string>, dialog_template> &store() {
    static std::map<std::pair<int, std::string>, dialog_template> made;
    return made;
}

control_template make(control_kind kind, int id, std::string text, int group, unsigned styles,
                      std::string label = {}) {
    control_template t;
    t.kind = kind;
    t.id = id;
    t.text = std::move(text);
    t.group = group;
    t.styles = styles;
    t.label = std::move(label);
    return t;
}
} // namespace

control_template static_text(int id, std::string text, int group, unsigned styles) {
    return make(control_kind::static_text, id, std::move(text), group, styles);
}
control_template edit(int id, std::string label, int group, unsigned styles) {
    return make(control_kind::edit, id, {}, group, styles, std::move(label));
}
control_template button(int id, std::string text, int group, unsigned styles) {
    return make(control_kind::button, id, std::move(text), group, styles);
}
control_template check_box(int id, std::string text, int group, unsigned styles) {
    return make(control_kind::check_box, id, std::move(text), group, styles);
}
control_template radio(int id, std::string text, int group, unsigned styles) {
    return make(control_kind::radio, id, std::move(text), group, styles);
}
control_template group_box(int id, std::string text, unsigned styles) {
    return make(control_kind::group_box, id, std::move(text), 0, styles);
}
control_template combo_box(int id, std::string label, int group, unsigned styles) {
    return make(control_kind::combo_box, id, {}, group, styles, std::move(label));
}
control_template list_box(int id, std::string label, int group, unsigned styles) {
    return make(control_kind::list_box, id, {}, group, styles, std::move(label));
}
control_template picture(int id, int group, unsigned styles) {
    return make(control_kind::picture, id, {}, group, styles);
}
control_template slider(int id, std::string label, int group, unsigned styles) {
    return make(control_kind::slider, id, {}, group, styles, std::move(label));
}
control_template dispatch_slider(int id, std::string label, int group, unsigned styles) {
    return make(control_kind::dispatch_slider, id, {}, group, styles | style::vertical,
                std::move(label));
}
control_template ok_button() {
    return make(control_kind::button, IDOK, "OK", 0, style::default_button);
}
control_template cancel_button() {
    return make(control_kind::button, IDCANCEL, "Cancel", 0, 0);
}

std::vector<dialog_template> made_templates() {
    std::vector<dialog_template> out;
    for (const auto &[key, t] : store())
        out.push_back(t);
    return out;
}

void detail::note_template(const dialog_template &t) {
    store().try_emplace({t.id, t.caption}, t);
}

} // namespace ui
