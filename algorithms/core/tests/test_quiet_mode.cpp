/*
 * Checks which messages get through while a quiet_guard is alive, and that the guard puts the
 * global quiet_mode back when its scope ends, normally or by an exception.
 */
#include "algorithms/core/quiet_mode.h"

#include "message_recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(Algorithms_QuietMode, silences_only_the_silenceable_messages)
{
    message_recorder rec;
    ASSERT_EQ(quiet_mode, 0);
    algo::report("a: shown");
    {
        algo::quiet_guard quiet;
        algo::report("b: silent");
        algo::report_always("c: shown");
    }
    algo::report("d: shown");
    EXPECT_EQ(rec.texts, (std::vector<std::string>{"a: shown", "c: shown", "d: shown"}));
}

TEST(Algorithms_QuietMode, guard_restores_the_old_value_when_code_throws)
{
    // A value other than 0 tells restoring from merely clearing.
    quiet_mode = 7;
    try {
        algo::quiet_guard quiet(1);
        EXPECT_EQ(quiet_mode, 1);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(quiet_mode, 7);
    // The mode is global, and the test above asserts that it starts at 0.
    quiet_mode = 0;
}

}  // namespace
