/*
 * Checks how a help map file becomes a lookup from numeric identifiers to topics. Each case writes
 * its text into a new temporary folder, loads it together with a fallback topic and then looks up
 * identifiers on both sides of the point where reading should stop. A map that was not loaded is
 * tried as well.
 */
#include "orvex/help_map.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string fallback = "Pictra.chm::/html/default.htm";

TEST(Orvex_HelpMap, load_reads_lines_until_one_lacks_a_field) {
    struct map_case {
        const char* name;
        const char* text; // null: no file
        std::vector<std::pair<std::uint32_t, std::string>> lookups;
    };
    // In the stopping cases the last line is well formed on its own; getting the fallback for 0x30
    // proves that reading ended earlier and did not just skip the bad line.
    const map_case cases[] = {
        {"later line replaces the earlier",
         "ID_ZOOM_IN 0x17d01 Pictra.chm::/html/zoom.htm\nID_AGAIN 0x17d01 Pictra.chm::/html/z2.htm\n",
         {{0x17d01, "Pictra.chm::/html/z2.htm"}, {0x17d02, fallback}}},
        {"reading stops at a line without three fields",
         "A 0x10 a.htm\nB 0x20\nC 0x30 c.htm\n",
         {{0x10, "a.htm"}, {0x20, fallback}, {0x30, fallback}}},
        {"a blank line stops it too", "A 0x10 a.htm\n\nC 0x30 c.htm\n",
         {{0x10, "a.htm"}, {0x30, fallback}}},
        {"an identifier that is no hexadecimal number stops it", "A 0x10 a.htm\nB zz b.htm\nC 30 c\n",
         {{0x10, "a.htm"}, {0x30, fallback}}},
        {"CR LF lines, digits without 0x, extra words", "A 17D01 a.htm\r\nB 20004 b.htm more\r\n",
         {{0x17d01, "a.htm"}, {0x20004, "b.htm"}}},
        {"an absent file gives the default everywhere", nullptr,
         {{0x17d01, fallback}, {0, fallback}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        varnok_test::temp_folder dir;
        // A null text leaves the folder empty, so load() meets a path with no file.
        if (c.text)
            varnok_test::write_file(dir / "Pictra.map", c.text);
        HelpMap map;
        map.load(dir / "Pictra.map", fallback);
        for (const auto& [id, topic] : c.lookups)
            EXPECT_EQ(map.lookup(id), topic) << std::hex << id;
    }
}

TEST(Orvex_HelpMap, a_fresh_map_has_an_empty_default) {
    HelpMap map;
    EXPECT_EQ(map.lookup(0x10000), "");
}

} // namespace
