#pragma once

// The dispatch interface of a dialog's dispatch slider (control_kind::dispatch_slider):
// a vertical integer slider whose properties are read and written by dispatch id,
// with three methods without arguments and one event without arguments (event_change)
// each time the user moves it. A value written by code fires no event.
//
// Properties (type; what they do here):
//   3 maximum, 4 minimum, 11 value (integer; the control's range and position,
//     the value kept within the range); -514 enabled (boolean); -515 the control's
//     handle (integer, unique in the process until written);
//   6 (boolean), 12 (dispatch object), 16 (string), 1, 2, 5, 7, 8, 9, 10, 13, 17,
//     1551, -504 (integer): stored and read back; 15 (integer): read only.
// Methods: 14 and 1552 (the control's own, nothing to do here), -550 (repaint).
// An id the control lacks, a value of another type, a write of property 15 or a
// call before the control is made (the dialog not yet shown) raises qor::StateError.
#include "ui/export.h"

#include "api/generic_error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace ui {

class control;
class dialog;

// A dispatch object passed by reference: kept alive while the control holds it.
using dispatch_object = std::shared_ptr<void>;
using dispatch_value = std::variant<std::int32_t, bool, std::string, dispatch_object>;

namespace dispid {
constexpr int maximum = 3;
constexpr int minimum = 4;
constexpr int value = 11;
constexpr int enabled = -514;
constexpr int handle = -515;
constexpr int refresh = -550;
constexpr int event_change = 1; // the event the user's move fires
} // namespace dispid

// The interface of the dispatch slider `id` of `owner`; no data of its own, so any
// number of them may name the same control.
class UI_API slider_dispatch {
  public:
    slider_dispatch() = default;
    slider_dispatch(dialog &owner, int id) : owner_(&owner), id_(id) {}
    void bind(dialog &owner, int id) {
        owner_ = &owner;
        id_ = id;
    }
    dialog *owner() const { return owner_; }
    int control_id() const { return id_; }

    dispatch_value get_property(int dispid) const {
        dispatch_value v;
        refuse_if(read(dispid, v));
        return v;
    }
    void set_property(int dispid, const dispatch_value &v) { refuse_if(write(dispid, v)); }
    void invoke(int dispid) { refuse_if(call(dispid)); }

    // Typed forms; a property of another type raises qor::StateError.
    std::int32_t get_int(int dispid) const { return typed<std::int32_t>(dispid); }
    void set_int(int dispid, std::int32_t v) { set_property(dispid, v); }
    bool get_bool(int dispid) const { return typed<bool>(dispid); }
    void set_bool(int dispid, bool v) { set_property(dispid, v); }
    std::string get_string(int dispid) const { return typed<std::string>(dispid); }
    void set_string(int dispid, const std::string &v) { set_property(dispid, v); }
    dispatch_object get_object(int dispid) const { return typed<dispatch_object>(dispid); }
    void set_object(int dispid, dispatch_object v) { set_property(dispid, std::move(v)); }

    // The calls without the throw: the reason of a refusal, null when done.
    const char *read(int dispid, dispatch_value &out) const;
    const char *write(int dispid, const dispatch_value &v);
    const char *call(int dispid);

  private:
    // The throws stay in the callers: a library loaded and unloaded at run time
    // that throws the same error must not be bound to by this one.
    static void refuse_if(const char *reason) {
        if (reason)
            qor::raise<qor::StateError>("dispatch_slider", __LINE__, reason);
    }
    template <class T> T typed(int dispid) const {
        const dispatch_value v = get_property(dispid);
        if (const T *t = std::get_if<T>(&v))
            return *t;
        refuse_if("The slider's property has another type");
        return T();
    }

    dialog *owner_ = nullptr;
    int id_ = 0;
};

} // namespace ui
