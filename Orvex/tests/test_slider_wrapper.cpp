// The view-angle page's slider wrapper over the framework's dispatch slider.
#include "orvex/slider_wrapper.h"

#include "api/generic_error.h"
#include "ui/dialog.h"
#include "varnok_test/ui_script.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Takes a slider from its runtime class through three states: bound to nothing, bound to a page
// with no window yet, and bound on a shown page. GetMax() in the first state and SetMax() in the
// second throw StateError, so Create() and then the page's create() have to come first. The
// template gives the page the control 1201 that Create() finds by number; it is static, so the
// returned reference stays valid.
const ui::dialog_template &page_template() {
    static const ui::dialog_template t{
        200,
        "Camera View Angle",
        "MS Sans Serif",
        8,
        {ui::edit(1202, "Angle"), ui::dispatch_slider(1201), ui::ok_button()}};
    return t;
}

TEST(Orvex_CSlider, made_by_its_runtime_class_and_bound_to_the_page_control) {
    varnok_test::ui_script script;
    EXPECT_STREQ(orvex::CSlider::class_CSlider.class_name, "CSlider");
    auto slider = orvex::CSlider::class_CSlider.create();
    ASSERT_TRUE(slider);
    EXPECT_THROW(slider->GetMax(), qor::StateError); // bound to nothing yet

    ui::dialog page{page_template()};
    EXPECT_FALSE(slider->Create("ignored", "", 0, {}, &page, 1299)); // no such control
    EXPECT_FALSE(slider->Create("ignored", "", 0, {}, nullptr, 1201));
    ASSERT_TRUE(slider->Create("any class", "", 0, {0, 0, 10, 10}, &page, 1201));
    EXPECT_THROW(slider->SetMax(180), qor::StateError); // the page is not shown yet

    int moves = 0;
    page.on_dispatch(1201, ui::dispid::event_change, [&] { ++moves; });
    page.create();
    // What the page does at its first display with an initial angle of 27.5.
    const double initial = 27.5;
    slider->SetMax(180);
    slider->SetMin(0);
    // The slider takes whole numbers, so the fraction of the angle is cut off: 27.5 becomes 27,
    // which GetValue() gives back below.
    slider->SetValue(int(std::trunc(initial)));
    slider->SetProperty7(0);
    slider->SetProperty8(180 / 2);
    slider->SetValue(int(std::trunc(initial)));
    EXPECT_EQ(slider->GetMax(), 180);
    EXPECT_EQ(slider->GetMin(), 0);
    EXPECT_EQ(slider->GetProperty7(), 0);
    EXPECT_EQ(slider->GetProperty8(), 90);
    EXPECT_EQ(slider->GetValue(), 27);
    // Values set by the program raise no change event; only the user's slide below does, which
    // takes the count to 1.
    EXPECT_EQ(moves, 0);
    page.user_slide(1201, 33);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(slider->GetValue(), 33);
    EXPECT_TRUE(slider->GetEnabled());
    page.destroy_window();
}

TEST(Orvex_CSlider, class_identifier_is_the_controls_16_bytes) {
    const auto &id = orvex::CSlider::clsid;
    EXPECT_EQ(sizeof id, 16u);
    EXPECT_EQ(id.data1, 0xF08DF954u);
    EXPECT_EQ(id.data2, 0x8592u);
    EXPECT_EQ(id.data3, 0x11D1u);
    const std::array<std::uint8_t, 8> tail = {0xB1, 0x6A, 0x00, 0xC0, 0xF0, 0x28, 0x36, 0x28};
    EXPECT_EQ(id.data4, tail);
}

} // namespace
