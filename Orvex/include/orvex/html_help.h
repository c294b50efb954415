#pragma once

// Help topics of a collection ("Pictra.col") shown as pages of the program
// folder's "help" folder: "<stem>.chm::/html/<page>.htm" is the file
// "help/<stem>/<page>.html"; no topic shows the collection itself.
#include <functional>
#include <string>

namespace ui {
class window;
} // namespace ui

// The one command: show a topic of the collection.
constexpr unsigned HH_DISPLAY_TOPIC = 0;

// A request as it reaches the opener: the collection, the topic (empty: the
// collection's start) and the file that shows it.
struct help_request {
    std::string collection;
    std::string topic;
    std::string page;
};

// The opener of pages; true when the page was opened.
using help_opener = std::function<bool(const help_request& request)>;
// Replaces the opener (tests record the requests); null restores the one that
// opens the page with xdg-open, logging a missing page.
void set_help_opener(help_opener opener);

// Shows the topic (null or empty: the collection's start). A topic holding ".."
// or an absolute path is refused and logged and never reaches the opener. 1 when
// a page was opened, else 0. The owner is there for the callers' sake: pages
// open in the desktop's viewer.
int html_help(ui::window* owner, const std::string& file, unsigned command, const char* topic);
