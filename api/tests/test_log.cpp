/*
 * Drives the ring log through short-lived writers and checks what reaches the file, the callback
 * or stderr, and when. A writer takes an entry from the log, appends text to it and commits it
 * when it is destroyed; committed entries then wait in the ring until something flushes them. The
 * tests cover the causes of a flush (42 waiting entries, manip(3), auto flush, an explicit call,
 * destruction) and how holding the log delays them. The rest deal with the limits: 500 characters
 * an entry, 64 entries in the ring, and writers that overlap.
 */
#include "api/log.h"
#include "varnok_test/temp_folder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using varnok_test::read_file;
using varnok_test::temp_folder;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Copies each text into a string of its own, so the record does not depend on the log's entry
// after the callback returns. The callback is a plain function, so the recorder travels through
// the untyped self pointer.
struct recorder {
    std::vector<std::string> texts;
    std::vector<int> levels;
    static void on_entry(void* self, log_entry* e) {
        auto* r = static_cast<recorder*>(self);
        r->texts.push_back(e->text);
        r->levels.push_back(e->level);
    }
};

// The returned writer is a temporary that lives to the end of the full statement, so a chain such
// as writer(log).write("a") is committed at its semicolon. Giving it a name keeps the entry open
// until the scope ends.
log_access writer(log_mgr& mgr) { return log_access(mgr.new_entry(), &mgr); }

// Flushes without destroying; the stream is not flushed by the log, so read after fflush.
std::string file_text(log_ring& log, const std::string& path) {
    log.flush();
    log.open(nullptr, false); // closes and so flushes the stream
    return read_file(path);
}

TEST(Api_Log, forty_one_commits_wait_and_the_forty_second_writes_all_in_order) {
    temp_folder dir;
    std::string path = dir / "log.txt";
    {
        log_ring log(path.c_str(), false);
        // Levels run through 0 to 5 and start again, so entry 6 has level 0 and prefix F:, and
        // entry 40 has level 4 and prefix I:.
        for (int i = 0; i < 41; ++i)
            writer(log).set_level(i % 6).write("entry ").write(i);
        EXPECT_EQ(read_file(path), ""); // nothing yet, not even buffered
        EXPECT_EQ(log.is_open(), true);
        {
            // The recorder is attached after 41 commits and still receives 42 texts, which shows
            // that entries reach the callback when they are flushed, not when they are committed.
            recorder r;
            log.set_callback(&recorder::on_entry, &r);
            writer(log).set_level(4).write("entry ").write(41);
            EXPECT_EQ(r.texts.size(), 42u);
            // The callback must be removed before r goes out of scope, because file_text flushes
            // the log again afterwards.
            log.set_callback(nullptr, nullptr);
        }
        auto lines = lines_of(file_text(log, path));
        ASSERT_EQ(lines.size(), 42u);
        const char* prefixes[] = {"F:", "C:", "W:", "N:", "I:", "D:"};
        for (int i = 0; i < 41; ++i)
            EXPECT_EQ(lines[i], std::string(prefixes[i % 6]) + "entry " + std::to_string(i));
        EXPECT_EQ(lines[41], "I:entry 41");
    }
}

TEST(Api_Log, threshold_keeps_the_file_but_not_the_callback) {
    temp_folder dir;
    std::string path = dir / "log.txt";
    log_ring log(path.c_str(), false);
    recorder r;
    log.set_callback(&recorder::on_entry, &r);
    // The threshold is inclusive and applies to the file alone: level 4 is above 3, so "info"
    // reaches only the callback, while level 7 at threshold 7 is written. Levels outside 0 to 5,
    // here 7 and -1, get the prefix D:.
    log.set_threshold(3);
    writer(log).set_level(4).write("info").manip(3);
    EXPECT_EQ(r.texts, std::vector<std::string>{"info"});
    log.set_threshold(7);
    writer(log).set_level(7).write("deep").manip(3);
    writer(log).set_level(-1).write("negative").manip(3);
    EXPECT_EQ(lines_of(file_text(log, path)), (std::vector<std::string>{"D:deep", "D:negative"}));
}

TEST(Api_Log, text_is_cut_at_five_hundred_characters) {
    log_ring log;
    recorder r;
    log.set_callback(&recorder::on_entry, &r);
    {
        log_access w = writer(log);
        w.write(std::string(600, 'a'));
        EXPECT_EQ(w.entry->length, 500);
        // A full entry accepts further writes without error and stays as it is.
        w.write("more").write(12345).write(2.5);
        EXPECT_EQ(w.entry->length, 500);
        w.manip(3);
    }
    {
        // A number that does not fit whole is cut at the capacity.
        log_access w = writer(log);
        // 498 characters leave room for two more, so 123456 ends up as "12".
        w.write(std::string(498, 'b')).write(123456).manip(3);
        EXPECT_EQ(w.entry->length, 500);
    }
    ASSERT_EQ(r.texts.size(), 2u);
    EXPECT_EQ(r.texts[0], std::string(500, 'a'));
    EXPECT_EQ(r.texts[1], std::string(498, 'b') + "12");
}

TEST(Api_Log, number_forms) {
    log_ring log;
    recorder r;
    log.set_callback(&recorder::on_entry, &r);
    // Both floating types are written with six decimals, and a char as the character, not as its
    // number.
    writer(log).write(-7).write(" ").write(7u).write(" ").write(1.5f).write(" ").write(0.25).write(" ").write('c').manip(3);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0], "-7 7 1.500000 0.250000 c");
}

