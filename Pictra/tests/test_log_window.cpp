// The log window: the collector's ring of the newest 200 entries, the "Log"
// window's list, "&Copy", "&Hide" and "&Log".
#include "view_fixture.h"

#include "pictra/log_window.h"
#include "pictra/resources.h"

#include "api/log.h"
#include "ui/clipboard.h"
#include "ui/command.h"
#include "ui/control.h"
#include "ui/events.h"

#include <string>
#include <vector>

namespace {

using pictra_test::view_fixture;
using strings = std::vector<std::string>;

// Writes one level 1 entry to the shared log. Tests then advance the clock, flush the manager or
// run ID_LOG before they look for the entry.
void commit(const std::string &text) {
    get_log().set_level(1).write(text.c_str());
}

// One string per row. An entry holding "\n" fills several rows, so the result can be longer than
// the number of entries.
strings lines_of(const ui::control &list) {
    strings out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.item_text(i));
    return out;
}

// "<nothing>" remains when the clipboard can't be opened, so that case differs from a clipboard
// holding an empty text.
std::string clipboard() {
    std::string text = "<nothing>";
    if (ui::open_clipboard()) {
        ui::get_clipboard_text(text);
        ui::close_clipboard();
    }
    return text;
}

// Both accessors dereference without a check: the window is null until ID_LOG first runs, so call
// list() only after that.
struct Log : view_fixture {
    log_window &collector() { return *view->log_collector; }
    ui::control &list() { return *collector().window->item(qor::dlgLogView::IDC_LIST); }
    // The entries from `first` on, as lines.
    strings tail(std::size_t n) {
        const strings all = lines_of(list());
        // With fewer than n rows the whole list is returned, since all.end() - n would then lie
        // before the beginning.
        return all.size() < n ? all : strings(all.end() - long(n), all.end());
    }
};

TEST_F(Log, the_newest_200_entries_oldest_first_last_line_in_view) {
    ASSERT_TRUE(view->log_collector);
    EXPECT_FALSE(collector().window);
    // 250 entries are written before any window exists. That is 50 too many for the ring, so
    // "entry 50" to "entry 249" remain.
    for (int i = 0; i < 250; ++i)
        commit("entry " + std::to_string(i));
    command(pictra::ID_LOG);
    ASSERT_TRUE(collector().window);
    EXPECT_TRUE(collector().window->visible());
    EXPECT_EQ(ui::query_command_state(*frame, pictra::ID_LOG).checked(), 1);
    strings expected;
    for (int i = 50; i < 250; ++i)
        expected.push_back("entry " + std::to_string(i));
    EXPECT_EQ(lines_of(list()), expected);
    EXPECT_EQ(list().caret_index(), list().count() - 1);

    // Entries committed while it is shown arrive with the timer: split at "\n",
    // empty pieces included.
    commit("a\nb");
    commit("c\n");
    ui::advance_test_clock(qor::dlgLogView::refresh_ms);
    EXPECT_EQ(tail(4), (strings{"a", "b", "c", ""}));
    // The two new entries push out the two oldest, leaving 198 of one row each. "a\nb" and "c\n"
    // add two rows apiece, which makes 202 rows.
    EXPECT_EQ(list().count(), 198 + 2 + 2); // still 200 entries
    EXPECT_EQ(list().caret_index(), list().count() - 1);
}

TEST_F(Log, copy_hide_and_show_again) {
    command(pictra::ID_LOG);
    // The raw pointer is kept to check later that showing the log again reuses this very window.
    qor::dlgLogView *window = collector().window.get();
    ASSERT_TRUE(window);
    commit("l1");
    commit("l2");
    commit("l3");
    ui::advance_test_clock(qor::dlgLogView::refresh_ms);
    ASSERT_EQ(tail(3), (strings{"l1", "l2", "l3"}));
    // Counted after the refresh, so rows n - 3 and n - 2 are "l1" and "l2", while "l3" stays
    // unselected.
    const int n = list().count();
    list().set_sel(n - 3, true);
    list().set_sel(n - 2, true);
    window->OnCopy();
    EXPECT_EQ(clipboard(), "l1\nl2\n");
    // Index -1 clears the selection of all rows. Copying then replaces the earlier text with an
    // empty one instead of leaving it there.
    list().set_sel(-1, false);
    window->OnCopy();
    EXPECT_EQ(clipboard(), "");

    // "&Hide" and the close box only hide; "&Log" shows the same window.
    window->OnHide();
    EXPECT_TRUE(window->created());
    EXPECT_FALSE(window->visible());
    EXPECT_EQ(ui::query_command_state(*frame, pictra::ID_LOG).checked(), 0);
    command(pictra::ID_LOG);
    EXPECT_EQ(collector().window.get(), window);
    EXPECT_TRUE(window->visible());
    window->user_close();
    ui::do_events();
    EXPECT_TRUE(window->created());
    EXPECT_FALSE(window->visible());
    EXPECT_FALSE(collector().shown);
    // Hidden, it lists nothing new; shown again, it has caught up.
    commit("while hidden");
    ui::advance_test_clock(qor::dlgLogView::refresh_ms);
    EXPECT_NE(tail(1), strings{"while hidden"});
    command(pictra::ID_LOG);
    EXPECT_EQ(tail(1), strings{"while hidden"});
}

// A ring and collector of its own keep entries from the shared log out of these counts.
TEST(LogWindow, entries_are_cut_and_the_ring_drops_the_oldest) {
    log_ring manager;
    {
        log_window w(false, 3, nullptr, &manager);
        w.push(std::string(600, 'x').c_str());
        EXPECT_EQ(w.entries(), strings{std::string(500, 'x')});
        for (const char *t : {"1", "2", "3", "4"})
            w.push(t);
        EXPECT_EQ(w.entries(), (strings{"2", "3", "4"}));
        // Counts pushes, not kept entries: the long one and "1" to "4" make 5, though only three
        // remain.
        EXPECT_EQ(w.pending.load(), 5);
        // Entries reach it through the manager's callback.
        log_access(manager.new_entry(), &manager).set_level(1).write("5");
        // Entries are checked only after the flush, which hands over what was written.
        manager.flush();
        EXPECT_EQ(w.entries(), (strings{"3", "4", "5"}));
    }
    // Gone, the collector is no longer called.
    log_access(manager.new_entry(), &manager).set_level(1).write("6");
    manager.flush();
}

TEST_F(Log, entries_after_the_view_is_destroyed_reach_nothing) {
    {
        PictraView v;
        ASSERT_TRUE(v.create(*frame, doc));
        ASSERT_TRUE(v.log_collector);
        commit("seen");
        get_log_mgr()->flush();
        EXPECT_EQ(v.log_collector->entries().back(), "seen");
        v.destroy_window();
        // Destroying the window already drops the collector, while the view object itself lives on
        // to the end of the block.
        EXPECT_FALSE(v.log_collector);
    }
    commit("after");
    get_log_mgr()->flush();
}

} // namespace
