/*
 * Checks how html_help() turns a topic into a page and when it refuses. A recorder stands in for
 * the program's opener and keeps the requests that get through, so the tests can compare pages, or
 * see that nothing was opened, without starting a viewer. Refused and missing pages are checked
 * through the result 0 and the captured log.
 */
#include "orvex/html_help.h"
#include "varnok_test/log_capture.h"

#include "ui/help.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string collection = "/opt/varnok/bin/Pictra.col";

struct recorder {
    std::vector<help_request> requests;
    recorder() {
        // The opener holds a pointer to this object, so it has to be removed again in the
        // destructor before the object goes away.
        set_help_opener([this](const help_request& r) {
            requests.push_back(r);
            return true;
        });
    }
    ~recorder() { set_help_opener(nullptr); }
};

TEST(Orvex_HtmlHelp, topics_map_to_pages_of_the_help_folder) {
    recorder rec;
    struct topic_case {
        const char* topic; // null: the collection's start
        std::string page;
    };
    // The collection's name becomes a folder, the leading /html/ is dropped and .htm becomes
    // .html. Without a topic the page is the collection itself.
    const topic_case cases[] = {
        {"Pictra.chm::/html/zoom.htm", ui::help_folder() + "Pictra/zoom.html"},
        {"filters.chm::/html/filters_mc0.htm", ui::help_folder() + "filters/filters_mc0.html"},
        {"kel2d.chm::/html/default.htm", ui::help_folder() + "kel2d/default.html"},
        {nullptr, collection},
        {"", collection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic ? c.topic : "(none)");
        rec.requests.clear();
        EXPECT_EQ(html_help(nullptr, collection, HH_DISPLAY_TOPIC, c.topic), 1);
        ASSERT_EQ(rec.requests.size(), 1u);
        EXPECT_EQ(rec.requests[0].collection, collection);
        // A null topic reaches the opener as an empty string.
        EXPECT_EQ(rec.requests[0].topic, c.topic ? c.topic : "");
        EXPECT_EQ(rec.requests[0].page, c.page);
    }
}

TEST(Orvex_HtmlHelp, topics_leaving_the_help_folder_never_reach_the_opener) {
    recorder rec;
    varnok_test::log_capture log;
    for (const char* topic :
         {"../Pictra.chm::/html/a.htm", "Pictra.chm::/html/../../../etc/passwd", "..",
          "/etc/Pictra.chm::/html/a.htm", "C:\\help\\Pictra.chm::/a.htm", "Pictra.chm:://etc/passwd",
          "Pictra.chm::C:/x.htm", "/etc/passwd", "Pictra.chm::\\..\\x.htm"}) {
        SCOPED_TRACE(topic);
        EXPECT_EQ(html_help(nullptr, collection, HH_DISPLAY_TOPIC, topic), 0);
    }
    EXPECT_TRUE(rec.requests.empty());
    // One log entry for each of the nine topics above; a topic added there changes this count.
    EXPECT_EQ(log.texts(2).size(), 9u);
    EXPECT_TRUE(log.contains("Help topic refused: ../Pictra.chm::/html/a.htm"));
}

TEST(Orvex_HtmlHelp, a_missing_page_is_logged_and_nothing_opens) {
    varnok_test::log_capture log;
    // The help folder is a program-wide setting, which is why it is set once more at the end of
    // the test.
    ui::set_help_folder("/nonexistent/help");
    EXPECT_EQ(html_help(nullptr, collection, HH_DISPLAY_TOPIC, "Pictra.chm::/html/zoom.htm"), 0);
    EXPECT_TRUE(log.contains("Help page missing: /nonexistent/help/Pictra/zoom.html"));
    EXPECT_EQ(html_help(nullptr, "/nonexistent/Pictra.col", HH_DISPLAY_TOPIC, nullptr), 0);
    EXPECT_EQ(html_help(nullptr, collection, 7, nullptr), 0); // no such command
    ui::set_help_folder("");
}

} // namespace
