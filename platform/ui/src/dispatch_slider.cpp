// The dispatch interface of the dispatch slider: properties by id over the
// control's range, position and enabled flag, the rest stored with the control.
#include "ui/dispatch_slider.h"
#include "ui/control.h"
#include "ui/dialog.h"

#include "api/generic_error.h"
#include "dispatch_properties.h"

namespace ui {

namespace {

enum class kind { integer, boolean, text, object };

// Every property the control has, with its type; the range, position and
// enabled flag are the control's own, the others stored beside them.
struct property {
    int id;
    kind type;
    bool writable;
};

const property properties[] = {
    {1, kind::integer, true},    {2, kind::integer, true},    {3, kind::integer, true},
    {4, kind::integer, true},    {5, kind::integer, true},    {6, kind::boolean, true},
    {7, kind::integer, true},    {8, kind::integer, true},    {9, kind::integer, true},
    {10, kind::integer, true},   {11, kind::integer, true},   {12, kind::object, true},
    {13, kind::integer, true},   {15, kind::integer, false},  {16, kind::text, true},
    {17, kind::integer, true},   {1551, kind::integer, true}, {-504, kind::integer, true},
    {-514, kind::boolean, true}, {-515, kind::integer, true},
};

const int methods[] = {14, 1552, dispid::refresh};

const property *find_property(int id) {
    for (const auto &p : properties)
        if (p.id == id)
            return &p;
    return nullptr;
}

kind kind_of(const dispatch_value &v) {
    return static_cast<kind>(v.index());
}

const char *reason(const std::string &text) {
    return qor::keep_text(text);
}

dispatch_value blank(kind k) {
    switch (k) {
    case kind::boolean:
        return false;
    case kind::text:
        return std::string();
    case kind::object:
        return dispatch_object();
    case kind::integer:
        break;
    }
    return std::int32_t(0);
}

// A handle for each control, unique in the process.
std::int32_t next_handle() {
    static std::int32_t last = 0x1000;
    return ++last;
}

// The control of the interface, or null with the reason.
control *made(dialog *owner, int id, const char *&why) {
    control *c = owner ? owner->item(id) : nullptr;
    if (!c)
        why = reason("The slider control " + std::to_string(id) + " is not made");
    else if (c->kind() != control_kind::dispatch_slider)
        why = reason("Control " + std::to_string(id) + " has no dispatch interface");
    else
        return c;
    return nullptr;
}

} // namespace

dispatch_properties &control::dispatch_state() {
    if (!dispatch_)
        dispatch_.reset(new dispatch_properties);
    return *dispatch_;
}

const char *slider_dispatch::read(int id, dispatch_value &out) const {
    const property *p = find_property(id);
    if (!p)
        return reason("The slider has no property " + std::to_string(id) + " to read");
    const char *why = nullptr;
    control *c = made(owner_, id_, why);
    if (!c)
        return why;
    switch (id) {
    case dispid::maximum:
        out = std::int32_t(c->range_max());
        return nullptr;
    case dispid::minimum:
        out = std::int32_t(c->range_min());
        return nullptr;
    case dispid::value:
        out = std::int32_t(c->pos());
        return nullptr;
    case dispid::enabled:
        out = c->enabled();
        return nullptr;
    default:
        break;
    }
    auto &stored = c->dispatch_state().stored;
    auto it = stored.find(id);
    if (it == stored.end())
        it = stored
                 .emplace(id, id == dispid::handle ? dispatch_value(next_handle()) : blank(p->type))
                 .first;
    out = it->second;
    return nullptr;
}

const char *slider_dispatch::write(int id, const dispatch_value &v) {
    const property *p = find_property(id);
    if (!p)
        return reason("The slider has no property " + std::to_string(id) + " to write");
    if (!p->writable)
        return reason("The slider's property " + std::to_string(id) + " is read only");
    if (kind_of(v) != p->type)
        return reason("The slider's property " + std::to_string(id) + " takes another type");
    const char *why = nullptr;
    control *c = made(owner_, id_, why);
    if (!c)
        return why;
    switch (id) {
    case dispid::maximum:
        c->set_range(c->range_min(), std::get<std::int32_t>(v));
        break;
    case dispid::minimum:
        c->set_range(std::get<std::int32_t>(v), c->range_max());
        break;
    case dispid::value:
        c->set_pos(std::get<std::int32_t>(v));
        break;
    case dispid::enabled:
        c->enable(std::get<bool>(v));
        break;
    default:
        c->dispatch_state().stored[id] = v;
    }
    return nullptr;
}

const char *slider_dispatch::call(int id) {
    bool known = false;
    for (int m : methods)
        known = known || m == id;
    if (!known)
        return reason("The slider has no method " + std::to_string(id));
    const char *why = nullptr;
    control *c = made(owner_, id_, why);
    if (!c)
        return why;
    // 14 and 1552 are the control's own and change nothing here.
    if (id == dispid::refresh && owner_)
        owner_->control_changed(*c);
    return nullptr;
}

} // namespace ui
