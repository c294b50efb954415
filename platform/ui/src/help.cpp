// Help pages: found by topic in the help folder and opened with xdg-open.
#include "ui/help.h"
#include "ui/frame.h"

#include "api/log.h"
#include "daxo/plugins.h"

#include <cerrno>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace ui {

namespace {

// A local static is built on first use, so the setting works even when called during the start-up
// of other static objects.
std::string &folder_setting() {
    static std::string folder;
    return folder;
}

// Without a separator find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
// name. "docs\guide.chm" gives "guide".
std::string stem_of(const std::string &file) {
    std::string name = file.substr(file.find_last_of("/\\") + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

// Passed to the main frame; without one the request is logged and dropped.
void request_help(unsigned long data, unsigned command) {
    if (auto *f = dynamic_cast<frame_window *>(main_window())) {
        f->win_help(data, command);
        return;
    }
    get_log().set_level(3).write("Help request without a main frame: ").write(long(data));
}

void set_help_folder(const std::string &folder) {
    folder_setting() = folder;
}

// An empty setting means the "help" folder beside the program. The result ends in a slash, so
// callers can append to it directly.
std::string help_folder() {
    std::string f = folder_setting().empty() ? qor::program_folder() + "help" : folder_setting();
    if (!f.empty() && f.back() != '/')
        f += '/';
    return f;
}

std::string help_page_path(const std::string &help_file, const std::string &topic) {
    std::string file = help_file, page = topic;
    // A topic may name its own file, which then replaces help_file: "tools.chm::/html/scale.htm"
    // leads to "tools/scale.html" in the help folder.
    size_t sep = topic.find("::");
    if (sep != std::string::npos) {
        file = topic.substr(0, sep);
        page = topic.substr(sep + 2);
    }
    // "/html/default.htm" names the page "default".
    page = page.substr(page.find_last_of("/\\") + 1);
    size_t dot = page.rfind('.');
    // Only these two endings are cut, so a page named "v1.2" keeps its dot.
    if (dot != std::string::npos && dot > 0 &&
        (page.compare(dot, std::string::npos, ".htm") == 0 ||
         page.compare(dot, std::string::npos, ".html") == 0))
        page.erase(dot);
    if (page.empty())
        page = "default";
    return help_folder() + stem_of(file) + "/" + page + ".html";
}

bool open_help_page(const std::string &path) {
    std::error_code ec;
    // The error_code form reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        get_log().set_level(2).write("Help page missing: ").write(path);
        return false;
    }
    // Fork twice so that the launcher is nobody's zombie; the page is one argument.
    pid_t child = fork();
    if (child < 0) {
        get_log().set_level(2).write("Cannot start the help viewer for ").write(path);
        return false;
    }
    if (child == 0) {
        pid_t grandchild = fork();
        if (grandchild == 0) {
            execlp("xdg-open", "xdg-open", path.c_str(), static_cast<char *>(nullptr));
            // Reached only if execlp fails. _exit skips the exit handlers and stream buffers
            // copied from the parent.
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The child's status tells only whether the second fork worked, so true means the launcher
    // process was started, not that a page appeared.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        get_log().set_level(2).write("Cannot start the help viewer for ").write(path);
        return false;
    }
    get_log().set_level(4).write("Help page opened: ").write(path);
    return true;
}

bool show_help(const std::string &help_file, const std::string &topic) {
    return open_help_page(help_page_path(help_file, topic));
}

} // namespace ui
