// The Edit menu's geometry bodies, their dialogs driven by caption.
#include "tarnis/operations/edit_operations.h"
#include "tarnis/operations/operation_frame.h"

#include "operation_fixtures.h"

#include "algorithms/core/image_crop.h"
#include "algorithms/markers/image_resize.h"
#include "algorithms/markers/scale_rotate.h"

namespace {

using tarnis_test::same_bits;

class Tarnis_GeometryOperations : public tarnis_test::operation_test {
  protected:
    void expect_same_all(const qor::image &a, const qor::image &b) {
        ASSERT_EQ(a.nx, b.nx);
        ASSERT_EQ(a.ny, b.ny);
        EXPECT_TRUE(same_bits(a.data_const(), b.data_const()));
        tarnis_test::expect_same_masks(a, b);
        ASSERT_EQ(a.markers.size(), b.markers.size());
        for (int k = 0; k < a.markers.size(); ++k) {
            EXPECT_EQ(a.markers.at(k).x, b.markers.at(k).x);
            EXPECT_EQ(a.markers.at(k).y, b.markers.at(k).y);
        }
    }
    // The size the dialog showed.
    template <class Dialog> ui::dialog_entry::action expect_size(int nx, int ny) {
        return [nx, ny](ui::window &w) {
            auto &d = dynamic_cast<Dialog &>(w);
            EXPECT_EQ(d.nx, nx);
            EXPECT_EQ(d.ny, ny);
        };
    }
};

TEST_F(Tarnis_GeometryOperations, scale_rotate_shift_and_relative) {
    qor::image &im = add_random(40, 30, 1);
    qor::image expected(im);
    script->dialog("Scale + Rotate + Shift")
        .then(expect_size<CSRS>(40, 30))
        .set(1783, "30")
        .set(1806, "1.5")
        .set(1810, "0.5")
        .set(1785, "2")
        .set(1787, "-3")
        .click(1835); // interpolation 0
    op_scale_rotate_shift(list);
    scale_rotate_shift(expected.data(), expected.bkgr(), expected.roi(), expected.markers, 1.5f,
                       0.5f, 30.0f, 2.0f, -3.0f, 0);
    expect_same_all(im, expected);

    // The angle turned round; the origin point before the target point.
    script->dialog("Scale + Relative  Rotate & Shift")
        .then(expect_size<CSSR>(40, 30))
        .set(1798, "30")
        .set(1794, "1.5")
        .set(1795, "2")
        .set(1800, "10")
        .set(1802, "12")
        .set(1805, "20")
        .set(1809, "15")
        .click(1841); // interpolation 1
    op_scale_rotate_relative(list);
    scale_rotate_relative(expected.data(), expected.bkgr(), expected.roi(), expected.markers, 1.5f,
                          2.0f, 10.0f, 12.0f, 20.0f, 15.0f, -30.0f, 1);
    expect_same_all(im, expected);
    EXPECT_EQ(list.snapshot.size(), 1u);
}

TEST_F(Tarnis_GeometryOperations, resize_keeps_name_information_and_place) {
    add_random(8, 8, 2);
    qor::image &im = add_random(40, 30, 3);
    add_random(8, 8, 4);
    list.select(1);
    im.info.name = "c:/runs/x.imp";
    im.info.type = 7;
    im.info.mach = 0.8;
    const qor::image before(im);
    script->dialog("Image ReSize").check(2050, 0).set(2042, "60").set(2047, "15").click(2054);
    op_image_resize(list);
    ASSERT_EQ(im.nx, 60);
    ASSERT_EQ(im.ny, 15);
    EXPECT_EQ(list.position_of(&im), 1);
    EXPECT_EQ(im.data_const().name, "random3");
    EXPECT_EQ(im.info.name, "c:/runs/x.imp");
    EXPECT_EQ(im.info.type, 7);
    EXPECT_EQ(im.info.mach, 0.8);
    qor::image expected(60, 15);
    ImageResize(before.data_const(), before.bkgr_const(), before.roi_mask(), before.markers,
                expected.data(), expected.bkgr(), expected.roi(), expected.markers, 2);
    expect_same_all(im, expected);
    ASSERT_EQ(list.snapshot.size(), 3u);
    EXPECT_EQ(list.snapshot[1]->nx, 40);
}

TEST_F(Tarnis_GeometryOperations, a_size_the_resampler_refuses_changes_nothing) {
    qor::image &im = add_random(200, 200, 5); // 20000 is 10000 %
    const qor::image before(im);
    save_undo_snapshot(list);
    const float *earlier = list.snapshot[0]->data_const().data;
    const std::size_t history = list.history().size();
    script->dialog("Image ReSize").check(2050, 0).set(2042, "20000");
    op_image_resize(list);
    script->dialog("Trim/Lengthen").set(2061, "16369");
    op_image_trim_lengthen(list);
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "ImageResize: NX1 > 16368 , Procedure is Canceled",
                              "ImageCrop: Image new height is much moer bigger than old one, "
                              "Procedure is Canceled"}));
    expect_same_all(im, before);
    EXPECT_EQ(im.info.name, before.info.name);
    EXPECT_EQ(list.snapshot[0]->data_const().data, earlier);
    EXPECT_EQ(list.history().size(), history);
}

TEST_F(Tarnis_GeometryOperations, trim_absolute_and_relative) {
    struct trim_case {
        bool relative;
        const char *x, *y;
        int anchor; // button
        int hor, ver;
        int nx, ny;
    };
    const trim_case cases[] = {
        {false, "25", "12", 2065, -1, -1, 25, 12},
        {true, "5", "-3", 2073, 1, 1, 45, 27},
        {true, "-20", "4", 2069, 0, 0, 20, 34},
    };
    for (const trim_case &c : cases) {
        SCOPED_TRACE(c.nx);
        list.clear();
        qor::image &im = add_random(40, 30, 6);
        im.info.name = "t.imp";
        const qor::image before(im);
        auto &entry = script->dialog("Trim/Lengthen");
        if (c.relative)
            entry.click(2059);
        entry.set(2060, c.x).set(2061, c.y).click(c.anchor);
        op_image_trim_lengthen(list);
        qor::image expected(c.nx, c.ny);
        ImageCrop(before.data_const(), before.bkgr_const(), before.roi_mask(), before.markers,
                  expected.data(), expected.bkgr(), expected.roi(), expected.markers, c.hor, c.ver);
        expect_same_all(im, expected);
        EXPECT_EQ(im.info.name, "t.imp");
        EXPECT_EQ(im.data_const().name, "random6");
    }
}

TEST_F(Tarnis_GeometryOperations, zoom_roi_fills_the_image_with_the_roi) {
    qor::image &im = add_random(200, 200, 7);
    im.fill_roi(false);
    for (int y = 60; y < 85; ++y)
        for (int x = 30; x < 80; ++x)
            im.roi()(x, y) = true;
    qor::image expected(im);
    op_zoom_roi(list);
    expected.fill_roi(true);
    scale_rotate_relative(expected.data(), expected.bkgr(), expected.roi(), expected.markers, 4.0f,
                          4.0f, 54.5f, 72.0f, 100.0f, 100.0f, 0.0f, 2);
    expect_same_all(im, expected);
    EXPECT_TRUE(messages().empty());

    // A whole-image ROI, and no ROI pixel at all.
    for (bool roi : {true, false}) {
        im.fill_roi(roi);
        const qor::image before(im);
        script->clear_shown();
        op_zoom_roi(list);
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"All Image is ROI.\nNo Zoom ROI Available!"});
        expect_same_all(im, before);
    }
}

} // namespace
