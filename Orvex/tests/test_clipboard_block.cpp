// The clipboard record: its stamp over the stamp clock, its size limits, and
// the private transfer folder.
#include "orvex/clipboard_block.h"

#include "daxo/settings.h"
#include "varnok_test/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Checks the clipboard record from three sides: the stamp made from a replaceable clock, the bytes
// that make_block fills and read_block takes apart again, and the private folder for transfer
// files. The stamp test needs a fixed time zone, so this guard sets TZ to UTC while it lives and
// afterwards restores both TZ and a clock that reads the real time. TZ and the stamp clock belong
// to the whole process, so a test that changes them has to hold the guard until it ends.
struct utc_clock {
    std::string tz = std::getenv("TZ") ? std::getenv("TZ") : "";
    bool had_tz = std::getenv("TZ") != nullptr;
    utc_clock() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~utc_clock() {
        // An unset TZ and an empty one are different settings, and tz is "" for both, so the flag
        // decides between setting and unsetting.
        if (had_tz)
            setenv("TZ", tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        orvex::stamp_clock() = [] { return std::time(nullptr); };
    }
};

TEST(Orvex_ClipboardBlock, stamp_is_date_blank_time_of_the_stamp_clock) {
    utc_clock utc;
    const struct {
        std::time_t t;
        const char* stamp;
    } cases[] = {
        {0, "01/01/70 00:00:00"},
        {1734427681, "12/17/24 09:28:01"},
        {1734479999, "12/17/24 23:59:59"},
        {4102444800, "01/01/00 00:00:00"}, // year 2100: two digits
    };
    for (const auto& c : cases) {
        // The lambda refers to the current case, so it must not outlive this test; the destructor
        // of utc replaces it.
        orvex::stamp_clock() = [&] { return c.t; };
        // Eight characters and the closing zero.
        char date[9], time[9];
        EXPECT_STREQ(orvex::_strdate(date), std::string(c.stamp).substr(0, 8).c_str());
        EXPECT_STREQ(orvex::_strtime(time), c.stamp + 9);
        EXPECT_EQ(orvex::copy_stamp(), c.stamp);
        EXPECT_EQ(orvex::copy_stamp().size(), orvex::stamp_length);
    }
}

TEST(Orvex_ClipboardBlock, texts_with_their_zero_fill_their_halves_at_most) {
    const std::string folder = "/f/";
    std::vector<std::uint8_t> r;
    // The path is 3 + 248 + 4 = 255 characters, which with its zero fills the 256 bytes of the
    // second half exactly.
    const std::string longest = folder + std::string(255 - folder.size() - 4, 'a') + ".xyz";
    ASSERT_TRUE(orvex::make_block("12/17/24 09:28:01", longest, r));
    ASSERT_EQ(r.size(), 512u);
    EXPECT_EQ(r[511], 0);
    std::string stamp, path, reason;
    ASSERT_TRUE(orvex::read_block(r.data(), r.size(), folder, stamp, path, reason)) << reason;
    EXPECT_EQ(stamp, "12/17/24 09:28:01");
    EXPECT_EQ(path, longest);
    // One character more leaves no room for the zero, in the path here and in the stamp on the
    // next line.
    EXPECT_FALSE(orvex::make_block("s", longest + "x", r));
    EXPECT_FALSE(orvex::make_block(std::string(256, 's'), "/f/a.xyz", r));

    const struct {
        const char* path;
        bool read;
    } names[] = {
        {"/f/Orvex-12.xyz", true}, {"/f/Orvex_b.xyz", true}, {"/f/.xyz", false},
        {"/f/a.b.xyz", false},     {"/f/a/b.xyz", false},     {"/f/a.XYZ", false},
        {"/g/a.xyz", false},       {"/f/a xyz", false},       {"/f/a.xyz/", false},
    };
    for (const auto& n : names) {
        // make_block accepts each of these paths; the name is judged only on reading.
        ASSERT_TRUE(orvex::make_block("s", n.path, r));
        EXPECT_EQ(orvex::read_block(r.data(), r.size(), folder, stamp, path, reason), n.read)
            << n.path;
    }
}

TEST(Orvex_ClipboardBlock, transfer_folder_is_made_private_or_refused) {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", (home / "settings").c_str()};
    const std::string folder = home / "settings/transfer";
    EXPECT_EQ(orvex::transfer_folder(), folder + "/");
    ASSERT_TRUE(orvex::make_transfer_folder()); // the settings folder made on the way
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so those must be clear
    // too.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    chmod(folder.c_str(), 0755);
    ASSERT_TRUE(orvex::make_transfer_folder());
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // A link, even to a folder of ours, or a file in its place is refused.
    fs::remove_all(folder);
    fs::create_directories(home / "other");
    fs::create_directory_symlink(home / "other", folder);
    EXPECT_FALSE(orvex::make_transfer_folder());
    fs::remove(folder);
    varnok_test::write_file(folder, "");
    EXPECT_FALSE(orvex::make_transfer_folder());
}

} // namespace
