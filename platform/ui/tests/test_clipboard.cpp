// The clipboard of the headless backend: text and private records.
#include "ui/clipboard.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

namespace {

// Builds a fixed-size record with two zero-ended strings, at 0 and 256. sizeof counts the ending
// zero, so the stamp fills bytes 0 to 17 and the path 256 to 265; the rest stays 0xCD. The filler
// has to survive the round trip as well.
std::vector<std::uint8_t> record_of_512() {
    std::vector<std::uint8_t> r(512, 0xCD); // bytes behind the zeros are not set
    const char stamp[] = "12/17/24 09:28:01";
    std::copy(stamp, stamp + sizeof stamp, r.begin());
    const char path[] = "Orvex.xyz";
    std::copy(path, path + sizeof path, r.begin() + 256);
    return r;
}

TEST(Ui_Clipboard, text_round_trips_and_needs_the_clipboard_open) {
    varnok_test::ui_script script;
    EXPECT_FALSE(ui::set_clipboard_text("closed"));
    ASSERT_TRUE(ui::open_clipboard());
    EXPECT_FALSE(ui::open_clipboard()); // open already
    EXPECT_TRUE(ui::empty_clipboard());
    EXPECT_TRUE(ui::set_clipboard_text("line one\nline two\n"));
    std::string text;
    EXPECT_TRUE(ui::get_clipboard_text(text));
    EXPECT_EQ(text, "line one\nline two\n");
    EXPECT_TRUE(ui::close_clipboard());
    // Asking for a format works with the clipboard closed, unlike setting text.
    EXPECT_TRUE(ui::is_clipboard_format_available(ui::CF_TEXT));
}

TEST(Ui_Clipboard, a_private_record_travels_as_marked_text) {
    varnok_test::ui_script script;
    const unsigned id = ui::register_clipboard_format("QOR_GEO_FORMAT");
    EXPECT_NE(id, 0u);
    // Registering a name again gives the same id, so separate callers agree on a format by name
    // alone. An empty name gives 0, which is no format.
    EXPECT_EQ(ui::register_clipboard_format("QOR_GEO_FORMAT"), id);
    EXPECT_NE(ui::register_clipboard_format("OTHER_FORMAT"), id);
    EXPECT_EQ(ui::register_clipboard_format(""), 0u);

    // Clears whatever an earlier user of the clipboard left, so the check below starts from
    // nothing.
    ASSERT_TRUE(ui::open_clipboard());
    ui::empty_clipboard();
    ui::close_clipboard();
    EXPECT_FALSE(ui::is_clipboard_format_available(id));

    const auto record = record_of_512();
    ASSERT_TRUE(ui::open_clipboard());
    ui::empty_clipboard();
    ASSERT_TRUE(ui::set_clipboard_data(id, record));
    ui::close_clipboard();
    EXPECT_TRUE(ui::is_clipboard_format_available(id));
    EXPECT_FALSE(ui::is_clipboard_format_available(ui::register_clipboard_format("OTHER_FORMAT")));

    ASSERT_TRUE(ui::open_clipboard());
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(ui::get_clipboard_data(id, back));
    EXPECT_EQ(back, record);
    std::string text;
    ui::get_clipboard_text(text);
    // The record is stored as text: a first line with marker, format name and byte count, then the
    // bytes in hex.
    EXPECT_EQ(text.substr(0, text.find('\n')), "VARNOK-CLIP QOR_GEO_FORMAT 512");
    // Record and text share one place, so setting plain text removes the private format too.
    ui::set_clipboard_text("plain text replaces the record");
    ui::close_clipboard();
    EXPECT_FALSE(ui::is_clipboard_format_available(id));
}

TEST(Ui_Clipboard, a_record_text_of_the_wrong_length_is_refused) {
    varnok_test::ui_script script;
    varnok_test::log_capture log;
    const std::string good = ui::encode_clipboard_record("QOR_GEO_FORMAT", {1, 2, 255});
    // The 9 is a sentinel: a refused text must leave the caller's buffer as it was, which the loop
    // checks after each case.
    std::vector<std::uint8_t> out{9};
    EXPECT_TRUE(ui::decode_clipboard_record(good, "QOR_GEO_FORMAT", out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 255}));
    const std::string cases[] = {
        "VARNOK-CLIP QOR_GEO_FORMAT 4\n0102ff", // says 4, holds 3
        "VARNOK-CLIP QOR_GEO_FORMAT 2\n0102ff", // says 2, holds 3
        "VARNOK-CLIP QOR_GEO_FORMAT x\n0102ff", // no length
        "VARNOK-CLIP QOR_GEO_FORMAT 3\n0102zz", // not hex
        "VARNOK-CLIP OTHER_FORMAT 3\n0102ff",   // another format
        "QOR_GEO_FORMAT 3\n0102ff",             // no marker
    };
    for (const auto &text : cases) {
        out = {9};
        EXPECT_FALSE(ui::decode_clipboard_record(text, "QOR_GEO_FORMAT", out)) << text;
        EXPECT_EQ(out, (std::vector<std::uint8_t>{9})) << text;
    }
    EXPECT_TRUE(log.contains("wrong length refused"));

    const unsigned id = ui::register_clipboard_format("QOR_GEO_FORMAT");
    ASSERT_TRUE(ui::open_clipboard());
    // The same mismatched text put on the clipboard by hand must be refused on the ordinary
    // reading path too, not just by the decoder.
    ui::set_clipboard_text(cases[0]);
    EXPECT_FALSE(ui::get_clipboard_data(id, out));
    ui::close_clipboard();
}

} // namespace
