// The ratio image turned into Cp in place: a hand-computed value, the same for
// a paint calibrated in Pa and in bar, and the refusal of a zero dynamic
// pressure.
#include "tarnis/operations/unregistered_operations.h"

#include "pipeline_fixtures.h"

#include "kel/kel_globals.h"

#include <memory>

namespace {

class Tarnis_RatioToCp : public tarnis_test::pipeline_test {
  protected:
    qor::imagesList list;

    // p = a + b x in the paint's unit, temperature-free.
    void linear_paint(const char *unit, double a) {
        get_paint().reset();
        get_paint().default_pressure_unit = unit;
        get_paint().gamma[0][0] = a;
        get_paint().gamma[1][0] = 1;
    }
    qor::image &ratio_image(float r) {
        auto im = std::make_unique<qor::image>(7, 5);
        im->clear_values();
        im->data().fill(r);
        im->data().name = "ratio";
        im->bkgr()(0, 0) = true;
        qor::image *added = list.add(im.release(), false);
        list.select(list.position_of(added));
        return *added;
    }
};

TEST_F(Tarnis_RatioToCp, cp_by_hand_for_any_paint_unit) {
    qor::flowFeatures &flow = get_flow();
    flow.p_unit = "psi";
    flow.t_unit = "K";
    flow.wind_off_p = 100000 / 6894.76;
    flow.static_p = 90000 / 6894.76;
    flow.dynamic_p = 5000 / 6894.76;
    flow.wind_off_t = 293.16;
    flow.wind_on_t = 293.16;
    // With a linear law p(R = 1) = pref: p = a + (pref - a) R.
    const double a_pa = 1000, r = 0.8;
    const double p = a_pa + (100000 - a_pa) * r;
    const double cp = (p - 90000) / 5000; // -1.96
    struct unit_case {
        const char *unit;
        double a;
    };
    for (const unit_case c : {unit_case{"pa", a_pa}, unit_case{"bar", a_pa / 1e5}}) {
        SCOPED_TRACE(c.unit);
        list.clear();
        list.snapshot.clear();
        linear_paint(c.unit, c.a);
        qor::image &im = ratio_image(float(r));
        EXPECT_TRUE(action_ratio_to_pressure_cp(list));
        std::printf("paint in %s: Cp %.6f, by hand %.6f\n", c.unit, im.data()(3, 2), cp);
        EXPECT_NEAR(im.data()(3, 2), cp, 1e-4);
        EXPECT_EQ(im.data()(0, 0), 0.0f); // background
        EXPECT_EQ(list.snapshot.size(), 1u);
        EXPECT_TRUE(script.messages().empty());
    }
}

TEST_F(Tarnis_RatioToCp, zero_dynamic_pressure_is_refused) {
    get_flow().p_unit = "pa";
    get_flow().t_unit = "c";
    get_flow().wind_off_p = 100000;
    get_flow().static_p = 90000;
    get_flow().dynamic_p = 0;
    linear_paint("pa", 0);
    ratio_image(0.5f);
    EXPECT_TRUE(action_ratio_to_pressure_cp(list));
    EXPECT_EQ(script.messages(), std::vector<std::string>{"Dynamic Pressure Value is Too Small!"});
}

} // namespace