TEST(Api_Log, with_hold_seventy_commits_keep_the_sixty_four_newest) {
    log_ring log;
    log.set_hold(true);
    recorder r;
    log.set_callback(&recorder::on_entry, &r);
    // The hold keeps even manip(3) from flushing, so the 64 slots overflow and the six oldest
    // texts, 0 to 5, are overwritten. The explicit flush below works although the log is still
    // held.
    for (int i = 0; i < 70; ++i)
        writer(log).write(i).manip(3);
    EXPECT_TRUE(r.texts.empty());
    log.flush();
    ASSERT_EQ(r.texts.size(), 64u);
    EXPECT_EQ(r.texts.front(), "6");
    EXPECT_EQ(r.texts.back(), "69");
}

TEST(Api_Log, manip_three_flushes_at_once) {
    log_ring log;
    recorder r;
    log.set_callback(&recorder::on_entry, &r);
    writer(log).write("a");
    // Values below 3 do not flush; the later manip(3) writes the waiting entries as well as its
    // own, in commit order.
    writer(log).write("b").manip(1).manip(2);
    EXPECT_TRUE(r.texts.empty());
    writer(log).write("c").manip(3);
    EXPECT_EQ(r.texts, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Api_Log, auto_flush_writes_every_commit) {
    log_ring log;
    recorder r;
    log.set_callback(&recorder::on_entry, &r);
    writer(log).write("before");
    // Turning auto flush on writes what is already waiting, before any new commit.
    log.set_auto_flush(true);
    EXPECT_EQ(r.texts.size(), 1u);
    writer(log).write("after");
    EXPECT_EQ(r.texts.size(), 2u);
}

TEST(Api_Log, debugger_log_writes_each_entry_at_once_without_prefix) {
    varnok_test::env_guard debug("VARNOK_DEBUG", "1");
    log_win_dbg log;
    // Neither the hold nor the threshold stops this log: level 5 is written at once although the
    // threshold is 0. It adds no line ends either, hence "firstsecond".
    log.set_hold(true);
    log.set_threshold(0);
    testing::internal::CaptureStderr();
    writer(log).set_level(5).write("first");
    writer(log).set_level(1).write("second");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "firstsecond");

    // The same log object goes quiet here, so the variable is looked at again after construction.
    varnok_test::env_guard quiet("VARNOK_DEBUG", nullptr);
    testing::internal::CaptureStderr();
    writer(log).write("unseen");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Api_Log, destroying_a_held_log_writes_what_is_pending) {
    temp_folder dir;
    std::string path = dir / "log.txt";
    {
        log_ring log(path.c_str(), true);
        writer(log).set_level(2).write("kept").manip(3);
        writer(log).set_level(3).write("also");
    }
    EXPECT_EQ(lines_of(read_file(path)), (std::vector<std::string>{"W:kept", "N:also"}));
}

TEST(Api_Log, writer_without_manager_commits_nothing) {
    // With no manager the text still lands in the entry, but there is no log to commit it to.
    log_entry e;
    e.reset();
    { log_access(&e, nullptr).write("x"); }
    EXPECT_STREQ(e.text, "x");
}

// An entry still being written is never handed to another writer, even when
// the ring is full; the writers that find no free slot are dropped instead.
TEST(Api_Log, open_entry_is_never_shared_when_the_ring_is_full) {
    log_ring log;
    log.set_hold(true);
    recorder r;
    log.set_callback(&recorder::on_entry, &r);
    {
        // This entry takes the oldest of the 64 slots and stays open, so 63 of the 70 others fit
        // and 7 are dropped. Finished entries could be overwritten in a held ring, but an open one
        // blocks that. It keeps its first place in the output although it is committed last.
        log_access open = writer(log);
        open.write("open entry ");
        for (int i = 0; i < 70; ++i)
            writer(log).write("other ").write(i);
        open.write("finished");
    }
    EXPECT_EQ(log.dropped(), 7u);
    log.set_hold(false);
    log.flush();
    ASSERT_EQ(r.texts.size(), 64u);
    EXPECT_EQ(r.texts[0], "open entry finished");
    EXPECT_EQ(r.texts[1], "other 0");
    EXPECT_EQ(r.texts[63], "other 62");
}

TEST(Api_Log, concurrent_writers_give_whole_texts_none_twice) {
    log_ring log;
    // The hold keeps the callback from running on the writer threads. The recorder has no lock, so
    // it must be filled only by the flush that follows the joins.
    log.set_hold(true);
    recorder r;
    log.set_callback(&recorder::on_entry, &r);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while earlier threads are running.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 10000; ++i)
                writer(log).write("thread ").write(t).write(" entry ").write(i).write(" end");
        });
    for (auto& th : threads)
        th.join();
    log.flush();
    EXPECT_GE(r.texts.size(), 1u);
    EXPECT_LE(r.texts.size(), 64u);
    std::set<std::string> seen;
    for (const auto& text : r.texts) {
        int t = -1, i = -1;
        char tail[8] = {};
        // Reads the two numbers and then builds the expected text from them again, so a text mixed
        // from two writers fails the comparison. The set catches an entry that is delivered twice.
        ASSERT_EQ(sscanf(text.c_str(), "thread %d entry %d %3s", &t, &i, tail), 3) << text;
        EXPECT_EQ(std::string(tail), "end");
        EXPECT_EQ(text, "thread " + std::to_string(t) + " entry " + std::to_string(i) + " end");
        EXPECT_TRUE(seen.insert(text).second) << text;
    }
}

} // namespace
