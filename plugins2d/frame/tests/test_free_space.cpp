/*
 * Checks that the space query hands the target's folder to the hook, and that the check throws
 * only when more bytes are needed than are free.
 */
#include "frame2d/free_space.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(Frame_FreeSpace, asks_the_target_folder_through_the_hook) {
    varnok_test::temp_folder dir;
    std::string asked;
    set_free_space_hook([&](const std::string& folder) {
        asked = folder;
        return std::uint64_t(1000);
    });
    EXPECT_EQ(free_space_for(dir / "sub/x.spe"), 1000u);
    EXPECT_EQ(asked, dir.path() + "/sub/");
    EXPECT_NO_THROW(check_free_space(dir / "x.spe", 1000, "Nidor", 270));
    EXPECT_TRUE(varnok_test::throws<qor::FileError>(
        [&] { check_free_space(dir / "x.spe", 1001, "Nidor", 270); }, "Nidor", 270, "File error!"));

    // The hook refers to a local of this test, so it must not stay installed.
    set_free_space_hook(nullptr); // the file system's answer again
    EXPECT_GT(free_space_for(dir / "x.spe"), 0u);
    EXPECT_EQ(free_space_for(dir / "missing/x.spe"), 0u);
}

} // namespace
