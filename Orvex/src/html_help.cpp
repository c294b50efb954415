/*
 * Turns a help command into a request and hands it to a replaceable opener, which by default shows
 * the page through the ui library. Only the display-topic command is accepted, and its topic is
 * checked before a page path is built from it. The result is 1 when the opener succeeds and 0
 * otherwise.
 */
#include "orvex/html_help.h"

#include "api/log.h"
#include "ui/help.h"

#include <cctype>

namespace {

bool open_page(const help_request& request) { return ui::open_help_page(request.page); }

help_opener& opener() {
    // Built on first use, so set_help_opener works even while other static objects are being
    // constructed.
    static help_opener current = open_page;
    return current;
}

bool is_absolute(const std::string& path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
            path[1] == ':');
}

bool has_parent_step(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        // Whole segments are compared: "a/../b" is caught, while "a..b" passes.
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// "file.chm::/html/page.htm": the page is rooted in the help file, so its leading
// '/' is fine; the help file and a page without "::" must be plain names.
bool topic_is_safe(const std::string& topic) {
    if (has_parent_step(topic))
        return false;
    size_t sep = topic.find("::");
    if (sep == std::string::npos)
        return !is_absolute(topic);
    const std::string file = topic.substr(0, sep);
    std::string page = topic.substr(sep + 2);
    // One slash is dropped, so a page starting with two is still absolute and refused.
    if (!page.empty() && page[0] == '/')
        page.erase(0, 1);
    return !is_absolute(file) && !is_absolute(page);
}

} // namespace

void set_help_opener(help_opener replacement) {
    opener() = replacement ? std::move(replacement) : help_opener(open_page);
}

int html_help(ui::window*, const std::string& file, unsigned command, const char* topic) {
    if (command != HH_DISPLAY_TOPIC) {
        get_log().set_level(2).write("Help command ").write(long(command)).write(" not known");
        return 0;
    }
    // Without a topic the page stays the help file itself.
    help_request request{file, topic ? topic : "", file};
    if (!request.topic.empty()) {
        if (!topic_is_safe(request.topic)) {
            get_log().set_level(2).write("Help topic refused: ").write(request.topic);
            return 0;
        }
        request.page = ui::help_page_path(file, request.topic);
    }
    return opener()(request) ? 1 : 0;
}
