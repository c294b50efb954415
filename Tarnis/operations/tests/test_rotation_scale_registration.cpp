// The rotation and scale registration of the current image onto a reference:
// recovery of a known turn and scale, the report, the markers, and the ends
// where nothing may change.
#include "tarnis/operations/unregistered_operations.h"

#include "operation_fixtures.h"

#include "algorithms/markers/scale_rotate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using tarnis_test::smooth_image;

// Drives op_rotation_scale_registration through scripted dialogs and judges it by the last message
// shown and by the state of the image list. A test puts two images in the list, queues the
// chooser's answer, runs the body and reads numbers out of the report by their labels. The answer
// has to be queued first, because the body asks for the reference while it runs. The list owns
// both images, so the raw pointers kept here are valid while it holds them.
class Tarnis_RotationScaleRegistration : public tarnis_test::operation_test {
  protected:
    qor::image *a = nullptr;
    qor::image *r = nullptr;

    // Ownership passes to the list through release(). The order matters: in an empty list the
    // first image lands at position 0 and is made current, and the second lands at position 1, the
    // one pick_r chooses.
    void pair(std::unique_ptr<qor::image> first, std::unique_ptr<qor::image> second) {
        a = list.add(first.release(), true);
        r = list.add(second.release(), true);
        list.select(0);
    }
    void pick_r() { script->dialog("Image").select(1446, 1); }
    std::string report() {
        const auto all = messages();
        return all.empty() ? "" : all.back();
    }
    // Reads the number after the first occurrence of the label; strtod stops at the first
    // character that cannot belong to it. Spaces in a label count, since " Shift dX= " and " Shift
    // X= " are different fields. A missing label fails the test and yields 0.0, so no offset is
    // formed from npos.
    static double after(const std::string &text, const std::string &label) {
        const std::size_t at = text.find(label);
        EXPECT_NE(at, std::string::npos) << label;
        return at == std::string::npos ? 0.0
                                       : std::strtod(text.c_str() + at + label.size(), nullptr);
    }
};

TEST_F(Tarnis_RotationScaleRegistration, identical_reference_finds_nothing_to_do) {
    pair(smooth_image(96, 80, 0.3, -0.2), smooth_image(96, 80, 0.3, -0.2));
    a->markers.clear();
    // Both markers start inactive, with ids 9 and 4 and nonzero z and f, so the checks at the end
    // can tell renumbered, activated and zeroed markers from untouched ones.
    a->markers.add_full(20, 10, 5, 7, false, 9);
    a->markers.add_full(30, 25, 6, 8, false, 4);
    a->markers.function_name = "P";
    a->markers.length_unit = "mm";
    pick_r();
    EXPECT_TRUE(op_rotation_scale_registration(list));
    const std::string text = report();
    std::printf("%s\n", text.c_str());
    EXPECT_EQ(after(text, " Rot dR= "), 0);
    EXPECT_EQ(after(text, "     Scale dS= "), 0);
    EXPECT_EQ(after(text, " Shift dX= "), 0);
    EXPECT_EQ(after(text, "     dY= "), 0);
    EXPECT_NEAR(after(text, " Alpha= "), 0.0, 0.1); // a twentieth of a grid step
    EXPECT_NEAR(after(text, "     Scale= "), 1.0, 0.005);
    EXPECT_NEAR(after(text, " Shift  X= "), 0.0, 0.05);
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text.find("seconds"), std::string::npos);
    std::size_t at = 0;
    for (const char *label :
         {" Rot dR= ", "     Scale dS= ", "\n Rot  R= ", "     Scale  S= ", "\n\n Alpha= ",
          "     Scale= ", "  ( ", " )\n\n Shift dX= ", "     dY= ", "\n Shift  X= ", "      Y= "}) {
        // Searching from one past the previous hit proves the order of the labels. The assertion
        // must end the test here, since npos + 1 wraps to 0 and the next search would start from
        // the top again.
        const std::size_t next = text.find(label, at);
        ASSERT_NE(next, std::string::npos) << label;
        at = next + 1;
    }
    ASSERT_EQ(a->markers.size(), 2);
    for (int k = 0; k < 2; ++k) {
        const marker m = a->markers.at(k);
        EXPECT_EQ(m.id, k + 1);
        EXPECT_TRUE(m.active);
        EXPECT_EQ(m.z, 0.0);
        EXPECT_EQ(m.f, 0.0);
    }
    EXPECT_NEAR(a->markers.at(0).x, 20, 0.25);
    EXPECT_FALSE(a->markers.z_present || a->markers.f_present);
    EXPECT_EQ(a->markers.function_name, "");
    EXPECT_EQ(a->markers.length_unit, "");
    EXPECT_EQ(list.current_index(), 0);
    EXPECT_EQ(list.snapshot.size(), 2u);
}

