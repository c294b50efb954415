/*
 * A slider is driven through numbered properties and methods, as a control with a dispatch
 * interface would be. The shown_angle fixture creates a dialog without running it modally, binds a
 * ui::slider_dispatch to its slider and counts change events. Values written through the wrapper
 * land in the dialog's own control, while user_slide plays the user's move and is what raises the
 * event. The control exists once the dialog has been created, so calls made earlier end in
 * qor::StateError.
 */
#include "ui/dialog.h"
#include "ui/dispatch_slider.h"
#include "varnok_test/ui_script.h"

#include "api/generic_error.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

constexpr int slider_id = 1201;

const ui::dialog_template &angle_template() {
    static const ui::dialog_template t{
        200,
        "Camera View Angle",
        "MS Sans Serif",
        8,
        {ui::edit(1202, "Angle"), ui::dispatch_slider(slider_id), ui::ok_button()}};
    return t;
}

// Member order matters: s is bound to d, so d is declared first and destroyed after it, and the
// script outlives both.
struct shown_angle {
    varnok_test::ui_script script;
    ui::dialog d{angle_template()};
    ui::slider_dispatch s{d, slider_id};
    int events = 0;
    shown_angle() {
        // Subscribed before create, so an event fired while the window is being made would be
        // counted too.
        d.on_dispatch(slider_id, ui::dispid::event_change, [this] { ++events; });
        d.create();
    }
    ~shown_angle() { d.destroy_window(); }
};

TEST(Ui_DispatchSlider, properties_round_trip_by_dispatch_id) {
    shown_angle w;
    // The upper limit is written before the value, because a value is held within the range: 27
    // fits in 0 to 180, while 500 is later cut to 180.
    w.s.set_int(3, 180);
    w.s.set_int(4, 0);
    w.s.set_int(7, 0);
    w.s.set_int(8, 90);
    w.s.set_int(11, 27);
    EXPECT_EQ(w.s.get_int(3), 180);
    EXPECT_EQ(w.s.get_int(4), 0);
    EXPECT_EQ(w.s.get_int(7), 0);
    EXPECT_EQ(w.s.get_int(8), 90);
    EXPECT_EQ(w.s.get_int(11), 27);
    // Range and value are the control's own, as the backends show them.
    const ui::control &c = *w.d.item(slider_id);
    EXPECT_EQ(c.range_max(), 180);
    EXPECT_EQ(c.pos(), 27);
    w.s.set_int(11, 500);
    EXPECT_EQ(w.s.get_int(11), 180); // kept within the range

    w.s.set_bool(6, true);
    w.s.set_string(16, "deg");
    auto obj = std::make_shared<int>(5);
    w.s.set_object(12, obj);
    EXPECT_TRUE(w.s.get_bool(6));
    EXPECT_EQ(w.s.get_string(16), "deg");
    // Shared pointers compare by address, so this asks for the very same object, not another int
    // holding 5.
    EXPECT_EQ(w.s.get_object(12), obj);
    // Property 15 can be read but not written; the test of refused calls covers the write.
    EXPECT_EQ(w.s.get_int(15), 0);

    w.s.set_bool(-514, false);
    EXPECT_FALSE(c.enabled());
    EXPECT_FALSE(w.s.get_bool(-514));
    // The handle stays the same while not written, and differs between controls.
    const int h = w.s.get_int(-515);
    EXPECT_NE(h, 0);
    EXPECT_EQ(w.s.get_int(-515), h);
    // w is still alive here, so the two handles belong to two controls existing side by side.
    shown_angle other;
    EXPECT_NE(other.s.get_int(-515), h);
    for (int m : {14, 1552, -550})
        EXPECT_NO_THROW(w.s.invoke(m));
    EXPECT_EQ(w.events, 0); // nothing written by code fires the event
}

TEST(Ui_DispatchSlider, refused_calls_raise_state_error) {
    shown_angle w;
    // A number is valid just for its own kind of use: 14 can be invoked but not read, and 11 is an
    // int property, neither a bool nor a method. Control 1202 is an edit box, which offers no such
    // interface.
    const struct {
        const char *what;
        std::function<void()> call;
    } cases[] = {
        {"write 15", [&] { w.s.set_int(15, 1); }},
        {"read unknown", [&] { w.s.get_int(14); }},
        {"write unknown", [&] { w.s.set_int(18, 1); }},
        {"write wrong type", [&] { w.s.set_bool(11, true); }},
        {"read wrong type", [&] { w.s.get_bool(3); }},
        {"unknown method", [&] { w.s.invoke(11); }},
        {"no interface", [&] { ui::slider_dispatch(w.d, 1202).get_int(11); }},
        {"unbound", [&] { ui::slider_dispatch().get_int(11); }},
    };
    for (const auto &c : cases)
        EXPECT_THROW(c.call(), qor::StateError) << c.what;

    // Before the window is made the control is not there.
    ui::dialog unshown{angle_template()};
    ui::slider_dispatch s{unshown, slider_id};
    EXPECT_THROW(s.set_int(3, 180), qor::StateError);
    EXPECT_THROW(s.invoke(-550), qor::StateError);
}

TEST(Ui_DispatchSlider, event_1_comes_only_from_the_user) {
    shown_angle w;
    w.s.set_int(3, 180);
    w.s.set_int(11, 27);
    EXPECT_EQ(w.events, 0);
    // The user's move both changes the value and sends one event, whereas the writes above left
    // the count at 0.
    w.d.user_slide(slider_id, 40);
    EXPECT_EQ(w.events, 1);
    EXPECT_EQ(w.s.get_int(11), 40);
    // A slider the user cannot reach takes no move and sends nothing.
    w.s.set_bool(-514, false);
    // With the slider disabled through -514 the move to 50 is dropped whole: value 40 and count 1
    // both stay.
    w.d.user_slide(slider_id, 50);
    EXPECT_EQ(w.events, 1);
    EXPECT_EQ(w.s.get_int(11), 40);
}

} // namespace
