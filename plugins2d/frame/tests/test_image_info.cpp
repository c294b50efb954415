/*
 * Checks the key=value text that goes with an image: reading it, its defaults, its digits and its
 * fitting into a limited length. The text holds the storing pair cp1 and cp2, while the parsers
 * return the pair for reading back, offset -cp1 / cp2 and scale 1 / cp2.
 */
#include "frame2d/image_info.h"

#include <gtest/gtest.h>

namespace {

// offset and scale are the inverted pair: cp1=1 cp2=2 gives -0.5 and 0.5.
struct parse_case {
    const char* text;
    double mach, alpha, beta, offset, scale;
};

const parse_case cases[] = {
    {"f=img m=0.8 a=2 b=0 cp1=1 cp2=2", 0.8, 2, 0, -0.5, 0.5},
    {"f=img m=0.8 a=2 b=1", 0.8, 2, 1, 0, 1},           // no cp keys
    {"alpha=3", 0, 3, 0, 0, 1},                         // "a" does not match inside "alpha"
    {"f=x m=0.5 mach=0.7,beta=4 b=9", 0.7, 0, 4, 0, 1}, // long keys win, comma separates
    {"m= a=junk cp1= cp2=4", 0, 0, 0, 0, 0.25},         // empty and unreadable values
    {"", 0, 0, 0, 0, 1},
};

TEST(Frame_ImageInfo, parse_table) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        qor::image im;
        // Starting from 99 shows that both are set even when the text has no keys.
        double offset = 99, scale = 99;
        EXPECT_TRUE(parse_image_info(im, c.text, offset, scale));
        EXPECT_DOUBLE_EQ(im.info.mach, c.mach);
        EXPECT_DOUBLE_EQ(im.info.alpha, c.alpha);
        EXPECT_DOUBLE_EQ(im.info.beta, c.beta);
        EXPECT_DOUBLE_EQ(offset, c.offset);
        EXPECT_DOUBLE_EQ(scale, c.scale);
        double o2 = 99, s2 = 99;
        EXPECT_TRUE(parse_scale_info(c.text, o2, s2));
        EXPECT_DOUBLE_EQ(o2, c.offset);
        EXPECT_DOUBLE_EQ(s2, c.scale);
    }
}

// An absent key, an empty value and an unreadable one all fall back to the caller's default.
TEST(Frame_ImageInfo, info_value_defaults) {
    EXPECT_DOUBLE_EQ(info_value("cp2=3", "cp1", 7), 7);
    EXPECT_DOUBLE_EQ(info_value("cp1=", "cp1", 7), 7);
    EXPECT_DOUBLE_EQ(info_value("cp1=x", "cp1", 7), 7);
    EXPECT_DOUBLE_EQ(info_value("x cp1=-2.5", "cp1", 7), -2.5);
}

// The image's doubles get 16 significant digits and the float pair 6, so 65535 / 7 is written as
// 9362.14.
TEST(Frame_ImageInfo, texts_carry_16_and_6_digits) {
    qor::image im;
    im.name = "run 7";
    im.info.mach = 0.1234567890123456789;
    im.info.alpha = 2;
    im.info.beta = -1.0 / 3.0;
    EXPECT_EQ(image_info_text(im, 1.0f / 3.0f, 65535.0f / 7.0f),
              "f=run 7 m=0.1234567890123457 a=2 b=-0.3333333333333333 cp1=0.333333 cp2=9362.14");
    EXPECT_EQ(plain_info_text(-32765.0f, 3276.6f), "f=image cp1=-32765 cp2=3276.6");

    // What is written reads back.
    qor::image back;
    double offset, scale;
    parse_image_info(back, image_info_text(im, 1.0f, 2.0f), offset, scale);
    EXPECT_DOUBLE_EQ(back.info.mach, 0.1234567890123457);
    EXPECT_DOUBLE_EQ(back.info.beta, -0.3333333333333333);
    EXPECT_DOUBLE_EQ(offset, -0.5);
}

TEST(Frame_ImageInfo, fitted_text_cuts_only_the_name) {
    qor::image im;
    im.name = std::string(300, 'n');
    im.info.mach = 0.8;
    const std::string tail = " m=0.8 a=0 b=0 cp1=-32765 cp2=3276.6";
    std::string text = "untouched";
    ASSERT_TRUE(fitted_image_info_text(im, -32765.0f, 3276.6f, 109, text));
    // The tail takes 36 characters and "f=" 2, which leaves 71 of the 300 letters within the limit
    // of 109.
    EXPECT_EQ(text, "f=" + std::string(109 - 2 - tail.size(), 'n') + tail);

    ASSERT_TRUE(fitted_image_info_text(im, -32765.0f, 3276.6f, 1000, text));
    EXPECT_EQ(text, image_info_text(im, -32765.0f, 3276.6f)); // fits: whole

    ASSERT_TRUE(fitted_image_info_text(im, -32765.0f, 3276.6f, 2 + tail.size(), text));
    EXPECT_EQ(text, "f=" + tail); // the whole name goes
    text = "untouched";
    // One character less than the text needs without any name: the call fails and must leave the
    // output alone.
    EXPECT_FALSE(fitted_image_info_text(im, -32765.0f, 3276.6f, 1 + tail.size(), text));
    EXPECT_EQ(text, "untouched");
}

} // namespace
