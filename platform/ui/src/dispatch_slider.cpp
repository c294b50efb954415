// The dispatch interface of the dispatch slider: properties by id over the
// control's range, position and enabled flag, the rest stored with the control.
#include "ui/dispatch_slider.h"
#include "ui/control.h"
#include "ui/dialog.h"

#include "api/generic_error.h"

#include <map>

namespace ui {

struct dispatch_properties {
    std::map<int, dispatch_value> stored;
};

namespace {

enum class kind { integer, boolean, text, object };

// Every property the control has, with its type; the ones not named here are
// the control's range, position and enabled flag.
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

[[noreturn]] void refuse(const std::string &text) {
    qor::raise<qor::StateError>("dispatch_slider", __LINE__, qor::keep_text(text));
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

const property &checked(int id, const char *what) {
    const property *p = find_property(id);
    if (!p)
        refuse(std::string("The slider has no property ") + std::to_string(id) + " to " + what);
    return *p;
}

} // namespace

dispatch_properties &control::dispatch_state() {
    if (!dispatch_)
        dispatch_ = std::make_shared<dispatch_properties>();
    return *dispatch_;
}

control &slider_dispatch::made() const {
    control *c = owner_ ? owner_->item(id_) : nullptr;
    if (!c)
        refuse("The slider control " + std::to_string(id_) + " is not made");
    if (c->kind() != control_kind::dispatch_slider)
        refuse("Control " + std::to_string(id_) + " has no dispatch interface");
    return *c;
}

dispatch_value slider_dispatch::get_property(int id) const {
    const property &p = checked(id, "read");
    control &c = made();
    switch (id) {
    case dispid::maximum:
        return std::int32_t(c.range_max());
    case dispid::minimum:
        return std::int32_t(c.range_min());
    case dispid::value:
        return std::int32_t(c.pos());
    case dispid::enabled:
        return c.enabled();
    default:
        break;
    }
    auto &stored = c.dispatch_state().stored;
    auto it = stored.find(id);
    if (it == stored.end())
        it =
            stored.emplace(id, id == dispid::handle ? dispatch_value(next_handle()) : blank(p.type))
                .first;
    return it->second;
}

void slider_dispatch::set_property(int id, const dispatch_value &v) {
    const property &p = checked(id, "write");
    if (!p.writable)
        refuse("The slider's property " + std::to_string(id) + " is read only");
    if (kind_of(v) != p.type)
        refuse("The slider's property " + std::to_string(id) + " takes another type");
    control &c = made();
    switch (id) {
    case dispid::maximum:
        return c.set_range(c.range_min(), std::get<std::int32_t>(v));
    case dispid::minimum:
        return c.set_range(std::get<std::int32_t>(v), c.range_max());
    case dispid::value:
        return c.set_pos(std::get<std::int32_t>(v));
    case dispid::enabled:
        return c.enable(std::get<bool>(v));
    default:
        c.dispatch_state().stored[id] = v;
    }
}

void slider_dispatch::invoke(int id) {
    bool known = false;
    for (int m : methods)
        known = known || m == id;
    if (!known)
        refuse("The slider has no method " + std::to_string(id));
    control &c = made();
    // 14 and 1552 are the control's own and change nothing here.
    if (id == dispid::refresh && owner_)
        owner_->control_changed(c);
}

namespace {
template <class T> T typed(const dispatch_value &v, int id) {
    if (const T *t = std::get_if<T>(&v))
        return *t;
    refuse("The slider's property " + std::to_string(id) + " has another type");
}
} // namespace

std::int32_t slider_dispatch::get_int(int id) const {
    return typed<std::int32_t>(get_property(id), id);
}

bool slider_dispatch::get_bool(int id) const {
    return typed<bool>(get_property(id), id);
}

std::string slider_dispatch::get_string(int id) const {
    return typed<std::string>(get_property(id), id);
}

dispatch_object slider_dispatch::get_object(int id) const {
    return typed<dispatch_object>(get_property(id), id);
}

} // namespace ui
