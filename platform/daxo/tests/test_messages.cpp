/*
 * Checks how messages travel to the installed hook, or to the default one that writes to stderr
 * and the log. A scripted hook records what it gets and gives prepared answers, and its destructor
 * takes it out again so that later tests start from the default. The flood guard sits in front of
 * the hook: it lets the first notice and the questions through and sums up the rest in the log.
 */
#include "daxo/messages.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// The installed lambda holds this object's address, so the object must stay in place until the
// destructor has removed the hook.
struct recording_hook {
    std::vector<std::pair<qor::message_kind, std::string>> seen;
    std::vector<bool> answers;
    size_t next = 0;
    recording_hook() {
        qor::set_message_hook([this](qor::message_kind kind, const std::string& text) {
            seen.emplace_back(kind, text);
            // Answers are used up in order, and false is given once they run out. The cast turns
            // the vector<bool> proxy into a plain bool.
            return next < answers.size() ? bool(answers[next++]) : false;
        });
    }
    ~recording_hook() { qor::set_message_hook(nullptr); }
};

TEST(Daxo_Messages, hook_gets_kind_and_text_in_order_and_returns_scripted_answers) {
    recording_hook hook;
    hook.answers = {true, true, false};
    EXPECT_TRUE(qor::message("Notice", false)); // the hook's answer passes through
    EXPECT_TRUE(qor::message("Overwrite?", true));
    qor::message_error("Broken");
    using k = qor::message_kind;
    ASSERT_EQ(hook.seen.size(), 3u);
    EXPECT_EQ(hook.seen[0], std::make_pair(k::notice, std::string("Notice")));
    EXPECT_EQ(hook.seen[1], std::make_pair(k::question, std::string("Overwrite?")));
    EXPECT_EQ(hook.seen[2], std::make_pair(k::error, std::string("Broken")));
}

TEST(Daxo_Messages, default_hook_answers_no_and_writes_stderr_and_log) {
    varnok_test::log_capture log;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(qor::message("Delete all markers?", true));
    qor::message("KuwaharaFilter: NL < 3 , Procedure is canceled");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Delete all markers?"), std::string::npos);
    EXPECT_NE(err.find("KuwaharaFilter: NL < 3 , Procedure is canceled\n"), std::string::npos);
    EXPECT_TRUE(log.contains("Delete all markers?"));
    EXPECT_TRUE(log.contains("KuwaharaFilter: NL < 3 , Procedure is canceled"));
}

TEST(Daxo_Messages, flood_guard_shows_the_first_and_counts_the_rest) {
    recording_hook hook;
    varnok_test::log_capture log;
    {
        qor::message_flood_guard guard;
        for (int i = 0; i < 1000; ++i)
            qor::message("pixel " + std::to_string(i) + " out of range");
        // The list was empty while the notices ran, so next is still 0 and this one answer goes to
        // the question.
        hook.answers = {true};
        EXPECT_TRUE(qor::message("Go on?", true)); // questions pass
    }
    ASSERT_EQ(hook.seen.size(), 2u);
    EXPECT_EQ(hook.seen[0].second, "pixel 0 out of range");
    EXPECT_EQ(hook.seen[1].second, "Go on?");
    auto texts = log.texts();
    // One entry covers all the notices held back: 1000 sent less 1 shown is 999, along with the
    // text of the last. The notice that was shown went to the hook and not to the log.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("999"), std::string::npos);
    EXPECT_NE(texts[0].find("pixel 999 out of range"), std::string::npos);

    // After the scope every notice shows again.
    qor::message("after");
    EXPECT_EQ(hook.seen.back().second, "after");
}

} // namespace