TEST_F(Tarnis_RotationScaleRegistration, recovers_a_turn_and_a_scale) {
    const int n = 256;
    auto first = smooth_image(n, n, 0.4, 0.7);
    // The copy is made while first still owns its image; the call to pair below moves it away.
    auto second = std::make_unique<qor::image>(*first);
    second->data().name = "turned";
    qor::markersArray none;
    // The turn gets a separate marker array, so the markers of the second image itself are left as
    // they were copied.
    scale_rotate_shift(second->data(), second->bkgr(), second->roi(), none, 1.1f, 1.1f, 10.0f, 0.0f,
                       0.0f, 2);
    pair(std::move(first), std::move(second));
    pick_r();
    EXPECT_TRUE(op_rotation_scale_registration(list));
    const std::string text = report();
    const double alpha = after(text, " Alpha= "), s = after(text, "     Scale= ");
    // One step of the polar-log grid: 180 / W degrees; a row of the scale law.
    const double angle_step = 180.0 / n;
    // For n = 256 this is exp((ln 127 + 1) / 255) - 1, about 0.0232, so the scale may miss 1.1 by
    // about 0.0255. The angle step is 180 / 256, about 0.70 degrees.
    const double scale_step = std::exp((std::log(n / 2 - 1) + 1) / (n - 1)) - 1;
    std::printf("alpha %.4f (truth 10, step %.4f), scale %.5f (truth 1.1, step %.5f)\n", alpha,
                angle_step, s, scale_step);
    EXPECT_NEAR(alpha, 10.0, angle_step);
    EXPECT_NEAR(s, 1.1, 1.1 * scale_step);
}

TEST_F(Tarnis_RotationScaleRegistration, cancel_and_refusals_change_nothing) {
    struct end_case {
        const char *what;
        int nx2, ny2;
        bool cancel;
        const char *text;
    };
    // The reference is one column narrower in one case and one row taller in the other, so a
    // mismatch is refused in either dimension and in either direction.
    const end_case cases[] = {
        {"cancel", 40, 32, true, nullptr},
        {"regression: reference narrower", 39, 32, false,
         "Images have different dimensions. Procedure is terminated"},
        {"regression: reference larger", 40, 33, false,
         "Images have different dimensions. Procedure is terminated"},
    };
    for (const end_case &c : cases) {
        SCOPED_TRACE(c.what);
        list.clear();
        list.snapshot.clear();
        // A 2 x 2 image stands in as the earlier undo step. A new snapshot would have two entries,
        // so a size of 1 and nx of 2 afterwards show that it was not replaced.
        list.snapshot.emplace_back(new qor::image(2, 2));
        pair(smooth_image(40, 32), smooth_image(c.nx2, c.ny2, 1, 0));
        const qor::image before(*a);
        script->clear_shown();
        if (c.cancel)
            script->dialog("Image").cancel();
        else
            pick_r();
        // The body returns true for a cancel and for a refusal too, so the return value does not
        // tell whether the image was registered.
        EXPECT_TRUE(op_rotation_scale_registration(list));
        EXPECT_TRUE(tarnis_test::same_bits(a->data_const(), before.data_const()));
        ASSERT_EQ(list.snapshot.size(), 1u);
        EXPECT_EQ(list.snapshot[0]->nx, 2);
        EXPECT_EQ(list.current_index(), 0);
        const std::vector<std::string> shown =
            c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{};
        EXPECT_EQ(messages(), shown);
    }
}

} // namespace
